#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer + UndefinedBehaviorSanitizer) and
# fuzzes each for SECONDS (default 60), one at a time at the lowest priority, starting from its committed
# seed corpus fuzz/corpus/<target>/ and its dictionary fuzz/dict/<target>.dict.
#
#   scripts/fuzz.sh [--merge] [SECONDS] [TARGET...]      targets: photo jpeg_orientation save_record settings cli replay
#
# Prints per target: wall and CPU seconds, executions per second, coverage (edges and features), corpus
# size and findings; each run is also added to build/fuzz/runs.tsv, to add up the time a target has had.
# A finding (crash, sanitizer report, leak, an input slower than 1 s or above 512 MB) is saved under
# build/fuzz/findings/<target>/ and makes the script fail, naming the target and the file. To keep it as a
# regression, fix the fault and copy the file into tests/fuzz/regressions/<target>/: the normal test suite
# replays every file there (ctest -L fuzz). The corpus each run grows stays in build/fuzz/corpus/<target>/;
# --merge then adds to the committed seed corpus those of its inputs that reach new coverage (-merge=1).
# The per-input time limit is wall-clock time: on a machine busy with other work, where the fuzzer runs at
# the lowest priority, TESSARINE_FUZZ_TIMEOUT=<seconds> raises it above the default 1.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(photo jpeg_orientation save_record settings cli replay)
merge=0
if [[ "${1:-}" == "--merge" ]]; then merge=1; shift; fi
seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  if [[ ! " ${all_targets[*]} " =~ " $t " ]]; then
    echo "unknown fuzz target '$t' (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build_start=$SECONDS
# Two runs side by side (a target on each core) build one at a time: one would unlink a library the
# other is linking.
mkdir -p build/fuzz
exec 9>build/fuzz/.build-lock
flock 9
cmake --preset fuzz "${launcher[@]}" >/dev/null
nice -n 10 cmake --build --preset fuzz -j"$(nproc)" >/dev/null
flock -u 9
exec 9>&-
echo "fuzz targets built in $((SECONDS - build_start)) s"

out=build/fuzz
failed=()
timeout=${TESSARINE_FUZZ_TIMEOUT:-1}
printf '%-18s %8s %8s %10s %8s %8s %12s %s\n' target seconds cpu-s exec/s edges features corpus findings
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t
  findings=$out/findings/$t
  log=$out/logs/$t.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  dict=()
  [[ -f fuzz/dict/$t.dict ]] && dict=(-dict="fuzz/dict/$t.dict")
  before=$(find "$findings" -type f | wc -l)
  status=0
  # A single input must finish well under a second and stay under 512 MB.
  TIMEFORMAT='%U %S'
  { time nice -n 19 "$out/fuzz/fuzz_$t" "$corpus" "fuzz/corpus/$t" "${dict[@]}" \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=512 -malloc_limit_mb=512 \
      -artifact_prefix="$findings/" -print_final_stats=1 -close_fd_mask=1 >"$log" 2>&1 || status=$?; } \
    2>"$log.cpu"
  cpu=$(awk '{ printf "%d", $1 + $2 }' "$log.cpu")
  last=$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: ' | tail -n 1 || true)
  edges=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  features=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  files=$(find "$corpus" -type f | wc -l)
  kbytes=$(( ($(cat "$corpus"/* </dev/null 2>/dev/null | wc -c) + 1023) / 1024 ))
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
  elapsed=$(sed -nE 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1/p' "$log" | tail -n 1)
  new=$(find "$findings" -type f | sort | tail -n $(( $(find "$findings" -type f | wc -l) - before )))
  verdict=none
  if [[ $status -ne 0 || -n "$new" ]]; then
    verdict="FOUND (see $log)"
    failed+=("$t")
  fi
  printf '%-18s %8s %8s %10s %8s %8s %12s %s\n' "$t" "${elapsed:-?}" "$cpu" "${rate:-?}" "${edges:-?}" \
    "${features:-?}" "$files/${kbytes}K" "$verdict"
  # Every run on this machine, for adding up how long each target has been fuzzed.
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$t" "${elapsed:-?}" "$cpu" "${edges:-?}" "${features:-?}" \
    >>"$out/runs.tsv"
  for f in $new; do echo "  $t: input saved as $f"; done
  if [[ $merge -eq 1 && $status -eq 0 ]]; then
    # Only the grown inputs that add coverage to the seeds are added; the hand-made seeds stay.
    nice -n 19 "$out/fuzz/fuzz_$t" -merge=1 "fuzz/corpus/$t" "$corpus" >>"$log" 2>&1
    echo "  $t: seed corpus now $(find "fuzz/corpus/$t" -type f | wc -l) files," \
      "$(( ($(cat "fuzz/corpus/$t"/* | wc -c) + 1023) / 1024 ))K"
  fi
done

if [[ ${#failed[@]} -ne 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
