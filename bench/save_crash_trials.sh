#!/usr/bin/env bash
# Crash trials of the save file: the real game, driven by its debug chords, killed with SIGKILL at random
# moments, many times; prints the trials and what the save file held after each kill.
# Usage: bench/save_crash_trials.sh <path to tessarine> [trials, default 200]
# Needs Xvfb, openbox and xdotool (scripts/install-deps.sh test installs them).
set -uo pipefail
GAME_BIN=$(realpath "$1")
TRIALS=${2:-200}
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_TMP=$(mktemp -d /tmp/tessarine-crash.XXXXXX)
export GAME_BIN E2E_TMP
# shellcheck source=../tests/e2e/lib.sh
source "$HERE/../tests/e2e/lib.sh"
# shellcheck source=../tests/e2e/save_crash.sh
source "$HERE/../tests/e2e/save_crash.sh"
trap '[[ -n "${GAME_PID:-}" ]] && kill -9 "$GAME_PID" 2>/dev/null; e2e_stop_x; rm -rf "$E2E_TMP"' EXIT
e2e_start_x || exit 1
start=$(date +%s)
save_crash_trials "$TRIALS"
rc=$?
echo "  $(($(date +%s) - start)) s in all"
exit $rc
