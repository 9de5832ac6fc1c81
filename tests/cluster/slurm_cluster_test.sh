#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shipped Slurm scripts on a private single-node Slurm: a job array of 4 shards and the
# dependent merge job give the unsharded run's summary byte for byte. Fails, never skips, when
# Slurm cannot start; stops every daemon it started.
#   slurm_cluster_test.sh HALVORNE_BATCH SOURCE_FOLDER
set -euo pipefail
batch=$1
source_folder=$2

work=$(mktemp -d /tmp/halvorne-slurm.XXXXXX)
chmod 755 "$work"  # munged wants every folder above its socket open to all
slurm_after_stop() { rm -rf "$work"; }
trap slurm_after_stop EXIT
source "$source_folder/tests/cluster/private_slurm.sh"
slurm_start "$work/slurm"

cp "$source_folder/examples/example.Sim" "$work/example.Sim"
cd "$work"
# With the summary's options, which the merge job must be given too.
args=(--seed 17 --replications 5 --vary CrossingTime=3,6,9 --set RoadLength=1200 --by-hour --confidence 0.99
      --quantiles=0.1,0.9 --baseline 2 --compare all example.Sim)
"$batch" "${args[@]}" --format json --no-progress >whole.json

merge_job=$("$source_folder/cluster/slurm/submit.sh" -n 4 -o "$work/out" -f json -b "$batch" -- "${args[@]}")
slurm_wait_job "$merge_job" 90

for k in 1 2 3 4; do
  [[ -f "out/part-$k.json" ]] || { echo "no partial file of shard $k" >&2; exit 1; }
done
if ! cmp out/summary.json whole.json; then
  echo "the merged summary differs from the unsharded run" >&2
  diff out/summary.json whole.json | head -20 >&2
  exit 1
fi
echo "4 shards and the merge job on Slurm give the unsharded summary byte for byte"

# The folder holds this run's parts now: another run is refused, before anything is sent.
if other=$("$source_folder/cluster/slurm/submit.sh" -n 3 -o "$work/out" -f json -b "$batch" -- "${args[@]}" 2>&1); then
  echo "a second run into a folder with the parts of another was sent" >&2
  exit 1
fi
[[ $other == *"holds the partial files of another run; give --clear"* ]] || { echo "refused with: $other" >&2; exit 1; }
# A failed merge leaves the summary as it was and no temporary file.
cp out/summary.json summary.before
echo '{' >out/part-9.json
if HALVORNE_OUT="$work/out" HALVORNE_BATCH="$batch" bash "$source_folder/cluster/slurm/halvorne-merge.sbatch" json 2>merge.err; then
  echo "a merge of a damaged part succeeded" >&2
  exit 1
fi
cmp out/summary.json summary.before || { echo "a failed merge changed the summary" >&2; exit 1; }
if compgen -G 'out/*.tmp' >/dev/null; then echo "a failed merge left a temporary file" >&2; exit 1; fi
# --clear removes the old parts, and the run goes.
merge_job=$("$source_folder/cluster/slurm/submit.sh" --clear -n 3 -o "$work/out" -f json -b "$batch" -- "${args[@]}")
slurm_wait_job "$merge_job" 90
[[ ! -f out/part-4.json && ! -f out/part-9.json ]] || { echo "--clear left old parts" >&2; exit 1; }
cmp out/summary.json whole.json || { echo "the summary after --clear differs from the unsharded run" >&2; exit 1; }
echo "a folder with the parts of another run is refused, --clear empties it, and a failed merge leaves no temporary"
