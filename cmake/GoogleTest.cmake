# GoogleTest from Debian's source package, built with the current toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
# Adds one test program made of every .cpp in a folder.
function(vevore_test_program name folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARGN})
  vevore_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# Adds a program of GUI tests and its test, run under Xvfb one at a time:
# the given sources with the GUI tests' main, support code and resources,
# linked with the simulated program, the skin built first, the common
# folders as definitions. The caller adds its own includes, definitions,
# dependencies and fixtures.
#   vevore_gui_test_program(TARGET TEST [TIMEOUT SECONDS] SOURCES FILE...)
function(vevore_gui_test_program name test)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "TIMEOUT" "SOURCES")
  if(NOT _arg_TIMEOUT)
    set(_arg_TIMEOUT 900)
  endif()
  set(_gui ${CMAKE_SOURCE_DIR}/tests/gui)
  set(_srcs ${_arg_SOURCES} ${_gui}/gui_main.cpp ${_gui}/gui_support.cpp ${_gui}/gui_tests.rc)
  list(REMOVE_DUPLICATES _srcs)
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE GTest::gtest vevore_all_simulated)
  target_include_directories(${name} PRIVATE ${_gui} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    VEVORE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VEVORE_DEMO_DIR="${CMAKE_SOURCE_DIR}/assets/demo"
    VEVORE_GUI_FIXTURES="${CMAKE_BINARY_DIR}/tests/gui/fixtures"
    VEVORE_SCREENSHOT_DIR="${CMAKE_SOURCE_DIR}/build/screenshots")
  target_link_options(${name} PRIVATE -municode)
  vevore_warnings(${name})
  add_dependencies(${name} vevore_skin)
  set_source_files_properties(${_gui}/gui_tests.rc PROPERTIES OBJECT_DEPENDS ${_gui}/gui_tests.manifest)
  add_test(NAME ${test} COMMAND ${_gui}/run-under-xvfb $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${_arg_TIMEOUT} RUN_SERIAL TRUE)
endfunction()
