#!/usr/bin/env bash
# Installs a built tree with `cmake --install` into a temporary DESTDIR and prefix and checks the result:
# exactly the expected files, the validators of the desktop entry, the AppStream metadata and the manual
# page, the names that tie them together, and one version everywhere.
# Usage: check_install.sh <build dir> <project version>
set -euo pipefail
BUILD=$1
VERSION=$2
HERE=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d /tmp/tessarine-install.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Relocatable: a prefix of our choosing, under DESTDIR, and nothing anywhere else.
DESTDIR="$TMP/root" cmake --install "$BUILD" --prefix /opt/tessarine >/dev/null
[[ "$(ls -A "$TMP/root")" == opt && "$(ls -A "$TMP/root/opt")" == tessarine ]] ||
  fail "files installed outside the prefix: $(cd "$TMP/root" && find . -maxdepth 2)"
P="$TMP/root/opt/tessarine"
diff -u "$HERE/expected_tree.txt" <(cd "$P" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) ||
  fail "the installed tree differs from tests/packaging/expected_tree.txt"
[[ -x "$P/bin/tessarine" ]] || fail "bin/tessarine is not executable"

desktop="$P/share/applications/org.tessarine.Tessarine.desktop"
metainfo="$P/share/metainfo/org.tessarine.Tessarine.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
zcat "$P/share/man/man6/tessarine.6.gz" >"$TMP/tessarine.6"
mandoc -T lint -W warning "$TMP/tessarine.6" || fail "mandoc -T lint"

# The desktop entry starts the installed program and names an installed icon; the metadata launches
# the entry.
grep -qx 'Exec=tessarine %F' "$desktop" || fail "Exec= is not the installed program taking files"
grep -qx 'MimeType=image/png;image/jpeg;' "$desktop" || fail "the desktop entry does not offer to open PNG and JPEG files"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for dir in "$P"/share/icons/hicolor/*/apps; do
  size=${dir%/apps}
  size=${size##*/}
  if [[ $size == scalable ]]; then
    [[ -f "$dir/$icon.svg" ]] || fail "no scalable $icon.svg"
    continue
  fi
  [[ -f "$dir/$icon.png" ]] || fail "no $size icon named $icon"
  file "$dir/$icon.png" | grep -q "PNG image data, ${size/x/ x }," || fail "$dir/$icon.png is not $size"
done
grep -q '<launchable type="desktop-id">org.tessarine.Tessarine.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not launch the desktop entry"

# One version: the program, the newest release of the metadata, the changelog, the manual page.
[[ "$("$P/bin/tessarine" --version)" == "Tessarine $VERSION" ]] || fail "--version is not $VERSION"
[[ "$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1)" == "<release version=\"$VERSION\"" ]] ||
  fail "the newest release in the metadata is not $VERSION"
[[ "$(zcat "$P/share/doc/tessarine/changelog.gz" | head -n 1)" == "tessarine ($VERSION) "* ]] ||
  fail "the changelog does not start with $VERSION"
grep -q "^\.TH TESSARINE 6 .*\"Tessarine $VERSION\"" "$TMP/tessarine.6" || fail "the manual page is not for $VERSION"
echo "install tree: ok ($(wc -l <"$HERE/expected_tree.txt") files)"
