# What the cross-builds of the game's libraries share (sourced by scripts/windows-libs.sh and
# scripts/web-libs.sh): the pinned Debian sources of zlib, libpng, libjpeg-turbo, SDL2 and SDL2_mixer
# (scripts/lib-sources.sh) built as static libraries into build/<target>-deps/prefix, with their licence
# texts. The result is kept: a later run with the same pinned versions, the same scripts and the same
# toolchain does nothing.

# libs_begin <label> <target> <toolchain file> <prefix variable> <the calling script> [more files it uses]:
# exits when the libraries are up to date; otherwise sets root, deps, prefix, toolchain and the helpers
# below and starts afresh. <prefix variable> is the toolchain file's name for the prefix.
libs_begin() {
  libs_label=$1
  root=$PWD
  deps=$root/build/$2-deps
  prefix=$deps/prefix
  toolchain=$root/$3
  libs_prefix_variable=$4
  jobs=${TESSARINE_JOBS:-$(nproc)}
  stamp=$prefix/.built
  key=$( (cat scripts/lib-sources.sh scripts/lib-build.sh "$3" "${@:5}") | sha256sum | cut -d' ' -f1)
  if [[ -f $stamp && $(cat "$stamp") == "$key" ]]; then
    echo "$libs_label libraries: up to date in $prefix"
    exit 0
  fi
  src_dir=$(scripts/lib-sources.sh)
  rm -rf "$prefix" "$deps/work"
  mkdir -p "$prefix/lib" "$prefix/include" "$deps/work"
}

src_of() { find "$src_dir" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }
run() { nice -n 10 "$@"; }

cmake_lib() {  # <source dir> <build name> <cmake options...>
  local src=$1 name=$2
  shift 2
  echo "Building $name"
  run cmake -S "$src" -B "$deps/work/$name" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -D"$libs_prefix_variable"="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/work/$name.log"
  run cmake --build "$deps/work/$name" -j"$jobs" >>"$deps/work/$name.log"
  run cmake --install "$deps/work/$name" >>"$deps/work/$name.log"
}

# zlib: Debian's source has no makefiles for these targets; the library is a handful of C files.
libs_zlib() {  # <archiver> <C compiler and options...>
  local ar=$1
  shift
  echo "Building zlib"
  zlib=$(src_of zlib)
  mkdir -p "$deps/work/zlib"
  local c
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
           trees uncompr zutil; do
    run "$@" -O2 -ffile-prefix-map="$root/=" -I"$zlib" -c "$zlib/$c.c" -o "$deps/work/zlib/$c.o"
  done
  "$ar" rcsD "$prefix/lib/libz.a" "$deps/work/zlib"/*.o
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
}

libs_libpng() {  # [more cmake options...]
  cmake_lib "$(src_of libpng1.6)" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON "$@"
}

libs_libjpeg_turbo() {  # [more cmake options...]
  cmake_lib "$(src_of libjpeg-turbo)" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=ON "$@"
}

libs_sdl2() {  # [more cmake options...]
  cmake_lib "$(src_of libsdl2)" SDL2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF "$@"
}

# SDL2_mixer: WAVE and MP3 (its bundled dr_mp3) are all the game plays.
libs_sdl2_mixer() {
  cmake_lib "$(src_of libsdl2-mixer)" SDL2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_CMD=OFF
}

# Licence texts, one folder per library: the upstream licence files and Debian's copyright file, which
# names the licence of every file in the source (dr_mp3 inside SDL2_mixer, for example). zlib's licence
# is the notice in zlib.h, which Debian's copyright file quotes. Then the libraries count as built.
libs_finish() {
  licences zlib "$zlib"
  licences libpng "$(src_of libpng1.6)" LICENSE
  licences libjpeg-turbo "$(src_of libjpeg-turbo)" LICENSE.md README.ijg
  licences SDL2 "$(src_of libsdl2)" LICENSE.txt
  licences SDL2_mixer "$(src_of libsdl2-mixer)" LICENSE.txt
  echo "$key" >"$stamp"
  echo "$libs_label libraries: built into $prefix"
}

licences() {  # <name> <source dir> <upstream licence files...>
  local name=$1 src=$2
  shift 2
  mkdir -p "$prefix/licenses/$name"
  cp "$src/debian/copyright" "$prefix/licenses/$name/debian-copyright"
  local f
  for f in "$@"; do cp "$src/$f" "$prefix/licenses/$name/"; done
}
