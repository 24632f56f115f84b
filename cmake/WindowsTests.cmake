# GoogleTest programs run under Wine through the crosscompiling emulator.
# unit/win: application code against the simulated platform.
vevore_test_program(vevore_win_tests ${CMAKE_SOURCE_DIR}/tests/unit/win vevore_platform_simulated)
target_compile_definitions(vevore_win_tests PRIVATE VEVORE_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
add_subdirectory(tests/unit/core ${CMAKE_BINARY_DIR}/core_tests_win)
file(GLOB _test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/CMakeLists.txt)
foreach(f ${_test_dirs})
  get_filename_component(d ${f} DIRECTORY)
  get_filename_component(n ${d} NAME)
  add_subdirectory(${d} ${CMAKE_BINARY_DIR}/tests/${n})
endforeach()
vevore_literal_library(test_literals ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/tests/unit/win/literals.txt)
target_link_libraries(vevore_win_tests PRIVATE test_literals)
