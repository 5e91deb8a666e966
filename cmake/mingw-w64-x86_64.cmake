# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain (packages g++-mingw-w64-x86-64-posix,
# binutils-mingw-w64-x86-64). Used for the game (the "windows" preset) and for the libraries that
# scripts/build-windows.sh builds; TESSARINE_WINDOWS_PREFIX names the folder those libraries live in.
#
# Everything is linked statically (-static: no MinGW runtime DLLs beside the exe) and the output does
# not depend on where the tree is or when it is built: -ffile-prefix-map drops the tree's own path from
# the objects, --no-insert-timestamp leaves the PE header's time stamp at zero.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(TESSARINE_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${TESSARINE_WINDOWS_PREFIX}")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARINE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tree this file belongs to: paths inside it are written relative in the objects.
get_filename_component(_tree "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(_flags "-ffile-prefix-map=${_tree}/=")
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
