#!/usr/bin/env bash
# The browser release as a new player meets it, side by side with another release (the previous one):
# on a phone profile (4 x CPU slowdown, 9 Mbit/s, 150 ms) and a desktop one (50 Mbit/s, 20 ms): the
# title's first frame, stage 01 ready (its start prompt on screen) after a tap on a fresh visit, the
# main thread's long tasks from the first frame until then, the bytes received before the title and
# before stage 01 (the start prompt is looked for on screenshots, a few a second: the figure is an upper
# bound), and 20 s of play (PLAY_SECONDS) with the paddle kept under the ball, on the phone by a
# finger on a 915 x 412 touch page, on the desktop by the mouse (the ball is followed on small
# screenshots of the canvas; the figures stop early if the stage is lost): frames a second, share of
# frames later than 25 ms, longest gap, and how many late frames came while a download landed or one
# of the bench's screenshots was taken. Figures only; RUNS (default 2) fresh visits each; PROFILES=phone
# or desktop runs one; TITLE_WAIT=S taps after S seconds on the title instead of 4 (phone) or 1;
# LOOK_MS (default 400) spaces the screenshots; SERVED=host serves the sites as a good host does
# (scripts/web-serve.py: the zips' .br/.gz twins with Content-Encoding, cache lifetimes), else plain; PLAY_PROFILE=PREFIX writes a CPU profile of each play;
# BALL_SHOTS=DIR keeps the screenshots; LIST_TASKS=1 prints each visit's long tasks (start after the
# first frame: duration).
# Usage: bench/web_phone.sh <zip> <other zip>     (e.g. dist/Tessarine-0.3.0-web.zip and the previous)
set -euo pipefail
cd "$(dirname "$0")/.."
NODE_DIR=build/web-test-node
# shellcheck source=tests/web/node_packages.sh
source tests/web/node_packages.sh
web_node_packages "$NODE_DIR"
TMP=$(mktemp -d /tmp/tessarine-web-phone.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
sites=()
for i in 1 2; do
  zip=${!i}
  unzip -q "$zip" -d "$TMP/site$i"
  sites+=("$(basename "$zip")=$(find "$TMP/site$i" -mindepth 1 -maxdepth 1 -type d | head -n 1)")
done
exec node bench/web_phone.mjs "$(realpath "$NODE_DIR")" "${sites[@]}"
