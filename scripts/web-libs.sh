#!/usr/bin/env bash
# Cross-builds the libraries the browser game links, from Debian's own source packages (the same ones as
# the Windows build): zlib, libpng, libjpeg-turbo, SDL2 and SDL2_mixer, as WebAssembly static libraries
# into build/web-deps/prefix. Called by scripts/build-web.sh; what it shares with the Windows build is in
# scripts/lib-build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
# emcc is a Python program started for every file: under the system Python, not a slower wrapper
# (a pyenv shim first in PATH costs over a second a call).
if [[ -x /usr/bin/python3 ]]; then export EMSDK_PYTHON=/usr/bin/python3; fi
source scripts/lib-build.sh
libs_begin Web web cmake/emscripten.cmake TESSARINE_WEB_PREFIX scripts/web-libs.sh

libs_zlib emar emcc -DHAVE_UNISTD_H -DHAVE_STDARG_H
# libpng: Emscripten's platform file claims x86, so no SIMD code paths.
libs_libpng -DPNG_HARDWARE_OPTIMIZATIONS=OFF
libs_libjpeg_turbo -DWITH_SIMD=OFF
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
libs_sdl2 -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF "${sdl_libc[@]}"
libs_sdl2_mixer
libs_finish
