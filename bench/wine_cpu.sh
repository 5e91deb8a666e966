#!/usr/bin/env bash
# Prints the CPU the Windows release costs under Wine (Xvfb 1280 x 720 + openbox, window 960 x 540) with
# each renderer, side by side in one run: the share of one core taken by the process that runs
# tessarine.exe while the title rests, and while stage 01 is played (the ball launched, the mouse
# sweeping), each over SECONDS. The renderers take turns, ROUNDS times, so a busy machine weighs on both.
# Usage: bench/wine_cpu.sh dist/Tessarine-<version>-windows-x64.zip [seconds, default 20] [rounds, default 2]
# WINE_CPU_SHOTS=DIR keeps a screenshot of each stage at the end of its measurement.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$HERE/../tests/e2e
ASSETS=$HERE/../assets
ZIP=$(realpath "$1")
SECONDS_EACH=${2:-20}
ROUNDS=${3:-2}
E2E_TMP=$(mktemp -d /tmp/tessarine-wine-cpu.XXXXXX)
export E2E_TMP WINEPREFIX=$E2E_TMP/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset LOCALAPPDATA
# shellcheck source=../tests/e2e/lib.sh
source "$E2E_DIR/lib.sh"
trap 'kill -9 "${GAME_PID:-}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; e2e_stop_x; rm -rf "$E2E_TMP"' EXIT

unzip -q "$ZIP" -d "$E2E_TMP/unpacked"
EXE=$(find "$E2E_TMP/unpacked" -name tessarine.exe | head -n 1)
e2e_start_x
wineboot -i >/dev/null 2>&1
wineserver -w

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

# Percent of one core process $1 takes over SECONDS_EACH, while command $2 (optional) runs in a loop.
share() {
  local pid=$1 busy=${2:-} t0 c0 c1 t1
  c0=$(ticks "$pid")
  t0=$(date +%s%N)
  local end=$((SECONDS + SECONDS_EACH))
  while ((SECONDS < end)); do
    if [[ -n "$busy" ]]; then "$busy"; else sleep 0.5; fi
  done
  c1=$(ticks "$pid")
  t1=$(date +%s%N)
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v ns="$((t1 - t0))" 'BEGIN { printf "%.1f", 100 * c / hz / (ns / 1e9) }'
}

sweep_x=200
# The paddle swept across, with a click each step: it launches the ball again whenever it was lost.
sweep() {
  sweep_x=$(((sweep_x + 97) % 1700 + 100))
  e2e_mouse_logical "$sweep_x" 1000 click
  sleep 0.15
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

declare -A title play
for round in $(seq 1 "$ROUNDS"); do
  for renderer in direct3d11 software; do
    rm -rf "$WINEPREFIX/drive_c/users"/*/AppData/Local/Halvenor
    TESSARINE_RENDERER=$renderer SDL_AUDIODRIVER=dummy wine "$EXE" >/dev/null 2>&1 </dev/null &
    GAME_PID=$!
    GAME_WID=$(e2e_find_window 120)
    e2e_mouse_logical 1900 10
    wait_screen frame "$ASSETS/01/menu.jpg" 4 400 350 0
    sleep 3
    pid=$(game_process)
    t=$(share "$pid")
    e2e_mouse_logical 570 520 click
    e2e_mouse_logical 1900 10
    wait_screen picture "$ASSETS/start_button.png" 540 427
    p=$(share "$pid" sweep)
    # WINE_CPU_SHOTS=DIR keeps a screenshot of each stage as measured, to see that it was in play.
    [[ -n "${WINE_CPU_SHOTS:-}" ]] && e2e_screenshot "$WINE_CPU_SHOTS/$renderer-$round.png" >/dev/null
    title[$renderer]+="$t "
    play[$renderer]+="$p "
    printf 'round %d %-10s title %5s %%  stage 01 in play %5s %%\n' "$round" "$renderer" "$t" "$p"
    e2e_key ctrl+w
    wait "$GAME_PID" 2>/dev/null || true
    GAME_PID=
    wineserver -w
  done
done
mean() { awk '{ s = 0; for (i = 1; i <= NF; i++) s += $i; printf "%.1f", s / NF }'; }
for renderer in direct3d11 software; do
  printf '%-10s title %5s %%  stage 01 in play %5s %% of one core (mean of %d rounds)\n' "$renderer" \
    "$(mean <<<"${title[$renderer]}")" "$(mean <<<"${play[$renderer]}")" "$ROUNDS"
done
