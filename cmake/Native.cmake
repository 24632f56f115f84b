# Extra parts of the native build: the pure 7z decoder of the archive
# library, and the fuzz targets when asked for (clang only).
option(VEVORE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(EXISTS ${CMAKE_SOURCE_DIR}/components/archive-library/decoder/CMakeLists.txt)
  add_subdirectory(components/archive-library/decoder ${CMAKE_BINARY_DIR}/sevenzip_decoder)
endif()
add_subdirectory(tests/fuzz)
add_subdirectory(tests/unit/sevenzip ${CMAKE_BINARY_DIR}/sevenzip_tests)
