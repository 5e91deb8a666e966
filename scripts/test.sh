#!/usr/bin/env bash
# Builds Tessarine with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# end-to-end runs of the real game under Xvfb included, and the Windows release (built here with
# scripts/build-windows.sh, its libraries reused from build/windows-deps/ when present) under Wine, and
# the browser release (scripts/build-web.sh, libraries reused from build/web-deps/) in headless Chromium.
# Beside the tests, a short fuzzing pass: every fuzz target for 20 s (scripts/fuzz.sh), failing on any
# finding.
# Needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's time is printed at its end, so a slow run shows where its minutes went.
# It returns the step's own status (the caller decides what a failure stops).
step() {
  local t0=$SECONDS status=0
  "$@" || status=$?
  echo "== $* : $((SECONDS - t0)) s" >&2
  return "$status"
}
step scripts/install-deps.sh test
# The Windows and browser releases build side by side: much of each is one-core configure steps. The
# library sources they share are fetched first; the Windows build's output is shown when it is done.
scripts/lib-sources.sh >/dev/null
mkdir -p build
(TESSARINE_WERROR=ON step scripts/build-windows.sh) >build/test-windows.log 2>&1 &
windows_pid=$!
web_status=0
TESSARINE_WERROR=ON step scripts/build-web.sh || web_status=$?
windows_status=0
wait "$windows_pid" || windows_status=$?
cat build/test-windows.log
[[ $web_status -eq 0 ]] || { echo "the browser build failed (status $web_status)" >&2; exit "$web_status"; }
[[ $windows_status -eq 0 ]] || { echo "the Windows build failed (status $windows_status)" >&2; exit "$windows_status"; }
export TESSARINE_REQUIRE_WINDOWS_ZIP=1 TESSARINE_REQUIRE_WEB_ZIP=1
cmake --preset ci >/dev/null
step cmake --build --preset ci -j"$(nproc)"
# The tests in two rounds: first all but the end-to-end runs; then those, each alone (one core is then
# mostly idle), with the short fuzzing pass beside them at the lowest priority. A single fuzz input may
# take 5 s here instead of 1 (scheduling beside the runs); its report follows the tests'.
ctest_status=0
step ctest --preset ci -j"$(nproc)" -LE end_to_end || ctest_status=$?
(TESSARINE_FUZZ_TIMEOUT=5 step scripts/fuzz.sh "${TESSARINE_FUZZ_SECONDS:-20}") >build/test-fuzz.log 2>&1 &
fuzz_pid=$!
step ctest --preset ci -j"$(nproc)" -L end_to_end || ctest_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
cat build/test-fuzz.log
[[ $ctest_status -eq 0 ]] || exit "$ctest_status"
[[ $fuzz_status -eq 0 ]] || { echo "the fuzzing pass failed (status $fuzz_status)" >&2; exit "$fuzz_status"; }
