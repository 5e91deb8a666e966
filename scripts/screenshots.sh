#!/usr/bin/env bash
# Makes the store screenshots in docs/screenshots/ with the game itself: an optimised build run
# fullscreen on a 1920 x 1080 Xvfb with openbox, driven by xdotool, each screen saved at 1280 x 720
# (JPEG). Rerun it for every release and commit what changed; the AppStream metadata names the files.
# Usage: scripts/screenshots.sh [path to tessarine]   (default: builds build/screenshots/tessarine; a
#        given one must be built with -DTESSARINE_PROBE=ON)
#
#   title.jpg          the title
#   stage.jpg          stage 01 in play: its golden replay (tests/replays/stage01.tsrp), watched, so the
#                      same moment every run
#   photo-stage.jpg    a photo of the player's own as a stage, the ball breaking its glass, played by
#                      the soak drive's aim (the five photos are drawn by this script: landscapes in the
#                      manner of holiday pictures)
#   your-pictures.jpg  "Your pictures" with those five kept
#   album.jpg          the album with every stage cleared (the title's Control+Alt+A)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [[ -n ${1:-} ]]; then
  GAME_BIN=$(realpath "$1")
else
  # Optimised, with the probe the drive steers the paddle by (TESSARINE_PROBE, as bench/soak.sh builds).
  scripts/install-deps.sh build
  nice -n 10 cmake -S . -B build/screenshots -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF \
    -DTESSARINE_PROBE=ON >/dev/null
  nice -n 10 cmake --build build/screenshots -j"$(nproc)"
  GAME_BIN=$root/build/screenshots/tessarine
fi
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh test installs it" >&2; exit 1; }
done
E2E_TMP=$(mktemp -d /tmp/tessarine-shots.XXXXXX)
OUT=$root/docs/screenshots
ASSETS=$root/assets
CHECK=$root/tests/e2e/screen_check.py
PROBE=$E2E_TMP/probe.txt
export GAME_BIN E2E_TMP TESSARINE_PROBE_FILE=$PROBE
# shellcheck source=../tests/e2e/lib.sh
source tests/e2e/lib.sh
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
trap '[[ -n "${GAME_PID:-}" ]] && kill -9 "$GAME_PID" 2>/dev/null; e2e_stop_x; [[ -n "${KEEP_E2E_TMP:-}" ]] || rm -rf "$E2E_TMP"' EXIT
e2e_start_x 160 169
mkdir -p "$OUT"

fail() {
  echo "screenshots: $*" >&2
  tail -n 20 "$E2E_TMP/game.err" >&2 || true
  exit 1
}

# Waits up to 20 s for a screen check (tests/e2e/screen_check.py arguments after the shot) to hold.
wait_for() {
  local what=$1 i
  shift
  for i in $(seq 1 40); do
    e2e_screenshot "$E2E_TMP/check.png" >/dev/null
    /usr/bin/python3 "$CHECK" "$1" "$E2E_TMP/check.png" "${@:2}" >"$E2E_TMP/check.txt" 2>&1 && return 0
    sleep 0.5
  done
  fail "$what did not show: $(cat "$E2E_TMP/check.txt")"
}

# Saves the window (or the screenshot $2 of it) as docs/screenshots/$1, scaled to 1280 x 720.
shoot() {
  local full=${2:-$E2E_TMP/full.png}
  [[ -n ${2:-} ]] || e2e_screenshot "$full" >/dev/null
  /usr/bin/python3 - "$full" "$OUT/$1" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
assert shot.size == (1920, 1080), f"the window is {shot.size}, not fullscreen 1920 x 1080"
shot.resize((1280, 720), Image.LANCZOS).save(sys.argv[2], quality=88, optimize=True, progressive=True)
PY
  echo "docs/screenshots/$1"
}

quit_game() {
  e2e_key ctrl+w
  e2e_wait_exit 20
  [[ $E2E_STATUS == 0 ]] || fail "the game ended with status $E2E_STATUS"
  GAME_PID=
}

# Five photo-like pictures, the same every run.
/usr/bin/python3 - "$E2E_TMP" <<'PY'
import sys
import numpy as np
from PIL import Image, ImageFilter

W, H = 2400, 1600
rng = np.random.default_rng(20261218)
y, x = np.mgrid[0:H, 0:W].astype(np.float32)


def sky(top, bottom, horizon):
    t = np.clip(y / horizon, 0, 1)[..., None]
    return np.array(top, np.float32) * (1 - t) + np.array(bottom, np.float32) * t


def ridge(base, amp, seed, waves=4):
    r = np.random.default_rng(seed)
    line = np.full(W, base, np.float32)
    for k in range(waves):
        f, p = r.uniform(0.6, 3.0) * (k + 1), r.uniform(0, 6.3)
        line += amp / (k + 1) * np.sin(np.arange(W) / W * 6.283 * f + p)
    return y > line[None, :]


def finish(img, name):
    img = img + rng.normal(0, 4, img.shape)
    pic = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB").filter(ImageFilter.GaussianBlur(1.2))
    pic.save(f"{sys.argv[1]}/{name}", quality=92)


# Mountains over a lake at noon.
img = sky((70, 120, 200), (190, 215, 240), 900)
for i, (base, amp, col) in enumerate([(620, 160, (120, 130, 160)), (760, 120, (80, 105, 90)), (880, 70, (50, 80, 55))]):
    img[ridge(base, amp, 10 + i)] = col
lake = y > 1000
img[lake] = img[np.clip(2000 - y[lake], 0, H - 1).astype(int), x[lake].astype(int)] * 0.75 + np.array([10, 30, 50]) * 0.25
finish(img, "lake in the mountains.jpg")

# Sunset over the sea.
img = sky((40, 30, 90), (250, 150, 70), 1000)
sun = np.hypot(x - 1500, y - 900) < 150
img[sun] = (255, 220, 140)
sea = y > 1000
img[sea] = np.array([30, 40, 80]) + (np.sin(y[sea] / 6.0 + np.sin(x[sea] / 80.0)) * 20)[..., None]
glitter = sea & (np.abs(x - 1500) < 120 + (y - 1000) * 0.4) & (np.sin(y / 3.0 + x / 40.0) > 0.6)
img[glitter] = (250, 190, 110)
finish(img, "sunset.jpg")

# Poppies in a meadow.
img = sky((110, 160, 230), (220, 230, 245), 700)
img[ridge(700, 40, 3)] = (90, 150, 60)
meadow = ridge(760, 30, 4)
img[meadow] = np.array([70, 140, 50]) + rng.normal(0, 12, (meadow.sum(), 3))
for _ in range(420):
    cx, cy = rng.uniform(0, W), rng.uniform(800, H)
    r = 8 + (cy - 800) / 45
    img[np.hypot(x - cx, y - cy) < r] = (220 + rng.uniform(-20, 30), 40, 30)
finish(img, "poppies.jpg")

# A town at dusk.
img = sky((20, 30, 70), (200, 110, 90), 1100)
for i in range(34):
    left, width = int(i * 72 + rng.uniform(-20, 10)), int(rng.uniform(60, 110))
    top = int(rng.uniform(650, 1050))
    img[top:, max(left, 0):left + width] = (25 + i % 3 * 6, 25, 40)
    for wy in range(top + 30, H - 60, 60):
        for wx in range(left + 12, left + width - 20, 30):
            if rng.random() < 0.45:
                img[wy:wy + 22, max(wx, 0):wx + 14] = (250, 200, 110)
finish(img, "town at dusk.jpg")

# Autumn woods.
img = sky((150, 180, 210), (230, 220, 200), 900)
for i in range(60):
    cx, cy = rng.uniform(-100, W + 100), rng.uniform(350, 900)
    crown = np.hypot((x - cx) / 1.2, y - cy) < rng.uniform(140, 260)
    img[crown] = rng.choice([(200, 90, 30), (230, 160, 40), (170, 50, 30), (120, 130, 40)])
img[ridge(1150, 30, 7)] = (110, 80, 50)
for i in range(14):
    tx = int(rng.uniform(0, W))
    img[800:1300, tx:tx + 28] = (60, 45, 35)
finish(img, "autumn woods.jpg")
PY

# --- The title, then the album with every stage cleared ---------------------------------------------
save=$E2E_TMP/save
e2e_start_game "$save" --fullscreen
e2e_mouse_logical 1900 1070
wait_for "the title" region "$ASSETS/title_back_image.jpg" 1600 20 300 900
sleep 2.5  # the buttons slide in
shoot title.jpg
xdotool keydown ctrl keydown alt key a keyup alt keyup ctrl
for _ in $(seq 1 20); do [[ "$(cat "$save/Halvenor/block_game_01.txt" 2>/dev/null)" == 111111 ]] && break; sleep 0.25; done
e2e_mouse_logical 130 980 click
e2e_mouse_logical 1900 1070
wait_for "the album" picture "$ASSETS/album_title_image.png" 60 20
sleep 2
shoot album.jpg
quit_game

# --- Stage 01 in play: its golden replay, watched --------------------------------------------------
e2e_start_game "$E2E_TMP/save-replay" --fullscreen --replay "$root/tests/replays/stage01.tsrp"
sleep 24
shoot stage.jpg
quit_game

# --- A photo of the player's own, opened with the game with four more ------------------------------
e2e_start_game "$save" --fullscreen "$E2E_TMP/autumn woods.jpg" "$E2E_TMP/lake in the mountains.jpg" \
  "$E2E_TMP/sunset.jpg" "$E2E_TMP/poppies.jpg" "$E2E_TMP/town at dusk.jpg"
e2e_mouse_logical 960 700
wait_for "the photo's stage" picture "$ASSETS/start_button.png" 540 427
# Played as the soak drive plays (bench/soak_drive.py): launched, the paddle kept under where the ball
# will land; after 25 s, the first moment the ball climbs through the glass.
/usr/bin/python3 - "$root/bench" "$GAME_WID" "$PROBE" 25 "$E2E_TMP/play.png" <<'PY' || fail "the photo's stage"
import subprocess, sys, time
sys.path.insert(0, sys.argv[1])
from soak_drive import BALL, SCREEN_W, Window, landing_x, read_probe
wid, probe, seconds, out = sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
win = Window(wid)
start = time.monotonic()
last_launch = 0.0
while time.monotonic() - start < seconds + 60:
    p = read_probe(probe)
    if p is None or p["screen"] != "GameScene":
        time.sleep(0.05)
        continue
    if p["state"] == 0:
        if time.monotonic() - last_launch > 0.8:
            last_launch = time.monotonic()
            win.click(960, 900)
        continue
    win.move(min(max(landing_x(p) + BALL / 2, 0), SCREEN_W - 1), 1000)
    if time.monotonic() - start > seconds and p["vy"] < 0 and 250 < p["y"] < 600:
        subprocess.run(["import", "-window", wid, out], check=True)
        print(f"  (after {time.monotonic() - start:.1f} s of play)")
        sys.exit(0)
    time.sleep(0.01)
sys.exit("no moment with the ball in the glass")
PY
shoot photo-stage.jpg "$E2E_TMP/play.png"
for _ in $(seq 1 60); do (($(grep -c . "$save/Halvenor/pictures/index.txt" 2>/dev/null || echo 0) >= 5)) && break; sleep 0.25; done
quit_game

# --- "Your pictures" with those five ----------------------------------------------------------------
e2e_start_game "$save" --fullscreen
sleep 2.5
e2e_mouse_logical 1716 912 click
e2e_mouse_logical 1900 1070
wait_for "Your pictures" picture "$ASSETS/pictures_title_image.png" 560 24
sleep 2
shoot your-pictures.jpg
quit_game
echo "screenshots: done"
