#!/usr/bin/env bash
# The speed goals in one run, as ratios: Fitscout on 1000 points against the GSL search (whole
# processes), Fitscout on 32667 points with all threads against one, the share of one fit at
# N = 1000 that is not model evaluation, and the start-up above an empty program.
# Usage: bench/goals.sh [BUILD_DIR] (default build/bench; a Release build with benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
echo "== Fitscout, 1000 points, whole processes"
bench/scout_vs_gsl.sh "$build" | tail -1
echo "== Fitscout, 32667 points"
"$build/bench/fitscout_bench" --benchmark_filter='BM_FitscoutAllFamilies/32667/[0-9]+/1' --benchmark_format=csv \
  2>/dev/null | awk -F, 'NR > 1 { gsub(/"/, "", $1); split($1, f, "/"); t[f[3]] = $3; if (f[3] + 0 > all) all = f[3] + 0 }
  END { printf "all threads (%d) against one: %.1f times as fast\n", all, t[1] / t[all] }'
echo "== One fit at N = 1000, one thread: the time beyond the model evaluations"
"$build/bench/marqlev_bench" --benchmark_filter='BM_FitOverhead/[0-9]+/1' --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR > 1 { gsub(/"/, "", $8); split($8, l, " "); printf "model %s: %.0f %%\n", l[1], (1 - $11) * 100 }'
echo "== Start-up"
bench/startup.sh "$build" | tail -1
