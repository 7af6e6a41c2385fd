#!/usr/bin/env bash
# Checks that includes run one way: a part of fxref includes only the parts below it.
#   base < platform < core < reading < source < scan, analyser < symbols, global < report
#   < driver < batch, views < main
# (scan and analyser, the two ways of cutting statements into words, include neither
# the other; symbols, one unit's names, and global, the run's units joined, include
# neither the other; batch and views, the runs over many files and the views of a run, include neither
# the other).
# Test files (*_test.cpp), benchmarks and fuzz targets may include any part and
# the test rigs in src/testing; nothing else includes src/testing.
# The runs over many files reach the machine only through a program's run and the
# machine's interface (platform/machine.h): batch includes none of the platform's real
# source file, printer ports, consoles, clock or child processes.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    base) echo 0 ;; platform) echo 1 ;; core) echo 2 ;; reading) echo 3 ;; source) echo 4 ;;
    scan | analyser) echo 5 ;; symbols | global) echo 6 ;; report) echo 7 ;; driver) echo 8 ;;
    batch | views) echo 9 ;; main) echo 10 ;; testing) echo 11 ;; *) echo -1 ;;
  esac
}

status=0
while IFS= read -r file; do
  case "$file" in *_test.cpp) continue ;; esac
  part=${file#src/}; part=${part%%/*}
  [ "$part" = main.cpp ] && part=main
  from=$(rank "$part")
  if [ "$from" -lt 0 ]; then
    echo "$file: a folder that has no place among the layers" >&2; status=1; continue
  fi
  while IFS= read -r included; do
    to_part=${included%%/*}
    [ "$to_part" = "$part" ] && continue
    to=$(rank "$to_part")
    [ "$to" -lt 0 ] && continue        # a header of the file's own folder or of the system
    if [ "$part" != testing ] && { [ "$to_part" = testing ] || [ "$to" -ge "$from" ]; }; then
      echo "$file includes $included: $part may not include $to_part" >&2
      status=1
    fi
    if [ "$part" = batch ]; then
      case "$included" in
        platform/posix_* | platform/printer_ports.h | platform/clock.h | platform/child_processes.h | \
          platform/terminal_console.h | platform/transcript_console.h | platform/block_source_file.h)
          echo "$file includes $included: batch reaches the machine only through platform/machine.h" >&2
          status=1 ;;
      esac
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src/ -name '*.h' -o -name '*.cpp' | sort)

if [ "$status" -eq 0 ]; then echo "includes run one way"; fi
exit "$status"
