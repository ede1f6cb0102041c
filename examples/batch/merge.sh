#!/bin/sh
# Merges the JSON Lines outputs of the shards of one batch run by their "index": every line
# begins {"index": N, so a stable numeric sort on the second blank-separated field orders them.
#   merge.sh OUT PART...
set -eu
[ $# -ge 2 ] || { echo "usage: merge.sh OUT PART..." >&2; exit 2; }
out=$1
shift
LC_ALL=C sort -s -t ' ' -k2,2n "$@" > "$out.tmp"
mv "$out.tmp" "$out"
