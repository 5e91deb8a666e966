# Shared helpers for end-to-end runs of the real executable: a private X server (Xvfb) with a window
# manager (openbox), the game started with a private save folder, xdotool to drive it.
# Sourced by tests/e2e/run.sh; every case file in tests/e2e/cases/ can use these functions.

E2E_SCREEN_W=1280
E2E_SCREEN_H=720

# Starts Xvfb and openbox on a free display (among displays $1..$2, by default 90..140); exports DISPLAY.
e2e_start_x() {
  local n first=${1:-90} last=${2:-140}
  for n in $(seq "$first" "$last"); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    if xdpyinfo >/dev/null 2>&1; then
      openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
      E2E_WM_PID=$!
      sleep 0.5
      return 0
    fi
    kill "$E2E_XVFB_PID" 2>/dev/null || true
  done
  echo "cannot start Xvfb on displays $first..$last" >&2
  return 1
}

e2e_stop_x() {
  [[ -n "${E2E_WM_PID:-}" ]] && kill "$E2E_WM_PID" 2>/dev/null || true
  [[ -n "${E2E_XVFB_PID:-}" ]] && kill "$E2E_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}

# Prints the id of the game's visible window once it appears, waiting up to $1 seconds (default 60);
# prints nothing when it does not appear, or when the game ($GAME_PID, if set) has ended first. One
# search at a time rather than xdotool's --sync: a --sync search gives up at the first X error, which a
# window vanishing mid-search (Wine makes and drops several while it starts) raises.
e2e_find_window() {
  local end=$((SECONDS + ${1:-60})) wid
  while ((SECONDS < end)); do
    wid=$(xdotool search --onlyvisible --name '^Tessarine$' 2>/dev/null | head -n 1) || true
    [[ -n "$wid" ]] && { echo "$wid"; return 0; }
    [[ -n "${GAME_PID:-}" ]] && ! kill -0 "$GAME_PID" 2>/dev/null && return 0
    sleep 0.2
  done
}

# Starts the game with a fresh (or the given, when not "") save root and the game arguments after it;
# sets GAME_PID and GAME_WID. Its standard output goes to $E2E_TMP/game.out, standard error to
# $E2E_TMP/game.err, and the mixed sound (SDL's disk audio driver, unless E2E_AUDIO_DRIVER names
# another) to $E2E_TMP/audio.raw.
e2e_start_game() {
  export E2E_SAVE_ROOT="${1:-$E2E_TMP/save-$RANDOM}"
  [[ $# -gt 0 ]] && shift
  mkdir -p "$E2E_SAVE_ROOT"
  : >"$E2E_TMP/audio.raw"
  LOCALAPPDATA="$E2E_SAVE_ROOT" SDL_AUDIODRIVER="${E2E_AUDIO_DRIVER:-disk}" SDL_DISKAUDIOFILE="$E2E_TMP/audio.raw" \
    "$GAME_BIN" "$@" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null &
  GAME_PID=$!
  GAME_WID=$(e2e_find_window 60)
  if [[ -z "$GAME_WID" ]]; then
    echo "the game window did not appear" >&2
    cat "$E2E_TMP/game.err" >&2
    return 1
  fi
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || xdotool windowfocus --sync "$GAME_WID"
  sleep 0.5
}

# Waits (up to $1 seconds, default 20) for the game to exit; sets E2E_STATUS to its exit status, or
# to "timeout" (the game is then killed). Call it directly, not in $(...): only this shell can wait.
e2e_wait_exit() {
  local limit=${1:-20} i
  E2E_STATUS=timeout
  for i in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID" && E2E_STATUS=0 || E2E_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  kill -9 "$GAME_PID" 2>/dev/null
  wait "$GAME_PID" 2>/dev/null || true
}

# Prints "WIDTH HEIGHT" of the game window.
e2e_window_size() {
  eval "$(xdotool getwindowgeometry --shell "$GAME_WID")"
  echo "$WIDTH $HEIGHT"
}

# Presses a key chord (xdotool syntax, e.g. ctrl+w) in the focused game window.
e2e_key() {
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$@"
}

# Moves the pointer to logical screen pixel ($1, $2) of the game (window at its current size, the
# 1920x1080 screen scaled uniformly and centred) and, with $3 = click, clicks the left button.
e2e_mouse_logical() {
  local lx=$1 ly=$2 action=${3:-}
  eval "$(xdotool getwindowgeometry --shell "$GAME_WID")"
  local wx wy
  read -r wx wy < <(awk -v lx="$lx" -v ly="$ly" -v W="$WIDTH" -v H="$HEIGHT" 'BEGIN {
    s = W / 1920; if (H / 1080 < s) s = H / 1080;
    mx = (W - 1920 * s) / 2; my = (H - 1080 * s) / 2;
    printf "%d %d\n", mx + lx * s, my + ly * s }')
  xdotool mousemove --window "$GAME_WID" "$wx" "$wy"
  sleep 0.1
  if [[ "$action" == click ]]; then xdotool click 1; fi
}

# Saves a screenshot of the game window as PNG ($1) and prints its path.
e2e_screenshot() {
  import -window "$GAME_WID" "$1" 2>/dev/null
  echo "$1"
}

# Prints "R G B" of pixel ($2, $3) of PNG $1 (window pixels).
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# Fails the current case with a message.
e2e_fail() {
  echo "FAIL: $*" >&2
  return 1
}
