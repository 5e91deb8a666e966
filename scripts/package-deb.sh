#!/usr/bin/env bash
# Builds the Debian package of Tessarine: an optimised, hardened build in build/package/, then
# cpack -G DEB. Prints the path of the .deb (build/package/tessarine_<version>_<arch>.deb).
# Arguments go to cpack, e.g. -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip (the tests' quicker choice: xz takes
# about a minute longer on 31 MB of already compressed pictures and sounds and saves 4 %).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package >&2
cmake --preset package >&2
cmake --build --preset package -j"$(nproc)" >&2
rm -f build/package/tessarine_*.deb
(cd build/package && cpack -G DEB "$@" >&2)
ls build/package/tessarine_*.deb
