# On a machine without a sound card, SDL's ALSA driver fails to open; ALSA's own complaints are kept off
# the terminal, so the game's one-line notice is all that shows. (Skipped where ALSA finds a card.)
if grep -qv 'no soundcards' /proc/asound/cards 2>/dev/null; then
  echo "skipped: this machine has a sound card"
  return 0
fi
E2E_AUDIO_DRIVER=alsa e2e_start_game
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "exit status $E2E_STATUS, expected 0"
if grep -q 'ALSA lib' "$E2E_TMP/game.err" "$E2E_TMP/game.out"; then
  e2e_fail "ALSA printed: $(grep -h 'ALSA lib' "$E2E_TMP/game.err" "$E2E_TMP/game.out" | head -n 3)"
fi
[[ "$(head -n 1 "$E2E_TMP/game.out")" == "audio output unavailable, playing without sound: ALSA"* ]] ||
  e2e_fail "first line of standard output: '$(head -n 1 "$E2E_TMP/game.out")'"
