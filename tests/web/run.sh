#!/usr/bin/env bash
# Browser tests of the web release in headless Chromium (Debian's), driven with puppeteer-core, served
# from 127.0.0.1 by the test itself (no network needed once npm's packages are installed).
# Usage: run.sh <dist/Tessarine-<version>-web.zip> <work folder for node's packages> [case...]
# A missing zip skips the run (status 77), unless TESSARINE_REQUIRE_WEB_ZIP is set.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [[ ! -f ${1:-} ]]; then
  echo "no web release at '${1:-}': build it with scripts/build-web.sh"
  [[ -n "${TESSARINE_REQUIRE_WEB_ZIP:-}" ]] && exit 1
  exit 77
fi
ZIP=$(realpath "$1")
NODE_DIR=${2:-$HERE/../../build/web-test-node}
mkdir -p "$NODE_DIR"
NODE_DIR=$(realpath "$NODE_DIR")
mkdir -p "$NODE_DIR"
# shellcheck source=tests/web/node_packages.sh
source "$HERE/node_packages.sh"
web_node_packages "$NODE_DIR"
TMP=$(mktemp -d /tmp/tessarine-web.XXXXXX)
trap '[[ -n "${KEEP_WEB_TMP:-}" ]] || rm -rf "$TMP"' EXIT
unzip -q "$ZIP" -d "$TMP/site"
SITE=$(find "$TMP/site" -mindepth 1 -maxdepth 1 -type d | head -n 1)
# TESSARINE_WEB_TESTS picks another set of cases: phone (the emulated phone, played by touch), app
# (the release as a host serves it: compressed, installed, offline, saves).
exec node "$HERE/${TESSARINE_WEB_TESTS:-run}.mjs" "$SITE" "$NODE_DIR" "$TMP" "${@:3}"
