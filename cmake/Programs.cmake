# The programs: the product, the simulated-machine build and the console tool.
set(VEVORE_RC ${CMAKE_SOURCE_DIR}/assets/vevore.rc)

function(vevore_gui_program name platform)
  add_executable(${name} WIN32 ${CMAKE_SOURCE_DIR}/src/shell/app_main.cpp ${VEVORE_RC} ${ARGN})
  target_link_libraries(${name} PRIVATE vevore_shell vevore_platform_${platform})
  target_link_options(${name} PRIVATE -municode -mwindows)
  vevore_warnings(${name})
endfunction()

if(EXISTS ${CMAKE_SOURCE_DIR}/src/shell/app_main.cpp)
  vevore_gui_program(Vevore win32)
  vevore_gui_program(VevoreSim simulated)
  set_target_properties(VevoreSim PROPERTIES COMPILE_DEFINITIONS VEVORE_SIMULATED=1)
endif()

file(GLOB _cli_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/cli/*.cpp)
add_executable(vevore-cli ${_cli_srcs})
target_link_libraries(vevore-cli PRIVATE vevore_application vevore_platform_win32 vevore_platform_simulated)
target_link_options(vevore-cli PRIVATE -municode)
vevore_warnings(vevore-cli)
