#!/usr/bin/env bash
# Fetches the Debian source packages of the libraries the cross-built games link (zlib, libpng,
# libjpeg-turbo, SDL2, SDL2_mixer) into build/lib-sources/src, once: a later run with the same pinned
# versions does nothing. Used by scripts/windows-libs.sh and scripts/web-libs.sh; prints the folder the
# unpacked sources are in.
#
# The sources come from Debian's archive through apt-get, with a private sources list, lists folder and
# cache under build/lib-sources/apt: the machine's apt configuration is read, never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
top=$root/build/lib-sources

# Pinned source versions (the security updates of zlib and libpng at the time of writing are not served
# as sources; these are).
packages=(
  "zlib=1:1.2.13.dfsg-1"
  "libpng1.6=1.6.39-2+deb12u5"
  "libjpeg-turbo=1:2.1.5-2"
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-mixer=2.6.2+dfsg-2"
)

stamp=$top/.fetched
key=$(printf '%s\n' "${packages[@]}" | sha256sum | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$key" ]]; then
  echo "$top/src"
  exit 0
fi

apt_dir=$top/apt
rm -rf "$apt_dir" "$top/src" "$stamp"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/cache/archives/partial" "$top/src"
: >"$apt_dir/sources.list"

# A deb-src twin of every Debian archive entry the machine uses (same mirror, suites and keys).
debian_uri='https?://[^ ]*/debian(-security)?/?'
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] || continue
  grep -E "^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?${debian_uri}[[:space:]]" "$f" |
    sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >>"$apt_dir/sources.list" || true
done
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  awk -v RS= -v ORS='\n\n' -v uri="^URIs:[[:space:]]*${debian_uri}[[:space:]]*$" '
    {
      n = split($0, line, "\n"); keep = 0; out = ""
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Types:/ && line[i] ~ /[[:space:]]deb([[:space:]]|$)/) { line[i] = "Types: deb-src"; keep++ }
        if (line[i] ~ uri) keep++
        if (line[i] ~ /^Enabled:[[:space:]]*no/) keep = -9
        out = out line[i] "\n"
      }
      if (keep == 2) printf "%s\n", out
    }' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
if ! grep -qs deb-src "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.sources; then
  echo "No Debian archive found in the machine's apt sources (/etc/apt/sources.list{,.d})" >&2
  exit 1
fi

apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Get::List-Cleanup=0")
if [[ $(id -u) -eq 0 ]]; then apt_opts+=(-o APT::Sandbox::User=root); fi
echo "Fetching Debian sources: ${packages[*]}" >&2
apt-get "${apt_opts[@]}" -qq update >&2
(cd "$top/src" && apt-get "${apt_opts[@]}" -qq source "${packages[@]}" >/dev/null)
echo "$key" >"$stamp"
echo "$top/src"
