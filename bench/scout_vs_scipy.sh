#!/usr/bin/env bash
# Fitscout on one thread (whole process, hyperfine -N) against the same search written with SciPy
# (bench/scipy_scout.py: curve_fit, method 'lm', from the program's initial guesses, timed
# in-process) on the same 1000 points. Usage: bench/scout_vs_scipy.sh [BUILD_DIR] (default
# build/bench; python3-scipy and hyperfine from scripts/setup-deps or apt).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
cli="$build/velmora-cli"
peer="$build/bench/scipyscout_bench"
for p in "$cli" "$peer"; do
  [ -x "$p" ] || { echo "scout_vs_scipy.sh: build $p first" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "scout_vs_scipy.sh: hyperfine is missing" >&2; exit 2; }
# The Debian package's interpreter where the first python3 on the PATH has no SciPy.
python=${PYTHON:-python3}
"$python" -c 'import scipy' 2>/dev/null || python=/usr/bin/python3
"$python" -c 'import scipy' 2>/dev/null || { echo "scout_vs_scipy.sh: python3-scipy is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMORA_INI="$work/velmora.ini"
"$peer" --write "$work/logistic.dat"
"$peer" --guesses "$work/logistic.dat" > "$work/guesses.txt"
scipy=$("$python" bench/scipy_scout.py "$work/logistic.dat" "$work/guesses.txt" 30)
echo "SciPy search, in-process: $scipy"
VELMORA_THREADS=1 hyperfine -N --warmup 3 --runs 30 --export-csv "$work/one.csv" "$cli scout $work/logistic.dat" > /dev/null
awk -F, -v s="${scipy%% ms*}" 'FNR == 2 { printf "Fitscout, one thread, whole process: %.3f ms; %.2f of the SciPy search\n", $2 * 1000, $2 * 1000 / s }' \
  "$work/one.csv"
