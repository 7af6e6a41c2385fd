#!/usr/bin/env bash
# Checks the manual page: groff and mandoc read it without a single warning, its
# header carries the program's version, it documents every option that --help names,
# and its two examples, the two-unit one and the FORTRAN 77 reading's, are what the
# program prints for their sources, and its table of failures holds every failure code
# that the program gives.
# Usage: manual_test.sh MANUAL VERSION FXREF TWO_UNITS_CASE_DIR F77_CASE_DIR FAILURE_CODES_H
# Exit status 77 (skipped) when groff or mandoc is missing and every check that could
# be made holds.
set -u
. "$(dirname "$0")/checks.sh"
manual=$1 version=$2 fxref=$3 example=$4 f77example=$5 codes=$6

missing=()
for tool in groff mandoc; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done

if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
  [ -z "$warnings" ] || { fail "groff warns:"; echo "$warnings"; }
fi
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -Tlint "$manual" 2>&1)
  [ -z "$warnings" ] || { fail "mandoc warns:"; echo "$warnings"; }
fi

# .TH NAME SECTION DATE SOURCE ...: the source is "fxref VERSION".
title=$(grep -m1 '^\.TH ' "$manual")
[[ $title == *"\"fxref $version\""* ]] || fail "the .TH line names another version: $title"

# Every long option of --help, as the rendered page spells it.
if command -v groff >/dev/null; then
  page=$(groff -man -Tascii -P-cbou "$manual" 2>/dev/null)
  options=$("$fxref" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "--help names no option"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$page" ||
      fail "the manual page does not mention $option"
  done
fi

# The example: the source and its listing as the page shows them (roff escapes
# undone), against the case's source and printed output without the page header,
# CRs, form feeds and trailing blanks.
example_block() {  # LINE_BEFORE: the first .EX block after that line
  BEFORE=$1 awk '$0 == ENVIRON["BEFORE"] {found = 1} found && /^\.EE/ {exit}
                 found && shown {print} found && /^\.EX/ {shown = 1}' "$manual" |
    sed "s/\\\\-/-/g; s/\\\\(aq/'/g; s/\\\\&//g"
}
plain() { tr -d '\r\f' | sed 's/ *$//'; }
if ! diff <(example_block '.BI TIME: hh:mm:ss\fR,\fP') <(sed -n 2p "$example/printed" | plain); then
  fail "the example's page header differs from $example/printed"
fi
if ! diff <(example_block "A file with two units,") <(plain <"$example/PROG.FOR"); then
  fail "the example's source differs from $example/PROG.FOR"
fi
if ! diff <(example_block "is printed as (form feeds left out)") <(tail -n +3 "$example/printed" | plain); then
  fail "the example's listing differs from $example/printed"
fi
if ! diff <(example_block "For instance, the file") <(plain <"$f77example/PSUM.FOR"); then
  fail "the FORTRAN 77 example's source differs from $f77example/PSUM.FOR"
fi
if ! diff <(example_block "with the INCLUDE file") <(plain <"$f77example/sizes.inc"); then
  fail "the FORTRAN 77 example's INCLUDE file differs from $f77example/sizes.inc"
fi
if ! diff <(example_block "as (form feeds left out)") <(tail -n +3 "$f77example/printed" | plain); then
  fail "the FORTRAN 77 example's listing differs from $f77example/printed"
fi
if [ "$(cat "$f77example/args")" != "--f77" ]; then
  fail "the FORTRAN 77 example is not run with --f77 alone"
fi
# The table of FAILURES: a .TP line, then the code alone on the next line.
table=$(awk '/^\.SH FAILURES/ {on = 1; next} on && /^\.SH/ {exit}
             on && /^\.RE/ {exit} on && tp {print} {tp = on && /^\.TP/}' "$manual")
defined=$(sed -n 's/^inline constexpr int [A-Z_]* = \([0-9]*\);.*/\1/p' "$codes")
[ -n "$defined" ] || fail "$codes defines no failure code"
for code in $defined; do
  grep -qx "$code" <<<"$table" || fail "the table of failures lacks code $code"
done
((failures == 0)) || exit 1
if ((${#missing[@]})); then
  echo "${missing[*]} not installed: the checks that need it skipped (tools/install-deps.sh --all installs it)"
  exit 77
fi
