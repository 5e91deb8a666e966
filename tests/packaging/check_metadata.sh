#!/usr/bin/env bash
# The player-facing metadata in the source tree, checked strictly: the desktop entry with no warning, the
# AppStream metadata pedantically with no issue but the capitals of its id (org.tessarine.Tessarine, kept
# as installed systems know it), every screenshot it names committed under docs/screenshots/ with a
# caption, and the release notes of CHANGELOG.md, the Debian changelog and the metadata saying the same.
# Usage: check_metadata.sh <source dir>
set -euo pipefail
SRC=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
desktop=$SRC/data/org.tessarine.Tessarine.desktop
metainfo=$SRC/data/org.tessarine.Tessarine.metainfo.xml

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
echo "desktop-file-validate: clean"

status=0
out=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) || status=$?
echo "$out"
issues=$(grep -E '^[EWIP]: ' <<<"$out" | grep -v ' cid-contains-uppercase-letter ' || true)
[[ $status == 0 && -z $issues ]] || fail "appstreamcli validate --pedantic: ${issues:-exit status $status}"

/usr/bin/python3 - "$SRC" "$metainfo" <<'PY' || fail "screenshots"
import sys
import xml.etree.ElementTree as ET
from pathlib import Path
from PIL import Image
src, root = Path(sys.argv[1]), ET.parse(sys.argv[2]).getroot()
shots = root.findall("./screenshots/screenshot")
assert shots, "the metadata names no screenshots"
assert sum(s.get("type") == "default" for s in shots) == 1, "not exactly one default screenshot"
for shot in shots:
    url = shot.findtext("image").strip()
    caption = (shot.findtext("caption") or "").strip()
    assert caption, f"{url}: no caption"
    name = url.rsplit("/", 1)[-1]
    path = src / "docs" / "screenshots" / name
    assert path.is_file(), f"{url}: no docs/screenshots/{name}"
    with Image.open(path) as img:
        size = img.size
    image = shot.find("image")
    assert (image.get("width"), image.get("height")) == tuple(map(str, size)), f"{name}: the metadata says {image.get('width')} x {image.get('height')}, the file is {size[0]} x {size[1]}"
    print(f"screenshot {name} {size[0]} x {size[1]}: {caption}")
PY

/usr/bin/python3 "$SRC/tools/release_notes.py" "$SRC" || fail "the release notes disagree"
echo "metadata: ok"
