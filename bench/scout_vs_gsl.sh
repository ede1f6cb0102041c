#!/usr/bin/env bash
# Fitscout against the same search written with GSL, whole processes on the same 1000 points
# (hyperfine -N, no shell): velmora-cli scout with every thread this process may use and with
# one, and gslscout_bench --search, which reads the file the same way and fits the same models
# from the same guesses. Usage: bench/scout_vs_gsl.sh [BUILD_DIR] (default build/bench; the
# GSL peer is built only where libgsl-dev is installed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
cli="$build/velmora-cli"
gsl="$build/bench/gslscout_bench"
for p in "$cli" "$gsl"; do
  [ -x "$p" ] || { echo "scout_vs_gsl.sh: build $p first" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "scout_vs_gsl.sh: hyperfine is missing (scripts/setup-deps)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gsl" --write "$work/logistic.dat"
# Settings of its own: no user model, the default tolerance and iterations.
export VELMORA_INI="$work/velmora.ini"
hyperfine -N --warmup 3 --runs 30 --export-csv "$work/all.csv" \
  "$gsl --search $work/logistic.dat" "$cli scout $work/logistic.dat"
VELMORA_THREADS=1 hyperfine -N --warmup 3 --runs 30 --export-csv "$work/one.csv" "$cli scout $work/logistic.dat"
awk -F, 'FNR == 2 && FILENAME ~ /all/ { gsl = $2 } FNR == 3 && FILENAME ~ /all/ { all = $2 }
  FNR == 2 && FILENAME ~ /one/ { one = $2 }
  END { printf "Fitscout / GSL search, whole processes: all threads %.2f, one thread %.2f\n", all / gsl, one / gsl }' \
  "$work/all.csv" "$work/one.csv"
