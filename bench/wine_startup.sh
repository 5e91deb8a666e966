#!/usr/bin/env bash
# Prints how long the Windows release takes to start under Wine (Xvfb + openbox): seconds from the start
# of the process to the window, and to the title screen fully drawn, for each renderer, median of N runs.
# Usage: bench/wine_startup.sh dist/Tessarine-<version>-windows-x64.zip [runs, default 3]
# shellcheck source=wine_setup.sh
source "$(dirname "$0")/wine_setup.sh"
RUNS=${2:-3}

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] }'; }

for renderer in direct3d11 software; do
  : >"$E2E_TMP/window.txt"
  : >"$E2E_TMP/title.txt"
  for _ in $(seq 1 "$RUNS"); do
    rm -rf "$WINEPREFIX/drive_c/users"/*/AppData/Local/Halvenor
    t0=$(now)
    TESSARINE_RENDERER=$renderer SDL_AUDIODRIVER=dummy wine "$EXE" >/dev/null 2>&1 </dev/null &
    GAME_PID=$!
    GAME_WID=$(e2e_find_window 120)
    t1=$(now)
    until /usr/bin/python3 "$E2E_DIR/screen_check.py" region "$(e2e_screenshot "$E2E_TMP/shot.png")" \
        "$ASSETS/title_back_image.jpg" 1600 20 300 900 >/dev/null; do
      sleep 0.2
    done
    t2=$(now)
    echo "$(((t1 - t0) / 1000000))" >>"$E2E_TMP/window.txt"
    echo "$(((t2 - t0) / 1000000))" >>"$E2E_TMP/title.txt"
    kill "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null || true
    wineserver -w
  done
  printf '%-10s window %s ms, title drawn %s ms (median of %d; runs: %s)\n' "$renderer" \
    "$(median <"$E2E_TMP/window.txt")" "$(median <"$E2E_TMP/title.txt")" "$RUNS" \
    "$(paste -sd' ' "$E2E_TMP/title.txt")"
done
