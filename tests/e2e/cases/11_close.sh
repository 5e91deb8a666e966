# Closing the window through the window manager ends the game with status 0; W alone and Alt+W do not.
e2e_start_game
e2e_key w
e2e_key alt+w
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended on W or Alt+W"
wmctrl -c Tessarine
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "closing the window: exit status $E2E_STATUS, expected 0"
