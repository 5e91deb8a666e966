# Files opened with the game, as a file manager's "Open with" starts it (Exec=tessarine %F): the first
# plays as a stage, both are kept in "Your pictures" (the second added beside the play, as with a drop).
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASSETS="$E2E_DIR/../../assets"
SHOTS="$E2E_TMP/open-with"
mkdir -p "$SHOTS/Été — 京都"
/usr/bin/python3 - "$SHOTS/Été — 京都/harbour.jpg" "$SHOTS/Été — 京都/field.png" <<'PY'
import sys
import numpy as np
from PIL import Image
y, x = np.mgrid[0:720, 0:1280].astype(np.float32)
Image.fromarray(np.clip(np.stack([30 + y * 0.1, 90 + x * 0.05, 180 + 0 * x], -1), 0, 255).astype(np.uint8)).save(sys.argv[1], quality=90)
Image.fromarray(np.clip(np.stack([200 + 0 * x, 180 - y * 0.1, 40 + x * 0.1], -1), 0, 255).astype(np.uint8)).save(sys.argv[2])
PY

e2e_start_game "" "$SHOTS/Été — 京都/harbour.jpg" "$SHOTS/Été — 京都/field.png"
e2e_mouse_logical 960 700
ok=0
for i in $(seq 1 30); do
  e2e_screenshot "$SHOTS/prompt.png" >/dev/null
  /usr/bin/python3 "$E2E_DIR/screen_check.py" picture "$SHOTS/prompt.png" "$ASSETS/start_button.png" 540 427 >"$SHOTS/last.txt" && { ok=1; break; }
  sleep 0.5
done
[[ $ok == 1 ]] || e2e_fail "the first file does not play: $(cat "$SHOTS/last.txt")"
index="$E2E_SAVE_ROOT/Halvenor/pictures/index.txt"
for i in $(seq 1 60); do
  grep -q $'\tharbour.jpg$' "$index" 2>/dev/null && grep -q $'\tfield.png$' "$index" 2>/dev/null && break
  sleep 0.25
done
grep -q $'\tharbour.jpg$' "$index" && grep -q $'\tfield.png$' "$index" ||
  e2e_fail "both files should be kept: $(cat "$index" 2>/dev/null)"
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "Control+W: exit status $E2E_STATUS, expected 0"
