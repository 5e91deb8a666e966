# Crash trials of the save file, shared by the end-to-end case and bench/save_crash_trials.sh.
# Needs lib.sh sourced and the X server started.

# Runs $1 trials: the real game on its title, driven by the debug chords Control+Alt+D and Control+Alt+A
# (each rewrites the save file, 000000 or 111111) as fast as the game takes them, is killed with SIGKILL
# at a random moment; after each kill the file must hold exactly one of the two records, and the next
# start must show the title (no error screen) with the record still whole. Prints the figures; returns
# non-zero when any trial failed.
save_crash_trials() {
  local trials=$1 root="$E2E_TMP/crash-save" t delay_ms content driver started shot px
  local zeros=0 ones=0 bad=0 starts_ok=0 chords=0 sum_delay=0
  local file="$root/Halvenor/block_game_01.txt"
  rm -rf "$root"
  e2e_start_game "$root" || return 1
  for t in $(seq 1 "$trials"); do
    # The chords go to the focused game window from a loop of our own, until the kill.
    (while :; do xdotool key --delay 12 ctrl+alt+d ctrl+alt+a 2>/dev/null || exit 0; done) &
    driver=$!
    delay_ms=$((150 + RANDOM % 1000))
    sum_delay=$((sum_delay + delay_ms))
    sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -9 "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    kill "$driver" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
    chords=$((chords + $(grep -c 'デバッグ' "$E2E_TMP/game.out" || true)))

    content=$(od -An -c "$file" 2>/dev/null | tr -d ' \n')
    case "$content" in
      000000) zeros=$((zeros + 1)) ;;
      111111) ones=$((ones + 1)) ;;
      *)
        bad=$((bad + 1))
        echo "trial $t: after a kill at $delay_ms ms the save file holds '$content'" >&2
        ;;
    esac

    # The next start: the title comes up (not the dark-red error screen) and the record stays whole.
    e2e_start_game "$root" || { echo "trial $t: the next start failed" >&2; continue; }
    started=ok
    sleep 0.3
    shot=$(e2e_screenshot "$E2E_TMP/crash-start.png")
    px=$(e2e_pixel "$shot" 20 20)
    if [[ "$px" == "128 0 0" ]]; then started="error screen"; fi
    content=$(od -An -c "$file" 2>/dev/null | tr -d ' \n')
    [[ "$content" == 000000 || "$content" == 111111 ]] || started="record '$content' after the start"
    if [[ "$started" == ok ]]; then
      starts_ok=$((starts_ok + 1))
    else
      echo "trial $t: next start: $started" >&2
    fi
  done
  e2e_key ctrl+w
  e2e_wait_exit 20
  local leftovers
  leftovers=$(find "$root/Halvenor" -name 'block_game_01.txt.tmp-*' | wc -l)
  echo "save crash trials: $trials SIGKILLs at random moments (mean $((sum_delay / trials)) ms after the chords began)," \
    "$chords chord saves driven"
  echo "  after the kill: $zeros held 000000, $ones held 111111, $bad held anything else"
  echo "  next start: $starts_ok of $trials showed the title with a whole record;" \
    "$leftovers temporary files of killed saves left in the folder (never read, never in the way)"
  [[ $bad -eq 0 && $starts_ok -eq $trials && "$E2E_STATUS" == 0 ]]
}
