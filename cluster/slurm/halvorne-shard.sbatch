#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One shard of a halvorne-batch run, as one task of a Slurm job array. submit.sh sends it;
# by hand:
#   sbatch --array=1-N --export=ALL,HALVORNE_SHARDS=N,HALVORNE_OUT=DIR halvorne-shard.sbatch ARGS...
# Task i runs shard i + HALVORNE_SHARD_OFFSET (default 0) of HALVORNE_SHARDS and writes
# DIR/part-K.json; ARGS are the run's halvorne-batch arguments (options and scenario file).
#SBATCH --job-name=halvorne-shard
#SBATCH --ntasks=1
set -euo pipefail

: "${HALVORNE_SHARDS:?the number of shards}"
: "${HALVORNE_OUT:?the folder for the partial files}"
: "${SLURM_ARRAY_TASK_ID:?run this as a job array}"
shard=$((SLURM_ARRAY_TASK_ID + ${HALVORNE_SHARD_OFFSET:-0}))
batch=${HALVORNE_BATCH:-halvorne-batch}
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}

# halvorne-batch writes the partial file whole or not at all, so a failed or cancelled task
# leaves nothing that merge would take.
exec "$batch" --shard "$shard/$HALVORNE_SHARDS" --partial "$HALVORNE_OUT/part-$shard.json" \
    --threads "$threads" --no-progress "$@"
