#!/usr/bin/env bash
# The soak benchmark: the optimised game under Xvfb and openbox, driven for MINUTES (default 30) by the
# same seeded drive every run (random moves, button clicks, F11, window resizes, album and viewer visits,
# stages played by an auto-player that follows the ball, most to a win, some to a loss), printing the
# resident memory every 30 s, the peak, the range and drift after minute 5, the screens visited and the
# number of screen changes. It ends with Control+W and reports the game's exit status.
#
#   bench/soak.sh [MINUTES]
#
# Environment:
#   SOAK_TARGET=linux (default) | wine | web
#     wine: not written yet (see below).
#     web:  no browser build exists yet. The hook is the drive itself (bench/soak_drive.py): it needs a
#           probe file, a window to send input to and a process to sample; a page build would give the
#           wasm heap size and the tab's memory through the DevTools protocol instead of /proc.
#   SOAK_SANITIZE=1   use an AddressSanitizer + UndefinedBehaviorSanitizer build (leak report at exit)
#   SOAK_SEED=N       the drive's seed (default 20261215)
#   SOAK_BUILD_DIR    build tree (default build/soak, build/soak-asan or build/soak-windows)
#   SOAK_BIN          run this executable instead of building one (it must be built with TESSARINE_PROBE=ON)
#   SOAK_WRAP         a command the game is started under, e.g. "heaptrack -o /tmp/soak" (the memory
#                     figures are then the wrapper's, the profile is what counts)
#   SOAK_OUT          folder for the samples and the game's output (default a fresh temporary folder)
#   SOAK_DISPLAYS     range of X displays to try, "FIRST LAST" (default "150 159")
# Runs under nice so other work on the machine keeps its share.
set -euo pipefail

MINUTES=${1:-30}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARGET=${SOAK_TARGET:-linux}
SEED=${SOAK_SEED:-20261215}
E2E_TMP=${SOAK_OUT:-$(mktemp -d /tmp/tessarine-soak.XXXXXX)}
mkdir -p "$E2E_TMP"
export E2E_TMP
PROBE="$E2E_TMP/probe.txt"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

case "$TARGET" in
  linux)
    if [[ "${SOAK_SANITIZE:-0}" == 1 ]]; then
      BUILD=${SOAK_BUILD_DIR:-$ROOT/build/soak-asan}
      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_SANITIZE=ON)
    else
      BUILD=${SOAK_BUILD_DIR:-$ROOT/build/soak}
      flags=(-DCMAKE_BUILD_TYPE=Release)
    fi
    if [[ -n "${SOAK_BIN:-}" ]]; then
      GAME_BIN=$SOAK_BIN
    else
      nice -n 10 cmake -S "$ROOT" -B "$BUILD" -G Ninja "${flags[@]}" -DTESSARINE_TESTS=OFF -DTESSARINE_PROBE=ON \
        "${launcher[@]}" >/dev/null
      nice -n 10 cmake --build "$BUILD" -j2 --target tessarine >/dev/null
      GAME_BIN="$BUILD/tessarine"
    fi
    ;;
  wine)
    echo "soak: the Windows drive is not written yet: build with -DTESSARINE_PROBE=ON through the windows" >&2
    echo "soak: preset, start tessarine.exe under wine as tests/wine/run.sh does and sample the exe's process." >&2
    exit 2
    ;;
  web)
    echo "soak: no browser build yet. When it exists, serve it, open it in headless Chromium with puppeteer," >&2
    echo "soak: let the page write the probe line (screen, ball, paddle) where the drive can read it, and sample" >&2
    echo "soak: the wasm heap (HEAPU8.length) and the tab's memory (Performance.getMetrics / Memory domain)." >&2
    exit 2
    ;;
  *) echo "SOAK_TARGET must be linux, wine or web" >&2; exit 2 ;;
esac

# shellcheck source=../tests/e2e/lib.sh
source "$ROOT/tests/e2e/lib.sh"
# Our own displays, away from the end-to-end runs' range.
read -r first last <<<"${SOAK_DISPLAYS:-150 159}"
cleanup() {
  [[ -n "${GAME_PID:-}" ]] && kill "$GAME_PID" 2>/dev/null || true
  e2e_stop_x
}
trap cleanup EXIT
e2e_start_x "$first" "$last"

export TESSARINE_PROBE_FILE="$PROBE" ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The system libraries' own leaks at exit, as the end-to-end runs suppress them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0}
: >"$PROBE"
# The game runs under nice like the build; the drive too.
E2E_AUDIO_DRIVER=${E2E_AUDIO_DRIVER:-dummy}
export E2E_AUDIO_DRIVER
GAME_BIN_REAL=$GAME_BIN
GAME_BIN="$E2E_TMP/nice-game"
# The game sets glibc's huge-page tunable by starting itself again; set here, the game starts once, so a
# wrapper such as valgrind keeps following it.
printf '#!/bin/sh\nGLIBC_TUNABLES=glibc.malloc.hugetlb=1 exec nice -n 10 %s "%s" "$@"\n' "${SOAK_WRAP:-}" "$GAME_BIN_REAL" >"$GAME_BIN"
chmod +x "$GAME_BIN"
e2e_start_game ""
echo "soak: $TARGET build $GAME_BIN_REAL, output in $E2E_TMP"
SAMPLE_PID=$GAME_PID

nice -n 10 python3 "$ROOT/bench/soak_drive.py" --pid "$SAMPLE_PID" --wid "$GAME_WID" --probe "$PROBE" \
  --minutes "$MINUTES" --seed "$SEED" --samples "$E2E_TMP/rss.txt" | tee "$E2E_TMP/soak.txt"

e2e_key ctrl+w
e2e_wait_exit 60
echo "soak: exit status $E2E_STATUS"
if [[ "${SOAK_SANITIZE:-0}" == 1 ]]; then
  if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$E2E_TMP/game.err"; then
    echo "soak: sanitizer reports in $E2E_TMP/game.err"
    grep -E "ERROR:|SUMMARY:|runtime error:" "$E2E_TMP/game.err" | head -20
  else
    echo "soak: no sanitizer report"
  fi
fi
GAME_PID=""
[[ "$E2E_STATUS" == 0 ]]
