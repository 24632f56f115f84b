# The Windows build: libraries per source folder, the programs, the tests.
set(VEVORE_DEPS_PREFIX "$ENV{VEVORE_DEPS_PREFIX}" CACHE PATH "mingw prefix holding libcurl and OpenSSL")
if(NOT VEVORE_DEPS_PREFIX)
  # scripts/build-deps writes where it built them, per architecture.
  set(_prefix_file ${CMAKE_SOURCE_DIR}/build-deps-win.prefix)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(_prefix_file ${CMAKE_SOURCE_DIR}/build-deps-win64.prefix)
  endif()
  file(READ ${_prefix_file} _prefix)
  string(STRIP "${_prefix}" VEVORE_DEPS_PREFIX)
endif()

add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
# Statically linked so the program runs from a stick with nothing installed.
add_link_options(-static -static-libgcc -static-libstdc++)

include(cmake/DelayLoad.cmake)

add_library(vevore_curl INTERFACE)
target_include_directories(vevore_curl INTERFACE ${VEVORE_DEPS_PREFIX}/include)
target_compile_definitions(vevore_curl INTERFACE CURL_STATICLIB)
target_link_libraries(vevore_curl INTERFACE
  ${VEVORE_DEPS_PREFIX}/lib/libcurl.a ${VEVORE_DEPS_PREFIX}/lib/libssl.a
  ${VEVORE_DEPS_PREFIX}/lib/libcrypto.a z ws2_32 advapi32 user32 ${VEVORE_DELAY_LIBS})

include(cmake/Literals.cmake)
add_subdirectory(src/core)
# Our components come before the program's libraries: the program reads
# their interface headers (a component never reads the program's).
add_subdirectory(components)
include(cmake/Layers.cmake)
include(cmake/GuiAssets.cmake)
include(cmake/Programs.cmake)
# Our disk tools: built on the program's own layers, so they live with it.
add_subdirectory(src/tools)
# After the components (they list the tool archive's files), before the tests
# (they read the resource paths).
include(cmake/EmbeddedResources.cmake)
include(cmake/WindowsTests.cmake)
include(bench/Benchmarks.cmake OPTIONAL)
