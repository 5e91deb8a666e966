# Cross-compiles for the browser (WebAssembly) with Debian's emscripten. Used for the game (the "web"
# preset) and for the libraries that scripts/web-libs.sh builds; TESSARINE_WEB_PREFIX names the folder
# those libraries live in.
#
# emcc needs two settings in the environment with node 20 (scripts/build-web.sh exports them):
# NODE_PATH=/usr/share/nodejs (its JavaScript optimiser's parser lives there) and
# NODE_OPTIONS=--no-experimental-fetch (its loader otherwise fetch()es plain paths and fails).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node CACHE FILEPATH "")  # without --experimental-wasm-threads
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(TESSARINE_WEB_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${TESSARINE_WEB_PREFIX}")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARINE_WEB_PREFIX)

# Paths inside this tree are written relative in the objects.
get_filename_component(_tree "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${_tree}/=")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${_tree}/=")
