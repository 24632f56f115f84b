# The deployment's catalogue addresses: https, or plain http only to a
# loopback host (the local demo server). A catalogue read over plain http
# from anywhere else could be changed on its way, and it decides what the
# program downloads and opens. Also runs as a script (tests):
#   cmake -DVEVORE_CATALOG_URL1=... -DVEVORE_CATALOG_URL2=... -P CatalogAddressCheck.cmake
function(vevore_check_catalog_address name)
  set(value "${${name}}")
  if(value MATCHES "^https://[^/?#@]+([/?#]|$)")
    return()
  endif()
  if(value MATCHES "^http://([^/?#:@]+|\\[[^]/?#@]+\\])(:[0-9]+)?([/?#]|$)")
    set(host "${CMAKE_MATCH_1}")
    if(host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$" OR host STREQUAL "localhost" OR host STREQUAL "[::1]")
      return()
    endif()
  endif()
  message(FATAL_ERROR "${name} is \"${value}\": a catalogue address must be https://HOST/..., "
    "or plain http:// only to a loopback host (127.x.x.x, localhost, [::1]) such as the local demo server.")
endfunction()

foreach(_address VEVORE_CATALOG_URL1 VEVORE_CATALOG_URL2)
  vevore_check_catalog_address(${_address})
endforeach()
