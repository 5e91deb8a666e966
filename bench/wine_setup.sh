# Sourced by the Wine benchmarks, with the Windows release zip as $1: unpacks it into a fresh temporary
# folder, starts Xvfb and openbox there (tests/e2e/lib.sh) and makes a fresh Wine prefix in it. Sets
# HERE, E2E_DIR, ASSETS, ZIP, EXE, E2E_TMP and WINEPREFIX; on exit the game ($GAME_PID, if set), Wine,
# X and the folder all go.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$HERE/../tests/e2e
ASSETS=$HERE/../assets
ZIP=$(realpath "$1")
E2E_TMP=$(mktemp -d /tmp/tessarine-wine-bench.XXXXXX)
export E2E_TMP WINEPREFIX=$E2E_TMP/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset LOCALAPPDATA
# shellcheck source=../tests/e2e/lib.sh
source "$E2E_DIR/lib.sh"
trap 'kill -9 "${GAME_PID:-}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; e2e_stop_x; rm -rf "$E2E_TMP"' EXIT

unzip -q "$ZIP" -d "$E2E_TMP/unpacked"
EXE=$(find "$E2E_TMP/unpacked" -name tessarine.exe | head -n 1)
e2e_start_x
wineboot -i >/dev/null 2>&1
wineserver -w
