#!/usr/bin/env bash
# Installs what fxref needs and the machine lacks (Debian or Ubuntu).
#
#   tools/install-deps.sh        what building the program and running its tests take:
#                                a C++ compiler, CMake, Ninja, ncursesw, GoogleTest
#   tools/install-deps.sh --all  that and what the optional tests and tools use: tmux
#                                (the terminal tests), groff and mandoc (the manual page
#                                test), Google Benchmark (the microbenchmarks), clang and
#                                its libFuzzer runtime (tools/fuzz.sh), dpkg-dev (the
#                                package's dependencies from the libraries it links),
#                                lintian (the package test that runs it), Python 3,
#                                Chromium, ChromeDriver and Selenium (the tests of the views),
#                                Vim (the test that follows the tags file) and Graphviz
#                                (the test that renders the call graph)
#   tools/install-deps.sh --bench  that and what bench/run.sh times with and compares
#                                against: hyperfine, GNU time, ftnchek, universal-ctags
#
# Installs only what is missing, and only as root. Without root it says what is
# missing, and fails only when something it was asked for is missing. The tests that
# need an optional tool are skipped without it, and say so.
set -euo pipefail

all=false bench=false
case "${1:-}" in
  "") ;;
  --all) all=true ;;
  --bench) all=true bench=true ;;
  *)
    echo "usage: tools/install-deps.sh [--all | --bench]" >&2
    exit 2
    ;;
esac

have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
have_command() { command -v "$1" >/dev/null 2>&1; }
have_compiler() { have_command c++ || have_command g++ || have_command clang++; }
# clang++ links a fuzz target: its libFuzzer runtime is there.
have_fuzzer_runtime() {
  have_command clang++ &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /dev/null >/dev/null 2>&1
}
# The package of the libFuzzer runtime for the installed clang's version.
fuzzer_runtime_package() {
  local major
  major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1)
  for package in "libclang-rt-$major-dev" "libclang-common-$major-dev"; do
    if apt-cache show "$package" >/dev/null 2>&1; then
      echo "$package"
      return
    fi
  done
  echo "libclang-rt-$major-dev"
}

# Fills needed (what the program and its tests take) and optional (the rest).
look() {
  needed=() optional=()
  have_compiler || needed+=(g++)
  have_command cmake || needed+=(cmake)
  have_command ninja || needed+=(ninja-build)
  have_package libncurses-dev || needed+=(libncurses-dev)
  have_package libgtest-dev || needed+=(libgtest-dev)

  have_command tmux || optional+=(tmux)
  have_command groff || optional+=(groff-base)
  have_command mandoc || optional+=(mandoc)
  have_package libbenchmark-dev || optional+=(libbenchmark-dev)
  have_command dpkg-shlibdeps || optional+=(dpkg-dev)
  have_command lintian || optional+=(lintian)
  [ -x /usr/bin/python3 ] || optional+=(python3)
  [ -x /usr/bin/chromium ] || optional+=(chromium)
  [ -x /usr/bin/chromedriver ] || optional+=(chromium-driver)
  { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import selenium" 2>/dev/null; } ||
    optional+=(python3-selenium)
  have_command vim || optional+=(vim)
  have_command dot || optional+=(graphviz)
  if ! have_command clang++; then
    optional+=(clang)
  elif ! have_fuzzer_runtime; then
    optional+=("$(fuzzer_runtime_package)")
  fi
  if $bench; then
    have_command hyperfine || optional+=(hyperfine)
    [ -x /usr/bin/time ] || optional+=(time)
    have_command ftnchek || optional+=(ftnchek)
    { have_command ctags && ctags --version 2>/dev/null | grep -q Universal; } ||
      optional+=(universal-ctags)
  fi
  if $all; then
    needed+=("${optional[@]}")
    optional=()
  fi
  return 0
}

look
if ((${#needed[@]})) && [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${needed[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
  # The libFuzzer runtime can be named only once clang is there.
  look
  if ((${#needed[@]})); then
    echo "installing: ${needed[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
    look
  fi
fi

if ((${#needed[@]})); then
  echo "fxref needs these packages: ${needed[*]} (run this script as root, or apt-get install them)" >&2
  exit 1
fi
if ((${#optional[@]})); then
  echo "not installed (optional): ${optional[*]}; the tests and tools that use them are skipped" \
       "(tools/install-deps.sh --all installs them)"
fi
exit 0
