#!/usr/bin/env bash
# A whole code base in one run: fxref --output-dir over FILES generated files of SIZE_MB
# megabytes in all (in the style of the large numerical libraries, a routine or two a
# file), or over the .f files of a directory of real code (SOURCES), timed in one
# interleaved hyperfine run against:
#   the same with -j 1 (one process lists the files one after the other), and onto one
#   printer file (--printer), which pay for each file what the processes share out;
#   fxref over the same text joined into one file, what the bytes alone cost;
#   ctags -x over the same files, when ctags is installed;
#   cat of every file to its own output file (a shell loop, and the same loop run
#   side by side with xargs -P).
# Then the peak RSS of fxref's processes, against a single run over the same text in
# one file.
#
# Usage: bench/many_files.sh [SIZE_MB [FILES]]     (default 50 MB in 2000 files)
#   SOURCES=DIR  list DIR/*.f (copied first) instead of generated files
#   OPTIONS=...  fxref's options for every run, e.g. OPTIONS=--f77
#   FXREF=PATH   time that binary instead of building fxref (Release, in build-bench)
#   RUNS=N       timed runs of each command (default 15, after 3 warm-up runs)
#   JOBS=N       processes side by side for fxref -j and xargs -P (default: nproc)
set -euo pipefail

size=${1:-50}
files=${2:-2000}
runs=${RUNS:-15}
jobs=${JOBS:-$(nproc)}
options=${OPTIONS:-}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
work=$(mktemp -d -t fxref-many.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1710407130 TZ=UTC

say() { printf '%s\n' "$*" >&2; }
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { say "many_files.sh needs $tool (Debian packages hyperfine, time)"; exit 1; }
done

targets=(fxref_generate)
[ -n "${FXREF:-}" ] || targets+=(fxref)
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFXREF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null
fxref=${FXREF:-$build/fxref}

mkdir "$work/SRC" "$work/cat" "$work/out"
if [ -n "${SOURCES:-}" ]; then
  say "copying $SOURCES/*.f to $work/SRC"
  cp "$SOURCES"/*.f "$work/SRC/"
  files=$(find "$work/SRC" -name "*.f" | wc -l)
  cat "$work"/SRC/*.f >"$work/ONE.FOR"
else
  say "generating $size MB in $files files in $work/SRC"
  "$build/bench/fxref_generate" --library "$size" "$work/SRC" "$files"
  "$build/bench/fxref_generate" --library "$size" "$work/ONE.FOR"
fi
cd "$work"

# The commands, each a script of its own so that none is quoted for another.
printf '%s\n' "exec '$fxref' $options -j $jobs --output-dir out SRC/*.f" >fxref.sh
printf '%s\n' "exec '$fxref' $options -j 1 --output-dir out SRC/*.f" >fxref-j1.sh
printf '%s\n' "exec '$fxref' $options --printer all.prn SRC/*.f" >fxref-printer.sh
printf '%s\n' "exec '$fxref' $options --printer one.prn ONE.FOR" >fxref-joined.sh
printf '%s\n' 'exec ctags -x SRC/*.f' >ctags.sh
printf '%s\n' 'for f in SRC/*.f; do cat "$f" >"cat/$(basename "$f")"; done' >cat-loop.sh
printf '%s\n' "printf '%s\\0' SRC/*.f | xargs -0 -P $jobs -n 50 sh -c 'for f; do cat \"\$f\" >\"cat/\${f##*/}\"; done' sh" >cat-xargs.sh
commands=(
  -n "fxref $options --output-dir out SRC/*.f (-j $jobs)" 'bash fxref.sh'
  -n "fxref $options -j 1 --output-dir out SRC/*.f" 'bash fxref-j1.sh'
  -n "fxref $options --printer all.prn SRC/*.f" 'bash fxref-printer.sh'
  -n "fxref $options --printer one.prn ONE.FOR (the files joined)" 'bash fxref-joined.sh'
)
if command -v ctags >/dev/null; then commands+=(-n 'ctags -x SRC/*.f' 'bash ctags.sh'); fi
commands+=(-n 'cat loop' 'bash cat-loop.sh' -n "cat, xargs -P $jobs" 'bash cat-xargs.sh')
# Every command removes what the last one wrote first, so that each writes new files.
hyperfine -N -w 3 -r "$runs" --export-markdown "$work/times.md" \
  -p "bash -c 'rm -rf out cat all.prn one.prn && mkdir out cat'" \
  "${commands[@]}" >&2
cat "$work/times.md"

# Peak RSS: /usr/bin/time reports the largest of the process and the children it waited
# for, so for fxref --output-dir the largest of its processes.
rm -rf out && mkdir out
# shellcheck disable=SC2086  # the options are words
/usr/bin/time -f '%M %e %U %S' -o rss.many "$fxref" $options -j "$jobs" --output-dir out SRC/*.f
# shellcheck disable=SC2086
/usr/bin/time -f '%M %e %U %S' -o rss.one "$fxref" $options --printer one.prn ONE.FOR </dev/null
# shellcheck disable=SC2086
/usr/bin/time -f '%M %e %U %S' -o rss.serial "$fxref" $options --printer all.prn SRC/*.f
printed=$(du -sb out | cut -f1)
echo
printf '| run | peak RSS | seconds | CPU s |\n|---|---|---|---|\n'
for run in many one serial; do
  read -r kib elapsed user system <"rss.$run"
  case $run in
    many) name="--output-dir out SRC/*.f, -j $jobs" ;;
    one) name="one file of the same text" ;;
    serial) name="--printer all.prn SRC/*.f, one after the other" ;;
  esac
  awk -v n="$name" -v k="$kib" -v e="$elapsed" -v u="$user" -v s="$system" \
    'BEGIN { printf "| %s | %.1f MiB | %.2f | %.2f |\n", n, k / 1024, e, u + s }'
done
echo
echo "input: $(du -sb SRC | cut -f1) bytes in $files files; printed into out: $printed bytes"
