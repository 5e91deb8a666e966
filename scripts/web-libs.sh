#!/usr/bin/env bash
# Cross-builds the libraries the browser game links, from Debian's own source packages (the same ones as
# the Windows build, scripts/lib-sources.sh): zlib, libpng, libjpeg-turbo, SDL2 and SDL2_mixer, as
# WebAssembly static libraries into build/web-deps/prefix. Called by scripts/build-web.sh. The result is
# kept: a later run with the same pinned versions, this script and the same toolchain file does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
jobs=${TESSARINE_JOBS:-$(nproc)}
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
# emcc is a Python program started for every file: under the system Python, not a slower wrapper
# (a pyenv shim first in PATH costs over a second a call).
if [[ -x /usr/bin/python3 ]]; then export EMSDK_PYTHON=/usr/bin/python3; fi

stamp=$prefix/.built
key=$( (cat scripts/lib-sources.sh scripts/web-libs.sh cmake/emscripten.cmake) | sha256sum | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$key" ]]; then
  echo "Web libraries: up to date in $prefix"
  exit 0
fi

src_dir=$(scripts/lib-sources.sh)
src_of() { find "$src_dir" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix/lib" "$prefix/include" "$deps/work"
toolchain=$root/cmake/emscripten.cmake
run() { nice -n 10 "$@"; }
cmake_lib() {  # <source dir> <build name> <cmake options...>
  local src=$1 name=$2
  shift 2
  echo "Building $name"
  run cmake -S "$src" -B "$deps/work/$name" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTESSARINE_WEB_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/work/$name.log"
  run cmake --build "$deps/work/$name" -j"$jobs" >>"$deps/work/$name.log"
  run cmake --install "$deps/work/$name" >>"$deps/work/$name.log"
}

# zlib: a handful of C files.
echo "Building zlib"
zlib=$(src_of zlib)
mkdir -p "$deps/work/zlib"
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
         uncompr zutil; do
  run emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -ffile-prefix-map="$root/=" -I"$zlib" -c "$zlib/$c.c" \
    -o "$deps/work/zlib/$c.o"
done
emar rcsD "$prefix/lib/libz.a" "$deps/work/zlib"/*.o
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

# libpng: Emscripten's platform file claims x86, so no SIMD code paths.
cmake_lib "$(src_of libpng1.6)" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON -DPNG_HARDWARE_OPTIMIZATIONS=OFF
cmake_lib "$(src_of libjpeg-turbo)" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
  -DWITH_SIMD=OFF
# SDL2: its Emscripten video, audio and filesystem drivers, no threads (the page has none).
# emcc links a whole program for every configure check, seconds each: SDL's checks of the C library are
# answered here for what emscripten's musl certainly has, and the Windows-only names it certainly lacks.
sdl_libc=()
for f in malloc calloc realloc free getenv setenv putenv unsetenv bsearch qsort abs memset memcpy memmove \
         memcmp strlen strchr strrchr strstr strtok_r strtol strtoul strtoll strtoull strtod atoi atof strcmp \
         strncmp strcasecmp strncasecmp wcscmp wcsdup wcslen wcsncmp wcsstr wcscasecmp wcsncasecmp sscanf \
         vsscanf vsnprintf fseeko _Exit sigaction setjmp nanosleep sysconf poll \
         atan atan2 atanf atan2f ceil ceilf copysign copysignf cos cosf exp expf fabs fabsf floor floorf fmod \
         fmodf log logf log10 log10f lround lroundf pow powf round roundf scalbn scalbnf sin sinf sqrt sqrtf \
         tan tanf acos acosf asin asinf trunc truncf; do
  sdl_libc+=("-DHAVE_${f^^}=1")
done
for f in _strrev _strupr _strlwr itoa _ltoa _uitoa _ultoa _i64toa _ui64toa _stricmp _strnicmp _wcsdup \
         _wcsicmp _wcsnicmp sysctlbyname elf_aux_info; do
  sdl_libc+=("-DHAVE_${f^^}=")
done
cmake_lib "$(src_of libsdl2)" SDL2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF "${sdl_libc[@]}"
# SDL2_mixer: WAVE and MP3 (its bundled dr_mp3) are all the game plays.
cmake_lib "$(src_of libsdl2-mixer)" SDL2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_CMD=OFF

# Licence texts, one folder per library (as for the Windows build).
licences() {  # <name> <source dir> <upstream licence files...>
  local name=$1 src=$2
  shift 2
  mkdir -p "$prefix/licenses/$name"
  cp "$src/debian/copyright" "$prefix/licenses/$name/debian-copyright"
  local f
  for f in "$@"; do cp "$src/$f" "$prefix/licenses/$name/"; done
}
licences zlib "$zlib"
licences libpng "$(src_of libpng1.6)" LICENSE
licences libjpeg-turbo "$(src_of libjpeg-turbo)" LICENSE.md README.ijg
licences SDL2 "$(src_of libsdl2)" LICENSE.txt
licences SDL2_mixer "$(src_of libsdl2-mixer)" LICENSE.txt

echo "$key" >"$stamp"
echo "Web libraries: built into $prefix"
