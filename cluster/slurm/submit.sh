#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Submits a halvorne-batch run to Slurm as N shards (job arrays) and a merge job that waits
# for them; prints the merge job's id.
#
#   cluster/slurm/submit.sh -n N -o DIR [-f FORMAT] [-b HALVORNE_BATCH] [--clear] [-- SBATCH_OPTION...] -- ARGS...
#
# ARGS are the halvorne-batch arguments of the unsharded run (options and scenario file); the
# merged summary in DIR/summary.FORMAT equals that run's, byte for byte (--confidence,
# --quantiles, --baseline and --compare among them are passed to the merge; --until is refused). DIR must be reachable
# from every node (a shared file system), like the folder the jobs run in (this one, so
# relative names in ARGS keep working), and its path must hold no spaces. An array's task
# numbers must stay below the cluster's MaxArraySize (scontrol show config): larger N is sent as
# several arrays of at most MaxArraySize - 1 tasks, each with its offset.
# DIR keeps a note of the run sent into it (.halvorne-submit): a folder that holds the partial
# files of another run (another N or other ARGS) is refused, as the merge would mix them, unless
# --clear is given, which removes its partial files and summaries first.
set -euo pipefail

usage() {
  awk 'NR > 2 && /^#/ { sub(/^# ?/, ""); print; next } NR > 2 { exit }' "$0" >&2
  exit 2
}

shards=""
out=""
format=text
batch=${HALVORNE_BATCH:-halvorne-batch}
sbatch_options=()
clear=0
while (($#)); do
  case "$1" in
    --clear) clear=1; shift ;;
    -n) shards=${2:-}; shift 2 ;;
    -o) out=${2:-}; shift 2 ;;
    -f) format=${2:-}; shift 2 ;;
    -b) batch=${2:-}; shift 2 ;;
    --) shift
        # Options for sbatch up to a second "--", when one follows.
        for ((i = 1; i <= $#; i++)); do
          if [[ "${!i}" == -- ]]; then
            sbatch_options=("${@:1:i-1}")
            shift "$i"
            break
          fi
        done
        break ;;
    *) usage ;;
  esac
done
(($#)) || usage
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || { echo "submit.sh: -n needs the number of shards" >&2; exit 2; }
[[ -n "$out" ]] || { echo "submit.sh: -o needs the output folder" >&2; exit 2; }
[[ "$out" != *" "* ]] || { echo "submit.sh: the output folder's path must hold no spaces" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

# What this run is, as the note in DIR holds it: N and the arguments, one a line.
note="$out/.halvorne-submit"
run=$(printf '%s\n' "$shards" "$@")
holds_parts() { [[ -n $(find "$out" -maxdepth 1 -name 'part-*.json' -print -quit) ]]; }
if ((clear)); then
  find "$out" -maxdepth 1 \( -name 'part-*.json' -o -name 'summary.*' \) -delete
  rm -f "$note"
elif holds_parts && [[ ! -f $note || $(cat "$note") != "$run" ]]; then
  echo "submit.sh: $out holds the partial files of another run; give --clear to remove them, or another folder" >&2
  exit 2
fi
printf '%s\n' "$run" >"$note"

# The summary's options go to the merge too (the partial files carry every day they need);
# --until decides from all of a point's days, which no shard holds.
merge_options=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --) break ;;
    --confidence | --quantiles | --baseline | --compare) merge_options+=("${args[i]}" "${args[i + 1]:-}"); ((++i)) ;;
    --confidence=* | --quantiles=* | --baseline=* | --compare=*) merge_options+=("${args[i]}") ;;
    --until | --until=* | --max-days | --max-days=*)
      echo "submit.sh: --until cannot run in shards: a shard cannot know when the others stop" >&2
      exit 2 ;;
  esac
done

max_array=$(scontrol show config | awk -F= '/^MaxArraySize/ {gsub(/ /, "", $2); print $2}')
per_array=$(( ${max_array:-1001} - 1 ))
export_list="ALL,HALVORNE_SHARDS=$shards,HALVORNE_OUT=$out,HALVORNE_BATCH=$batch"

jobs=()
for ((offset = 0; offset < shards; offset += per_array)); do
  count=$(( shards - offset < per_array ? shards - offset : per_array ))
  jobs+=("$(sbatch --parsable "${sbatch_options[@]}" --array="1-$count" -D "$PWD" -o "$out/shard-%A_%a.log" \
              --export="$export_list,HALVORNE_SHARD_OFFSET=$offset" "$here/halvorne-shard.sbatch" "$@")")
done
dependency="afterok"
for j in "${jobs[@]}"; do dependency+=":${j%%;*}"; done
sbatch --parsable "${sbatch_options[@]}" --dependency="$dependency" -D "$PWD" -o "$out/merge-%j.log" \
       --export="$export_list" "$here/halvorne-merge.sbatch" "$format" "${merge_options[@]}"
