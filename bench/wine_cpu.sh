#!/usr/bin/env bash
# Prints the CPU the Windows release costs under Wine (Xvfb 1280 x 720 + openbox, window 960 x 540) with
# each renderer, side by side in one run: the share of one core taken by the process that runs
# tessarine.exe while the title rests, and while stage 01 is played (its golden replay watched), each
# over SECONDS. The renderers take turns, ROUNDS times, so a busy machine weighs on both.
# Usage: bench/wine_cpu.sh dist/Tessarine-<version>-windows-x64.zip [seconds, default 20] [rounds, default 2]
# WINE_CPU_SHOTS=DIR keeps a screenshot of each replay at the end of its measurement.
# shellcheck source=wine_setup.sh
source "$(dirname "$0")/wine_setup.sh"
SECONDS_EACH=${2:-20}
ROUNDS=${3:-2}

# The Linux process that runs tessarine.exe in this prefix.
game_process() {
  local proc
  for proc in /proc/[0-9]*; do
    [[ "$(cat "$proc/comm" 2>/dev/null)" == tessarine.exe ]] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${proc#/proc/}"
    return
  done
}

# User + system clock ticks of process $1, all its threads.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Percent of one core process $1 takes over SECONDS_EACH.
share() {
  local pid=$1 t0 c0 c1 t1
  c0=$(ticks "$pid")
  t0=$(date +%s%N)
  sleep "$SECONDS_EACH"
  c1=$(ticks "$pid")
  t1=$(date +%s%N)
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v ns="$((t1 - t0))" 'BEGIN { printf "%.1f", 100 * c / hz / (ns / 1e9) }'
}

# Waits up to 120 s for screen check $1... (tests/e2e/screen_check.py) to pass.
wait_screen() {
  local limit=$((SECONDS + 120)) mode=$1
  shift
  until /usr/bin/python3 "$E2E_DIR/screen_check.py" "$mode" "$(e2e_screenshot "$E2E_TMP/shot.png")" "$@" >/dev/null 2>&1; do
    ((SECONDS < limit)) || { echo "wine_cpu: no $mode $1 with $renderer" >&2; exit 1; }
    sleep 0.3
  done
}

# Starts the exe with renderer $renderer and arguments "$@"; sets GAME_PID, GAME_WID and pid.
start_game() {
  rm -rf "$WINEPREFIX/drive_c/users"/*/AppData/Local/Halvenor
  TESSARINE_RENDERER=$renderer SDL_AUDIODRIVER=dummy wine "$EXE" "$@" >/dev/null 2>&1 </dev/null &
  GAME_PID=$!
  GAME_WID=$(e2e_find_window 120)
  [[ -n "$GAME_WID" ]] || { echo "wine_cpu: no window with $renderer" >&2; exit 1; }
  e2e_mouse_logical 1900 10
  pid=$(game_process)
}

stop_game() {
  e2e_key ctrl+w
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=
  wineserver -w
}

# Stage 01 in play: the golden replay of stage 01, watched (about five minutes of play, the same every
# run, no input needed).
REPLAY=$(realpath "$HERE/../tests/replays/stage01.tsrp")
REPLAY_WIN="Z:${REPLAY//\//\\}"

declare -A title play
for round in $(seq 1 "$ROUNDS"); do
  for renderer in direct3d11 software; do
    start_game
    wait_screen frame "$ASSETS/01/menu.jpg" 4 400 350 0
    sleep 3
    t=$(share "$pid")
    stop_game
    start_game --replay "$REPLAY_WIN"
    sleep 5
    p=$(share "$pid")
    # WINE_CPU_SHOTS=DIR keeps a screenshot of each replay as measured, to see that it was in play.
    [[ -n "${WINE_CPU_SHOTS:-}" ]] && e2e_screenshot "$WINE_CPU_SHOTS/$renderer-$round.png" >/dev/null
    stop_game
    title[$renderer]+="$t "
    play[$renderer]+="$p "
    printf 'round %d %-10s title %5s %%  stage 01 in play %5s %%\n' "$round" "$renderer" "$t" "$p"
  done
done
mean() { awk '{ s = 0; for (i = 1; i <= NF; i++) s += $i; printf "%.1f", s / NF }'; }
for renderer in direct3d11 software; do
  printf '%-10s title %5s %%  stage 01 in play %5s %% of one core (mean of %d rounds)\n' "$renderer" \
    "$(mean <<<"${title[$renderer]}")" "$(mean <<<"${play[$renderer]}")" "$ROUNDS"
done
