#!/usr/bin/env bash
# Installs the Debian packages Tessarine needs, only those that are missing.
#   scripts/install-deps.sh build   - what building and playing needs
#   scripts/install-deps.sh package - that, plus what making the Debian package needs
#   scripts/install-deps.sh windows - what cross-building the Windows release needs (MinGW-w64, ...)
#   scripts/install-deps.sh web     - what building the browser release needs (emscripten, ...)
#   scripts/install-deps.sh test    - all of that, plus what the test suite needs (Xvfb, a window manager,
#                                     Wine, the validators for the installed files and the package,
#                                     clang with libFuzzer for the fuzz targets, ...)
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
            libturbojpeg0-dev libpng-dev)
test_pkgs=(googletest libgtest-dev xvfb xauth xfonts-base fonts-dejavu-core xdotool openbox wmctrl x11-utils
           imagemagick python3 python3-pil python3-numpy desktop-file-utils appstream mandoc lintian
           clang-14 libclang-rt-14-dev)  # the fuzz targets: clang and its libFuzzer and sanitizer runtimes
package_pkgs=(dpkg-dev file gzip)

windows_pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev nasm
              dpkg-dev xz-utils zip unzip wixl)
wine_pkgs=(wine wine64)
web_pkgs=(cmake ninja-build emscripten nodejs dpkg-dev xz-utils zip brotli zopfli)
web_test_pkgs=(chromium)
# npm comes with some builds of node (NodeSource's); Debian's own is a package of its own.
if ! command -v npm >/dev/null; then web_test_pkgs+=(npm); fi

case "${1:-build}" in
  build) want=("${build_pkgs[@]}") ;;
  package) want=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  windows) want=("${windows_pkgs[@]}") ;;
  web) want=("${web_pkgs[@]}") ;;
  test) want=("${build_pkgs[@]}" "${package_pkgs[@]}" "${windows_pkgs[@]}" "${test_pkgs[@]}" "${wine_pkgs[@]}"
             "${web_pkgs[@]}" "${web_test_pkgs[@]}") ;;
  *) echo "usage: $0 [build|package|windows|web|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
