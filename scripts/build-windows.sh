#!/usr/bin/env bash
# Builds the Windows release of Tessarine on Debian 12: dist/Tessarine-<version>-windows-x64.zip, one
# tessarine.exe (no DLLs beside it) with the licence texts and a read-me for players, and the installer
# made from it, dist/Tessarine-<version>-windows-x64.msi (scripts/build-msi.sh).
#
# It installs Debian's MinGW-w64 cross toolchain (with apt-get, through sudo when you are not root),
# cross-builds the libraries from Debian's source packages once into build/windows-deps/
# (scripts/windows-libs.sh; a later run reuses them), then builds the game with the "windows" preset into
# build/windows/. Two runs in different folders give byte-identical files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export TESSARINE_JOBS=${TESSARINE_JOBS:-$(nproc)}

scripts/install-deps.sh windows
scripts/windows-libs.sh

# Reproducible output: time stamps come from the last commit, not from the clock.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
# TESSARINE_WERROR=ON (as scripts/test.sh sets it) makes warnings errors.
nice -n 10 cmake --preset windows -DTESSARINE_WERROR="${TESSARINE_WERROR:-OFF}" >/dev/null
nice -n 10 cmake --build --preset windows -j"$TESSARINE_JOBS"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name=Tessarine-$version-windows-x64
stage=build/windows/package/$name
rm -rf "build/windows/package"
mkdir -p "$stage/licenses" dist
cp build/windows/tessarine.exe "$stage/"

# Text files for Windows: CRLF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf packaging/windows/README.txt "$stage/README.txt"
sed -i "s/@VERSION@/$version/" "$stage/README.txt"
crlf LICENSE "$stage/licenses/game-code-MIT.txt"
crlf /usr/share/common-licenses/CC0-1.0 "$stage/licenses/pictures-and-sounds-CC0-1.0.txt"
# Each library's licence texts in a folder of its own, named so that Windows opens them as text.
for f in build/windows-deps/prefix/licenses/*/*; do
  lib=$(basename "$(dirname "$f")")
  out=$(basename "$f")
  out=${out%.txt}
  out=${out%.md}
  mkdir -p "$stage/licenses/$lib"
  crlf "$f" "$stage/licenses/$lib/$out.txt"
done
# The MinGW-w64 runtime and GCC's support libraries are linked into the exe.
mkdir -p "$stage/licenses/MinGW-w64" "$stage/licenses/GCC"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/MinGW-w64/debian-copyright.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/GCC/debian-copyright.txt"

# A reproducible zip: sorted entries, fixed permissions and times, no extra attributes.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_path=$root/dist/$name.zip
rm -f "$zip_path"
(cd build/windows/package && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -D -9 -q "$zip_path" -@)
echo "Windows release: dist/$name.zip ($(du -k "$zip_path" | cut -f1) KiB)"

# The installer, made from that zip.
scripts/build-msi.sh "$zip_path"
