# One static library per source folder, each linking only what lies below
# it, so an include that runs upward fails to compile (and the layer check in
# scripts/check-layers names it). From the bottom:
#   core, base, platform, disk + resources, online, usb + backup (their
#   operations), framework, controls, app, the pages (files of the subsystem
#   folders named *page*), shell; cli beside shell.
# Entry points live in files named *_main.cpp and are left out.
set(VEVORE_SYSTEM_LIBS gdiplus comctl32 shlwapi shell32 ole32 oleaut32 uuid setupapi version wbemuuid
  advapi32 user32 gdi32 msimg32 comdlg32)

# vevore_folder_library(TARGET FOLDER OPS|PAGES|ALL DEPENDS...)
function(vevore_folder_library target folder part)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "_main\\.cpp$")
  if(part STREQUAL "OPS")
    list(FILTER _srcs EXCLUDE REGEX "/[^/]*page[^/]*\\.cpp$")
  elseif(part STREQUAL "PAGES")
    list(FILTER _srcs INCLUDE REGEX "/[^/]*page[^/]*\\.cpp$")
  endif()
  if(NOT _srcs)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARGN})
  vevore_warnings(${target})
endfunction()

vevore_folder_library(vevore_base base ALL vevore_core vevore_literals ${VEVORE_SYSTEM_LIBS})
vevore_folder_library(vevore_platform platform ALL vevore_base)
vevore_folder_library(vevore_disk disk ALL vevore_platform vevore_base)
vevore_folder_library(vevore_resources resources ALL vevore_base vevore_file_names vevore_archive_interfaces)
vevore_folder_library(vevore_online online OPS vevore_disk vevore_platform vevore_base vevore_file_names
  vevore_down_engine_api vevore_curl)
vevore_folder_library(vevore_usb usb OPS vevore_disk vevore_online)
vevore_folder_library(vevore_backup backup OPS vevore_disk vevore_online vevore_base)
vevore_folder_library(vevore_framework framework ALL vevore_base)
vevore_folder_library(vevore_controls controls ALL vevore_framework vevore_resources)
vevore_folder_library(vevore_application app ALL vevore_controls vevore_usb vevore_backup vevore_online
  vevore_disk vevore_resources)
foreach(folder disk online usb backup)
  vevore_folder_library(vevore_${folder}_pages ${folder} PAGES vevore_application)
endforeach()
vevore_folder_library(vevore_shell shell ALL vevore_disk_pages vevore_online_pages vevore_usb_pages
  vevore_backup_pages vevore_application)

foreach(kind win32 simulated)
  file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${kind}/*.cpp)
  add_library(vevore_platform_${kind} STATIC ${_found})
  target_link_libraries(vevore_platform_${kind} PUBLIC vevore_platform)
  vevore_warnings(vevore_platform_${kind})
endforeach()

# Everything a test or a benchmark may reach, on the simulated machine.
add_library(vevore_all_simulated INTERFACE)
target_link_libraries(vevore_all_simulated INTERFACE vevore_shell vevore_platform_simulated)

# The x86_64 import library of Debian's mingw-w64 lacks GetWindowSubclass,
# which comctl32 exports by name on both architectures: the 64-bit test
# build makes the one missing import itself.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(_def ${CMAKE_BINARY_DIR}/comctl32_extra.def)
  file(WRITE ${_def} "LIBRARY comctl32.dll\nEXPORTS\nGetWindowSubclass\n")
  set(_implib ${CMAKE_BINARY_DIR}/libcomctl32_extra.a)
  add_custom_command(OUTPUT ${_implib}
    COMMAND x86_64-w64-mingw32-dlltool -d ${_def} -l ${_implib}
    DEPENDS ${_def} COMMENT "Import of GetWindowSubclass for the 64-bit build")
  add_custom_target(comctl32_extra DEPENDS ${_implib})
  add_dependencies(vevore_framework comctl32_extra)
  target_link_libraries(vevore_framework PUBLIC ${_implib})
endif()
