#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every option and exit status that `halvorne-batch --help` names has its entry in the manual
# page, every option is offered by the bash completion, and the completion completes values.
set -euo pipefail
batch=$1 manpage=$2 completion=$3
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

help=$("$batch" --help)
# The options are the words that begin the lines of the option list ("  --seed S ...", "  -h, --help ...").
mapfile -t options < <(grep -oE -- '^ +--?[a-z][a-z0-9-]*(, --?[a-z][a-z0-9-]*)*' <<< "$help" |
                       tr ',' '\n' | tr -d ' ' | sort -u)
((${#options[@]} >= 8)) || fail "found only ${#options[@]} options in --help: ${options[*]}"
statuses=$(sed -n '/^Exit status/,$p' <<< "$help" | grep -oE '\b[0-9]+\b' | sort -u)
[[ -n $statuses ]] || fail "no exit status in --help"

page=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -P cat -l "$manpage" 2> /dev/null)
section() { sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p" <<< "$page"; }
option_section=$(section OPTIONS)
status_section=$(section 'EXIT STATUS')
for option in "${options[@]}"; do
    grep -qE -- "^ +(-[a-z], )?$option( |,|$)" <<< "$option_section" ||
        fail "the manual page has no entry for $option"
done
for status in $statuses; do
    grep -qE "(^|[^0-9])$status([^0-9]|$)" <<< "$status_section" || fail "the manual page has no exit status $status"
done

# The completion, driven as bash drives it.
source "$completion"
complete_words() {
    COMP_WORDS=(halvorne-batch "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _halvorne_batch
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    return 0
}
offered=$(complete_words --)
offered_in_merge=$(complete_words merge --)
# An option of merge alone says so first in its help line ("  --list FILE   merge: ...").
mapfile -t merge_only < <(grep -oE -- '^ +--[a-z-]+ [A-Z]+ +merge:' <<< "$help" | awk '{print $1}')
for option in "${options[@]}"; do
    [[ $option == -h ]] && continue
    if [[ " ${merge_only[*]} " == *" $option "* ]]; then
        [[ " $offered_in_merge " == *" $option "* ]] ||
            fail "the completion does not offer $option after merge (offers: $offered_in_merge)"
        [[ " $offered " != *" $option "* ]] || fail "the completion offers $option, an option of merge alone, to a run"
    else
        [[ " $offered " == *" $option "* ]] || fail "the completion does not offer $option (offers: $offered)"
    fi
done
expect() {
    local want=$1
    shift
    local got
    got=$(complete_words "$@")
    [[ $got == "$want" ]] || fail "completing '$*': got '$got', expected '$want'"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir days
touch example.Sim notes.txt -- -day.Sim
expect '--format ' --for
expect 'csv json text ' --format ''
expect 'json ' --format j
expect 'csv json text ' --format =
expect 'json ' --format = j
expect '' --seed ''
expect '-day.Sim days describe example.Sim merge scenario-from-json ' ''
expect 'CrossingTime= ' --vary cross
expect 'Cars= CarsScale= ' --set = car
expect 'days ' merge d
expect '--format ' merge --f
expect 'days ' --trace d
expect '-day.Sim ' -- -d
expect 'example.Sim ' --seed 1 e
expect 'describe ' des
expect 'json text ' describe --format ''
expect 'example.Sim ' describe e
expect '--format ' describe --f
expect 'days ' scenario-from-json d
expect '1 2 ' --json-version ''
expect 'bar jsonl ' --progress-format ''
expect '--json-version ' merge --j
expect 'all ' --compare ''
expect 'diff:mean_time_on_road: diff:mean_vehicles_on_road: ' --until diff:mea
expect 'pooled_time_on_road: ' --until poo
expect '--quantiles ' merge --qu
# The figures the completion offers to --until are the ones the program takes.
known=$( ("$batch" --until nothing:1 --max-days 1 example.Sim 2>&1 || true) | sed -n 's/.*the figures are //p' | tr -d ',')
[[ -n $known && $(tr ' ' '\n' <<< "$known" | sort) == $(tr ' ' '\n' <<< "$_halvorne_batch_figures" | sort) ]] ||
    fail "the completion's figures for --until ($_halvorne_batch_figures) are not the program's ($known)"

if ((failed)); then exit 1; fi
echo "halvorne-batch documentation: ${#options[@]} options and exit statuses $(echo $statuses) documented"
