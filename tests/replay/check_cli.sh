#!/usr/bin/env bash
# The real executable's replay check on files that are not good replays: each gets exit status 2 and
# one line saying why; a good replay whose inputs were changed gets status 1 and the first tick where
# the states part.
# Usage: check_cli.sh <tessarine> <folder of the golden replays>
set -euo pipefail
GAME=$1
GOLDEN=$2
TMP=$(mktemp -d /tmp/tessarine-replay-cli.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the check on $2 and expects exit status $1 and the text $3 in its output.
expect() {
  local want=$1 file=$2 text=$3 status=0
  timeout 60 "$GAME" --replay "$file" --check >"$TMP/out" 2>&1 </dev/null || status=$?
  [[ $status == "$want" ]] || fail "$file: exit status $status, expected $want: $(cat "$TMP/out")"
  grep -qF -- "$text" "$TMP/out" || fail "$file: no '$text' in: $(cat "$TMP/out")"
  [[ $(wc -l <"$TMP/out") == 1 ]] || fail "$file: more than one line: $(cat "$TMP/out")"
}

good=$GOLDEN/stage03.tsrp
: >"$TMP/empty.tsrp"
mkdir "$TMP/folder.tsrp"
mkfifo "$TMP/pipe.tsrp"
truncate -s 17M "$TMP/huge.tsrp"
head -c 5000 /dev/urandom >"$TMP/noise.tsrp"
head -c 2000 "$good" >"$TMP/cut.tsrp"
cp "$good" "$TMP/later.tsrp"
printf '\x63' | dd of="$TMP/later.tsrp" bs=1 seek=4 conv=notrunc status=none
cp "$good" "$TMP/flipped.tsrp"
printf '\x00' | dd of="$TMP/flipped.tsrp" bs=1 seek=3000 conv=notrunc status=none

expect 2 "$TMP/empty.tsrp" "empty"
expect 2 "$TMP/folder.tsrp" "folder"
expect 2 "$TMP/pipe.tsrp" "not an ordinary file"
expect 2 "$TMP/huge.tsrp" "too large"
expect 2 "$TMP/noise.tsrp" "not a replay"
expect 2 "$TMP/cut.tsrp" "cut short"
expect 2 "$TMP/later.tsrp" "later version"
expect 2 "$TMP/flipped.tsrp" "damaged"
expect 2 "$TMP/missing.tsrp" "does not exist"

# A replay whose launch is moved by a tick, its checksum made good again: the rules see other inputs,
# and the check names the tick where the states first part.
/usr/bin/python3 - "$good" "$TMP/moved.tsrp" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
def fnv(b):
    h = 0xcbf29ce484222325
    for x in b:
        h = ((h ^ x) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
# Header: magic, format, version text, stage, picture hash, ticks, final hash, interval, run count.
pos = 4 + 2
pos += 1 + data[pos]
pos += 1 + 8 + 4 + 8 + 4 + 4
def varint(p):
    v = s = 0
    while True:
        b = data[p]; p += 1
        v |= (b & 0x7F) << s; s += 7
        if b < 0x80:
            return v, p
# Find the run that launches (flags bit 0) and set its cursor one pixel further (zigzag +2).
tick = 0
while True:
    start = pos
    count, pos = varint(pos)
    cursor_at = pos
    cursor, pos = varint(pos)
    flags = data[pos]; pos += 2
    tick += count
    if flags & 1:
        break
assert data[cursor_at] & 0x80 and data[cursor_at] < 0xFE, "a two-byte cursor"
data[cursor_at] += 2
data[-8:] = fnv(data[:-8]).to_bytes(8, "little")
open(sys.argv[2], "wb").write(data)
print(tick, file=open(sys.argv[2] + ".tick", "w"))
PY
expect 1 "$TMP/moved.tsrp" "differs first at tick $(cat "$TMP/moved.tsrp.tick")"

# And the good one still matches.
expect 0 "$good" "replay matches"
[[ $failures == 0 ]] || exit 1
echo "replay check: bad files refused as expected"
