# The window opens at 960 x 540 titled "Tessarine"; F11 makes it cover the screen, Escape brings it back;
# Control+W then ends the game with status 0.
e2e_start_game
read -r w h < <(e2e_window_size)
[[ "$w $h" == "960 540" ]] || e2e_fail "window is ${w}x${h}, expected 960x540"

e2e_key F11
sleep 1
read -r w h < <(e2e_window_size)
[[ "$w $h" == "$E2E_SCREEN_W $E2E_SCREEN_H" ]] || e2e_fail "after F11 the window is ${w}x${h}, expected the whole screen"

e2e_key Escape
sleep 1
read -r w h < <(e2e_window_size)
[[ "$w $h" == "960 540" ]] || e2e_fail "after Escape the window is ${w}x${h}, expected 960x540"

e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "Control+W: exit status $E2E_STATUS, expected 0"
