#!/usr/bin/env bash
# Figures for the browser release (scripts/build-web.sh builds it): bytes and time before the title's
# first frame (127.0.0.1, and with DevTools throttling at 50 and 10 Mbit/s), the CPU of all Chromium
# processes beside the same Chromium on a blank page, the size of the zip, raw and brotli, and the time
# to add a 12-megapixel photo to "Your pictures" with the frames it holds back. WEB_BENCH=pictures (or
# sizes, first-frame, cpu, comma-separated) runs only those parts.
# Usage: bench/web_bench.sh [zip]   (default: the newest dist/Tessarine-*-web.zip)
set -euo pipefail
cd "$(dirname "$0")/.."
ZIP=${1:-$(ls -t dist/Tessarine-*-web.zip | head -n 1)}
NODE_DIR=build/web-test-node
# shellcheck source=tests/web/node_packages.sh
source tests/web/node_packages.sh
web_node_packages "$NODE_DIR"
TMP=$(mktemp -d /tmp/tessarine-web-bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
unzip -q "$ZIP" -d "$TMP/site"
SITE=$(find "$TMP/site" -mindepth 1 -maxdepth 1 -type d | head -n 1)
exec node bench/web_bench.mjs "$ZIP" "$SITE" "$(realpath "$NODE_DIR")"
