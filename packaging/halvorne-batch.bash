# SPDX-License-Identifier: MIT
# bash completion for halvorne-batch.
# A new option goes into one of the two lists below (and into the manual page); an option
# whose value is a word from a fixed list also gets a line in _halvorne_batch_values.

_halvorne_batch_flags='--by-hour --progress --no-progress --scenario-changed-ok --help --version'
_halvorne_batch_valued='--seed --replications --set --vary --points --threads --trace --days --hourly --shard --partial --format --json-version --confidence --quantiles --baseline --compare --until --max-days --progress-format --plan --save-plan'
# The options of "halvorne-batch merge".
_halvorne_batch_merge_valued='--format --json-version --list --confidence --quantiles --baseline --compare'
# The commands that may stand first.
_halvorne_batch_commands='merge describe scenario-from-json'
# The figures --until takes.
_halvorne_batch_figures='total_vehicles max_time_on_road avg_time_on_road max_vehicles_on_road avg_vehicles_on_road max_total_length avg_total_length mean_vehicles_on_road mean_time_on_road vehicles_left people_crossed longest_queue turned_away_vehicles pooled_time_on_road'
# The names --set and --vary take, each followed by "=".
_halvorne_batch_names='RoadLength BusPercent LorryPercent CrossingTime MoveForward MoveVariation Cars People CarsScale PeopleScale'

# Completes the value of option $1 from the word $2.
_halvorne_batch_values() {
    COMPREPLY=()
    case $1 in
        --format) COMPREPLY=($(compgen -W 'text json csv' -- "$2")) ;;
        --json-version) COMPREPLY=($(compgen -W '1 2' -- "$2")) ;;
        --progress-format) COMPREPLY=($(compgen -W 'bar jsonl' -- "$2")) ;;
        --compare) COMPREPLY=($(compgen -W 'all' -- "$2")) ;;
        --until)
            # FIGURE:WIDTH, or diff:FIGURE:WIDTH: the figure's key, then the width is typed.
            local key
            compopt -o nospace 2>/dev/null
            for key in $_halvorne_batch_figures; do
                [[ $key: == "$2"* ]] && COMPREPLY+=("$key:")
                [[ $key != pooled_time_on_road && diff:$key: == "$2"* ]] && COMPREPLY+=("diff:$key:")
            done ;;
        --trace | --days | --hourly | --partial | --list | --save-plan)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$2")) ;;
        --points)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$2") $(compgen -f -X '!*.[Cc][Ss][Vv]' -- "$2")) ;;
        --plan)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$2") $(compgen -f -X '!*.json' -- "$2")) ;;
        --set | --vary)
            # Names are matched without regard to case, as the program matches them.
            local name
            compopt -o nospace 2>/dev/null
            for name in $_halvorne_batch_names; do
                [[ ${name,,} == "${2,,}"* ]] && COMPREPLY+=("$name=")
            done ;;
        *) COMPREPLY=() ;;  # a number: nothing to offer
    esac
}

_halvorne_batch() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # bash splits "--name=value" at the "=": the option is then the word before it.
    if [[ $cur == = ]]; then
        _halvorne_batch_values "$prev" ''
        return
    fi
    if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        _halvorne_batch_values "${COMP_WORDS[COMP_CWORD - 2]}" "$cur"
        return
    fi
    # "describe" and "scenario-from-json" as the first word: a scenario, or its JSON.
    if [[ ${COMP_WORDS[1]:-} == describe || ${COMP_WORDS[1]:-} == scenario-from-json ]] && ((COMP_CWORD > 1)); then
        if [[ ${COMP_WORDS[1]} == describe && $prev == --format ]]; then
            COMPREPLY=($(compgen -W 'text json' -- "$cur"))
        elif [[ $cur == -* && ${COMP_WORDS[1]} == describe ]]; then
            COMPREPLY=($(compgen -W '--format' -- "$cur"))
        else
            local pattern='!*.[Ss]im'
            [[ ${COMP_WORDS[1]} == scenario-from-json ]] && pattern='!*.json'
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "$pattern" -- "$cur"))
        fi
        return
    fi

    if [[ " $_halvorne_batch_valued $_halvorne_batch_merge_valued " == *" $prev "* ]]; then
        _halvorne_batch_values "$prev" "$cur"
        return
    fi

    # "merge" as the first word: its partial files and folders of them follow, and its options.
    if [[ ${COMP_WORDS[1]:-} == merge ]] && ((COMP_CWORD > 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$_halvorne_batch_merge_valued" -- "$cur"))
        else
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.json' -- "$cur"))
        fi
        return
    fi

    # After "--" every word is a scenario file.
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
    done
    if [[ $cur == -* ]] && ((i == COMP_CWORD)); then
        COMPREPLY=($(compgen -W "$_halvorne_batch_flags $_halvorne_batch_valued --" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[Ss]im' -- "$cur"))
    ((COMP_CWORD == 1)) && COMPREPLY+=($(compgen -W "$_halvorne_batch_commands" -- "$cur"))
}

complete -F _halvorne_batch halvorne-batch
