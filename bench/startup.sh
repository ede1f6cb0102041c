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
hyperfine -N --warmup 50 --runs 1000 "$work/empty" "$cli --version"
