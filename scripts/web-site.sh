# The browser game's site as a web host serves it, laid out from a build folder: the page, the game's
# code, and the files the page fetches after the title shows under data/. Sourced by
# scripts/build-web.sh (the release, names with hashes) and bench/soak.sh (the probe's page).
#
# web_site <build folder> <site folder> <name of the .js> <name of the .wasm> [sed expression...]
# The extra sed expressions are applied to the page as well.
web_site() {
  local build=$1 site=$2 js=$3 wasm=$4
  shift 4
  local source_root
  source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  mkdir -p "$site/data"
  cp "$build/tessarine.js" "$site/$js"
  cp "$build/tessarine.wasm" "$site/$wasm"
  # The files the page fetches after the title shows, in the order the game wants them; identical
  # files are stored once.
  local files="[" sep="" hash rel path url
  while read -r hash rel path; do
    [[ -n $hash ]] || continue
    url="data/$hash.${rel##*.}"
    [[ -f $site/$url ]] || cp "$path" "$site/$url"
    files+="$sep[\"$rel\",\"$url\",$(stat -c %s "$path")]"
    sep=","
  done <"$build/web_deferred_assets.txt"
  files+="]"
  local extra=()
  for expression in "$@"; do extra+=(-e "$expression"); done
  sed -e "s|@JS@|$js|" -e "s|@WASM@|$wasm|" -e "s|@WASM_SIZE@|$(stat -c %s "$build/tessarine.wasm")|" \
      -e "s|@FILES@|$files|" "${extra[@]}" "$source_root/src/platform/web/page/index.html" >"$site/index.html"
}
