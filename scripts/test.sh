#!/usr/bin/env bash
# Builds Tessarine with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# end-to-end runs of the real game under Xvfb included. Needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"
