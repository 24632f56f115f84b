# The Windows build: libraries per source folder, the programs, the tests.
set(VEVORE_DEPS_PREFIX "$ENV{VEVORE_DEPS_PREFIX}" CACHE PATH "mingw prefix holding libcurl and OpenSSL")
if(NOT VEVORE_DEPS_PREFIX)
  file(READ ${CMAKE_SOURCE_DIR}/build-deps.prefix _prefix)
  string(STRIP "${_prefix}" VEVORE_DEPS_PREFIX)
endif()

add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
# Statically linked so the program runs from a stick with nothing installed.
add_link_options(-static -static-libgcc -static-libstdc++)

add_library(vevore_curl INTERFACE)
target_include_directories(vevore_curl INTERFACE ${VEVORE_DEPS_PREFIX}/include)
target_compile_definitions(vevore_curl INTERFACE CURL_STATICLIB)
target_link_libraries(vevore_curl INTERFACE
  ${VEVORE_DEPS_PREFIX}/lib/libcurl.a ${VEVORE_DEPS_PREFIX}/lib/libssl.a
  ${VEVORE_DEPS_PREFIX}/lib/libcrypto.a z ws2_32 crypt32 bcrypt advapi32 user32)

include(cmake/Literals.cmake)
add_subdirectory(src/core)

# Every .cpp of these folders belongs to the application library; entry
# points live in files named *_main.cpp and are left out.
set(VEVORE_APP_FOLDERS framework shell disk backup usb online resources controls platform)
set(_app_srcs)
foreach(folder ${VEVORE_APP_FOLDERS})
  file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND _app_srcs ${_found})
endforeach()
list(FILTER _app_srcs EXCLUDE REGEX "_main\\.cpp$")
add_library(vevore_app STATIC ${_app_srcs})
target_include_directories(vevore_app PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vevore_app PUBLIC vevore_core vevore_literals vevore_curl
  gdiplus comctl32 shlwapi shell32 ole32 oleaut32 uuid setupapi version wbemuuid advapi32 user32 gdi32 msimg32 comdlg32)
vevore_warnings(vevore_app)

foreach(kind win32 simulated)
  file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${kind}/*.cpp)
  add_library(vevore_platform_${kind} STATIC ${_found})
  target_link_libraries(vevore_platform_${kind} PUBLIC vevore_app)
  vevore_warnings(vevore_platform_${kind})
endforeach()

include(cmake/GuiAssets.cmake)
include(cmake/Programs.cmake)
include(cmake/WindowsTests.cmake)
add_subdirectory(components)
include(bench/Benchmarks.cmake OPTIONAL)
