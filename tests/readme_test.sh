#!/usr/bin/env bash
# Keeps the README short enough for a newcomer to read first: at most 300 lines. What
# does not fit belongs in the manual (docs/fxref.1), docs/DESIGN.md or bench/README.md.
# Usage: readme_test.sh README
set -u
. "$(dirname "$0")/checks.sh"
readme=$1
limit=300

[ -s "$readme" ] || { fail "$readme is missing or empty"; exit 1; }
lines=$(wc -l <"$readme")
if ((lines > limit)); then
  fail "$readme has $lines lines, more than $limit: move the details to the manual," \
    "docs/DESIGN.md or bench/README.md"
fi
exit $((failures > 0))
