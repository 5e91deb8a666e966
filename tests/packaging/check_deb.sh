#!/usr/bin/env bash
# Builds the Debian package (scripts/package-deb.sh, a release tree in build/package/) and checks it:
# lintian finds no error or warning, the control fields, exactly the expected files, and the unpacked
# program answers --version and --help.
# Usage: check_deb.sh <source dir> <project version>
set -euo pipefail
SRC=$1
VERSION=$2
HERE=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d /tmp/tessarine-deb.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start=$SECONDS
deb=$("$SRC/scripts/package-deb.sh" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip 2>"$TMP/build.log") ||
  { tail -n 30 "$TMP/build.log" >&2; fail "scripts/package-deb.sh"; }
deb="$SRC/$deb"
echo "built $(basename "$deb"): $(stat -c %s "$deb") bytes in $((SECONDS - start)) s"

# Informational tags are listed, not failed on.
status=0
lintian -I --fail-on error,warning "$deb" >"$TMP/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$TMP/lintian" || true
[[ $status == 0 ]] || fail "lintian reports errors or warnings"

[[ "$(dpkg-deb -f "$deb" Package)" == tessarine ]] || fail "Package"
[[ "$(dpkg-deb -f "$deb" Version)" == "$VERSION" ]] || fail "Version is not $VERSION"
[[ "$(dpkg-deb -f "$deb" Section)" == games ]] || fail "Section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libpng16-16 libturbojpeg0 libc6; do
  [[ "$depends" == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

# The same files as cmake --install, under /usr, the program in /usr/games.
diff -u <(sed 's|^bin/|games/|; s|^|usr/|' "$HERE/expected_tree.txt" | LC_ALL=C sort) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort) ||
  fail "the package's files differ from tests/packaging/expected_tree.txt"

dpkg-deb -x "$deb" "$TMP/root"
game="$TMP/root/usr/games/tessarine"
out=$("$game" --version 2>"$TMP/err") || fail "--version: exit status $?"
[[ "$out" == "Tessarine $VERSION" && ! -s "$TMP/err" ]] || fail "--version printed '$out' / '$(cat "$TMP/err")'"
"$game" --help >"$TMP/help" 2>"$TMP/err" || fail "--help: exit status $?"
[[ "$(head -n 1 "$TMP/help")" == "Usage: tessarine "* && ! -s "$TMP/err" ]] || fail "--help printed $(cat "$TMP/help")"
echo "package: ok"
