#!/usr/bin/env bash
# Runs every end-to-end case (tests/e2e/cases/*.sh) against the real executable under Xvfb.
# Usage: run.sh <path to tessarine> [case name filter]
set -uo pipefail
GAME_BIN=$(realpath "$1")
FILTER=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_TMP=$(mktemp -d /tmp/tessarine-e2e.XXXXXX)
export GAME_BIN E2E_TMP DISPLAY
# Leaks inside the system libraries SDL loads are not ours (see tests/support/lsan.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$HERE/../support/lsan.supp:print_suppressions=0}"
# shellcheck source=lib.sh
source "$HERE/lib.sh"

trap 'e2e_stop_x; [[ -n "${KEEP_E2E_TMP:-}" ]] || rm -rf "$E2E_TMP"' EXIT
e2e_start_x || exit 1
export DISPLAY

passed=0
failed=0
for case_file in "$HERE"/cases/*.sh; do
  name=$(basename "$case_file" .sh)
  [[ -n "$FILTER" && "$name" != *"$FILTER"* ]] && continue
  echo "=== $name"
  bash ${E2E_TRACE:+-x} -c 'set -euo pipefail
    source "$1"
    trap '"'"'[[ -n "${GAME_PID:-}" ]] && kill -9 "$GAME_PID" 2>/dev/null || true'"'"' EXIT
    source "$2"' e2e-case "$HERE/lib.sh" "$case_file"
  rc=$?
  if [[ $rc -eq 0 ]]; then
    echo "--- ok: $name"
    passed=$((passed + 1))
  else
    echo "--- FAILED: $name"
    echo "game stderr:"; cat "$E2E_TMP/game.err" 2>/dev/null | tail -n 30
    failed=$((failed + 1))
  fi
done
echo "e2e: $passed passed, $failed failed"
[[ $failed -eq 0 && $passed -gt 0 ]]
