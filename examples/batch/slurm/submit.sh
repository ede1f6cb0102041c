#!/bin/sh
# Runs one batch as a Slurm job array of SHARDS tasks and merges the parts by index.
#
#   submit.sh INPUT SHARDS OUT [batch options...]
#   submit.sh groups.csv 8 merged.jsonl --csv --group group --columns x,y --model 528
#
# INPUT and the parts folder (PARTS, default ./velmora-parts) must be on a file system every
# node sees. sbatch --wait returns when every task has ended; the merge then runs here.
set -eu
[ $# -ge 3 ] || { echo "usage: submit.sh INPUT SHARDS OUT [batch options...]" >&2; exit 2; }
input=$1 shards=$2 out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
parts=${PARTS:-$PWD/velmora-parts}
mkdir -p "$parts"
INPUT=$input SHARDS=$shards PARTS=$parts BATCH_OPTIONS="$*" \
    sbatch --wait --array=0-$((shards - 1)) --export=ALL "$here/job.sbatch"
"$here/../merge.sh" "$out" "$parts"/part-*.jsonl
