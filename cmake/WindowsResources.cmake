# Windows resources of the game: the icon (data/windows/tessarine.ico, made by
# tools/gen_assets/windows_icon.py) and the version information Explorer shows under Properties.
function(tessarine_windows_resources target)
  enable_language(RC)
  set(TESSARINE_ICON "${PROJECT_SOURCE_DIR}/data/windows/tessarine.ico")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/tessarine.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/tessarine.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${TESSARINE_ICON}")
endfunction()
