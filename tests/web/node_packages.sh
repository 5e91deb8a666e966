# Sourced by the browser tests and benchmarks: web_node_packages DIR installs puppeteer-core, at the
# version pinned in tests/web/package-lock.json, into DIR (once per lock file).
web_node_packages() {
  local dir=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [[ ! -d $dir/node_modules ]]; then
    mkdir -p "$dir"
    cp "$here/package.json" "$here/package-lock.json" "$dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
