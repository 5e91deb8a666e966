# The menus end to end: the first start creates the save file with 000000; Control+Alt+A records every
# stage as cleared without changing the title on view; the album opens a cleared stage's three pictures
# in turn and returns to a new album; back on a new title every stage shows as cleared; a click on stage
# 01 shows the stage waiting with its start prompt; Control+W ends with status 0.
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASSETS="$E2E_DIR/../../assets"
SHOTS="$E2E_TMP/menus"
mkdir -p "$SHOTS"
shot_no=0

# Retries a screen check on fresh screenshots for up to 15 s; $1 names the screen for the message.
# The remaining arguments are those of screen_check.py after the screenshot path.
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

# Presses key $1 with the modifiers $2... held as a player does: down well before and after the key, so a
# slow frame cannot see the key go down after the modifiers went up.
chord() {
  local key=$1 m
  shift
  xdotool windowactivate --sync "$GAME_WID" >/dev/null 2>&1 || true
  for m in "$@"; do xdotool keydown "$m"; done
  sleep 0.2
  xdotool key "$key"
  sleep 0.2
  for m in "$@"; do xdotool keyup "$m"; done
}

# Clicks logical pixel ($1, $2), then moves the cursor out of every button's way.
click_at() {
  e2e_mouse_logical "$1" "$2" click
  sleep 0.3
  e2e_mouse_logical 1900 10
}

title_button() {  # stage entry $1 (0..5) shows frame $2
  local i=$1
  expect_screen "title stage $((i + 1)) frame $2" frame "$ASSETS/0$((i + 1))/menu.jpg" 4 \
    $((400 + 380 * (i % 3))) $((i < 3 ? 350 : 710)) "$2"
}

album_thumb() {  # thumbnail entry $1 (0..5) shows frame $2
  local i=$1
  expect_screen "album stage $((i + 1)) frame $2" frame "$ASSETS/0$((i + 1))/album.jpg" 4 \
    $((400 + 380 * (i % 3))) $((i < 3 ? 250 : 610)) "$2"
}

e2e_start_game
SAVE="$E2E_SAVE_ROOT/Halvenor/block_game_01.txt"
e2e_mouse_logical 1900 10

# First start: the record is created, no stage cleared.
[[ -f "$SAVE" ]] || e2e_fail "no save file at $SAVE"
[[ "$(od -An -c "$SAVE" | tr -d ' \n')" == "000000" ]] || e2e_fail "save file holds '$(od -An -c "$SAVE")'"
expect_screen "title background" region "$ASSETS/title_back_image.jpg" 1600 20 300 900
for i in 0 5; do title_button $i 0; done
expect_screen "album button" frame "$ASSETS/title_album_icon.png" 2 20 900 0
expect_screen "window-size button" frame "$ASSETS/winsow_size_button.png" 4 1720 980 0

# Control+Alt+A: every flag set in the file, the title on view unchanged.
chord a ctrl alt
sleep 0.3
[[ "$(cat "$SAVE")" == "111111" ]] || e2e_fail "after Control+Alt+A the save file holds '$(cat "$SAVE")'"
grep -qx '＜デバッグ：全ゲームクイア＞' "$E2E_TMP/game.out" || e2e_fail "no notice for Control+Alt+A"
title_button 0 0

# The album shows every stage cleared; stage 01's three pictures in turn, then a new album.
click_at 130 980
expect_screen "album background" region "$ASSETS/album_back_image.jpg" 1600 250 300 700
for i in 0 3 5; do album_thumb $i 2; done
expect_screen "album title" picture "$ASSETS/album_title_image.png" 60 20
click_at 570 420
pictures=("$ASSETS/01/game_image1.jpg" "$ASSETS/01/game_image2.jpg" "$ASSETS/01/game_image3.jpg")
for n in 0 1 2; do
  expect_screen "viewer picture $((n + 1))" best "$n" "${pictures[@]}"
  click_at 960 540
done
album_thumb 0 2

# Back to a new title, which reads the record again.
click_at 220 1018
for i in 0 1 2 3 4 5; do title_button $i 2; done

# Stage 01 starts, waiting for the launch with its start prompt.
click_at 570 520
expect_screen "stage 01 start prompt" picture "$ASSETS/start_button.png" 540 427

e2e_key ctrl+w
e2e_wait_exit 20; status=$E2E_STATUS
[[ "$status" == 0 ]] || e2e_fail "Control+W: exit status $status, expected 0"
[[ "$(cat "$SAVE")" == "111111" ]] || e2e_fail "the save file changed to '$(cat "$SAVE")'"
