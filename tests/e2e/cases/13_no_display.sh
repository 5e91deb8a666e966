# Without a display (no DISPLAY, no WAYLAND_DISPLAY) SDL would fall back to a driver that draws into
# memory: the game must end at once on the fatal path (dated line on standard error, status 1) instead
# of running unseen, and write nothing. A driver chosen by name (the tests' dummy) stays allowed.
save="$E2E_TMP/save-nodisplay"
mkdir -p "$save"
start=$(date +%s%N)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LOCALAPPDATA="$save" SDL_AUDIODRIVER=dummy \
  timeout 30 "$GAME_BIN" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null || status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "ended with status $status after $elapsed_ms ms: $(grep graphics: "$E2E_TMP/game.err")"
[[ "$status" == 1 ]] || e2e_fail "exit status $status, expected 1"
((elapsed_ms < 5000)) || e2e_fail "took $elapsed_ms ms to give up"
grep -Eq '^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} graphics: no display to show the window on' \
  "$E2E_TMP/game.err" || e2e_fail "no dated fatal line: $(cat "$E2E_TMP/game.err")"
[[ -z "$(ls -A "$save")" ]] || e2e_fail "the save folder was written: $(ls -R "$save")"

# The same start with SDL_VIDEODRIVER=dummy named by the user runs (and is ended by SIGTERM).
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy LOCALAPPDATA="$save" SDL_AUDIODRIVER=dummy \
  "$GAME_BIN" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null &
GAME_PID=$!
for _ in $(seq 1 100); do
  [[ -f "$save/Halvenor/block_game_01.txt" ]] && break
  sleep 0.1
done
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "with SDL_VIDEODRIVER=dummy the game ended: $(cat "$E2E_TMP/game.err")"
kill -TERM "$GAME_PID"
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "SIGTERM: exit status $E2E_STATUS, expected 0"
