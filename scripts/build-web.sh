#!/usr/bin/env bash
# Builds the browser release of Tessarine on Debian 12: dist/Tessarine-<version>-web.zip, a folder to put
# on any static web host: index.html, the game's code (.js and .wasm), the stage pictures and music
# under data/, and the licence texts. Every file but index.html carries a hash of its content in its
# name, so a host may let browsers keep them for ever. The page is an installable app (a web app
# manifest, icons, a service worker that keeps the files for offline play), and every file that
# compresses well has a .br and a .gz twin beside it for hosts that serve those (docs/platforms.md).
#
# It installs Debian's emscripten (with apt-get, through sudo when you are not root), cross-builds the
# libraries from Debian's source packages once into build/web-deps/ (scripts/web-libs.sh; a later run
# reuses them), then builds the game with the "web" preset into build/web/. scripts/play-web.sh serves
# the result.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export TESSARINE_JOBS=${TESSARINE_JOBS:-$(nproc)}

scripts/install-deps.sh web
scripts/web-libs.sh

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
# emcc is a Python program started for every file: under the system Python, not a slower wrapper
# (a pyenv shim first in PATH costs over a second a call).
if [[ -x /usr/bin/python3 ]]; then export EMSDK_PYTHON=/usr/bin/python3; fi
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
nice -n 10 cmake --preset web -DTESSARINE_WERROR="${TESSARINE_WERROR:-OFF}" >/dev/null
nice -n 10 cmake --build --preset web -j"$TESSARINE_JOBS"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/web/CMakeCache.txt)
name=Tessarine-$version-web
stage=build/web/package/$name
rm -rf build/web/package
mkdir -p "$stage/data" "$stage/licenses" dist

hash_of() { sha256sum "$1" | cut -c1-16; }
# shellcheck source=scripts/web-site.sh
source scripts/web-site.sh
web_site build/web "$stage" "tessarine.$(hash_of build/web/tessarine.js).js" \
  "tessarine.$(hash_of build/web/tessarine.wasm).wasm"
web_app "$stage"

cp LICENSE "$stage/licenses/game-code-MIT.txt"
cp /usr/share/common-licenses/CC0-1.0 "$stage/licenses/pictures-and-sounds-CC0-1.0.txt"
for f in build/web-deps/prefix/licenses/*/*; do
  lib=$(basename "$(dirname "$f")")
  mkdir -p "$stage/licenses/$lib"
  cp "$f" "$stage/licenses/$lib/"
done
# emscripten's C and C++ runtime (musl, libc++, ...) is linked into the code.
mkdir -p "$stage/licenses/emscripten"
cp /usr/share/doc/emscripten/copyright "$stage/licenses/emscripten/debian-copyright"
web_precompress "$stage"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_path=$root/dist/$name.zip
rm -f "$zip_path"
(cd build/web/package && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -D -9 -q "$zip_path" -@)
echo "Web release: dist/$name.zip ($(du -k "$zip_path" | cut -f1) KiB); scripts/play-web.sh serves it"
