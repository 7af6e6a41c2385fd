#!/usr/bin/env bash
# fxref end to end against its peers, on two inputs of SIZE_MB each: the generated file
# (bench/generate.cpp) and code as the large numerical libraries write it
# (bench/generate_library.cpp: "*" comments, END IF and END DO, long declarations
# continued with "$"). Prints one table for the README (tool, input, seconds, ratio to
# fxref) and then the goals, each with this run's figure and whether it is met.
#
# Usage: bench/run.sh [SIZE_MB]        (default 100; MB are 10^6 bytes)
#   FXREF=PATH   time that binary instead of building fxref (Release, in build-bench)
#   RUNS=N       timed runs of each command, after one warm-up run (default 5)
#
# The commands of one input are timed in one hyperfine run (the median of each is
# shown); without hyperfine, by a loop here. The peers: universal-ctags' tag listing
# (ctags -x), a FORTRAN 77 checker's listing with cross reference (ftnchek -list
# -crossref -nocheck), and the floor, cp of the file and wc -l. fxref runs with the
# transcript console (standard input not a terminal) and the printer to a file, in the
# default reading and in the FORTRAN 77 reading (--f77); then with the printer as
# standard output into cat, as a pipe into cat writing a file, and to a file from a
# real terminal (a detached tmux window). Peak RSS is read with
# /usr/bin/time, on 1 MB and on SIZE_MB; allocations are counted by a preloaded
# library (count_allocations.cpp) on 1 MB and on SIZE_MB, and once warm per token by
# build-bench/bench/run_bench. tools/install-deps.sh --bench installs the tools; what
# is missing is skipped, with a word on standard error.
set -euo pipefail

size=${1:-100}
runs=${RUNS:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
work=$(mktemp -d -t fxref-bench.XXXXXX)
socket=fxref-bench-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export SOURCE_DATE_EPOCH=1710407130 TZ=UTC

say() { printf '%s\n' "$*" >&2; }

# --- what the script needs ---------------------------------------------------------

bash "$repo/tools/install-deps.sh" --bench >&2 ||
  say "tools/install-deps.sh --bench failed (not root?): going on with what is installed"
[ -x /usr/bin/time ] || { say "run.sh needs /usr/bin/time (Debian package time)"; exit 1; }
hyperfine=$(command -v hyperfine || true)
ftnchek=$(command -v ftnchek || true)
ctags=
for candidate in ctags-universal ctags; do
  if command -v "$candidate" >/dev/null && "$candidate" --version 2>/dev/null | grep -q '^Universal Ctags'; then
    ctags=$(command -v "$candidate")
    break
  fi
done
tmux=$(command -v tmux || true)
[ -n "$hyperfine" ] || say "hyperfine is not installed: timing with a loop of this script"
[ -n "$ctags" ] || say "universal-ctags is not installed: its rows are skipped"
[ -n "$ftnchek" ] || say "ftnchek is not installed: its rows are skipped"
[ -n "$tmux" ] || say "tmux is not installed: the terminal rows are skipped"

# --- the programs and the inputs ---------------------------------------------------

targets=(fxref_generate fxref_count_allocations run_bench)
[ -n "${FXREF:-}" ] || targets+=(fxref)
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFXREF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null
fxref=${FXREF:-$build/fxref}
[ -x "$fxref" ] || { say "no fxref at $fxref"; exit 1; }

inputs=(GEN LIB)
declare -A title=([GEN]=generated [LIB]="library style")
say "generating ${size} MB and 1 MB of each input in $work"
"$build/bench/fxref_generate" "$size" "$work/GEN.FOR"
"$build/bench/fxref_generate" 1 "$work/GEN1.FOR"
"$build/bench/fxref_generate" --library "$size" "$work/LIB.FOR"
"$build/bench/fxref_generate" --library 1 "$work/LIB1.FOR"
declare -A lines
for input in GEN GEN1 LIB LIB1; do lines[$input]=$(wc -l <"$work/$input.FOR"); done
cd "$work"

# fxref in a 100 x 30 tmux window of this script's server: in-terminal PROGRAM PRINTER
# returns when fxref has ended, with its status (the window's start, some 10 ms, is
# timed with it).
cat >in-terminal <<EOF
#!/usr/bin/env bash
set -eu
rm -f terminal.status
tmux -L $socket new-session -d -x 100 -y 30 -c "\$PWD" \\
  "TERM=xterm-256color LANG=C.UTF-8 $(printf %q "$fxref") --printer \$2 \$1; echo \\\$? >terminal.status; tmux -L $socket wait-for -S fxref-ended"
tmux -L $socket wait-for fxref-ended
exit "\$(cat terminal.status)"
EOF
if [ -n "$tmux" ]; then
  # A window that keeps the server up between the runs; the server takes its
  # environment (SOURCE_DATE_EPOCH, TZ) from here.
  tmux -L "$socket" new-session -d -s keep -c "$work" 'sleep 86400'
fi

# --- the same bytes from every printer ----------------------------------------------

q=$(printf %q "$fxref")
for input in "${inputs[@]}"; do
  "$fxref" --printer "$input.prn" "$input" </dev/null >/dev/null ||
    { say "fxref failed on the $input input"; exit 1; }
  "$fxref" --printer - "$input" </dev/null 2>/dev/null | cat >"$input.stdout.prn"
  "$fxref" --printer "|cat >$input.pipe.prn" "$input" </dev/null >/dev/null
  if ! cmp "$input.prn" "$input.stdout.prn" || ! cmp "$input.prn" "$input.pipe.prn"; then
    say "standard output or the pipe printed other bytes than the file"
    exit 1
  fi
  if [ -n "$tmux" ]; then
    bash in-terminal "$input" "$input.terminal.prn" ||
      { say "the terminal run failed on the $input input"; exit 1; }
    cmp "$input.prn" "$input.terminal.prn" || { say "the terminal printed other bytes"; exit 1; }
  fi
done

# --- timing ----------------------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench GROUP NAME COMMAND [NAME COMMAND]...: times the commands (sh -c, standard
# output to /dev/null) in one run; keeps the median seconds of each in
# seconds[GROUP/NAME].
declare -A seconds
bench() {
  local group=$1 names=() commands=() i
  shift
  while (($#)); do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  if [ -n "$hyperfine" ]; then
    local arguments=()
    for i in "${!names[@]}"; do arguments+=(-n "${names[$i]}" "${commands[$i]}"); done
    "$hyperfine" --style basic -w 1 -r "$runs" --export-csv times.csv "${arguments[@]}" >&2
    # command,mean,stddev,median,user,system,min,max
    while IFS=, read -r name _ _ median _; do
      [ "$name" = command ] || seconds[$group/$name]=$median
    done <times.csv
    return
  fi
  local start end k
  for i in "${!names[@]}"; do
    : >times.txt
    for ((k = 0; k <= runs; k++)); do
      start=$(date +%s%N)
      sh -c "${commands[$i]}" >/dev/null 2>stderr || { cat stderr >&2; say "${names[$i]} failed"; exit 1; }
      end=$(date +%s%N)
      ((k == 0)) || echo "$(((end - start) / 1000))e-6" >>times.txt
    done
    seconds[$group/${names[$i]}]=$(median <times.txt)
    say "${names[$i]}: ${seconds[$group/${names[$i]}]} s"
  done
}

say "timing each command $runs times (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
for input in "${inputs[@]}"; do
  commands=(fxref "$q --printer $input.prn $input </dev/null")
  # The FORTRAN 77 reading of the same file, timed in the same run.
  commands+=(f77 "$q --f77 --printer $input.f77.prn $input </dev/null")
  [ -n "$ctags" ] && commands+=(ctags "$ctags -x $input.FOR")
  # The checker's status tells what it found in the source; only a signal is a failure.
  [ -n "$ftnchek" ] && commands+=(ftnchek "$ftnchek -list -crossref -nocheck $input.FOR; [ \$? -lt 128 ]")
  commands+=(cp "cp $input.FOR copy.FOR" wc "wc -l $input.FOR")
  commands+=(stdout "$q --printer - $input </dev/null 2>/dev/null | cat")
  commands+=(pipe "$q --printer '|cat >$input.pipe.prn' $input </dev/null")
  [ -n "$tmux" ] && commands+=(terminal "bash in-terminal $input $input.terminal.prn")
  bench "$input" "${commands[@]}"
done
rm -f copy.FOR

# --- memory and allocations ----------------------------------------------------------------

declare -A rss allocations
for input in GEN GEN1 LIB LIB1; do
  /usr/bin/time -f %M -o rss "$fxref" --printer memory.prn "$input" </dev/null >/dev/null
  rss[$input]=$(tail -n 1 rss)
  /usr/bin/time -f %M -o rss "$fxref" --f77 --printer memory.prn "$input" </dev/null >/dev/null
  rss[f77/$input]=$(tail -n 1 rss)
  FXREF_ALLOCATION_COUNT=$work/allocations LD_PRELOAD=$build/bench/libfxref_count_allocations.so \
    "$fxref" --printer memory.prn "$input" </dev/null >/dev/null
  allocations[$input]=$(cat allocations)
done
# Once warm, in memory: run_bench's whole run over 4 MB of generated source.
per_token=$("$build/bench/run_bench" --benchmark_filter='^BM_WholeRun$' --benchmark_format=json \
  2>/dev/null | awk -F': ' '/"allocs_per_token"/ { sub(/,$/, "", $2); printf "%.2g\n", $2 }' || true)

# --- the table ---------------------------------------------------------------------------------

# shellcheck disable=SC2016 # the backquotes are the table's code spans
declare -A label=(
  [fxref]='fxref (printer to a file)'
  [f77]='fxref `--f77`'
  [ctags]='`ctags -x`'
  [ftnchek]='`ftnchek -list -crossref -nocheck`'
  [cp]='`cp`'
  [wc]='`wc -l`'
  [stdout]='fxref `--printer - \| cat`'
  [pipe]="fxref \`--printer '\\|cat >f'\`"
  [terminal]='fxref in a terminal (tmux)'
)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# verdict FIGURE OPERATOR GOAL: "met" or "missed".
verdict() { awk -v x="$1" -v g="$3" -v op="$2" 'BEGIN { ok = op == ">=" ? x >= g : x <= g; print ok ? "met" : "missed" }'; }

processor=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
echo
echo "machine: ${processor:-unknown processor}, $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
for input in "${inputs[@]}"; do
  echo "${title[$input]}: $(stat -c %s "$input.FOR") bytes, ${lines[$input]} lines; fxref printed $(stat -c %s "$input.prn") bytes"
done
echo "timed by: ${hyperfine:+hyperfine, }median of $runs runs after one warm-up; MB = 10^6 bytes"
echo
echo "| tool | input | seconds | ratio to fxref |"
echo "|---|---|---|---|"
for input in "${inputs[@]}"; do
  for tool in fxref f77 ctags ftnchek cp wc stdout pipe terminal; do
    [ -n "${seconds[$input/$tool]:-}" ] || continue
    printf '| %s | %s %s MB | %.3f | %s |\n' "${label[$tool]}" "${title[$input]}" "$size" \
      "${seconds[$input/$tool]}" "$(ratio "${seconds[$input/$tool]}" "${seconds[$input/fxref]}")"
  done
done

echo
echo "Goals:"
goal() {  # TEXT TOOL OPERATOR GOAL: the ratio of TOOL to fxref on each input
  local text=$1 tool=$2 op=$3 target=$4 input line="" r
  for input in "${inputs[@]}"; do
    [ -z "$line" ] || line+="; "
    if [ -z "${seconds[$input/$tool]:-}" ]; then
      line+="${title[$input]} not measured"
      continue
    fi
    r=$(ratio "${seconds[$input/$tool]}" "${seconds[$input/fxref]}")
    line+="${title[$input]} $r ($(verdict "$r" "$op" "$target"))"
  done
  echo "- $text: $line"
}
goal "ctags -x seconds / fxref seconds, at least 1.5" ctags ">=" 1.5
goal "ftnchek seconds / fxref seconds, at least 4" ftnchek ">=" 4
goal "printer to standard output into cat / to a file, at most 1.5" stdout "<=" 1.5
goal "printer as a pipe into cat / to a file, at most 1.5" pipe "<=" 1.5
goal "in a terminal / the transcript, at most 1.2" terminal "<=" 1.2
# Library-style code is what the FORTRAN 77 reading is for; the generated input's
# lower-case units and END IF are read otherwise by it, so its figure only informs.
f77_lib=$(ratio "${seconds[LIB/f77]}" "${seconds[LIB/fxref]}")
echo "- --f77 / the default reading on library style, at most 1.0: $f77_lib" \
  "($(verdict "$f77_lib" "<=" 1.0)); generated (read otherwise) $(ratio "${seconds[GEN/f77]}" "${seconds[GEN/fxref]}")"
largest=0
for input in GEN GEN1 LIB LIB1; do
  ((rss[$input] > largest)) && largest=${rss[$input]}
  ((rss[f77/$input] > largest)) && largest=${rss[f77/$input]}
done
echo "- peak RSS flat, under 8 MiB: generated $(mib "${rss[GEN1]}") MiB for 1 MB, $(mib "${rss[GEN]}") MiB" \
  "for $size MB; library style $(mib "${rss[LIB1]}") and $(mib "${rss[LIB]}") MiB;" \
  "--f77 on library style $(mib "${rss[f77/LIB1]}") and $(mib "${rss[f77/LIB]}") MiB" \
  "($(verdict "$(mib "$largest")" "<=" 8))"
more() {  # INPUT: the allocations that SIZE_MB needs more than 1 MB, and per line
  local extra=$((allocations[$1] - allocations[${1}1]))
  echo "${allocations[${1}1]} for 1 MB, ${allocations[$1]} for $size MB, $(awk -v e="$extra" \
    -v l="$((lines[$1] - lines[${1}1]))" 'BEGIN { if (l > 0) printf "%.2g", e / l; else printf "n/a" }') per line more"
}
flat=met
for input in "${inputs[@]}"; do ((allocations[$input] == allocations[${input}1])) || flat=missed; done
echo "- 0 allocations per token: the fxref process, generated $(more GEN); library style $(more LIB)" \
  "($flat); once warm, in memory (run_bench): ${per_token:-not measured} per token"
