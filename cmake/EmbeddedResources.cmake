# The three enciphered resources every program carries (type BINARY,
# language 2052):
#   145 tool archive  : 7z of the files in the global property VEVORE_TOOL_FILES
#                       (components add theirs with
#                        set_property(GLOBAL APPEND PROPERTY VEVORE_TOOL_FILES $<TARGET_FILE:x>))
#                       packed by tools/resources/pack_tools.sh (7zz flags there)
#   147 skin archive  : the skin generator's ZIP (placeholders until it is built)
#   155 archive library: vevore7z.dll
# Key texts: VEVORE_RESOURCE_KEY (145, 155) and VEVORE_SKIN_KEY (147) from
# config/deployment.cmake, the same values the text store carries.
set(_res ${CMAKE_BINARY_DIR}/resources)
set(ENCIPHER_RESOURCE ${CMAKE_BINARY_DIR}/host/encipher_resource)
set(_enc_srcs ${CMAKE_SOURCE_DIR}/tools/resources/encipher_resource.cpp
              ${CMAKE_SOURCE_DIR}/src/core/md5.cpp ${CMAKE_SOURCE_DIR}/src/core/xtea.cpp)
add_custom_command(OUTPUT ${ENCIPHER_RESOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${VEVORE_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src ${_enc_srcs} -o ${ENCIPHER_RESOURCE}
  DEPENDS ${_enc_srcs}
  COMMENT "Building host resource encipherer")

# The product carries the real builds of our disk tools, VevoreSim the
# simulated builds under the same names (VEVORE_REAL_TOOL_FILES and
# VEVORE_SIM_TOOL_FILES, src/tools).
get_property(_tool_files GLOBAL PROPERTY VEVORE_TOOL_FILES)
get_property(_real_tools GLOBAL PROPERTY VEVORE_REAL_TOOL_FILES)
get_property(_sim_tools GLOBAL PROPERTY VEVORE_SIM_TOOL_FILES)
foreach(variant "" "-sim")
  if(variant STREQUAL "")
    set(_files ${_tool_files} ${_real_tools})
  else()
    set(_files ${_tool_files} ${_sim_tools})
  endif()
  add_custom_command(OUTPUT ${_res}/tools${variant}.7z
    COMMAND ${CMAKE_SOURCE_DIR}/tools/resources/pack_tools.sh ${_res}/tools${variant}.7z ${_res}/tools${variant} ${_files}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/resources/pack_tools.sh ${_files}
    COMMENT "Packing the tool archive${variant} with 7zz")
endforeach()

# The skin archive: the one the skin generator draws (cmake/Skin.cmake sets
# VEVORE_SKIN_ZIP) or, until it is part of the build, a few placeholders.
if(DEFINED VEVORE_SKIN_ZIP)
  set(VEVORE_SKIN_ARCHIVE ${VEVORE_SKIN_ZIP})
  set(VEVORE_SKIN_PICTURES ${CMAKE_BINARY_DIR}/skin)
else()
  set(VEVORE_SKIN_ARCHIVE ${_res}/skin.zip)
  set(VEVORE_SKIN_PICTURES ${_res}/skin)
  add_custom_command(OUTPUT ${_res}/skin.zip
    COMMAND ${CMAKE_SOURCE_DIR}/tools/resources/pack_skin.sh ${_res}/skin.zip ${_res}/skin
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/resources/pack_skin.sh
    COMMENT "Packing the placeholder skin archive")
endif()

function(_vevore_encipher input output key)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ENCIPHER_RESOURCE} ${key} ${input} ${output}
    DEPENDS ${ENCIPHER_RESOURCE} ${input}
    COMMENT "Enciphering ${output}")
endfunction()
_vevore_encipher(${_res}/tools.7z ${_res}/res145.bin "${VEVORE_RESOURCE_KEY}")
_vevore_encipher(${_res}/tools-sim.7z ${_res}/res145-sim.bin "${VEVORE_RESOURCE_KEY}")
_vevore_encipher(${VEVORE_SKIN_ARCHIVE} ${_res}/res147.bin "${VEVORE_SKIN_KEY}")
_vevore_encipher($<TARGET_FILE:vevore7z> ${_res}/res155.bin "${VEVORE_RESOURCE_KEY}")
add_custom_target(vevore_embedded_files
  DEPENDS ${_res}/res145.bin ${_res}/res145-sim.bin ${_res}/res147.bin ${_res}/res155.bin)

foreach(variant "" "-sim")
  file(WRITE ${_res}/embedded${variant}.rc.in
    "LANGUAGE 4, 2\n145 BINARY \"${_res}/res145${variant}.bin\"\n147 BINARY \"${_res}/res147.bin\"\n155 BINARY \"${_res}/res155.bin\"\n")
  configure_file(${_res}/embedded${variant}.rc.in ${_res}/embedded${variant}.rc COPYONLY)
  set_source_files_properties(${_res}/embedded${variant}.rc PROPERTIES
    OBJECT_DEPENDS "${_res}/res145${variant}.bin;${_res}/res147.bin;${_res}/res155.bin")
  add_library(vevore_embedded${variant} OBJECT ${_res}/embedded${variant}.rc)
  add_dependencies(vevore_embedded${variant} vevore_embedded_files)
endforeach()

foreach(program Vevore vevore-cli)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE vevore_embedded)
  endif()
endforeach()
if(TARGET VevoreSim)
  target_link_libraries(VevoreSim PRIVATE vevore_embedded-sim)
endif()
