# The browser game's site as a web host serves it, laid out from a build folder: the page, the game's
# code, the title's pictures under title/ (fetched with the code) and the files the page fetches after
# the title shows under data/. Sourced by scripts/build-web.sh (the release, names with hashes) and
# bench/soak.sh (the probe's page).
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
  # The files the page fetches, in the order the game wants them; identical files are stored once.
  # The title's pictures (lines ending in " now") go under title/ and are marked to be fetched at once,
  # beside the code (a fourth element 1); the others under data/, fetched after the title shows.
  local files="[" sep="" hash rel path url folder mark
  while read -r hash rel path; do
    [[ -n $hash ]] || continue
    folder=data mark=""
    if [[ $path == *" now" ]]; then folder=title mark=",1" path=${path% now}; fi
    url="$folder/$hash.${rel##*.}"
    mkdir -p "$site/$folder"
    [[ -f $site/$url ]] || cp "$path" "$site/$url"
    files+="$sep[\"$rel\",\"$url\",$(stat -c %s "$path")$mark]"
    sep=","
  done <"$build/web_deferred_assets.txt"
  files+="]"
  local extra=()
  for expression in "$@"; do extra+=(-e "$expression"); done
  sed -e "s|@JS@|$js|" -e "s|@WASM@|$wasm|" -e "s|@WASM_SIZE@|$(stat -c %s "$build/tessarine.wasm")|" \
      -e "s|@FILES@|$files|" "${extra[@]}" "$source_root/src/platform/web/page/index.html" >"$site/index.html"
}

# web_app <site folder>: makes the laid-out site an installable app that plays offline: the icons
# (data/web/, from tools/gen_assets/icon.py) and the web app manifest under names with hashes, the
# page's icon, manifest links and app script (src/platform/web/page/app-head.html and app.js, in place
# of the page's empty icon), and the service worker sw.js naming the release's files.
web_app() {
  local site=$1 source_root page name hashed
  source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  page=$source_root/src/platform/web/page
  local -A names
  for name in icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png favicon.ico; do
    hashed="${name%.*}.$(sha256sum "$source_root/data/web/$name" | cut -c1-16).${name##*.}"
    cp "$source_root/data/web/$name" "$site/$hashed"
    names[$name]=$hashed
  done
  local icons=(-e "s|@ICON_192@|${names[icon-192.png]}|" -e "s|@ICON_512@|${names[icon-512.png]}|"
               -e "s|@ICON_MASKABLE@|${names[icon-maskable-512.png]}|")
  sed "${icons[@]}" "$page/manifest.webmanifest" >"$site/manifest.webmanifest"
  local manifest
  manifest="manifest.$(sha256sum "$site/manifest.webmanifest" | cut -c1-16).webmanifest"
  mv "$site/manifest.webmanifest" "$site/$manifest"
  sed "${icons[@]}" -e "s|@FAVICON@|${names[favicon.ico]}|" -e "s|@APPLE_ICON@|${names[apple-touch-icon.png]}|" \
      -e "s|@MANIFEST@|$manifest|" -e "/^@APP_JS@\$/{r $page/app.js" -e 'd}' "$page/app-head.html" >"$site/app-head.html"
  if ! grep -q '<link rel="icon" href="data:,">' "$site/index.html"; then
    echo "web_app: the page has no empty icon line to put the app's head in its place" >&2
    return 1
  fi
  sed -i -e "/<link rel=\"icon\" href=\"data:,\">/{r $site/app-head.html" -e 'd}' "$site/index.html"
  rm "$site/app-head.html"
  # Every file with a content hash in its name (not the licence texts), as URLs from the site's root.
  local files="[" sep="" path
  while read -r path; do
    files+="$sep\"${path#./}\""
    sep=","
  done < <(cd "$site" && find . -path ./licenses -prune -o -type f -regextype posix-extended \
             -regex '.*[./][0-9a-f]{16}\.[a-z0-9]+' -print | LC_ALL=C sort)
  files+="]"
  sed -e "s|@RELEASE@|$(sha256sum "$site/index.html" | cut -c1-16)|" -e "s|@FILES@|$files|" "$page/sw.js" >"$site/sw.js"
}

# web_precompress <site folder>: a brotli (.br) and a gzip (.gz, zopfli when installed, else gzip -9n)
# twin beside every file that they make at least 5 % smaller, for hosts that serve them
# (scripts/web-serve.py, docs/platforms.md). Pictures and music already compressed are tried quickly
# first and mostly left alone. Deterministic: the same files give the same bytes.
web_precompress() {
  local site=$1
  export -f web_precompress_one
  find "$site" -type f ! -name '*.br' ! -name '*.gz' -print0 | LC_ALL=C sort -z |
    xargs -0 -n 1 -P "${TESSARINE_JOBS:-2}" bash -c 'web_precompress_one "$1"' _
}
web_precompress_one() {
  local file=$1 size keep
  size=$(stat -c %s "$file")
  keep=$((size * 95 / 100))
  case $file in
    *.jpg|*.jpeg|*.png|*.mp3|*.ico)
      # A quick look: brotli's fast setting saving under 1 % means the best one will not save 5 %.
      (( $(brotli -q 5 -c "$file" | wc -c) * 100 < size * 99 )) || return 0 ;;
  esac
  brotli -q 11 -f -n -o "$file.br" "$file"
  (( $(stat -c %s "$file.br") <= keep )) || rm -f "$file.br"
  if command -v zopfli >/dev/null; then zopfli --gzip -c "$file" >"$file.gz"; else gzip -9n -c "$file" >"$file.gz"; fi
  (( $(stat -c %s "$file.gz") <= keep )) || rm -f "$file.gz"
}
