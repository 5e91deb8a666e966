# How the browser build links the game: the page's scripts (src/platform/web/page/pre.js, and saves.js
# that writes the saves through at once), the browser's
# storage for the save folder (IDBFS), the file system the page writes downloads and dropped pictures
# into, and SDL's audio helpers that the libraries' static build does not pull in by itself.
function(tessarine_web_link target)
  # CMake's Ninja generator mangles '$' on command lines: these names go through a response file.
  set(rsp "${CMAKE_CURRENT_BINARY_DIR}/web_link.rsp")
  file(CONFIGURE OUTPUT "${rsp}" CONTENT "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n")
  set(pre "${PROJECT_SOURCE_DIR}/src/platform/web/page/pre.js")
  set(saves "${PROJECT_SOURCE_DIR}/src/platform/web/page/saves.js")
  target_link_options(${target} PRIVATE
    "@${rsp}" "SHELL:--pre-js ${pre}" "SHELL:--pre-js ${saves}" -lidbfs.js
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=[ccall,FS]")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${pre}" "${saves}")
endfunction()
