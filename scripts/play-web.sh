#!/usr/bin/env bash
# Serves the browser release (dist/Tessarine-<version>-web.zip, made by scripts/build-web.sh when missing)
# on this machine only and prints the address to open. Stop it with Control+C. It serves the files as a
# good static host does (scripts/web-serve.py: the zip's .br/.gz twins with Content-Encoding, cache
# lifetimes by name; docs/platforms.md lists the headers).
#   scripts/play-web.sh [port] [--plain]   (default 8080; --plain: uncompressed, no cache headers)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
zip=$(ls -t dist/Tessarine-*-web.zip 2>/dev/null | head -n 1 || true)
if [[ -z $zip ]]; then
  scripts/build-web.sh
  zip=$(ls -t dist/Tessarine-*-web.zip | head -n 1)
fi
serve=build/web-serve
rm -rf "$serve"
mkdir -p "$serve"
unzip -q "$zip" -d "$serve"
dir=$(find "$serve" -mindepth 1 -maxdepth 1 -type d | head -n 1)
echo "Tessarine: open http://127.0.0.1:$port/ in a browser (Control+C stops the server)"
exec /usr/bin/python3 scripts/web-serve.py "$dir" "$port" "${@:2}"
