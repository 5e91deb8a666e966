#!/usr/bin/env bash
# Cross-builds the libraries the Windows game links statically, from Debian's own source packages:
# zlib, libpng, libjpeg-turbo, SDL2 and SDL2_mixer, into build/windows-deps/prefix. Called by
# scripts/build-windows.sh. The result is kept: a later run with the same pinned versions, this script
# and the same toolchain file does nothing.
#
# The sources come from Debian's archive through apt-get, with a private sources list, lists folder and
# cache under build/windows-deps/apt: the machine's apt configuration is read, never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/windows-deps
prefix=$deps/prefix
jobs=${TESSARINE_JOBS:-$(nproc)}

# Pinned source versions (the security updates of zlib and libpng at the time of writing are not served
# as sources; these are).
packages=(
  "zlib=1:1.2.13.dfsg-1"
  "libpng1.6=1.6.39-2+deb12u5"
  "libjpeg-turbo=1:2.1.5-2"
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-mixer=2.6.2+dfsg-2"
)

stamp=$prefix/.built
key=$( (printf '%s\n' "${packages[@]}"; cat scripts/windows-libs.sh cmake/mingw-w64-x86_64.cmake cmake/nasm-relative-source.sh) | sha256sum | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$key" ]]; then
  echo "Windows libraries: up to date in $prefix"
  exit 0
fi

# --- Fetch the sources ----------------------------------------------------------------------------

apt_dir=$deps/apt
rm -rf "$apt_dir" "$deps/src"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/cache/archives/partial" "$deps/src"
: >"$apt_dir/sources.list"

# A deb-src twin of every Debian archive entry the machine uses (same mirror, suites and keys).
debian_uri='https?://[^ ]*/debian(-security)?/?'
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] || continue
  grep -E "^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?${debian_uri}[[:space:]]" "$f" |
    sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >>"$apt_dir/sources.list" || true
done
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  awk -v RS= -v ORS='\n\n' -v uri="^URIs:[[:space:]]*${debian_uri}[[:space:]]*$" '
    {
      n = split($0, line, "\n"); keep = 0; out = ""
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Types:/ && line[i] ~ /[[:space:]]deb([[:space:]]|$)/) { line[i] = "Types: deb-src"; keep++ }
        if (line[i] ~ uri) keep++
        if (line[i] ~ /^Enabled:[[:space:]]*no/) keep = -9
        out = out line[i] "\n"
      }
      if (keep == 2) printf "%s\n", out
    }' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
if ! grep -qs deb-src "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.sources; then
  echo "No Debian archive found in the machine's apt sources (/etc/apt/sources.list{,.d})" >&2
  exit 1
fi

apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Get::List-Cleanup=0")
if [[ $(id -u) -eq 0 ]]; then apt_opts+=(-o APT::Sandbox::User=root); fi
echo "Fetching Debian sources: ${packages[*]}"
apt-get "${apt_opts[@]}" -qq update
(cd "$deps/src" && apt-get "${apt_opts[@]}" -qq source "${packages[@]}" >/dev/null)

src_of() { find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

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
