#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one fuzz target for FUZZ_SECONDS (default 30) on a copy of its seed corpus, so the
# repository's corpus stays as committed. Prints the executed-input count; on a failure
# prints the end of libFuzzer's log and where the crashing input was saved.
# Usage: run-fuzzer.sh <fuzzer binary> <seed corpus dir> <work dir> [dictionary]
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
dict=()
if [[ -n ${4:-} ]]; then dict=(-dict="$4"); fi
seconds=${FUZZ_SECONDS:-30}
name=$(basename "$fuzzer")

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
if [[ -d $seeds ]]; then cp -r "$seeds/." "$work/corpus/"; fi

rc=0
"$fuzzer" "$work/corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 || rc=$?

runs=$(grep -Eo 'Done [0-9]+ runs' "$work/log" | tail -1 || true)
if ((rc != 0)); then
  tail -n 60 "$work/log"
  echo "$name: FAILED (exit $rc); inputs kept in $work/artifacts:"
  ls -l "$work/artifacts"
  exit 1
fi
echo "$name: ${runs:-no run count} in ${seconds} s, corpus $(ls "$work/corpus" | wc -l) inputs"
