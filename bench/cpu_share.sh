#!/usr/bin/env bash
# How much of one core the game takes on each of its screens, next to LBreakout2 (Debian's block
# breaker) idling at its menu in the same X server at the same time.
#
#   bench/cpu_share.sh GAME [OTHER_GAME]
#
# GAME (and OTHER_GAME, e.g. an older build to compare with) are release builds of the game. Under a
# private Xvfb (1920 x 1080) with openbox, LBreakout2 is started at its menu and each game is driven
# with xdotool to each screen in turn; over SECONDS (default 10) per screen the script reads the CPU
# time of all threads of both processes (the scheduler's nanosecond count) and divides by the wall
# time. It prints a table with the share of one core, the ratio to LBreakout2's share over the same
# seconds, and the game's resident memory (current, and peak since its start).
#
# The ball-in-play rows are measured from a fresh start of the stage: the ball is launched and, when
# it is lost, launched again by a click every half second; the cursor stays still, so the paddle
# does too. The win screen is not reachable by mouse in bounded time; it is the same screen code as
# the lose screen (another picture), which is measured.
#
# The picture rows start the game with --picture: a file that is not a picture (its message), a
# 12-megapixel JPEG (the picture stage's prompt, and its peak memory next to stage 01's prompt), and a
# 48-megapixel PNG that takes seconds to decode; its preparing screen is measured on the main thread
# alone over PREPARE_SECONDS (default 2), since the decoding worker is not the screen's cost (a row
# "preparing-ENDED" means the picture was ready before the row ended: measure again). The photos
# are made with Debian's Pillow (/usr/bin/python3).
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 GAME [OTHER_GAME]" >&2
  exit 2
fi
GAMES=("$@")
for g in "${GAMES[@]}"; do
  [[ -x "$g" ]] || { echo "not an executable: $g" >&2; exit 2; }
done
SECONDS_PER_SCREEN=${SECONDS_PER_SCREEN:-10}

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
if ! command -v lbreakout2 >/dev/null && [[ ! -x /usr/games/lbreakout2 ]]; then
  as_root apt-get install -y lbreakout2 >/dev/null
fi
for tool in Xvfb openbox xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
LBREAKOUT=$(command -v lbreakout2 || echo /usr/games/lbreakout2)

TMP=$(mktemp -d)
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

# A private X server with a window manager.
for n in $(seq 150 199); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
  PIDS+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 && break
done
xdpyinfo >/dev/null 2>&1 || { echo "cannot start Xvfb" >&2; exit 1; }
openbox --sm-disable >"$TMP/openbox.log" 2>&1 &
PIDS+=($!)
sleep 0.5

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# LBreakout2 at its menu, with its own fresh settings.
mkdir -p "$TMP/lbhome"
HOME="$TMP/lbhome" "$LBREAKOUT" >"$TMP/lbreakout.log" 2>&1 &
LB_PID=$!
PIDS+=("$LB_PID")
sleep 3

# CPU time of every thread of process $1 in nanoseconds (the scheduler's own count: /proc/PID/stat
# counts in 10 ms ticks, too coarse for a screen that takes well under 1 % of a core).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
# The same for the main thread of process $1 alone.
main_cpu_ns() { awk '{ printf "%.0f\n", $1 }' /proc/"$1"/task/"$1"/schedstat 2>/dev/null; }
now_s() { date +%s.%N; }
kib() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/status"; }

# The picture rows' files.
printf 'not a picture at all' >"$TMP/notes.png"
/usr/bin/python3 - "$TMP" <<'PY'
import sys
import numpy as np
from PIL import Image
tmp = sys.argv[1]
y, x = np.mgrid[0:3000, 0:4000]
noise = np.random.default_rng(1).integers(0, 40, (3000, 4000))
rgb = np.dstack([128 + 100 * np.sin(x / 300.0) + noise, 128 + 100 * np.cos(y / 200.0), (x + y) % 256])
Image.fromarray(rgb.clip(0, 255).astype(np.uint8)).save(tmp + "/photo12mp.jpg", quality=90)
y, x = np.mgrid[0:6000, 0:8000].astype(np.uint16)
Image.fromarray(np.dstack([x % 256, y % 256, (x // 7 + y // 5) % 256]).astype(np.uint8)).save(
    tmp + "/large.png", compress_level=1)
PY

RESULTS="$TMP/results"
: >"$RESULTS"

# Measures GAME_PID and LB_PID over SECONDS_PER_SCREEN seconds (or $2 seconds) while the optional
# command $3 runs in the background; appends "label share lbShare rssKiB hwmKiB" to the results.
measure() {
  local label=$1 seconds=${2:-$SECONDS_PER_SCREEN} driver=${3:-}
  local driver_pid=""
  if [[ -n "$driver" ]]; then
    bash -c "$driver" >/dev/null 2>&1 &
    driver_pid=$!
  fi
  local g0 l0 t0 g1 l1 t1 game_ns=cpu_ns
  [[ -n "${MAIN_THREAD_ONLY:-}" ]] && game_ns=main_cpu_ns
  g0=$($game_ns "$GAME_PID")
  l0=$(cpu_ns "$LB_PID")
  t0=$(now_s)
  sleep "$seconds"
  g1=$($game_ns "$GAME_PID")
  l1=$(cpu_ns "$LB_PID")
  t1=$(now_s)
  [[ -n "$driver_pid" ]] && { kill "$driver_pid" 2>/dev/null || true; wait "$driver_pid" 2>/dev/null || true; }
  awk -v l="$label" -v g0="$g0" -v g1="$g1" -v l0="$l0" -v l1="$l1" -v t0="$t0" -v t1="$t1" \
    -v rss="$(kib "$GAME_PID" VmRSS)" -v hwm="$(kib "$GAME_PID" VmHWM)" \
    'BEGIN { w = t1 - t0; printf "%s %.5f %.5f %d %d %.3f %.3f\n", l, (g1 - g0) / 1e9 / w, (l1 - l0) / 1e9 / w, rss, hwm, (g1 - g0) / 1e9, w }' \
    >>"$RESULTS"
}

# Starts game $1 with save folder $2 and the options after them; sets GAME_PID and GAME_WID.
start_game() {
  LOCALAPPDATA="$2" "$1" "${@:3}" >"$TMP/game.out" 2>"$TMP/game.err" </dev/null &
  GAME_PID=$!
  PIDS+=("$GAME_PID")
  GAME_WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tessarine$' 2>/dev/null | head -n 1)
  [[ -n "$GAME_WID" ]] || { echo "the game window did not appear" >&2; cat "$TMP/game.err" >&2; exit 1; }
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || true
  sleep "${START_SETTLE:-1}"
}

stop_game() {
  kill "$GAME_PID" 2>/dev/null || true
  wait "$GAME_PID" 2>/dev/null || true
  sleep 0.5
}

# Window position of logical screen pixel ($1, $2), as "X Y".
window_point() {
  eval "$(xdotool getwindowgeometry --shell "$GAME_WID")"
  awk -v lx="$1" -v ly="$2" -v W="$WIDTH" -v H="$HEIGHT" 'BEGIN {
    s = W / 1920; if (H / 1080 < s) s = H / 1080;
    printf "%d %d\n", (W - 1920 * s) / 2 + lx * s, (H - 1080 * s) / 2 + ly * s }'
}
move_to() {
  local x y
  read -r x y < <(window_point "$1" "$2")
  xdotool mousemove --window "$GAME_WID" "$x" "$y"
  sleep 0.2
}
click_at() {
  move_to "$1" "$2"
  xdotool click 1
  sleep 0.3
}
f11() {
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || true
  xdotool key F11
  sleep 2
}

# A save folder holding the record `$1` ("111111": every stage cleared).
save_folder() {
  local dir="$TMP/save-$RANDOM$RANDOM"
  mkdir -p "$dir/Halvenor"
  printf '%s' "$1" >"$dir/Halvenor/block_game_01.txt"
  echo "$dir"
}

# Clicks every half second where the stage's start prompt answers (anywhere), for the ball rows.
LAUNCHER='while :; do xdotool click 1; sleep 0.5; done'

run_screens() {
  local game=$1 tag=$2 save sweep
  # Title: still, then fullscreen, then the cursor sweeping across the stage buttons.
  save=$(save_folder 111111)
  start_game "$game" "$save"
  move_to 1900 40
  sleep 2
  measure "$tag:title-960x540"
  f11
  measure "$tag:title-fullscreen"
  f11
  local row
  row=$(window_point 0 520)
  sweep="while :; do for x in \$(seq 100 20 900); do xdotool mousemove --window $GAME_WID \$x ${row#* }; sleep 0.03; done; done"
  measure "$tag:title-sweep" "" "$sweep"
  move_to 1900 40

  # Stage 01's start prompt, windowed and fullscreen.
  click_at 570 520
  move_to 960 900
  sleep 2
  measure "$tag:prompt-960x540"
  f11
  move_to 960 900
  measure "$tag:prompt-fullscreen"
  stop_game

  # Stage 01 paused at its prompt (P).
  start_game "$game" "$(save_folder 111111)"
  click_at 570 520
  move_to 960 900
  sleep 1
  xdotool key p
  sleep 2
  measure "$tag:paused-960x540"
  stop_game

  # The picture screens.
  start_game "$game" "$(save_folder 111111)" --picture "$TMP/notes.png"
  move_to 1900 40
  sleep 2
  measure "$tag:picture-message"
  stop_game
  # Measured once the screen has settled, as every other row: the first second or so after the window
  # appears holds one-off start-up work (~0.1 s of CPU), not the screen's idle cost.
  START_SETTLE=2 start_game "$game" "$(save_folder 111111)" --picture "$TMP/large.png"
  local threads
  threads=$(ls /proc/"$GAME_PID"/task | wc -l)
  MAIN_THREAD_ONLY=1 measure "$tag:preparing-main" "${PREPARE_SECONDS:-2}"
  # The worker's thread gone before the end: the stage was built within the row, which is then marked.
  if [[ $(ls /proc/"$GAME_PID"/task | wc -l) -lt $threads ]]; then
    sed -i '$ s/preparing-main/preparing-ENDED/' "$RESULTS"
  fi
  stop_game
  start_game "$game" "$(save_folder 111111)" --picture "$TMP/photo12mp.jpg"
  move_to 960 900
  sleep 4
  measure "$tag:picture-prompt"
  stop_game

  # The ball in play, windowed and fullscreen, each from a fresh stage.
  local mode
  for mode in 960x540 fullscreen; do
    start_game "$game" "$(save_folder 111111)"
    [[ "$mode" == fullscreen ]] && f11
    click_at 570 520
    move_to 960 900
    sleep 1.5
    measure "$tag:ball-$mode" "$((SECONDS_PER_SCREEN / 2))" "$LAUNCHER"
    stop_game
  done

  # Album and a picture of the viewer.
  start_game "$game" "$(save_folder 111111)"
  move_to 1900 40
  click_at 130 980
  move_to 1900 40
  sleep 2
  measure "$tag:album"
  click_at 570 420
  move_to 1900 40
  sleep 2
  measure "$tag:viewer"
  stop_game

  # The lose screen: the paddle parked in a corner, the ball launched until the last one is lost.
  start_game "$game" "$(save_folder 000000)"
  click_at 570 520
  move_to 10 900
  bash -c "$LAUNCHER" >/dev/null 2>&1 &
  local launcher=$!
  sleep 45
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  move_to 1900 40
  sleep 2
  measure "$tag:lose"
  stop_game

  # The error screen: the save file's place is taken by a folder.
  save="$TMP/save-error-$tag"
  mkdir -p "$save/Halvenor/block_game_01.txt"
  start_game "$game" "$save"
  sleep 2
  measure "$tag:error"
  stop_game
}

for i in "${!GAMES[@]}"; do
  run_screens "${GAMES[$i]}" "game$((i + 1))"
done

echo "LBreakout2 $(dpkg-query -W -f='${Version}' lbreakout2 2>/dev/null) at its menu alongside; $SECONDS_PER_SCREEN s per screen"
for i in "${!GAMES[@]}"; do echo "game$((i + 1)) = ${GAMES[$i]}"; done
echo
awk '
  { split($1, p, ":"); game[NR] = p[1]; screen[NR] = p[2]; share[NR] = $2; lb[NR] = $3; rss[NR] = $4; hwm[NR] = $5
    lbSum += $3; n++ }
  END {
    lbMean = lbSum / n
    printf "LBreakout2 menu, mean share of one core over all rows: %.1f %%\n\n", 100 * lbMean
    printf "%-6s %-20s %9s %11s %9s %9s %10s %10s\n", "game", "screen", "share %", "LB2 same %", "ratio", "ratio/LBm", "RSS MiB", "peak MiB"
    for (i = 1; i <= n; i++)
      printf "%-6s %-20s %9.2f %11.2f %9.3f %9.3f %10.1f %10.1f\n", game[i], screen[i], 100 * share[i], 100 * lb[i],
        (lb[i] > 0 ? share[i] / lb[i] : 0), share[i] / lbMean, rss[i] / 1024, hwm[i] / 1024
  }' "$RESULTS"
