#!/usr/bin/env bash
# Runs the built program on one golden case and compares what it printed, what the
# console showed and the exit status with the case's expected files, byte for byte.
#
#   golden.sh FXREF CASE_DIR            check
#   golden.sh FXREF CASE_DIR --update   write the expected files from this run
#
# A case directory holds the source files, `replies` (standard input: one reply a
# line), optionally `args` (command-line arguments, one a line), and the expected
# `printed` (the printer file), `console` (standard output) and `status`, and `stderr`
# when the run says something on standard error (otherwise it must say nothing).
set -u
fxref=$(realpath "$1") case=$(realpath "$2") mode=${3:-check}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -R "$case"/. "$work"/
cd "$work" || exit 1
args=()
if [ -f args ]; then mapfile -t args < args; fi
replies=/dev/null
[ -f replies ] && replies=replies

SOURCE_DATE_EPOCH=1710407130 TZ=UTC "$fxref" --printer printed.out "${args[@]}" \
  <"$replies" >console.out 2>stderr.out
echo $? >status.out

if [ "$mode" = --update ]; then
  cp printed.out "$case/printed"
  cp console.out "$case/console"
  cp status.out "$case/status"
  if [ -s stderr.out ]; then cp stderr.out "$case/stderr"; else rm -f "$case/stderr"; fi
  exit 0
fi

failed=0
for part in printed console status; do
  if ! cmp -s "$part.out" "$case/$part"; then
    echo "--- $part differs from $case/$part:"
    diff <(od -c "$case/$part") <(od -c "$part.out") | head -40
    failed=1
  fi
done
if [ -f "$case/stderr" ]; then
  if ! cmp -s stderr.out "$case/stderr"; then
    echo "--- standard error differs from $case/stderr:"
    diff "$case/stderr" stderr.out
    failed=1
  fi
elif [ -s stderr.out ]; then
  echo "--- unexpected standard error:"
  cat stderr.out
  failed=1
fi
exit $failed
