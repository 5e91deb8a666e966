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
# 5. In that prefix, the installer (the .msi beside the zip, or the second argument): installed silently
#    for that user, the Start menu shortcut with its icon, the uninstall entry (version, publisher) and
#    "Open with" registered for .png, .jpg and .jpeg without taking over their default; the game started
#    through that registered command plays a photo from a folder with a non-ASCII name; removed
#    silently, it leaves the save folder (progress and pictures) and nothing else.
# A missing zip skips the run (status 77), unless TESSARINE_REQUIRE_WINDOWS_ZIP is set; a missing .msi
# then fails it too.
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
MSI=${2:-${ZIP%.zip}.msi}
E2E_TMP=$(mktemp -d /tmp/tessarine-wine.XXXXXX)
export E2E_TMP
# shellcheck source=../e2e/lib.sh
source "$E2E_DIR/lib.sh"

# Wine: no debug chatter, no Mono or Gecko installer prompts, UTF-8 file names; LOCALAPPDATA is left
# for Wine to set from the profile.
# winemenubuilder is off: the installer's shortcut and file types stay in the prefix, out of the desktop
# this runs on.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LANG=C.UTF-8 LC_ALL=C.UTF-8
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
    wine "${GAME_CMD[@]:-$EXE}" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" </dev/null &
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
WINEPREFIX=$prefix wineserver -w

# --- 5. The installer, in that profile -------------------------------------------------------------
if [[ ! -f $MSI ]]; then
  [[ -n "${TESSARINE_REQUIRE_WINDOWS_ZIP:-}" ]] && fail "no installer at $MSI: scripts/build-windows.sh makes it"
  echo "no installer at $MSI: skipped"
  echo "wine e2e: passed"
  exit 0
fi
t0=$SECONDS
profile="$prefix/drive_c/users/$user"
local_dir="$profile/AppData/Local"
programs_dir="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
before_local=$(ls -A "$local_dir")
before_menu=$(find "$programs_dir" | LC_ALL=C sort)
in_prefix() { WINEPREFIX=$prefix USER=$user "$@" </dev/null; }
# The data of registry value $2 ("" for the default) under key $1, or nothing.
reg_value() {
  local out
  if [[ -z $2 ]]; then out=$(in_prefix wine reg query "$1" /ve 2>/dev/null) || return 0
  else out=$(in_prefix wine reg query "$1" /v "$2" 2>/dev/null) || return 0; fi
  printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p; s/^ *[^ ].*  *REG_[A-Z_]*$//p' | head -n 1
}
reg_exists() { in_prefix wine reg query "$1" >/dev/null 2>&1; }
# The default value of key $1 read losslessly: reg query prints in the console's code page, which loses
# the letters of the profile's name; reg export writes UTF-16.
reg_default_exact() {
  rm -f "$E2E_TMP/key.reg"
  in_prefix wine reg export "$1" "Z:${E2E_TMP//\//\\}\\key.reg" /y >/dev/null 2>&1 || return 0
  /usr/bin/python3 - "$E2E_TMP/key.reg" <<'PY'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
m = re.search(r'^@="((?:[^"\\]|\\.)*)"\r?$', text, re.M)
print(re.sub(r"\\(.)", r"\1", m.group(1)) if m else "")
PY
}
# Whether key $1 holds a value named $2 (of any data).
reg_has_value() {
  local out
  out=$(in_prefix wine reg query "$1" 2>/dev/null) || return 1
  [[ $out == *$'\n'"    $2    REG_"* ]]
}
in_prefix wine msiexec /i "Z:${MSI//\//\\}" /qn >"$E2E_TMP/msi-install.out" 2>&1 ||
  fail "msiexec /i /qn: exit status $?: $(cat "$E2E_TMP/msi-install.out")"
WINEPREFIX=$prefix wineserver -w
installed="$local_dir/Programs/Tessarine"
cmp -s "$installed/tessarine.exe" "$EXE" || fail "no tessarine.exe from the zip in $installed: $(ls "$installed" 2>&1)"
[[ -f "$installed/README.txt" && -f "$installed/licenses/game-code-MIT.txt" ]] || fail "the read-me or the licences are missing"
[[ ! -e "$prefix/drive_c/Program Files/Tessarine" ]] || fail "installed for all users, not per user"
echo "installed per user into AppData\\Local\\Programs\\Tessarine in $((SECONDS - t0)) s"

# The Start menu shortcut starts the installed game and carries the game's icon (the installer keeps a
# copy of data/windows/tessarine.ico for it).
/usr/bin/python3 - "$programs_dir/Tessarine.lnk" "$prefix/drive_c" "$HERE/../../data/windows/tessarine.ico" <<'PY' ||
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x1:  # the target's item id list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if flags & 0x2:  # the target's link info
    pos += struct.unpack_from("<I", data, pos)[0]
strings = {}
for bit, name in ((0x4, "name"), (0x8, "relative path"), (0x10, "working dir"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        size = count * 2 if flags & 0x80 else count
        strings[name] = data[pos + 2:pos + 2 + size].decode("utf-16-le" if flags & 0x80 else "latin-1").rstrip("\0")
        pos += 2 + size
target = data.decode("latin-1") + data.decode("utf-16-le", "ignore")
assert "\\Programs\\Tessarine\\tessarine.exe" in target, f"the shortcut does not start the installed game: {strings}"
icon = strings.get("icon", "")
assert icon.lower().endswith(".ico") and icon[1:3] == ":\\", f"no icon file in the shortcut: {strings}"
path = sys.argv[2] + "/" + icon[3:].replace("\\", "/")
assert open(path, "rb").read() == open(sys.argv[3], "rb").read(), f"the shortcut's icon {icon} is not the game's"
print(f"Start menu shortcut: the installed tessarine.exe, icon {icon}")
PY
  fail "the Start menu shortcut (Tessarine.lnk in $programs_dir: $(ls "$programs_dir"))"

# The uninstall entry: version and publisher.
uninstall=$(in_prefix wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' || true)
uninstall+=$(in_prefix wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' || true)
entry=$(printf '%s\n' "$uninstall" | awk '/^HKEY/ {key = $0} /DisplayName +REG_SZ +Tessarine$/ {print key}' | head -n 1)
[[ -n $entry ]] || fail "no uninstall entry named Tessarine"
version=$(basename "$ZIP" .zip)
version=${version#Tessarine-}
version=${version%-windows-x64}
[[ "$(reg_value "$entry" DisplayVersion)" == "$version" ]] || fail "uninstall entry: DisplayVersion '$(reg_value "$entry" DisplayVersion)', expected $version"
[[ "$(reg_value "$entry" Publisher)" == "The Tessarine project" ]] || fail "uninstall entry: Publisher '$(reg_value "$entry" Publisher)'"
echo "uninstall entry: ${entry##*\\} version $version, publisher The Tessarine project"

# "Open with": an application supporting the three types, a program id listed under each type's
# OpenWithProgids, and no type's default taken.
app='HKCU\Software\Classes\Applications\tessarine.exe'
for ext in .png .jpg .jpeg; do
  reg_has_value "$app\SupportedTypes" "$ext" || fail "$ext is not among the game's supported types"
  reg_has_value "HKCU\Software\Classes\\$ext\OpenWithProgids" Tessarine.Picture ||
    fail "Tessarine.Picture is not in $ext's OpenWithProgids"
  for root in HKCU HKLM; do
    default=$(reg_value "$root\Software\Classes\\$ext" "")
    [[ $default != *[Tt]essarine* ]] || fail "$ext's default program is now '$default'"
  done
done
command=$(reg_default_exact "$app\shell\open\command")
[[ "$(reg_default_exact 'HKCU\Software\Classes\Tessarine.Picture\shell\open\command')" == "$command" ]] ||
  fail "the program id's command differs from the application's"
echo "open command: $command"

# The registered command, %1 standing for a photo in a folder named in three scripts, split as Windows
# splits a command line.
photo_dir="$profile/Pictures/Été — Москва 京都"
mkdir -p "$photo_dir"
/usr/bin/python3 - "$photo_dir/lake.jpg" "$E2E_TMP/lake-cover.png" <<'PY'
import sys
import numpy as np
from PIL import Image
y, x = np.mgrid[0:1200, 0:1600].astype(np.float32)
a = np.stack([70 + y * 0.08, 120 + x * 0.05, 210 - y * 0.06], axis=-1)
a[np.hypot(x - 1150, y - 350) < 140] = (250, 220, 120)
photo = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8), "RGB")
photo.save(sys.argv[1], quality=92)
photo.crop((0, 150, 1600, 1050)).resize((1920, 1080), Image.BOX).save(sys.argv[2])
PY
photo_win="C:\\users\\$user\\Pictures\\Été — Москва 京都\\lake.jpg"
mapfile -t GAME_CMD < <(/usr/bin/python3 - "$command" "$photo_win" <<'PY'
import sys
command, photo = sys.argv[1], sys.argv[2]
assert "%1" in command, "the command does not take the file"
# Arguments as the Windows command line parser splits them (no backslash-quote pairs in these).
args, cur, quoted, started = [], "", False, False
for ch in command.replace("%1", photo):
    if ch == '"':
        quoted, started = not quoted, True
    elif ch == " " and not quoted:
        if started:
            args.append(cur)
        cur, started = "", False
    else:
        cur, started = cur + ch, True
if started:
    args.append(cur)
print("\n".join(args))
PY
)
[[ ${#GAME_CMD[@]} -ge 2 ]] || fail "cannot split the open command '$command'"
# Wine's loader cannot take a program's Windows path with letters beyond ASCII from a Unix command line
# (the profile's name has them): the program is named by the Unix path of that same file.
GAME_CMD[0]=$(in_prefix winepath -u "${GAME_CMD[0]}" 2>/dev/null | tr -d '\r')
[[ -f ${GAME_CMD[0]} ]] || fail "the open command's program is not there: ${GAME_CMD[0]}"
start_game "$prefix" "$user"
e2e_mouse_logical 960 700
expect_screen "installed game: the photo's start prompt" 60 picture "$ASSETS/start_button.png" 540 427
expect_screen "installed game: the photo below the glass" 15 region "$E2E_TMP/lake-cover.png" 300 790 1600 180
index="$local_dir/Halvenor/pictures/index.txt"
for _ in $(seq 1 40); do grep -q $'\tlake.jpg$' "$index" 2>/dev/null && break; sleep 0.5; done
grep -q $'\tlake.jpg$' "$index" || fail "the opened photo was not kept: $(cat "$index")"
expect_exit_0
GAME_CMD=()
WINEPREFIX=$prefix wineserver -w
echo "ok: the game started by the open command plays a photo from '$(basename "$photo_dir")'"

# Removal: the game, its shortcut and its registry entries go; the save folder stays as it was.
t0=$SECONDS
saved=$(cd "$local_dir/Halvenor" && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum)
in_prefix wine msiexec /x "Z:${MSI//\//\\}" /qn >"$E2E_TMP/msi-remove.out" 2>&1 ||
  fail "msiexec /x /qn: exit status $?: $(cat "$E2E_TMP/msi-remove.out")"
WINEPREFIX=$prefix wineserver -w
[[ "$(ls -A "$local_dir")" == "$before_local" ]] ||
  fail "after removal AppData\\Local holds '$(ls -A "$local_dir" | tr '\n' ' ')', before the install '$(echo $before_local)'"
[[ "$(find "$programs_dir" | LC_ALL=C sort)" == "$before_menu" ]] || fail "the Start menu keeps: $(find "$programs_dir")"
[[ "$(cd "$local_dir/Halvenor" && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum)" == "$saved" ]] ||
  fail "the save folder changed on removal"
for key in "$app" 'HKCU\Software\Classes\Tessarine.Picture' "$entry"; do
  ! reg_exists "$key" || fail "$key is still in the registry"
done
for ext in .png .jpg .jpeg; do
  ! reg_has_value "HKCU\Software\Classes\\$ext\OpenWithProgids" Tessarine.Picture ||
    fail "Tessarine.Picture is still in $ext's OpenWithProgids"
done
echo "ok: removed in $((SECONDS - t0)) s; the save folder ($(echo "$saved" | wc -l) files) is left as it was"
echo "wine e2e: passed"
