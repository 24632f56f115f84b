# One static library per source folder, each linking only the folders below
# it. Two towers meet at app: the domain (core, base, platform, disk and
# resources, online, usb and backup) and the screens (base, framework,
# controls). The pages sit on app, the shell on the pages; cli beside the shell.
# scripts/check-layers is what holds the rule: every library has src/ on its
# include path, so a header-only include upward would still compile.
# Entry points live in files named *_main.cpp and are left out.
# gdiplus comes after its delay import library: only the few variables
# of its import library are taken from it.
set(VEVORE_SYSTEM_LIBS comctl32 shlwapi shell32 ole32 oleaut32 uuid setupapi wbemuuid
  advapi32 user32 gdi32 msimg32 comdlg32 ${VEVORE_DELAY_LIBS} gdiplus)

# vevore_folder_library(TARGET FOLDER DEPENDS...): every .cpp of src/FOLDER
# (FOLDER may be a pattern: pages/* is every subsystem folder of the pages).
function(vevore_folder_library target folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "_main\\.cpp$")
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

vevore_folder_library(vevore_base base vevore_core vevore_literals ${VEVORE_SYSTEM_LIBS})
vevore_folder_library(vevore_platform platform vevore_base)
vevore_folder_library(vevore_disk disk vevore_platform vevore_base)
vevore_folder_library(vevore_resources resources vevore_base vevore_file_names vevore_archive_interfaces)
vevore_folder_library(vevore_online online vevore_disk vevore_platform vevore_base vevore_file_names
  vevore_down_engine_api vevore_curl)
vevore_folder_library(vevore_usb usb vevore_disk vevore_online)
vevore_folder_library(vevore_backup backup vevore_disk vevore_online vevore_base)
vevore_folder_library(vevore_framework framework vevore_base)
vevore_folder_library(vevore_controls controls vevore_framework vevore_resources)
vevore_folder_library(vevore_application app vevore_controls vevore_usb vevore_backup vevore_online
  vevore_disk vevore_resources)
vevore_folder_library(vevore_pages "pages/*" vevore_application)
vevore_folder_library(vevore_shell shell vevore_pages vevore_application)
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
