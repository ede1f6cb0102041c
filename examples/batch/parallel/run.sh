#!/bin/sh
# Fits one model to every data set of an input with N independent velmora-cli processes started
# by GNU parallel, on this machine or (with SSHLOGIN) on several over ssh, then merges their
# outputs by index into one file, the same as one `velmora-cli batch` run writes.
#
#   run.sh INPUT SHARDS OUT [batch options...]
#   run.sh groups.csv 4 merged.jsonl --csv --group group --columns x,y --model 528
#   SSHLOGIN=4/node1,4/node2 run.sh ...     (velmora-cli and INPUT at the same paths there)
#
# Each process takes the data sets whose index % SHARDS is its own number (--shard K/SHARDS) and
# uses one worker (VELMORA_THREADS=1): parallel decides how many run at once. A shard that failed
# can be run again with the same command: --resume keeps its complete lines.
set -eu
[ $# -ge 3 ] || { echo "usage: run.sh INPUT SHARDS OUT [batch options...]" >&2; exit 2; }
input=$1 shards=$2 out=$3
shift 3
cli=${VELMORA_CLI:-velmora-cli}
parts=$(mktemp -d "${TMPDIR:-/tmp}/velmora-parts.XXXXXX")
trap 'rm -rf "$parts"' EXIT
login=${SSHLOGIN:+--sshlogin $SSHLOGIN}
# shellcheck disable=SC2086
seq 0 $((shards - 1)) | parallel --halt now,fail=1 $login \
    VELMORA_THREADS=1 "$cli" batch "$input" "$@" --shard "{}/$shards" --resume "$parts/part-{}.jsonl"
"$(dirname "$0")/../merge.sh" "$out" "$parts"/part-*.jsonl
