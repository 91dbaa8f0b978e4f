#!/usr/bin/env bash
# Fuzzes the readers of outside data with afl++ (see fuzz/CMakeLists.txt).
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Builds build/fuzz (afl instrumentation under ASan and UBSan), makes the
# seeds, then runs afl-fuzz on each target (default: all) for the given time
# (default 60 s), as many targets at once as there are cores for their
# instances (FUZZ_JOBS).
# FUZZ_INSTANCES runs that many afl-fuzz processes on each target (default
# 1), each on a core of its own, sharing the target's output folder and
# trading what they find. All are secondaries (-S): a main instance (-M)
# walks its queue in order without trimming and made a third of a
# secondary's executions on the play target. FUZZ_EXECS ends each target's
# run once it has made that many executions (summed over its instances, each
# making its share), when that comes before the time.
# A run goes on from the queue the last run of its target left in
# build/fuzz/work/<target>/ (delete that folder to start afresh). A target
# whose input is text rather than a file format may have a dictionary of the
# words it knows, fuzz/dict/<target>.dict, which afl-fuzz splices in.
#
# Prints the executions (summed over the instances), afl-fuzz's stability
# (the share of edges that an input takes the same way every time it runs;
# the lowest of the instances), the edges found (the most of an instance), crashes
# and hangs of each target. Crashing and hanging inputs are copied to
# build/fuzz/findings/<target>/; once the reader is fixed, put each in
# fuzz/corpus/<target>/ so that it stays a test. Exits with 1 when any target
# crashed or hung.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true

bash scripts/deps.sh
bash scripts/build.sh fuzz >/dev/null
bin=$root/build/fuzz/fuzz
work=$root/build/fuzz/work
findings=$root/build/fuzz/findings
seeds=$root/build/fuzz/seeds
rm -rf "$seeds" "$findings"
"$bin/make_fuzz_seeds" "$seeds"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do [ -x "$f" ] && targets+=("${f##*/fuzz_}"); done
  [ ${#targets[@]} -gt 0 ] || { echo "no fuzz target in $bin" >&2; exit 2; }
fi

# afl-fuzz wants the sanitizers to abort, unsymbolised; leaks are left to the
# replay tests. One allocation over 100 MB is refused outright here, the
# heap held by an input is counted by the targets themselves.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:max_allocation_size_mb=100:allocator_may_return_null=0:quarantine_size_mb=64
# ASan reads LSAN_OPTIONS after its own, common flags included: the default
# afl-fuzz gives it (fast_unwind_on_malloc=0) walks the stack through the
# unwinder at every allocation and free, which made inputs that allocate
# much (a stage played) several times slower under afl than alone.
export LSAN_OPTIONS=detect_leaks=0:fast_unwind_on_malloc=1:symbolize=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0
export AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
# Each target works in a throw-away folder: in memory where there is room.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# A finding is replayed as the closing hint says, `fuzz_<target> <file>`,
# with a path relative to where it is typed: checked on one kept input of
# the first target that has one.
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/$t" ] || continue
  kept=$(find "fuzz/corpus/$t" -type f | sort | head -n 1)
  [ -n "$kept" ] || continue
  replayed=$("$bin/fuzz_$t" "$kept" 2>&1) || true
  if ! grep -q "^Reading [0-9]* bytes from" <<<"$replayed"; then
    echo "fuzz_$t $kept did not read the file" >&2
    exit 1
  fi
  break
done

instances=${FUZZ_INSTANCES:-1}
# The instances of a target: "i0", "i1"...
names=()
for ((i = 0; i < instances; i++)); do names+=("i$i"); done
execs=()
[ -n "${FUZZ_EXECS:-}" ] && execs=(-E "$(((FUZZ_EXECS + instances - 1) / instances))")

run() {
  local t=$1 dir=$work/$1
  rm -rf "$dir/seeds"
  mkdir -p "$dir/in" "$dir/seeds"
  cp -f "$seeds/$t"/* "$dir/seeds/" 2>/dev/null || true
  cp -f "$root/fuzz/corpus/$t"/* "$dir/seeds/" 2>/dev/null || true
  cp -f "$dir/seeds"/* "$dir/in/" 2>/dev/null || true
  # The queues of the last run join the seeds.
  if [ -d "$dir/out" ]; then
    local q f
    for q in "$dir"/out/*/queue; do
      [ -d "$q" ] || continue
      for f in "$q"/id:*; do
        [ -f "$f" ] && cp -f "$f" "$dir/in/$(basename "$(dirname "$q")")-${f##*/}"
      done
    done
    rm -rf "$dir/out"
  fi
  local dict=()
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-x "$root/fuzz/dict/$t.dict")
  local name in pids=()
  for name in "${names[@]}"; do
    # The first instance starts from the last run's queues as well; the
    # others start from the seeds and take the rest from it, each input run
    # once instead of calibrated again by every instance.
    in=$dir/seeds
    [ "$name" = i0 ] && in=$dir/in
    # 2 s for one input is a hang; -m none because ASan reserves terabytes.
    afl-fuzz -i "$in" -o "$dir/out" -S "$name" -V "$seconds" "${execs[@]}" -m none \
      -t 2000 "${dict[@]}" -- "$bin/fuzz_$t" >"$dir/afl-$name.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || {
      echo "$t: afl-fuzz ${names[$i]} failed:"
      tail -n 20 "$dir/afl-${names[$i]}.log"
      touch "$dir/failed"
    }
  done
}

# A run leaves "failed" in its folder when afl-fuzz could not run: bash may
# forget a background job's status once `jobs` has reported it, so the
# statuses are not collected with `wait <pid>`.
jobs=${FUZZ_JOBS:-$((($(nproc) + instances - 1) / instances))}
for t in "${targets[@]}"; do
  [ -x "$bin/fuzz_$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  rm -f "$work/$t/failed"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run "$t" &
done
wait
failed=0
for t in "${targets[@]}"; do [ ! -e "$work/$t/failed" ] || failed=1; done

stat() { sed -n "s/^$1 *: //p" "$2"; }
printf '%-20s %12s %8s %9s %8s %8s %8s\n' target executions per-sec stability edges crashes hangs
for t in "${targets[@]}"; do
  out=$work/$t/out
  [ -f "$out/i0/fuzzer_stats" ] || { printf '%-20s %s\n' "$t" "no statistics"; failed=1; continue; }
  execs_done=0 per_sec=0 stability= edges=0 crashes=0 hangs=0
  for name in "${names[@]}"; do
    s=$out/$name/fuzzer_stats
    [ -f "$s" ] || { echo "$t: no statistics of $name"; failed=1; continue; }
    execs_done=$((execs_done + $(stat execs_done "$s")))
    per_sec=$(awk -v a="$per_sec" -v b="$(stat execs_per_sec "$s")" 'BEGIN { printf "%.1f", a + b }')
    st=$(stat stability "$s")
    if [ -z "$stability" ] || awk -v a="${st%\%}" -v b="${stability%\%}" 'BEGIN { exit !(a < b) }'; then
      stability=$st
    fi
    e=$(stat edges_found "$s")
    edges=$((e > edges ? e : edges))
    crashes=$((crashes + $(stat saved_crashes "$s")))
    hangs=$((hangs + $(stat saved_hangs "$s")))
  done
  printf '%-20s %12s %8s %9s %8s %8s %8s\n' "$t" "$execs_done" "$per_sec" "$stability" \
    "$edges" "$crashes" "$hangs"
  if [ "$crashes" != 0 ] || [ "$hangs" != 0 ]; then
    failed=1
    mkdir -p "$findings/$t"
    for name in "${names[@]}"; do
      for f in "$out/$name"/crashes/id:* "$out/$name"/hangs/id:*; do
        [ -f "$f" ] && cp "$f" "$findings/$t/$name-${f##*/}"
      done
    done
  fi
done
[ "$failed" = 0 ] || echo "findings in $findings (replay one: $bin/fuzz_<target> <file>, or" \
  "the same program of build/asan for a symbolised report)"
exit "$failed"
