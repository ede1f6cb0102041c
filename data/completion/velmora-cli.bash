# bash completion for velmora-cli: the commands, the options of the command typed and the values
# they take, model ids with their names, user model names, files. Commands and options are read
# from the program's own --help, so they are always those of the installed program.

# The option heads of a --help text on standard input: each list line's part before the
# description column (the column where the continued descriptions start).
_velmora_cli_heads() {
    local text line col=0 n k
    text=$(cat)
    # The description column: the commonest indentation of continuation lines.
    col=$(printf '%s\n' "$text" | awk '{ match($0, /^ */); if (RLENGTH >= 10 && RLENGTH < length($0)) c[RLENGTH]++ }
        END { best = 0; for (k in c) if (best == 0 || c[k] > c[best]) best = k; print best + 0 }')
    while IFS= read -r line; do
        n=${#line}
        k=${line%%[! ]*}
        k=${#k}
        [ "$k" -eq 0 ] && continue  # headings and paragraphs
        [ "$k" -ge "$col" ] && [ "$col" -gt 0 ] && continue
        if [ "$col" -gt 0 ] && [ "$n" -gt "$col" ] && [ "${line:col-1:1}" = " " ] && [ "${line:col:1}" != " " ]; then
            line=${line:0:col}
        fi
        printf '%s\n' "$line"
    done <<<"$text"
}

# "NAME VALUE" for every option of the heads that takes a value, "NAME" for the others.
_velmora_cli_options() {
    grep -oE -- '(^|[][ |,(])--?[a-z][a-z0-9-]*([ ][^][ |,-][^] ]*)?' |
        sed -E 's/^[][ |,(]//' | sort -u
}

_velmora_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local prog=${words[0]} help cmd="" i w settings=()
    help=$("$prog" --help 2>/dev/null) || return
    local commands
    commands=$(printf '%s\n' "$help" | awk 'NR > 1 && /^[^ ]/ { exit } NR > 1 && /^  [a-z]+( |$)/ { print $1 }')

    # The options of the command (all of them before a command is typed), and which take values.
    local opts
    opts=$(printf '%s\n' "$help" | _velmora_cli_heads | _velmora_cli_options)
    for ((i = 1; i < cword; i++)); do
        w=${words[i]}
        if [[ $w == -* ]]; then
            [ "$w" = --settings ] && settings=(--settings "${words[i + 1]}")
            printf '%s\n' "$opts" | grep -qE -- "^$w " && ((i++))
        elif [ -z "$cmd" ]; then
            cmd=$w
        fi
    done
    if [ -n "$cmd" ]; then
        opts=$("$prog" "$cmd" --help 2>/dev/null | _velmora_cli_heads | _velmora_cli_options)
    fi

    # The value of the option before the cursor.
    local valued
    valued=$(printf '%s\n' "$opts" | awk -v o="$prev" '$1 == o { print $2; exit }')
    if [ -n "$valued" ] && [[ $prev == -* ]]; then
        case $prev in
            --model)
                local ids=() line
                while IFS=$'\t' read -r id name; do
                    [[ $id == "$cur"* ]] && ids+=("$id  $name")
                done < <("$prog" models 2>/dev/null)
                # One left: the id alone; else each with its name, for the list.
                if [ ${#ids[@]} -eq 1 ]; then COMPREPLY=("${ids[0]%% *}"); else COMPREPLY=("${ids[@]}"); fi
                return
                ;;
            --user)
                COMPREPLY=($(compgen -W "$("$prog" usermodels list "${settings[@]}" 2>/dev/null | cut -f1)" -- "$cur"))
                return
                ;;
            --families)
                local done=${cur%"${cur##*,}"} last=${cur##*,}
                COMPREPLY=($(compgen -P "$done" -W "linear polynomial exponential power growth sigmoidal yield misc interpolation user all" -- "$last"))
                compopt -o nospace 2>/dev/null
                return
                ;;
        esac
        if [[ $valued == *FILE* || $valued == OUT* ]]; then
            if declare -F _filedir >/dev/null; then _filedir; else COMPREPLY=($(compgen -f -- "$cur")); fi
        elif [[ $valued == *"|"* && $valued != *[A-Z]* ]]; then
            COMPREPLY=($(compgen -W "${valued//|/ }" -- "$cur"))  # "tab|space|comma"
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(printf '%s\n' "$opts" | cut -d' ' -f1)" -- "$cur"))
    elif [ -z "$cmd" ]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [ "$cmd" = usermodels ]; then
        if [ "$prev" = usermodels ]; then
            COMPREPLY=($(compgen -W "list save delete" -- "$cur"))
        elif [ "$prev" = delete ]; then
            COMPREPLY=($(compgen -W "$("$prog" usermodels list "${settings[@]}" 2>/dev/null | cut -f1)" -- "$cur"))
        fi
    elif [ "$cmd" != models ]; then
        if declare -F _filedir >/dev/null; then _filedir; else COMPREPLY=($(compgen -f -- "$cur")); fi
    fi
}
complete -F _velmora_cli velmora-cli
