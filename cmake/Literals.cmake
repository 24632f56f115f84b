# The text store's stored literals, generated from assets/literals/*.txt and
# the deployment values by a host tool built with the host compiler.
set(VEVORE_HOST_CXX g++ CACHE STRING "Host C++ compiler for the generators")
set(GEN_LITERALS ${CMAKE_BINARY_DIR}/host/gen_literals)
set(_gen_srcs ${CMAKE_SOURCE_DIR}/tools/literals/gen_literals.cpp
              ${CMAKE_SOURCE_DIR}/src/core/literal_codec.cpp ${CMAKE_SOURCE_DIR}/src/core/aes256.cpp)
add_custom_command(OUTPUT ${GEN_LITERALS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${VEVORE_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src ${_gen_srcs} -o ${GEN_LITERALS}
  DEPENDS ${_gen_srcs} ${CMAKE_SOURCE_DIR}/src/core/literal_codec.h
  COMMENT "Building host literal generator")

# vevore_literal_library(TARGET DIR TABLE...): a static library whose header
# DIR/<TARGET>.h declares lit::/lita:: names for the tables' literals.
function(vevore_literal_library target dir)
  set(_h ${dir}/${target}.h)
  set(_c ${dir}/${target}.cpp)
  add_custom_command(OUTPUT ${_h} ${_c}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${GEN_LITERALS} ${_h} ${_c} ${ARGN}
    DEPENDS ${GEN_LITERALS} ${ARGN}
    COMMENT "Generating stored literals ${target}")
  add_library(${target} STATIC ${_c})
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

include(cmake/CatalogAddresses.cmake)
configure_file(${CMAKE_SOURCE_DIR}/config/deployment.txt.in ${CMAKE_BINARY_DIR}/generated/deployment.txt @ONLY)
file(GLOB VEVORE_LITERAL_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/literals/*.txt)
vevore_literal_library(vevore_literals ${CMAKE_BINARY_DIR}/generated
  ${CMAKE_BINARY_DIR}/generated/deployment.txt ${CATALOG_ADDRESS_TABLE} ${VEVORE_LITERAL_TABLES})
