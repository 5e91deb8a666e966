# The player's own picture: started with --picture, a photo becomes a stage (the photo shows below the
# stained glass, which covers the upper screen); a launched ball breaks the glass; Control+W ends with 0
# and no save file is written. A file that is no picture gives its message, and a click leads to the title.
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASSETS="$E2E_DIR/../../assets"
SHOTS="$E2E_TMP/picture"
mkdir -p "$SHOTS"
shot_no=0
PHOTO="$SHOTS/my holiday — été.jpg"
COVER="$SHOTS/cover.png"

# A photo-like 4000 x 3000 JPEG (sky, sun, hills, grain), and how it should look scaled to cover the screen.
/usr/bin/python3 - "$PHOTO" "$COVER" <<'PY'
import sys
import numpy as np
from PIL import Image
h, w = 3000, 4000
y, x = np.mgrid[0:h, 0:w].astype(np.float32)
img = np.zeros((h, w, 3), np.float32)
img[..., 0] = 80 + y * 0.03
img[..., 1] = 140 + y * 0.02
img[..., 2] = 230 - y * 0.02
sun = np.hypot(x - 2900, y - 700) < 260
img[sun] = (255, 214, 110)
hill = y > 1700 + 260 * np.sin(x / 700.0) + 60 * np.sin(x / 90.0)
img[hill, 0] = 60 + 50 * np.sin(x[hill] / 300.0)
img[hill, 1] = 150 + (y[hill] - 1700) * 0.03
img[hill, 2] = 60
img += np.random.default_rng(1).normal(0, 6, img.shape)
photo = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")
photo.save(sys.argv[1], quality=90)
# Cover 1920 x 1080: scale 0.48, the overhang (1440 - 1080 high) cropped evenly.
photo.crop((0, 375, 4000, 2625)).resize((1920, 1080), Image.BOX).save(sys.argv[2])
PY

# Retries a screen check for up to 15 s on fresh screenshots; $1 names it, the rest is screen_check.py's.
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

# Prints how many window pixels of the glass band (logical y < 740) differ clearly between two shots.
changed_glass() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
import numpy as np
from PIL import Image
a, b = (np.asarray(Image.open(p).convert("RGB"), np.int32) for p in sys.argv[1:3])
w, h = a.shape[1], a.shape[0]
s = min(w / 1920, h / 1080)
band = slice(int((h - 1080 * s) / 2), int((h - 1080 * s) / 2 + 740 * s))
print(int((np.abs(a[band] - b[band]).max(axis=2) > 60).sum()))
PY
}

e2e_start_game "" --picture "$PHOTO"
SAVE_DIR="$E2E_SAVE_ROOT/Halvenor"
e2e_mouse_logical 960 700

# The stage waits with its start prompt; below the glass the photo itself shows, scaled to cover.
expect_screen "start prompt" picture "$ASSETS/start_button.png" 540 427
expect_screen "photo below the glass" region "$COVER" 300 790 1600 180
shot_no=$((shot_no + 1))
e2e_screenshot "$SHOTS/$shot_no-glass.png" >/dev/null
if /usr/bin/python3 "$E2E_DIR/screen_check.py" region "$SHOTS/$shot_no-glass.png" "$COVER" 0 0 1920 400 >/dev/null; then
  e2e_fail "the upper screen shows the bare photo, not the glass"
fi

# Launch: within a few seconds the ball has broken glass.
e2e_mouse_logical 960 700 click
sleep 0.4
e2e_screenshot "$SHOTS/launched.png" >/dev/null
broken=0
for i in $(seq 1 20); do
  sleep 0.5
  e2e_screenshot "$SHOTS/playing.png" >/dev/null
  n=$(changed_glass "$SHOTS/launched.png" "$SHOTS/playing.png")
  if [[ $n -gt 1500 ]]; then broken=1; break; fi
done
[[ $broken == 1 ]] || e2e_fail "no glass broke after the launch ($n pixels changed)"

e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "Control+W on the picture stage: exit status $E2E_STATUS, expected 0"
[[ ! -e "$SAVE_DIR/block_game_01.txt" ]] || e2e_fail "the picture stage wrote a save file"

# A file that is no picture: the message, then a click returns to the title.
BROKEN="$SHOTS/brøken file.png"
printf 'this is not a picture\n' >"$BROKEN"
e2e_start_game "" --picture "$BROKEN"
e2e_mouse_logical 960 540
shot_no=$((shot_no + 1))
shot="$SHOTS/$shot_no-message.png"
sleep 1
e2e_screenshot "$shot" >/dev/null
/usr/bin/python3 - "$shot" <<'PY' || e2e_fail "no message panel on screen"
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert("RGB"), np.int32)
h, w = a.shape[:2]
s = min(w / 1920, h / 1080)
panel = a[int(330 * s):int(790 * s), int(200 * s):int(1700 * s)]
text = (panel.min(axis=2) > 200).sum()  # the pale letters
dark = (panel.max(axis=2) < 70).mean()  # the dark panel around them
print(text, dark)
sys.exit(0 if text > 300 and dark > 0.6 else 1)
PY
e2e_mouse_logical 960 540 click
e2e_mouse_logical 1900 10
expect_screen "title after the message" frame "$ASSETS/01/menu.jpg" 4 400 350 0
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "Control+W after the message: exit status $E2E_STATUS, expected 0"
