#!/usr/bin/env bash
# Cross-builds the libraries the Windows game links statically, from Debian's own source packages:
# zlib, libpng, libjpeg-turbo, SDL2 and SDL2_mixer, into build/windows-deps/prefix. Called by
# scripts/build-windows.sh; what it shares with the browser's build is in scripts/lib-build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib-build.sh
libs_begin Windows windows cmake/mingw-w64-x86_64.cmake TESSARINE_WINDOWS_PREFIX scripts/windows-libs.sh \
  cmake/nasm-relative-source.sh

libs_zlib x86_64-w64-mingw32-ar x86_64-w64-mingw32-gcc-posix
libs_libpng
libs_libjpeg_turbo -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER="$root/cmake/nasm-relative-source.sh"
libs_sdl2
libs_sdl2_mixer
libs_finish
