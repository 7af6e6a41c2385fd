#!/usr/bin/env bash
# Throughput of fxref end to end, on one generated file, against the floor (cp of the
# file, wc -l) and a peer (a FORTRAN 77 checker's listing with cross reference).
#
# Usage: bench/run.sh [SIZE_MB]        (default 100; MB are 10^6 bytes)
#   FXREF=PATH   time that binary instead of building fxref (Release, in build-bench)
#   RUNS=N       timed runs of each command (default 3; the median is shown)
#
# fxref runs with the transcript console (the reply on standard input, standard
# output to /dev/null) and the printer to a file in a temporary directory, then in a
# real terminal (a detached tmux session, the reply typed with send-keys). Each run's
# peak RSS and processor seconds (user and system, steadier than the wall time when
# the disk's write-back of the printed file competes) are read with /usr/bin/time.
# The script installs what it needs from Debian packages when it runs as root and apt
# works, and says what it skipped otherwise.
set -euo pipefail

size=${1:-100}
runs=${RUNS:-3}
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

# --- what the script needs -------------------------------------------------------

have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
can_install() { [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; }
apt_updated=no
install_packages() {  # PACKAGE...: true when all are installed afterwards
  local missing=()
  for package in "$@"; do have_package "$package" || missing+=("$package"); done
  ((${#missing[@]} == 0)) && return 0
  can_install || return 1
  if [ "$apt_updated" = no ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    apt_updated=yes
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1
}

install_packages time tmux || true
[ -x /usr/bin/time ] || { say "run.sh needs /usr/bin/time (Debian package time)"; exit 1; }
if command -v ftnchek >/dev/null || install_packages ftnchek; then
  ftnchek=$(command -v ftnchek || true)
else
  ftnchek=
  say "ftnchek is not installed and cannot be installed here (not root, or apt failed): skipped"
fi

# --- the programs --------------------------------------------------------------------

targets=(fxref_generate)
[ -n "${FXREF:-}" ] || targets+=(fxref)
# What building needs (a no-op when everything is there).
bash "$repo/tools/install-deps.sh" >&2 || say "could not install the build dependencies; trying the build anyway"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFXREF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null
fxref=${FXREF:-$build/fxref}
[ -x "$fxref" ] || { say "no fxref at $fxref"; exit 1; }

say "generating ${size} MB and 1 MB of FORTRAN in $work"
"$build/bench/fxref_generate" "$size" "$work/BIG.FOR"
"$build/bench/fxref_generate" 1 "$work/SMALL.FOR"
bytes=$(stat -c %s "$work/BIG.FOR")
lines=$(wc -l <"$work/BIG.FOR")
printf 'BIG\n' >"$work/reply"
cd "$work"

# --- measuring -------------------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# keep_usage FILE: the peak RSS and the user plus system seconds that /usr/bin/time
# wrote on the last line of FILE.
keep_usage() {
  tail -n 1 "$1" | awk -v rsses="$work/rsses" -v cpus="$work/cpus" \
    '{ print $1 >>rsses; print $2 + $3 >>cpus }'
}

# measure NAME INPUT COMMAND...: runs COMMAND $runs times with standard input from
# INPUT and standard output to /dev/null; keeps the median seconds, processor seconds
# (user and system) and peak RSS (KiB).
declare -A seconds cpu rss
measure() {
  local name=$1 input=$2 start end status
  shift 2
  : >"$work/times"
  : >"$work/cpus"
  : >"$work/rsses"
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    status=0
    /usr/bin/time -f "%M %U %S" -o "$work/rss" "$@" <"$input" >/dev/null 2>"$work/stderr" ||
      status=$?
    end=$(date +%s%N)
    # The checker exits with a status when it reports problems in the source; only a
    # signal means it did not finish. Every other command must succeed.
    if [ "$name" = ftnchek ] && [ "$status" -ge 128 ]; then
      say "warning: ftnchek ended by signal $((status - 128)); its time is not comparable"
    elif [ "$status" -ne 0 ] && [ "$name" != ftnchek ]; then
      say "$name failed (status $status):"
      cat "$work/stderr" >&2
      exit 1
    fi
    echo "$(((end - start) / 1000))e-6" >>"$work/times"
    keep_usage "$work/rss"
  done
  seconds[$name]=$(median <"$work/times")
  cpu[$name]=$(median <"$work/cpus")
  rss[$name]=$(median <"$work/rsses")
}

# The same run in a terminal: inside a detached tmux session, the reply typed ahead
# with send-keys; seconds from the start of fxref to its end.
measure_terminal() {
  local done=$work/terminal.done
  : >"$work/times"
  : >"$work/cpus"
  : >"$work/rsses"
  for ((i = 0; i < runs; i++)); do
    rm -f "$done"
    tmux -L "$socket" new-session -d -s fxref -x 100 -y 30 \
      "cd '$work' && export TERM=xterm-256color LANG=C.UTF-8 && \
       start=\$(date +%s%N) && \
       /usr/bin/time -f '%M %U %S' -o terminal.rss '$fxref' --printer terminal.prn; status=\$?; \
       end=\$(date +%s%N); echo \"\$status \$(((end - start) / 1000))e-6\" >'$done.tmp'; \
       mv '$done.tmp' '$done'"
    tmux -L "$socket" send-keys -t fxref BIG Enter
    local polls=0
    while [ ! -e "$done" ] && ((polls < 12000)); do
      sleep 0.05
      polls=$((polls + 1))
    done
    [ -e "$done" ] || { say "the terminal run did not end"; exit 1; }
    read -r status elapsed <"$done"
    [ "$status" -eq 0 ] || { say "the terminal run failed (status $status)"; exit 1; }
    echo "$elapsed" >>"$work/times"
    keep_usage terminal.rss
    tmux -L "$socket" kill-server 2>/dev/null || true
  done
  seconds[terminal]=$(median <"$work/times")
  cpu[terminal]=$(median <"$work/cpus")
  rss[terminal]=$(median <"$work/rsses")
}

say "timing each command $runs times on $bytes bytes, $lines lines"
measure fxref "$work/reply" "$fxref" --printer "$work/out.prn"
measure cp /dev/null cp "$work/BIG.FOR" "$work/copy.FOR"
rm -f "$work/copy.FOR"
measure "wc -l" /dev/null wc -l "$work/BIG.FOR"
if [ -n "$ftnchek" ]; then
  measure ftnchek /dev/null "$ftnchek" -list -crossref -nocheck "$work/BIG.FOR"
fi
printed=$(stat -c %s "$work/out.prn")
runs_saved=$runs
runs=1
printf 'SMALL\n' >"$work/reply.small"
measure "fxref 1 MB" "$work/reply.small" "$fxref" --printer "$work/small.prn"
runs=$runs_saved
terminal=no
if command -v tmux >/dev/null; then
  measure_terminal
  terminal=yes
  cmp -s "$work/out.prn" "$work/terminal.prn" || say "warning: the terminal run printed other bytes"
else
  say "tmux is not installed: the terminal run is skipped"
fi

# --- the table ---------------------------------------------------------------------------

row() {  # NAME
  awk -v name="$1" -v s="${seconds[$1]}" -v c="${cpu[$1]}" -v kib="${rss[$1]}" -v bytes="$bytes" \
    -v lines="$lines" 'BEGIN { printf "%-18s %9.3f %10.1f %12.0f %10.1f %9.2f\n", name, s,
      bytes / s / 1e6, lines / s, kib / 1024, c }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }

processor=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
echo
echo "machine: ${processor:-unknown processor} ($(nproc) processors seen; every command timed runs on one)"
echo "input: $bytes bytes, $lines lines (generated, $size MB); fxref printed $printed bytes (MB = 10^6 bytes)"
printf '%-18s %9s %10s %12s %10s %9s\n' command seconds MB/s lines/s "RSS MiB" "CPU s"
row fxref
[ "$terminal" = yes ] && row terminal
row cp
row "wc -l"
[ -n "$ftnchek" ] && row ftnchek
echo
# Each ratio of wall times, then the same ratio of processor seconds, which a busy
# disk or a shared processor disturbs much less.
ratios() {  # A B GOAL
  echo "$(ratio "${seconds[$1]}" "${seconds[$2]}")  (processor seconds $(ratio "${cpu[$1]}" "${cpu[$2]}"); goal $3)"
}
echo "fxref speed / cp speed:          $(ratios cp fxref "at least 0.33")"
if [ -n "$ftnchek" ]; then
  echo "ftnchek seconds / fxref seconds: $(ratios ftnchek fxref "at least 10")"
fi
if [ "$terminal" = yes ]; then
  echo "terminal seconds / transcript:   $(ratios terminal fxref "at most 1.2")"
fi
echo "fxref peak RSS: $(awk -v k="${rss[fxref 1 MB]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB for 1 MB," \
  "$(awk -v k="${rss[fxref]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB for $size MB (goal under 8 MiB, the same for both)"
