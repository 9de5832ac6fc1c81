#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Merges the partial files of every shard into the run's summary, once the shards are done.
# submit.sh sends it with --dependency=afterok on the shard arrays; by hand:
#   sbatch --dependency=afterok:JOB --export=ALL,HALVORNE_OUT=DIR halvorne-merge.sbatch [FORMAT]
# It writes DIR/summary.FORMAT (text, json or csv; default text) whole or not at all.
#SBATCH --job-name=halvorne-merge
#SBATCH --ntasks=1
set -euo pipefail

: "${HALVORNE_OUT:?the folder of the partial files}"
format=${1:-text}
batch=${HALVORNE_BATCH:-halvorne-batch}
summary="$HALVORNE_OUT/summary.$format"

shopt -s nullglob
parts=("$HALVORNE_OUT"/part-*.json)
if ((${#parts[@]} == 0)); then
  echo "halvorne-merge: no partial files in $HALVORNE_OUT" >&2
  exit 2
fi
"$batch" merge --format "$format" "${parts[@]}" >"$summary.tmp"
mv -f "$summary.tmp" "$summary"
