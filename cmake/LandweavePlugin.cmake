# landweave_add_plugin(NAME <name> SOURCES <files...> [LINKS <targets...>] [SHARED])
#
# Builds a plug-in the way the host loads it: a file "<name>.so" without the "lib" prefix in the
# program folder. Plug-ins are MODULE libraries, except those that another deliverable links as
# well (SHARED).
function(landweave_add_plugin)
  cmake_parse_arguments(PLUGIN "SHARED" "NAME" "SOURCES;LINKS" ${ARGN})
  if(PLUGIN_SHARED)
    add_library(${PLUGIN_NAME} SHARED ${PLUGIN_SOURCES})
  else()
    add_library(${PLUGIN_NAME} MODULE ${PLUGIN_SOURCES})
  endif()
  set_target_properties(${PLUGIN_NAME} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${LANDWEAVE_BIN_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  if(PLUGIN_LINKS)
    target_link_libraries(${PLUGIN_NAME} PRIVATE ${PLUGIN_LINKS})
  endif()
endfunction()
