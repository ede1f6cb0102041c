#!/usr/bin/env bash
# velmora-cli batch throughput: 20000 data sets of 50 points (one long file with a group column,
# the logistic model, statistics on), fitted with one worker and with every CPU this process may
# use; the two outputs must be the same byte for byte. Prints fits per second for each and the
# speed-up. Usage: bench/batch.sh [BUILD_DIR] [SETS] (default build/bench, 20000).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
sets=${2:-20000}
cli="$build/velmora-cli"
[ -x "$cli" ] || { echo "batch.sh: build $cli first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMORA_INI="$work/velmora.ini"
awk -v sets="$sets" 'BEGIN {
    srand(7)
    print "g,x,y"
    for (g = 0; g < sets; ++g) {
        a = 5 + rand(); b = 2 + rand(); c = 1 + 0.4 * rand()
        for (i = 0; i < 50; ++i) {
            x = i * 0.2
            printf "%d,%.4f,%.6f\n", g, x, a / (1 + b * exp(-c * x)) + 0.02 * (rand() - 0.5)
        }
    }
}' > "$work/groups.csv"
# Seconds of one run, from the clock's nanoseconds.
run() {
    local start end
    start=$(date +%s%N)
    VELMORA_THREADS=$1 "$cli" batch "$work/groups.csv" --csv --group g --columns x,y --model 528 -o "$2"
    end=$(date +%s%N)
    awk -v d=$((end - start)) 'BEGIN { printf "%.6f", d / 1e9 }'
}
threads=$(nproc)
one=$(run 1 "$work/one.jsonl")
all=$(run "$threads" "$work/all.jsonl")
cmp -s "$work/one.jsonl" "$work/all.jsonl" || { echo "batch.sh: the outputs of 1 and $threads workers differ" >&2; exit 1; }
errors=$(grep -c '"error"' "$work/one.jsonl" || true)
awk -v n="$sets" -v one="$one" -v all="$all" -v t="$threads" -v e="$errors" 'BEGIN {
    printf "batch, %d data sets of 50 points (%d failed): one worker %.0f fits/s, %d workers %.0f fits/s (%.1f times, %.2f of the CPUs), outputs identical\n",
        n, e, n / one, t, n / all, one / all, one / all / t
}'
