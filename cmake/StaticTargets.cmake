# The SDL2 family and libjpeg-turbo export their plain target names (SDL2::SDL2, ...) only when built as
# shared libraries; static builds, such as the Windows one, export SDL2::SDL2-static and the like. Give
# the static ones the plain names so that the rest of the build reads the same either way.
foreach(pair IN ITEMS "SDL2::SDL2=SDL2::SDL2-static" "SDL2_mixer::SDL2_mixer=SDL2_mixer::SDL2_mixer-static"
                      "libjpeg-turbo::turbojpeg=libjpeg-turbo::turbojpeg-static")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 plain)
  list(GET pair 1 static)
  if(NOT TARGET ${plain} AND TARGET ${static})
    add_library(${plain} ALIAS ${static})
  endif()
endforeach()
