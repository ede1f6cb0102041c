#!/usr/bin/env bash
# velmora-cli's start against an empty C++ program's, whole processes (hyperfine -N, no shell):
# `velmora-cli --version` reads no settings and fits nothing, so what it costs above the empty
# program is the start itself. Usage: bench/startup.sh [BUILD_DIR] (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
cli="$build/velmora-cli"
[ -x "$cli" ] || { echo "startup.sh: build $cli first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "startup.sh: hyperfine is missing (scripts/setup-deps)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main() { return 0; }\n' > "$work/empty.cpp"
${CXX:-c++} -O2 "$work/empty.cpp" -o "$work/empty"
hyperfine -N --warmup 50 --runs 2000 --export-csv "$work/times.csv" "$work/empty" "$cli --version"
# The difference itself, in ms: of the means (with its standard error) and of the medians.
awk -F, 'NR == 2 { m0 = $2; s0 = $3; d0 = $4 } NR == 3 { m1 = $2; s1 = $3; d1 = $4 }
  END { n = 2000; printf "start-up above the empty program: mean %.3f ms (+- %.3f), median %.3f ms\n",
        (m1 - m0) * 1000, sqrt(s0 * s0 / n + s1 * s1 / n) * 1000, (d1 - d0) * 1000 }' "$work/times.csv"
