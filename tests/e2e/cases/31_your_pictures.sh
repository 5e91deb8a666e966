# "Your pictures": the title's button opens the screen; "Add a picture" runs the system's picker (here a
# fake zenity on PATH that prints two chosen paths and records how it was called); both pictures are
# kept beside the save file and shown newest first; a click on one plays it as a stage. The list
# survives a restart.
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASSETS="$E2E_DIR/../../assets"
SHOTS="$E2E_TMP/your-pictures"
FAKE_BIN="$E2E_TMP/fake-bin"
mkdir -p "$SHOTS" "$FAKE_BIN"
shot_no=0

/usr/bin/python3 - "$SHOTS/sunset.jpg" "$SHOTS/garden walk.png" <<'PY'
import sys
import numpy as np
from PIL import Image
y, x = np.mgrid[0:900, 0:1200].astype(np.float32)
a = np.stack([200 + 0 * x, 90 + y * 0.1, 60 + x * 0.05], axis=-1)
Image.fromarray(np.clip(a, 0, 255).astype(np.uint8), "RGB").save(sys.argv[1], quality=90)
b = np.stack([40 + x * 0.05, 160 + 0 * y, 70 + y * 0.08], axis=-1)
Image.fromarray(np.clip(b, 0, 255).astype(np.uint8), "RGB").save(sys.argv[2])
PY

cat >"$FAKE_BIN/zenity" <<SH
#!/bin/sh
printf '%s\n' "\$@" >"$SHOTS/zenity-args.txt"
printf '%s\n%s\n' "$SHOTS/sunset.jpg" "$SHOTS/garden walk.png"
SH
chmod +x "$FAKE_BIN/zenity"
export PATH="$FAKE_BIN:$PATH"

expect_screen() {
  local what=$1 kind=$2 i shot
  shift 2
  for i in $(seq 1 30); do
    shot_no=$((shot_no + 1))
    shot="$SHOTS/$(printf %02d $shot_no)-${what// /_}.png"
    e2e_screenshot "$shot" >/dev/null
    /usr/bin/python3 "$E2E_DIR/screen_check.py" "$kind" "$shot" "$@" >"$SHOTS/last.txt" && return 0
    sleep 0.5
  done
  e2e_fail "$what: $(cat "$SHOTS/last.txt")"
}

INDEX_LINES=0
wait_index() {
  local want=$1 i
  for i in $(seq 1 60); do
    INDEX_LINES=$(grep -c . "$E2E_SAVE_ROOT/Halvenor/pictures/index.txt" 2>/dev/null || true)
    [[ "$INDEX_LINES" == "$want" ]] && return 0
    sleep 0.25
  done
  e2e_fail "the index holds ${INDEX_LINES:-no} lines, not $want"
}

e2e_start_game ""
sleep 1.5  # the title's buttons enter
e2e_mouse_logical 1716 912 click
expect_screen "pictures screen" picture "$ASSETS/pictures_title_image.png" 560 24
e2e_mouse_logical 312 308 click
wait_index 2
grep -qx -- "--multiple" "$SHOTS/zenity-args.txt" || e2e_fail "zenity was not asked for several files"
grep -q -- "--file-filter=.*\*\.png.*\*\.jpg" "$SHOTS/zenity-args.txt" || e2e_fail "zenity was not filtered to pictures"
cut -f4 "$E2E_SAVE_ROOT/Halvenor/pictures/index.txt" | tr '\n' '|' | grep -qx "sunset.jpg|garden walk.png|" ||
  e2e_fail "index names: $(cut -f4 "$E2E_SAVE_ROOT/Halvenor/pictures/index.txt")"
sleep 1
e2e_screenshot "$SHOTS/two-pictures.png" >/dev/null

# A restart lists them again; the first thumbnail (the newest, the green garden) plays its stage.
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "exit status $E2E_STATUS"
e2e_start_game "$E2E_SAVE_ROOT"
sleep 1.5
e2e_mouse_logical 1716 912 click
expect_screen "pictures screen again" picture "$ASSETS/pictures_title_image.png" 560 24
e2e_mouse_logical 744 308 click
expect_screen "start prompt" picture "$ASSETS/start_button.png" 540 427
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "exit status $E2E_STATUS"
wait_index 2
