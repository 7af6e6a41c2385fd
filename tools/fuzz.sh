#!/usr/bin/env bash
# Builds the fuzz targets (clang++ with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz, and runs each for SECONDS (default 20)
# from a copy of its seed corpus in fuzz/corpus/TARGET. Fails when a target fails; the
# input that shows the fault and the target's log stay in build-fuzz/fuzz-runs/TARGET.
#
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]
# FUZZ_CMAKE_ARGS: more arguments for configuring build-fuzz, split at blanks.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(source_reader_fuzz statement_fuzz symbols_fuzz run_fuzz fortran77_fuzz analyser_fuzz)
seconds=20
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for target in "${targets[@]}"; do
  if [[ ! " ${all[*]} " =~ " $target " ]]; then
    echo "fuzz.sh: no fuzz target $target (there are: ${all[*]})" >&2
    exit 2
  fi
done
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: the fuzz targets need clang++ and its libFuzzer runtime (tools/install-deps.sh --all)" >&2
  exit 2
fi

read -r -a extra <<<"${FUZZ_CMAKE_ARGS:-}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFXREF_FUZZ=ON -DFXREF_BUILD_TESTS=OFF -DFXREF_BUILD_BENCH=OFF "${extra[@]}" >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  work=build-fuzz/fuzz-runs/$target
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  if build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
       -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
    # "Done 123456 runs in 21 second(s)"
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$work/log" | sed 's/^Done //')"
  else
    echo "$target: FAILED (log and input in $work)"
    grep -E 'check failed|ERROR|SUMMARY|runtime error' "$work/log" | head -n 5 || true
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
