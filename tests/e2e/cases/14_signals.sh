# SIGTERM and SIGINT (Control+C in the terminal) end the game as Control+W does: status 0, the save
# file whole. The game is started as from a terminal, with SIGINT not ignored (a background job of a
# script would otherwise inherit it ignored).
for sig in TERM INT; do
  export E2E_SAVE_ROOT="$E2E_TMP/save-$sig"
  mkdir -p "$E2E_SAVE_ROOT"
  LOCALAPPDATA="$E2E_SAVE_ROOT" SDL_AUDIODRIVER=dummy env --default-signal=INT \
    "$GAME_BIN" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null &
  GAME_PID=$!
  GAME_WID=$(e2e_find_window 60)
  [[ -n "$GAME_WID" ]] || e2e_fail "the game window did not appear"
  sleep 0.5
  kill -"$sig" "$GAME_PID"
  e2e_wait_exit 20
  [[ "$E2E_STATUS" == 0 ]] || e2e_fail "SIG$sig: exit status $E2E_STATUS, expected 0"
  [[ "$(cat "$E2E_SAVE_ROOT/Halvenor/block_game_01.txt")" == 000000 ]] || e2e_fail "SIG$sig: the save file changed"
  echo "SIG$sig: status 0, save intact"
done
