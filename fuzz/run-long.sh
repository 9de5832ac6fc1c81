#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes longer than CI does, by hand: every target (or the ones named) for SECONDS each.
# Corpora grow across runs in build-fuzz/long/<target>/corpus, seeded from fuzz/corpus;
# crashing inputs are saved beside them. FUZZ_FORKS=N runs N fuzzing processes per target.
# After a clean run, what the run found is merged back into fuzz/corpus/<target>/ (libFuzzer's
# -merge=1: only inputs that reach code no input there reaches are added, the committed seeds
# stay), so committing fuzz/corpus lets every CI run start where the last long run ended. The
# merge counts edges, not how often each is taken (-use_counters=0): counts would add hundreds
# of inputs more, which CI's 30 s would spend replaying (a summary input takes up to 75 ms).
# FUZZ_MERGE=0 skips the merge.
# Usage: fuzz/run-long.sh [SECONDS (default 600)] [target ...]   (target: engine, work_file, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DHALVORNE_FUZZ=ON \
      -DHALVORNE_BUILD_UI=OFF -DHALVORNE_BUILD_BENCH=OFF -DHALVORNE_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in build-fuzz/fuzz/fuzz_*; do [[ -x $f ]] && targets+=("${f##*/fuzz_}"); done
fi

failed=0
for t in "${targets[@]}"; do
  work=build-fuzz/long/$t
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -rn "fuzz/corpus/$t/." "$work/corpus/" 2>/dev/null || true
  flags=()
  if [[ -n ${FUZZ_FORKS:-} ]]; then flags=(-fork="$FUZZ_FORKS"); fi
  if [[ -f fuzz/$t.dict ]]; then flags+=(-dict="fuzz/$t.dict"); fi
  echo "== fuzz_$t for $seconds s"
  if build-fuzz/fuzz/fuzz_"$t" "$work/corpus" "${flags[@]}" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1; then
    # Fork mode reports "#N: cov: ..." lines instead of "Done N runs".
    runs=$(grep -Eo 'Done [0-9]+ runs' "$work/log" | tail -1 || true)
    [[ -n $runs ]] || runs="$(grep -Eo '^#[0-9]+:' "$work/log" | tail -1 | tr -d '#:') runs"
    echo "fuzz_$t: $runs, corpus $(ls "$work/corpus" | wc -l) inputs"
    if [[ ${FUZZ_MERGE:-1} != 0 ]]; then
      before=$(ls "fuzz/corpus/$t" | wc -l)
      mkdir -p "fuzz/corpus/$t"
      build-fuzz/fuzz/fuzz_"$t" -merge=1 -use_counters=0 -timeout=10 -rss_limit_mb=2048 "fuzz/corpus/$t" "$work/corpus" \
        >"$work/merge.log" 2>&1
      # The files' bytes: a folder's own size does not shrink when files leave it.
      echo "fuzz_$t: fuzz/corpus/$t $before -> $(ls "fuzz/corpus/$t" | wc -l) inputs," \
           "$(find "fuzz/corpus/$t" -type f -exec cat {} + | wc -c) bytes"
    fi
  else
    tail -n 40 "$work/log"
    echo "fuzz_$t: FAILED; inputs in $work/artifacts"
    failed=1
  fi
done
exit "$failed"
