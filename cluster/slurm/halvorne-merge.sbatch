#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Merges the partial files of every shard into the run's summary, once the shards are done.
# submit.sh sends it with --dependency=afterok on the shard arrays; by hand:
#   sbatch --dependency=afterok:JOB --export=ALL,HALVORNE_OUT=DIR halvorne-merge.sbatch [FORMAT [OPTION...]]
# OPTIONs are merge's options of the summary (--confidence 0.99, --quantiles LIST, ...).
# It writes DIR/summary.FORMAT (text, json or csv; default text) whole or not at all: a merge
# that fails leaves the summary as it was and no temporary file. The folder is handed to merge
# as it is, which reads every part-*.json in it: no command line grows with the shards.
#SBATCH --job-name=halvorne-merge
#SBATCH --ntasks=1
set -euo pipefail

: "${HALVORNE_OUT:?the folder of the partial files}"
format=${1:-text}
batch=${HALVORNE_BATCH:-halvorne-batch}
summary="$HALVORNE_OUT/summary.$format"
temporary="$summary.halvorne-merge-$$.tmp"
trap 'rm -f "$temporary"' EXIT

"$batch" merge --format "$format" "${@:2}" -- "$HALVORNE_OUT" >"$temporary"
mv -f "$temporary" "$summary"
