#!/usr/bin/env bash
# End-to-end run of the Windows release under Wine, in Xvfb with openbox, driven by xdotool.
# Usage: run.sh <dist/Tessarine-<version>-windows-x64.zip>
#
# 1. In a fresh Wine prefix, tessarine.exe from the zip with Direct3D 11 asked for (the renderer it takes
#    on Windows; under Wine it draws with the software renderer unless told otherwise): the title appears
#    and its music plays (SDL's disk audio driver), the save file appears in the profile's
#    AppData\Local\Halvenor with exactly 000000, F11 and Escape switch fullscreen, a click on stage 01
#    shows its start prompt, Control+W ends with status 0.
# 2. The golden replays of tests/replays checked by the Windows build (--replay FILE --check): each must
#    end in the final state recorded on Linux, so the rules are integer-exact across compilers and
#    systems; an empty replay file gets exit status 2.
# 3. In a fresh prefix for a user whose name has spaces, Cyrillic and CJK letters, with the renderer the
#    game picks under Wine (software: Direct3D 11 is never loaded), the save file lands in that profile's
#    AppData\Local\Halvenor, and F11 and Escape switch fullscreen as in 1.
# 4. In that prefix, "Your pictures": "Add a picture" opens the common Open dialog; a file typed into it
#    is kept beside the save file.
# A missing zip skips the run (status 77), unless TESSARINE_REQUIRE_WINDOWS_ZIP is set.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$HERE/../e2e
ASSETS=$HERE/../../assets
if [[ ! -f ${1:-} ]]; then
  echo "no Windows release at '${1:-}': build it with scripts/build-windows.sh"
  [[ -n "${TESSARINE_REQUIRE_WINDOWS_ZIP:-}" ]] && exit 1
  exit 77
fi
ZIP=$(realpath "$1")
E2E_TMP=$(mktemp -d /tmp/tessarine-wine.XXXXXX)
export E2E_TMP
# shellcheck source=../e2e/lib.sh
source "$E2E_DIR/lib.sh"

# Wine: no debug chatter, no Mono or Gecko installer prompts, UTF-8 file names; LOCALAPPDATA is left
# for Wine to set from the profile.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LOCALAPPDATA WINEPREFIX
PREFIXES=()

cleanup() {
  [[ -n "${GAME_PID:-}" ]] && kill -9 "$GAME_PID" 2>/dev/null
  local p
  for p in "${PREFIXES[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  e2e_stop_x
  [[ -n "${KEEP_E2E_TMP:-}" ]] || rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "game stdout:" >&2; tail -n 20 "$E2E_TMP/game.out" >&2 || true
  echo "game stderr:" >&2; tail -n 20 "$E2E_TMP/game.err" >&2 || true
  exit 1
}

unzip -q "$ZIP" -d "$E2E_TMP/unpacked"
EXE=$(find "$E2E_TMP/unpacked" -name tessarine.exe | head -n 1)
[[ -n "$EXE" ]] || fail "no tessarine.exe in $ZIP"
e2e_start_x

# Makes a fresh prefix $1 for the user named $2 (Wine names the profile folder after USER).
make_prefix() {
  PREFIXES+=("$1")
  local t0=$SECONDS
  WINEPREFIX=$1 USER=$2 wineboot -i >"$E2E_TMP/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -n 5 "$E2E_TMP/wineboot.log")"
  WINEPREFIX=$1 wineserver -w
  echo "prefix for '$2' made in $((SECONDS - t0)) s"
}

# Starts the exe in prefix $1 as user $2, extra environment after that; sets GAME_PID, GAME_WID and
# prints the seconds until the window appeared.
start_game() {
  local prefix=$1 user=$2
  shift 2
  : >"$E2E_TMP/audio.raw"
  local audio_win="Z:${E2E_TMP//\//\\}\\audio.raw"
  START_NS=$(date +%s%N)
  env WINEPREFIX="$prefix" USER="$user" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio_win" "$@" \
    wine "$EXE" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null &
  GAME_PID=$!
  GAME_WID=$(e2e_find_window 120)
  [[ -n "$GAME_WID" ]] || fail "the game window did not appear"
  WINDOW_NS=$(date +%s%N)
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || xdotool windowfocus --sync "$GAME_WID" || true
}

# Seconds from the start to $1 (nanoseconds; default now).
seconds_since_start() { awk -v a="$START_NS" -v b="${1:-$(date +%s%N)}" 'BEGIN { printf "%.1f", (b - a) / 1e9 }'; }

# Retries a screen check (tests/e2e/screen_check.py) on fresh screenshots for up to $2 seconds; $1 names
# the screen for the message.
shot_no=0
expect_screen() {
  local what=$1 limit=$2 shot end=$((SECONDS + $2))
  shift 2
  while :; do
    shot_no=$((shot_no + 1))
    shot="$E2E_TMP/$(printf %02d $shot_no)-${what// /_}.png"
    e2e_screenshot "$shot" >/dev/null
    /usr/bin/python3 "$E2E_DIR/screen_check.py" "$1" "$shot" "${@:2}" >"$E2E_TMP/last.txt" 2>&1 && return 0
    ((SECONDS < end)) || fail "$what: $(cat "$E2E_TMP/last.txt")"
    sleep 0.5
  done
}

# Exactly the six bytes 000000 in save file $1 (waits up to 30 s for it to appear).
expect_new_save() {
  local i
  for i in $(seq 1 60); do [[ -f "$1" ]] && break; sleep 0.5; done
  [[ -f "$1" ]] || fail "no save file at $1 ($(find "$(dirname "$(dirname "$1")")" -maxdepth 2 2>/dev/null | head))"
  [[ "$(od -An -c "$1" | tr -d ' \n')" == "000000" ]] || fail "save file $1 holds '$(od -An -c "$1")'"
}

expect_exit_0() {
  e2e_key ctrl+w
  e2e_wait_exit 30
  [[ "$E2E_STATUS" == 0 ]] || fail "Control+W: exit status $E2E_STATUS, expected 0"
  GAME_PID=
}

# The window is 960 x 540; F11 makes it fill the screen and Escape brings it back.
expect_f11_and_escape() {
  local w h
  read -r w h < <(e2e_window_size)
  [[ "$w $h" == "960 540" ]] || fail "window is ${w}x${h}, expected 960x540"
  e2e_key F11
  for _ in $(seq 1 20); do
    sleep 0.5
    read -r w h < <(e2e_window_size)
    [[ "$w $h" == "$E2E_SCREEN_W $E2E_SCREEN_H" ]] && break
  done
  [[ "$w $h" == "$E2E_SCREEN_W $E2E_SCREEN_H" ]] || fail "after F11 the window is ${w}x${h}, expected the whole screen"
  e2e_key Escape
  for _ in $(seq 1 20); do
    sleep 0.5
    read -r w h < <(e2e_window_size)
    [[ "$w $h" == "960 540" ]] && break
  done
  [[ "$w $h" == "960 540" ]] || fail "after Escape the window is ${w}x${h}, expected 960x540"
}

# --- 1. A plain profile, the Windows renderer ------------------------------------------------------
user=player
prefix=$E2E_TMP/prefix-plain
make_prefix "$prefix" "$user"
# Wine's loader trace tells which renderer SDL settled on: Direct3D 11 loads d3d11.dll, and a fallback
# to SDL's first choice would load d3d9.dll.
start_game "$prefix" "$user" WINEDEBUG=-all,+loaddll TESSARINE_RENDERER=direct3d11
window_s=$(seconds_since_start "$WINDOW_NS")
e2e_mouse_logical 1900 10
expect_screen "title" 120 region "$ASSETS/title_back_image.jpg" 1600 20 300 900
title_s=$(seconds_since_start)
expect_screen "stage 01 button" 15 frame "$ASSETS/01/menu.jpg" 4 400 350 0
echo "start-up under Wine (Direct3D 11): window after $window_s s, title drawn after $title_s s"
expect_new_save "$prefix/drive_c/users/$user/AppData/Local/Halvenor/block_game_01.txt"

# The title music, as mixed by SDL's disk audio driver: sound, not only silence.
sleep 2
/usr/bin/python3 - "$E2E_TMP/audio.raw" <<'PY' || fail "no title music was mixed"
import sys
import numpy as np
samples = np.fromfile(sys.argv[1], dtype="<i2")
peak = int(np.abs(samples.astype(np.int32)).max()) if samples.size else 0
print(f"title music: {samples.size // 2} frames mixed, peak {peak}")
sys.exit(0 if samples.size > 44100 and peak > 1000 else 1)
PY

expect_f11_and_escape

e2e_mouse_logical 570 520 click
sleep 0.3
e2e_mouse_logical 1900 10
expect_screen "stage 01 start prompt" 30 picture "$ASSETS/start_button.png" 540 427
expect_exit_0
grep -qiF 'Loaded L"C:\\windows\\system32\\d3d11.dll"' "$E2E_TMP/game.err" || fail "d3d11.dll was not loaded"
! grep -qi 'd3d9.dll' "$E2E_TMP/game.err" || fail "the renderer fell back from Direct3D 11 (d3d9.dll loaded)"
WINEPREFIX=$prefix wineserver -w
echo "ok: Direct3D 11 run in a plain profile"

# --- 2. The golden replays, checked by the Windows build -------------------------------------------
# Runs the check of replay file $1 in the plain prefix; sets CHECK_STATUS and leaves the line in check.out.
wine_check() {
  local win="Z:${1//\//\\}"
  CHECK_STATUS=0
  WINEPREFIX=$prefix USER=$user wine "$EXE" --replay "$win" --check >"$E2E_TMP/check.out" 2>&1 </dev/null ||
    CHECK_STATUS=$?
}
for golden in "$HERE"/../replays/stage0?.tsrp; do
  golden=$(realpath "$golden")
  wine_check "$golden"
  [[ $CHECK_STATUS == 0 ]] || fail "replay check of $golden under Wine: exit status $CHECK_STATUS: $(cat "$E2E_TMP/check.out")"
  grep -q '^replay matches' "$E2E_TMP/check.out" || fail "replay check of $golden: $(cat "$E2E_TMP/check.out")"
  echo "wine: $(tr -d '\r' <"$E2E_TMP/check.out")"
done
: >"$E2E_TMP/empty.tsrp"
wine_check "$E2E_TMP/empty.tsrp"
[[ $CHECK_STATUS == 2 ]] || fail "an empty replay under Wine: exit status $CHECK_STATUS, expected 2: $(cat "$E2E_TMP/check.out")"
WINEPREFIX=$prefix wineserver -w
echo "ok: golden replays match under Wine"

# --- 3. A profile named with spaces, Cyrillic and CJK letters --------------------------------------
user="José Иван 田中"
prefix=$E2E_TMP/prefix-unicode
make_prefix "$prefix" "$user"
[[ -d "$prefix/drive_c/users/$user" ]] || fail "Wine made no profile folder for '$user': $(ls "$prefix/drive_c/users")"
# The renderer the game picks under Wine, as a player there starts it.
start_game "$prefix" "$user" WINEDEBUG=-all,+loaddll
expect_screen "title" 120 region "$ASSETS/title_back_image.jpg" 1600 20 300 900
echo "start-up under Wine (software renderer): window after $(seconds_since_start "$WINDOW_NS") s, title drawn after $(seconds_since_start) s"
save="$prefix/drive_c/users/$user/AppData/Local/Halvenor/block_game_01.txt"
expect_new_save "$save"
expect_f11_and_escape
expect_screen "title after Escape" 15 region "$ASSETS/title_back_image.jpg" 1600 20 300 900
# Control+Alt+A rewrites the record in place (a temporary file renamed over it, in that folder) and
# prints a notice: standard output reaches a terminal, with Windows line ends.
xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || true
xdotool keydown ctrl keydown alt
sleep 0.2
xdotool key a
sleep 0.2
xdotool keyup alt keyup ctrl
for _ in $(seq 1 20); do [[ "$(cat "$save")" == 111111 ]] && break; sleep 0.5; done
[[ "$(cat "$save")" == 111111 ]] || fail "after Control+Alt+A the save file holds '$(cat "$save")'"
grep -qx $'＜デバッグ：全ゲームクイア＞\r' "$E2E_TMP/game.out" || fail "no notice (ending in CR LF) for Control+Alt+A"
[[ -z "$(find "$(dirname "$save")" -name '*.tmp')" ]] || fail "a temporary file was left beside the save file"
echo "ok: save folder in the profile of '$user'"

# --- 4. "Your pictures" through the system's Open dialog ------------------------------------------
# "Add a picture" opens the common Open dialog (titled "Add a picture"); a path typed into it is added
# to the player's pictures, kept in that same profile, and shows as a tile. The game keeps drawing
# while the dialog is open.
/usr/bin/python3 - "$E2E_TMP/garden walk.jpg" <<'PY'
import sys
import numpy as np
from PIL import Image
y, x = np.mgrid[0:900, 0:1200].astype(np.float32)
a = np.stack([40 + x * 0.05, 160 + 0 * y, 70 + y * 0.08], axis=-1)
Image.fromarray(np.clip(a, 0, 255).astype(np.uint8), "RGB").save(sys.argv[1], quality=90)
PY
e2e_mouse_logical 1716 912 click
expect_screen "Your pictures" 30 picture "$ASSETS/pictures_title_image.png" 560 24
e2e_mouse_logical 312 308 click
dialog=
for _ in $(seq 1 60); do
  dialog=$(xdotool search --onlyvisible --name '^Add a picture$' 2>/dev/null | head -n 1) || true
  [[ -n "$dialog" ]] && break
  sleep 0.5
done
[[ -n "$dialog" ]] || fail "no Open dialog titled 'Add a picture' appeared"
e2e_screenshot "$E2E_TMP/picker-open.png" >/dev/null
sleep 1
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || xdotool windowfocus --sync "$dialog" || true
xdotool type --delay 20 "Z:${E2E_TMP//\//\\}\\garden walk.jpg"
xdotool key Return
index="$prefix/drive_c/users/$user/AppData/Local/Halvenor/pictures/index.txt"
for _ in $(seq 1 60); do grep -q 'garden walk.jpg' "$index" 2>/dev/null && break; sleep 0.5; done
grep -q 'garden walk.jpg' "$index" 2>/dev/null || fail "the chosen picture was not kept (index: $(cat "$index" 2>/dev/null))"
[[ $(ls "$(dirname "$index")"/*.jpg 2>/dev/null | wc -l) -ge 1 ]] || fail "no kept copy beside the index"
sleep 1
e2e_mouse_logical 1900 10
e2e_screenshot "$E2E_TMP/picker-kept.png" >/dev/null
echo "ok: a picture chosen in the Open dialog is kept in the profile of '$user'"
expect_exit_0
! grep -qiE 'd3d(11|9)\.dll' "$E2E_TMP/game.err" || fail "under Wine the game loaded Direct3D: $(grep -iE 'd3d(11|9)\.dll' "$E2E_TMP/game.err" | head -n 2)"
echo "ok: the software renderer under Wine"
echo "wine e2e: passed"
