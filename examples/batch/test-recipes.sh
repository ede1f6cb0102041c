#!/bin/sh
# Runs the GNU parallel recipe and the Slurm job-array recipe on a small group file and compares
# each merged output with one `velmora-cli batch` run, byte for byte. The array recipe runs
# through a stand-in sbatch that starts every task of --array with SLURM_ARRAY_TASK_ID set.
#   test-recipes.sh VELMORA_CLI
set -eu
[ $# -eq 1 ] || { echo "usage: test-recipes.sh VELMORA_CLI" >&2; exit 2; }
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v parallel > /dev/null || { echo "GNU parallel is not installed: run scripts/setup-deps" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-recipes.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 23 logistic groups of 10 points, the rows of two groups interleaved, one group with a comma in
# its name, one group of a single point (an error line).
awk 'BEGIN {
    print "g,x,y"
    for (g = 0; g < 23; ++g)
        for (i = 0; i < 10; ++i) {
            x = i * 0.6
            name = (g == 5) ? "\"five, quoted\"" : "G" g
            printf "%s,%.4f,%.6f\n", name, x, (4 + g / 10) / (1 + 3 * exp(-1.1 * x)) + 0.01 * ((i * 7 + g) % 5 - 2)
        }
    print "single,1,2"
}' > groups.csv
opts="--csv --group g --columns x,y --model 528"

# shellcheck disable=SC2086
VELMORA_THREADS=2 "$cli" batch groups.csv $opts -o one.jsonl
[ "$(wc -l < one.jsonl)" -eq 24 ] || { echo "one batch run wrote $(wc -l < one.jsonl) lines, not 24" >&2; exit 1; }

# shellcheck disable=SC2086
VELMORA_CLI=$cli "$here/parallel/run.sh" groups.csv 4 parallel.jsonl $opts
cmp one.jsonl parallel.jsonl || { echo "the GNU parallel recipe's merged output differs" >&2; exit 1; }

mkdir bin
cat > bin/sbatch <<'STANDIN'
#!/bin/sh
# A stand-in for sbatch: --array=A-B runs the job script once per task, with SLURM_ARRAY_TASK_ID
# set, all at once; --wait waits for them (always). Other options are ignored.
set -eu
first=0 last=0
while [ $# -gt 1 ]; do
    case $1 in
        --array=*) range=${1#--array=}; first=${range%-*}; last=${range#*-} ;;
    esac
    shift
done
script=$1
pids=
i=$first
while [ "$i" -le "$last" ]; do
    SLURM_ARRAY_TASK_ID=$i SLURM_ARRAY_JOB_ID=1 SLURM_CPUS_PER_TASK=1 sh "$script" &
    pids="$pids $!"
    i=$((i + 1))
done
status=0
for p in $pids; do wait "$p" || status=1; done
exit $status
STANDIN
chmod +x bin/sbatch
# shellcheck disable=SC2086
PATH=$work/bin:$PATH VELMORA_CLI=$cli PARTS=$work/slurm-parts "$here/slurm/submit.sh" groups.csv 3 slurm.jsonl $opts
cmp one.jsonl slurm.jsonl || { echo "the Slurm array recipe's merged output differs" >&2; exit 1; }
echo "both recipes merge to the output of one batch run"
