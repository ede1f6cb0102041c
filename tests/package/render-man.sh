#!/usr/bin/env bash
# The man pages render without a warning, and velmora-cli(1) has an entry for every command of
# the usage text: render-man.sh MANDIR VELMORA_CLI
set -euo pipefail
mandir=$1
cli=$2
failed=0
for page in "$mandir"/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$(basename "$page"): $warnings" >&2
    failed=1
  fi
done
for c in $("$cli" --help | awk 'NR > 1 && /^[^ ]/ { exit } NR > 1 && /^  [a-z]+( |$)/ { print $1 }'); do
  if ! grep -q "^\\\\fB$c\\( \\|\\\\fR\\)" "$mandir/velmora-cli.1"; then
    echo "velmora-cli.1 has no entry for $c" >&2
    failed=1
  fi
done
exit $failed
