#!/usr/bin/env bash
# Lighthouse 12.2.3 (from npm, into build/lighthouse/) against the browser release served by
# scripts/web-serve.py, mobile (its default: simulated slow 4G and 4 x CPU slowdown) and desktop, each
# zip both as a good host serves it (its .br/.gz twins, cache lifetimes) and plain (--plain: no
# compression, no cache headers, as Python's http.server). Prints the performance score, Total
# Blocking Time, First Contentful Paint, Largest Contentful Paint, Speed Index and the bytes
# transferred. Give the previous release's zip beside this one to compare them in one run.
# Usage: bench/web_lighthouse.sh [zip...]   (default: the newest dist/Tessarine-*-web.zip)
#   LH_RUNS=3 (runs per row, the median is printed; default 1), LH_FORM=mobile,desktop, LH_SERVE=host,plain
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
zips=("$@")
[[ ${#zips[@]} -gt 0 ]] || zips=("$(ls -t dist/Tessarine-*-web.zip | head -n 1)")
LH_DIR=build/lighthouse
if [[ ! -x $LH_DIR/node_modules/.bin/lighthouse ]]; then
  mkdir -p "$LH_DIR"
  [[ -f $LH_DIR/package.json ]] || echo '{"private": true}' >"$LH_DIR/package.json"
  (cd "$LH_DIR" && npm i -E lighthouse@12.2.3 --no-audit --no-fund --loglevel=error)
fi
TMP=$(mktemp -d /tmp/tessarine-lighthouse.XXXXXX)
server=
cleanup() {
  [[ -z $server ]] || kill "$server" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT
export CHROME_PATH=/usr/bin/chromium
flags="--headless=new --no-sandbox"
IFS=, read -r -a forms <<<"${LH_FORM:-mobile,desktop}"
IFS=, read -r -a serves <<<"${LH_SERVE:-host,plain}"
printf '%-34s %-6s %-8s %5s %8s %8s %8s %8s %9s\n' release served form score "TBT ms" "FCP ms" "LCP ms" "SI ms" "KB sent"
for i in "${!zips[@]}"; do
  unzip -q "${zips[$i]}" -d "$TMP/site$i"
  site=$(find "$TMP/site$i" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  for serve in "${serves[@]}"; do
    extra=()
    [[ $serve == plain ]] && extra=(--plain)
    /usr/bin/python3 scripts/web-serve.py "$site" 0 "${extra[@]}" >"$TMP/serve.out" &
    server=$!
    for _ in $(seq 50); do grep -q serving "$TMP/serve.out" 2>/dev/null && break; sleep 0.1; done
    url=$(sed -n 's/^serving //p' "$TMP/serve.out")
    for form in "${forms[@]}"; do
      preset=()
      [[ $form == desktop ]] && preset=(--preset=desktop)
      runs=()
      for run in $(seq "${LH_RUNS:-1}"); do
        out=$TMP/lh-$i-$serve-$form-$run.json
        "$LH_DIR/node_modules/.bin/lighthouse" "$url" --quiet --only-categories=performance "${preset[@]}" \
          --chrome-flags="$flags" --output=json --output-path="$out" >/dev/null 2>&1 || true
        runs+=("$out")
      done
      /usr/bin/python3 - "$(basename "${zips[$i]}" .zip)" "$serve" "$form" "${runs[@]}" <<'PY'
import json, statistics, sys
name, serve, form, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
rows = []
for f in files:
    try:
        r = json.load(open(f))
    except (OSError, ValueError):
        continue
    a = r["audits"]
    def v(k):
        x = a.get(k, {}).get("numericValue")
        return float("nan") if x is None else x
    score = r["categories"]["performance"]["score"]
    rows.append((100 * (score or 0), v("total-blocking-time"), v("first-contentful-paint"),
                 v("largest-contentful-paint"), v("speed-index"), v("total-byte-weight") / 1024))
if not rows:
    print("%-34s %-6s %-8s  (lighthouse failed)" % (name, serve, form))
else:
    m = [statistics.median(col) for col in zip(*rows)]
    print("%-34s %-6s %-8s %5.0f %8.0f %8.0f %8.0f %8.0f %9.0f" % (name, serve, form, *m))
PY
    done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
  done
done
