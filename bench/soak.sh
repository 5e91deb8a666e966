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
#     wine: the Windows build (the windows preset's settings plus the probe, into build/soak-windows, with
#           the libraries scripts/build-windows.sh left in build/windows-deps) run by Wine in a fresh
#           prefix inside the output folder, the same drive. The memory sampled is the resident memory
#           of the Linux process that runs tessarine.exe: under Wine that is what Windows calls the
#           process's working set. Wine's own libraries count in it. The renderer is the one the game
#           picks under Wine (software); TESSARINE_RENDERER=direct3d11 measures the one it picks on
#           Windows, which Wine draws through software OpenGL, so far larger than on a Windows machine
#           with a graphics card: there its shape over time is what compares.
#     web:  the page built with the probe into build/soak-web, served on 127.0.0.1 and opened in Debian's
#           Chromium as an app window under the same Xvfb and openbox, driven by the same drive. A helper
#           on the DevTools port (bench/soak_web.mjs) copies the probe line out of the page's in-memory
#           file system and writes the memory figures: "rss" is then the page's renderer process's
#           resident memory (the tab's memory), printed beside the wasm heap (the module memory's size,
#           which only grows). Control+W belongs to the browser (in a tab it closes the tab unseen by the
#           page; in this app window the page's keyboard handler keeps it and nothing happens), so at the
#           end the helper reports the page's state and closes the browser; the exit status is 0 when the
#           page was still playing (alive, not aborted, no script error) and Chromium closed cleanly.
#   SOAK_FRESH_STAGE=S  no drive: stage 01 from a fresh start (the page: a fresh load) played for S seconds,
#                     and its peak figures, the single screen a long run is held against
#   SOAK_STAGE=N      with SOAK_FRESH_STAGE, desktop and Wine: stage N (1-5, the ones open from a fresh
#                     start) instead of 01; the largest of them is the single screen to hold a run against
#   SOAK_FULLSCREEN=1 with SOAK_FRESH_STAGE, desktop and Wine: F11 on the title first (the drive also goes
#                     fullscreen, where the window's buffers grow to the display's size)
#   SOAK_PORTS="HTTP DEVTOOLS"  web only: the server's and Chromium's DevTools ports (default: any free)
#   SOAK_SANITIZE=1   use an AddressSanitizer + UndefinedBehaviorSanitizer build (leak report at exit; Linux only)
#   SOAK_SEED=N       the drive's seed (default 20261215)
#   SOAK_BUILD_DIR    build tree (default build/soak, build/soak-asan or build/soak-windows)
#   SOAK_BIN          run this executable instead of building one (it must be built with TESSARINE_PROBE=ON;
#                     for wine a tessarine.exe)
#   SOAK_WRAP         a command the game is started under, e.g. "heaptrack -o /tmp/soak" (the memory
#                     figures are then the wrapper's, the profile is what counts; Linux only)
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
    if [[ "${SOAK_SANITIZE:-0}" == 1 || -n "${SOAK_WRAP:-}" ]]; then
      echo "soak: SOAK_SANITIZE and SOAK_WRAP are for the Linux build only" >&2
      exit 2
    fi
    BUILD=${SOAK_BUILD_DIR:-$ROOT/build/soak-windows}
    if [[ -n "${SOAK_BIN:-}" ]]; then
      GAME_BIN=$SOAK_BIN
    else
      if [[ ! -d "$ROOT/build/windows-deps/prefix" ]]; then
        echo "soak: no Windows libraries in build/windows-deps: scripts/build-windows.sh builds them" >&2
        exit 2
      fi
      (cd "$ROOT" && nice -n 10 cmake --preset windows -B "$BUILD" -G Ninja -DTESSARINE_TESTS=OFF \
        -DTESSARINE_PROBE=ON "${launcher[@]}" >/dev/null)
      nice -n 10 cmake --build "$BUILD" -j2 --target tessarine >/dev/null
      GAME_BIN="$BUILD/tessarine.exe"
    fi
    ;;
  web)
    # The page with the probe, in its own tree; the libraries come from build/web-deps (scripts/web-libs.sh
    # builds them once, as scripts/build-web.sh does).
    BUILD=${SOAK_BUILD_DIR:-$ROOT/build/soak-web}
    export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
    [[ -x /usr/bin/python3 ]] && export EMSDK_PYTHON=/usr/bin/python3
    "$ROOT/scripts/web-libs.sh" >/dev/null
    nice -n 10 cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/emscripten.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF -DTESSARINE_PROBE=ON \
      -DTESSARINE_WEB_PREFIX="$ROOT/build/web-deps/prefix" "${launcher[@]}" >/dev/null
    nice -n 10 cmake --build "$BUILD" -j2 --target tessarine >/dev/null
    # The site as scripts/build-web.sh lays it out (names without hashes), the page told where the probe
    # line goes in its in-memory file system.
    SITE="$E2E_TMP/site"
    rm -rf "$SITE"
    # shellcheck source=scripts/web-site.sh
    source "$ROOT/scripts/web-site.sh"
    web_site "$BUILD" "$SITE" tessarine.js tessarine.wasm \
      "s|^\( *\)var Module = {|&\n\1  preRun: [function () { ENV['TESSARINE_PROBE_FILE'] = '/tmp/probe.txt'; }],|"
    grep -q TESSARINE_PROBE_FILE "$SITE/index.html"
    NODE_DIR=$ROOT/build/web-test-node
    # shellcheck source=tests/web/node_packages.sh
    source "$ROOT/tests/web/node_packages.sh"
    web_node_packages "$NODE_DIR"
    GAME_BIN=/usr/bin/chromium
    ;;
  *) echo "SOAK_TARGET must be linux, wine or web" >&2; exit 2 ;;
esac

# shellcheck source=../tests/e2e/lib.sh
source "$ROOT/tests/e2e/lib.sh"
# Our own displays, away from the end-to-end runs' range.
read -r first last <<<"${SOAK_DISPLAYS:-150 159}"
WEB_PIDS=()
cleanup() {
  [[ -n "${GAME_PID:-}" ]] && kill "$GAME_PID" 2>/dev/null || true
  for pid in "${WEB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n "${WINE_PREFIX_DIR:-}" ]]; then
    WINEPREFIX=$WINE_PREFIX_DIR wineserver -k 2>/dev/null || true
    rm -rf "$WINE_PREFIX_DIR"
  fi
  e2e_stop_x
}
trap cleanup EXIT
e2e_start_x "$first" "$last"

if [[ "$TARGET" == web ]]; then
  # The page in Debian's Chromium, an app window (no tabs or address bar) drawn with the system's frame so
  # the X window is the page's viewport and the drive's letterbox mapping holds. A helper on the DevTools
  # port copies the page's probe line out and writes the memory figures (bench/soak_web.mjs).
  read -r http_port devtools_port <<<"${SOAK_PORTS:-0 0}"
  python3 -u -m http.server --bind 127.0.0.1 --directory "$SITE" "$http_port" >"$E2E_TMP/http.log" 2>&1 &
  WEB_PIDS+=($!)
  for _ in $(seq 1 50); do
    http_port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$E2E_TMP/http.log" | head -n 1)
    [[ -n $http_port ]] && break
    sleep 0.1
  done
  URL="http://127.0.0.1:$http_port/"
  PROFILE="$E2E_TMP/chromium"
  mkdir -p "$PROFILE/Default"
  echo '{"browser": {"custom_chrome_frame": false}}' >"$PROFILE/Default/Preferences"
  # No sound card here: like the browser tests, the sound starts with the first click and goes nowhere.
  # --test-type keeps the "unsupported flag: --no-sandbox" bar (needed as root) off the top of the page.
  printf '#!/bin/sh\nexec nice -n 10 %s "$@"\n' "$GAME_BIN" >"$E2E_TMP/nice-game"
  chmod +x "$E2E_TMP/nice-game"
  GAME_BIN="$E2E_TMP/nice-game"
  e2e_start_game "" --test-type --no-sandbox --user-data-dir="$PROFILE" --no-first-run --no-default-browser-check \
    --password-store=basic --disable-background-networking --disable-component-update --disable-sync \
    --use-angle=swiftshader --enable-unsafe-swiftshader --autoplay-policy=user-gesture-required \
    --disable-backgrounding-occluded-windows --remote-debugging-port="$devtools_port" \
    --window-position=0,0 --window-size=960,540 --app="$URL"
  if [[ $devtools_port == 0 ]]; then
    # Chromium writes the port it chose; it writes no file for a port it was given.
    for _ in $(seq 1 100); do
      [[ -s $PROFILE/DevToolsActivePort ]] && break
      sleep 0.1
    done
    devtools_port=$(head -n 1 "$PROFILE/DevToolsActivePort")
  fi
  echo "soak: web build $BUILD/tessarine.wasm served at $URL, Chromium $GAME_PID, output in $E2E_TMP"
  MEMORY="$E2E_TMP/memory.txt"
  : >"$PROBE"
  # (emcc's NODE_OPTIONS above takes fetch() away, which puppeteer needs to connect.)
  sidecar=(nice -n 10 env -u NODE_OPTIONS node "$ROOT/bench/soak_web.mjs" --node-dir "$NODE_DIR" --port "$devtools_port" --pid "$GAME_PID"
           --url "$URL" --probe "$PROBE" --memory "$MEMORY")
  if [[ -n "${SOAK_FRESH_STAGE:-}" ]]; then
    # A single screen from a fresh load: stage 01 for SOAK_FRESH_STAGE seconds, no drive.
    "${sidecar[@]}" --fresh-stage "$SOAK_FRESH_STAGE" | tee "$E2E_TMP/sidecar.txt"
    e2e_wait_exit 60
    GAME_PID=""
    exit 0
  fi
  "${sidecar[@]}" >"$E2E_TMP/sidecar.txt" 2>&1 &
  SIDECAR_PID=$!
  WEB_PIDS+=("$SIDECAR_PID")
  for _ in $(seq 1 600); do
    [[ -s $MEMORY ]] && break
    sleep 0.1
  done
  if [[ ! -s $MEMORY ]]; then
    echo "soak: no memory figures from the page" >&2
    cat "$E2E_TMP/sidecar.txt" >&2
    exit 1
  fi
  nice -n 10 python3 "$ROOT/bench/soak_drive.py" --pid "$GAME_PID" --wid "$GAME_WID" --probe "$PROBE" \
    --memory-file "$MEMORY" --minutes "$MINUTES" --seed "$SEED" --samples "$E2E_TMP/rss.txt" | tee "$E2E_TMP/soak.txt"
  # Control+W is the browser's, not the page's: the helper reports the page's state and closes the
  # browser instead. The exit status is the helper's: 0 when the page was still playing at the
  # end (alive, the module not aborted, no script error) and Chromium closed.
  kill -TERM "$SIDECAR_PID" 2>/dev/null || true
  page_status=0
  wait "$SIDECAR_PID" || page_status=$?
  grep '^soak-web:' "$E2E_TMP/sidecar.txt" || true
  e2e_wait_exit 60
  echo "soak: Chromium exit status $E2E_STATUS"
  echo "soak: exit status $page_status"
  GAME_PID=""
  [[ "$page_status" == 0 && "$E2E_STATUS" == 0 ]]
  exit
fi

if [[ "$TARGET" == wine ]]; then
  # A fresh prefix each run; no debug chatter, no Mono or Gecko prompts. LOCALAPPDATA is left for Wine
  # to set, so the save file lands in the prefix's profile.
  WINE_PREFIX_DIR=$E2E_TMP/wineprefix
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$WINE_PREFIX_DIR
  unset LOCALAPPDATA
  wineboot -i >"$E2E_TMP/wineboot.log" 2>&1
  wineserver -w
  : >"$PROBE"
  # The exe opens the probe file through the Windows API: the Z: drive is Wine's view of /.
  TESSARINE_PROBE_FILE="Z:${PROBE//\//\\}" SDL_AUDIODRIVER=${E2E_AUDIO_DRIVER:-dummy} \
    nice -n 10 wine "$GAME_BIN" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null &
  GAME_PID=$!
  GAME_WID=$(e2e_find_window 120)
  if [[ -z "$GAME_WID" ]]; then
    echo "soak: the game window did not appear under Wine" >&2
    tail -n 20 "$E2E_TMP/game.err" >&2
    exit 1
  fi
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || xdotool windowfocus --sync "$GAME_WID" || true
  sleep 0.5
  # The Linux process that runs tessarine.exe: Wine names it after the exe; the prefix tells it from
  # another run's.
  SAMPLE_PID=
  for _ in $(seq 1 50); do
    for proc in /proc/[0-9]*; do
      [[ "$(cat "$proc/comm" 2>/dev/null)" == tessarine.exe ]] || continue
      tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
      SAMPLE_PID=${proc#/proc/}
      break 2
    done
    sleep 0.1
  done
  if [[ -z "$SAMPLE_PID" ]]; then
    echo "soak: no process runs tessarine.exe in $WINEPREFIX" >&2
    exit 1
  fi
  echo "soak: $TARGET build $GAME_BIN, process $SAMPLE_PID (wine started as $GAME_PID), output in $E2E_TMP"
else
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
fi

if [[ -n "${SOAK_FRESH_STAGE:-}" ]]; then
  # A single screen from a fresh start: a stage played for SOAK_FRESH_STAGE seconds, no drive.
  nice -n 10 python3 "$ROOT/bench/soak_drive.py" --pid "$SAMPLE_PID" --wid "$GAME_WID" --probe "$PROBE" \
    --fresh-stage "$SOAK_FRESH_STAGE" --stage "${SOAK_STAGE:-1}" ${SOAK_FULLSCREEN:+--fullscreen} | tee "$E2E_TMP/soak.txt"
else
  nice -n 10 python3 "$ROOT/bench/soak_drive.py" --pid "$SAMPLE_PID" --wid "$GAME_WID" --probe "$PROBE" \
    --minutes "$MINUTES" --seed "$SEED" --samples "$E2E_TMP/rss.txt" | tee "$E2E_TMP/soak.txt"
fi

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
