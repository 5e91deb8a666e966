#!/usr/bin/env bash
# How often a save survives the tab closed, or the browser killed, right after it: each release is
# served by scripts/web-serve.py, the debug chord on the title writes the save, and after a random
# delay (0 to SAVE_DELAY_MS, default 30 ms, the same delays for every release) the tab is closed or
# the whole browser killed; the next visit reads the record back from the browser's storage. Prints
# how often the new record was kept, the previous one was, or neither (a broken save). Compare
# releases side by side in one run, e.g. the previous release's zip against this one.
# Usage: bench/web_saves.sh [zip...]   (default: the newest dist/Tessarine-*-web.zip)
#   SAVE_TRIALS=30 (per row), SAVE_ENDS=close,kill, SAVE_DELAY_MS=30
set -euo pipefail
cd "$(dirname "$0")/.."
zips=("$@")
[[ ${#zips[@]} -gt 0 ]] || zips=("$(ls -t dist/Tessarine-*-web.zip | head -n 1)")
NODE_DIR=build/web-test-node
# shellcheck source=tests/web/node_packages.sh
source tests/web/node_packages.sh
web_node_packages "$NODE_DIR"
TMP=$(mktemp -d /tmp/tessarine-web-saves.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
sites=()
for i in "${!zips[@]}"; do
  mkdir -p "$TMP/site$i/$(basename "${zips[$i]}" .zip)-$i"
  unzip -q "${zips[$i]}" -d "$TMP/unpacked$i"
  mv "$(find "$TMP/unpacked$i" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$TMP/site$i/$(basename "${zips[$i]}" .zip)-$i/site"
  sites+=("$TMP/site$i/$(basename "${zips[$i]}" .zip)-$i/site")
done
exec node bench/web_saves.mjs "$(realpath "$NODE_DIR")" "$TMP" "${sites[@]}"
