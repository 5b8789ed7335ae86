# nv_windows_resources(target "description"): the program's icon (ID 1) and
# its version resource, compiled in with windres.
function(nv_windows_resources target description)
  get_target_property(NV_RC_FILENAME ${target} OUTPUT_NAME)
  set(NV_RC_DESCRIPTION "${description}")
  set(NV_RC_ICON "${PROJECT_SOURCE_DIR}/assets/icon/nivorelle.ico")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${NV_RC_ICON})
endfunction()
