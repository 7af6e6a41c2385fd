#!/usr/bin/env bash
# Installs what building and testing fxref needs and the machine lacks (Debian).
# With --bench, also what bench/run.sh times with and compares against.
# Does nothing when everything is there already.
set -euo pipefail

optional=()
case "${1:-}" in
  "") ;;
  --bench) optional=(hyperfine time ftnchek universal-ctags) ;;
  *) echo "usage: tools/install-deps.sh [--bench]" >&2; exit 64 ;;
esac

needed=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for package in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
               libncurses-dev tmux groff-base mandoc clang libclang-rt-14-dev lintian \
               "${optional[@]}"; do
  have "$package" || needed+=("$package")
done

if ((${#needed[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fxref needs these packages: ${needed[*]} (run this script as root, or apt-get install them)" >&2
    exit 1
  fi
  echo "installing: ${needed[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
fi
