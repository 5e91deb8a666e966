# The command line: --help and --version answer on standard output with status 0; a command line the game
# does not understand gets one line and the usage on standard error, status 2, and no window. Then
# --fullscreen opens the window over the whole screen (Escape brings the usual 960 x 540 window) and
# --windowed the usual window.
version_line=$("$GAME_BIN" --version 2>/dev/null)
[[ "$version_line" =~ ^Tessarine\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || e2e_fail "--version printed '$version_line'"
help_first='Usage: tessarine [--fullscreen | --windowed] [--picture FILE] [--replay FILE [--check]] [FILE...]'

# arguments | exit status | stream that must be empty | first line of the other stream
while IFS='|' read -r args want_status quiet first; do
  read -r -a argv <<<"$args"
  status=0
  # No display: a command line answered before any window would open behaves the same without one.
  timeout 20 env -u DISPLAY "$GAME_BIN" "${argv[@]}" >"$E2E_TMP/cli.out" 2>"$E2E_TMP/cli.err" </dev/null || status=$?
  [[ $status == "$want_status" ]] || e2e_fail "'$args': exit status $status, expected $want_status"
  if [[ $quiet == stderr ]]; then spoken=$E2E_TMP/cli.out; silent=$E2E_TMP/cli.err; else
    spoken=$E2E_TMP/cli.err; silent=$E2E_TMP/cli.out; fi
  [[ ! -s $silent ]] || e2e_fail "'$args': unexpected $(basename "$silent"): $(cat "$silent")"
  [[ "$(head -n 1 "$spoken")" == "$first" ]] || e2e_fail "'$args': first line '$(head -n 1 "$spoken")', expected '$first'"
  if [[ $quiet == stdout ]]; then
    [[ "$(wc -l <"$spoken")" == 3 && "$(sed -n 2p "$spoken")" == "$help_first" ]] ||
      e2e_fail "'$args': expected the error, the usage and a hint: $(cat "$spoken")"
  fi
done <<EOF_TABLE
--help|0|stderr|$help_first
-h|0|stderr|$help_first
--version|0|stderr|$version_line
--help --bogus|0|stderr|$help_first
--bogus|2|stdout|tessarine: unknown option '--bogus'
--bogus --help|2|stdout|tessarine: unknown option '--bogus'
--replay r.tsrp stray.png|2|stdout|tessarine: unexpected argument 'stray.png'
--fullscreen -|2|stdout|tessarine: unexpected argument '-'
--windowed=1|2|stdout|tessarine: option '--windowed' takes no value
--check|2|stdout|tessarine: option '--check' needs --replay FILE
--replay|2|stdout|tessarine: option '--replay' needs a file
EOF_TABLE

e2e_start_game "" --fullscreen
read -r w h < <(e2e_window_size)
[[ "$w $h" == "$E2E_SCREEN_W $E2E_SCREEN_H" ]] || e2e_fail "--fullscreen: the window is ${w}x${h}, expected the whole screen"
e2e_key Escape
sleep 1
read -r w h < <(e2e_window_size)
[[ "$w $h" == "960 540" ]] || e2e_fail "--fullscreen then Escape: the window is ${w}x${h}, expected 960x540"
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "--fullscreen: exit status $E2E_STATUS, expected 0"

e2e_start_game "" --fullscreen --windowed
read -r w h < <(e2e_window_size)
[[ "$w $h" == "960 540" ]] || e2e_fail "--fullscreen --windowed: the window is ${w}x${h}, expected 960x540"
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "--windowed: exit status $E2E_STATUS, expected 0"
