# The two catalogue addresses of the deployment, stored as XXTEA-enciphered
# number lists (src/core/catalog_address.h) in the literal table
# generated/catalog_addresses.txt, made by a host tool at build time.
set(ENCODE_ADDRESSES ${CMAKE_BINARY_DIR}/host/encode_catalog_addresses)
set(_encode_srcs ${CMAKE_SOURCE_DIR}/tools/catalog-address/encode_catalog_addresses.cpp
    ${CMAKE_SOURCE_DIR}/src/core/catalog_address.cpp ${CMAKE_SOURCE_DIR}/src/core/xxtea.cpp
    ${CMAKE_SOURCE_DIR}/src/core/catalog_text.cpp ${CMAKE_SOURCE_DIR}/src/core/md5.cpp)
add_custom_command(OUTPUT ${ENCODE_ADDRESSES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${VEVORE_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src ${_encode_srcs} -o ${ENCODE_ADDRESSES}
  DEPENDS ${_encode_srcs}
  COMMENT "Building host catalogue address encoder")
set(CATALOG_ADDRESS_TABLE ${CMAKE_BINARY_DIR}/generated/catalog_addresses.txt)
add_custom_command(OUTPUT ${CATALOG_ADDRESS_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${ENCODE_ADDRESSES} ${CATALOG_ADDRESS_TABLE} ${VEVORE_ADDRESS_KEY} ${VEVORE_CATALOG_URL1} ${VEVORE_CATALOG_URL2}
  DEPENDS ${ENCODE_ADDRESSES} ${CMAKE_SOURCE_DIR}/config/deployment.cmake
  COMMENT "Enciphering the catalogue addresses"
  VERBATIM)
