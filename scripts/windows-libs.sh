#!/usr/bin/env bash
# Cross-builds the libraries the Windows game links statically, from Debian's own source packages:
# zlib, libpng, libjpeg-turbo, SDL2 and SDL2_mixer, into build/windows-deps/prefix. Called by
# scripts/build-windows.sh. The result is kept: a later run with the same pinned versions, this script
# and the same toolchain file does nothing.
#
# The sources are Debian's own source packages, fetched once by scripts/lib-sources.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/windows-deps
prefix=$deps/prefix
jobs=${TESSARINE_JOBS:-$(nproc)}

stamp=$prefix/.built
key=$( (cat scripts/lib-sources.sh scripts/windows-libs.sh cmake/mingw-w64-x86_64.cmake cmake/nasm-relative-source.sh) | sha256sum | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$key" ]]; then
  echo "Windows libraries: up to date in $prefix"
  exit 0
fi

# --- Fetch the sources (shared with the browser build) --------------------------------------------

src_dir=$(scripts/lib-sources.sh)

src_of() { find "$src_dir" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

# --- Build ----------------------------------------------------------------------------------------

rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix/lib" "$prefix/include" "$deps/work"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
run() { nice -n 10 "$@"; }
cmake_lib() {  # <source dir> <build name> <cmake options...>
  local src=$1 name=$2
  shift 2
  echo "Building $name"
  run cmake -S "$src" -B "$deps/work/$name" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTESSARINE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/work/$name.log"
  run cmake --build "$deps/work/$name" -j"$jobs" >>"$deps/work/$name.log"
  run cmake --install "$deps/work/$name" >>"$deps/work/$name.log"
}

# zlib: its Windows makefiles are not in Debian's source; the library is a handful of C files.
echo "Building zlib"
zlib=$(src_of zlib)
mkdir -p "$deps/work/zlib"
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
         uncompr zutil; do
  run x86_64-w64-mingw32-gcc-posix -O2 -ffile-prefix-map="$root/=" -I"$zlib" -c "$zlib/$c.c" \
    -o "$deps/work/zlib/$c.o"
done
x86_64-w64-mingw32-ar rcsD "$prefix/lib/libz.a" "$deps/work/zlib"/*.o
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

cmake_lib "$(src_of libpng1.6)" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
cmake_lib "$(src_of libjpeg-turbo)" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
  -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER="$root/cmake/nasm-relative-source.sh"
cmake_lib "$(src_of libsdl2)" SDL2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
# SDL2_mixer: WAVE and MP3 (its bundled dr_mp3) are all the game plays.
cmake_lib "$(src_of libsdl2-mixer)" SDL2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_CMD=OFF

# Licence texts, one folder per library: the upstream licence files and Debian's copyright file, which
# names the licence of every file in the source (dr_mp3 inside SDL2_mixer, for example).
licences() {  # <name> <source dir> <upstream licence files...>
  local name=$1 src=$2
  shift 2
  mkdir -p "$prefix/licenses/$name"
  cp "$src/debian/copyright" "$prefix/licenses/$name/debian-copyright"
  local f
  for f in "$@"; do cp "$src/$f" "$prefix/licenses/$name/"; done
}
licences zlib "$zlib"  # zlib's licence is the notice in zlib.h, which Debian's copyright file quotes
licences libpng "$(src_of libpng1.6)" LICENSE
licences libjpeg-turbo "$(src_of libjpeg-turbo)" LICENSE.md README.ijg
licences SDL2 "$(src_of libsdl2)" LICENSE.txt
licences SDL2_mixer "$(src_of libsdl2-mixer)" LICENSE.txt

echo "$key" >"$stamp"
echo "Windows libraries: built into $prefix"
