#!/usr/bin/env bash
# The bash completion of velmora-cli as bash calls it on a line typed so far, answered by the
# program in BINDIR: completion.sh COMPLETION_FILE BINDIR
set -euo pipefail
completion=$1
bindir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch sample.dat sample.txt
failed=0
complete_line() {
  PATH=$bindir:$PATH bash -c '
    source "$1"
    line=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _velmora_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$1" | sort
}
expect() {  # line, the answers expected (one per line, sorted)
  local got
  got=$(complete_line "$1")
  if [ "$got" != "$2" ]; then
    printf 'completion: "%s" gave\n%s\nnot\n%s\n' "$1" "$got" "$2" >&2
    failed=1
  fi
}
expect "velmora-cli sc" "scout"
expect "velmora-cli s" "$(printf 'scout\nsolve')"
expect "velmora-cli fit --mod" "--model"
expect "velmora-cli --settings my.ini fit sample.dat --max-i" "--max-iterations"
expect "velmora-cli table sample.dat --sep c" "comma"
expect "velmora-cli scout sample.dat --rank " "$(printf 'aicc\nscore')"
expect "velmora-cli scout sample.dat --families linear,ex" "linear,exponential"
# Model ids: the id alone when one is left, else each with its name.
expect "velmora-cli fit sample.dat --model 538" "538"
expect "velmora-cli fit sample.dat --model 50" "$("$bindir/velmora-cli" models | awk -F'\t' '$1 ~ /^50/ { print $1 "  " $2 }' | sort)"
expect "velmora-cli info sample.d" "sample.dat"
expect "velmora-cli fit sample.dat -o sample.t" "sample.txt"
expect "velmora-cli usermodels " "$(printf 'delete\nlist\nsave')"
exit $failed
