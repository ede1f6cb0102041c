#!/bin/sh
# Writes a program's man page from its --help text: manpage.sh AWK VERSION TEMPLATE OUT PROGRAM.
# The desktop program adds the usage of its picture mode (what it prints for "--picture" alone).
set -eu
awk=$1 version=$2 template=$3 out=$4 program=$5
name=$(basename "$program")
dir=$(dirname "$out")
mkdir -p "$dir"
# No display is needed for the help; the programs' usage goes to standard error on purpose.
QT_QPA_PLATFORM=offscreen "$program" --help >"$out.help" 2>/dev/null
if [ "$name" = velmora ]; then
  QT_QPA_PLATFORM=offscreen "$program" --picture 2>&1 >/dev/null | sed 1d >"$out.picture" || true
  "$awk" -v prog="$name" -v version="$version" -f "$(dirname "$0")/manpage.awk" "$out.help" "$out.picture" "$template" >"$out.tmp"
  rm -f "$out.picture"
else
  "$awk" -v prog="$name" -v version="$version" -f "$(dirname "$0")/manpage.awk" "$out.help" "$template" >"$out.tmp"
fi
rm -f "$out.help"
mv "$out.tmp" "$out"
