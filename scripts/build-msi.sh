#!/usr/bin/env bash
# Builds the Windows installer of Tessarine on Debian 12 from the Windows release zip:
# dist/Tessarine-<version>-windows-x64.msi, made with wixl (Debian package wixl) from
# packaging/windows/tessarine.wxs. scripts/build-windows.sh runs it after making the zip.
# Usage: scripts/build-msi.sh [dist/Tessarine-<version>-windows-x64.zip]   (default: the project's version)
#
# The installer is per user (no administrator): the game goes to %LOCALAPPDATA%\Programs\Tessarine, with a
# Start menu shortcut, an entry in Settings' installed apps (version, publisher, icon) and "Open with
# Tessarine" for .png, .jpg and .jpeg files (never the default viewer). Removing it leaves the save folder
# with the player's progress, pictures and replays.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=$(sed -n 's/^project(Tessarine VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
zip=${1:-dist/Tessarine-$version-windows-x64.zip}
[[ -f $zip ]] || { echo "no $zip: build it with scripts/build-windows.sh" >&2; exit 1; }
zip=$(realpath "$zip")
name=$(basename "$zip" .zip)
version=${name#Tessarine-}
version=${version%-windows-x64}

if ! command -v wixl >/dev/null; then
  echo "Installing: wixl"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends wixl </dev/null
fi

work=$root/build/msi
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
src=$work/$name
[[ -f $src/tessarine.exe ]] || { echo "no $name/tessarine.exe in $zip" >&2; exit 1; }

# The licence texts, whatever libraries the zip holds, as a fragment of their own.
(cd "$work" && find "$name/licenses" -type f | LC_ALL=C sort |
  wixl-heat --prefix "$name/" --directory-ref INSTALLDIR --component-group Licenses --var var.SourceDir) \
  >"$work/licenses.wxs"

# A product code of its own for each version, the same on every build of it.
product_code=$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.UUID("53c997b0-15e8-42ce-9ecc-366393865cf1"), sys.argv[1]))' "$version")
out=$root/dist/$name.msi
mkdir -p dist
rm -f "$out"
# wixl looks files up relative to the descriptors' folder: everything sits together in $work.
cp packaging/windows/tessarine.wxs data/windows/tessarine.ico "$work/"
(cd "$work" && nice -n 10 wixl --arch x64 -D Version="$version" -D ProductCode="$product_code" -D SourceDir="$name" \
  -D IconFile=tessarine.ico -o "$out" tessarine.wxs licenses.wxs)
echo "Windows installer: dist/$name.msi ($(du -k "$out" | cut -f1) KiB)"
