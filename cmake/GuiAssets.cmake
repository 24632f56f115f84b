# What the resource script and the windows need from the build: the skin
# pictures, the program icon and the version numbers.
#
# The skin: every picture is drawn from the sources in assets/skin at build
# time. Output: ${CMAKE_BINARY_DIR}/skin/<entry> (the pictures as files),
# skin.zip (the skin archive, stable entry names, see assets/skin/README.md)
# and vevore.ico (the program icon of the resource script).
find_program(VEVORE_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
file(GLOB _skin_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/skin/*)
set(VEVORE_SKIN_ZIP ${CMAKE_BINARY_DIR}/skin.zip)
set(VEVORE_ICON ${CMAKE_BINARY_DIR}/vevore.ico)
add_custom_command(OUTPUT ${VEVORE_SKIN_ZIP} ${VEVORE_ICON}
  COMMAND ${VEVORE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/skin/make_skin.py
          ${CMAKE_SOURCE_DIR}/assets/skin ${CMAKE_BINARY_DIR}
  DEPENDS ${_skin_sources} ${CMAKE_SOURCE_DIR}/tools/skin/make_skin.py
  COMMENT "Drawing the skin pictures")
add_custom_target(vevore_skin ALL DEPENDS ${VEVORE_SKIN_ZIP} ${VEVORE_ICON})

# The version resource carries the deployment's version.
string(REPLACE "." "," VEVORE_VERSION_COMMAS "${VEVORE_VERSION_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/assets/vevore_version.h.in ${CMAKE_BINARY_DIR}/generated/vevore_version.h @ONLY)

# The resource script finds the icon, the manifest and the version by name.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR} -I${CMAKE_BINARY_DIR}/generated -I${CMAKE_SOURCE_DIR}/assets")
set_source_files_properties(${CMAKE_SOURCE_DIR}/assets/vevore.rc PROPERTIES
  OBJECT_DEPENDS "${VEVORE_ICON};${CMAKE_SOURCE_DIR}/assets/vevore.manifest;${CMAKE_BINARY_DIR}/generated/vevore_version.h")
