#!/usr/bin/env bash
# Checks what `cmake --install` puts where, and the Debian package built by cpack.
#
#   package_test.sh install BUILD_DIR SOURCE_DIR VERSION   the installed tree
#   package_test.sh deb     BUILD_DIR SOURCE_DIR VERSION   the package (exit 77, skipped,
#                                                           without dpkg-deb)
# CMAKE and CPACK name the tools of the build (default: the ones on the PATH).
set -u
mode=$1 build=$(realpath "$2") source=$(realpath "$3") version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake=${CMAKE:-cmake} cpack=${CPACK:-cpack}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The files and folders that an installation under /usr holds, relative to the root.
expected_tree() {
  printf '%s\n' usr usr/bin usr/bin/fxref usr/share usr/share/doc usr/share/doc/fxref \
    usr/share/doc/fxref/README.md usr/share/doc/fxref/SAMPLE.FOR usr/share/man \
    usr/share/man/man1 usr/share/man/man1/fxref.1
}

# Runs the program found under root: --version, then a listing of the sample that is
# installed beside it, to standard output.
check_runs() {  # ROOT
  local root=$1 shown
  shown=$("$root/usr/bin/fxref" --version 2>&1)
  [ "$(head -n 1 <<<"$shown")" = "fxref $version" ] ||
    fail "--version printed '$shown', expected 'fxref $version' first"
  grep -qF "License MIT" <<<"$shown" || fail "--version does not name the license: $shown"
  (cd "$root/usr/share/doc/fxref" &&
    SOURCE_DATE_EPOCH=0 "$root/usr/bin/fxref" --printer - SAMPLE </dev/null >"$work/listing" 2>"$work/dialogue")
  local status=$?
  [ "$status" -eq 0 ] || { fail "listing the installed sample: exit status $status"; cat "$work/dialogue"; }
  grep -qF "PROGRAM NAME:SAMPLE.FOR" "$work/listing" || fail "the sample's listing lacks its header"
  grep -qF " CROSS REFERENCE LISTING " "$work/listing" || fail "the sample's listing lacks its report"
}

case $mode in
  install)
    root=$work/root
    if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
      cat "$work/install.log"
      fail "cmake --install failed"
    fi
    tree=$(cd "$root" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$tree" != "$(expected_tree | LC_ALL=C sort)" ]; then
      fail "the installed tree differs from the expected one:"
      diff <(expected_tree | LC_ALL=C sort) <(echo "$tree")
    fi
    for pair in docs/fxref.1:usr/share/man/man1/fxref.1 README.md:usr/share/doc/fxref/README.md \
                examples/SAMPLE.FOR:usr/share/doc/fxref/SAMPLE.FOR; do
      cmp -s "$source/${pair%%:*}" "$root/${pair#*:}" || fail "${pair#*:} is not a copy of ${pair%%:*}"
    done
    [ -x "$root/usr/bin/fxref" ] || fail "usr/bin/fxref is not executable"
    check_runs "$root"
    ;;
  deb)
    command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: skipped"; exit 77; }
    if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
      cat "$work/cpack.log"
      fail "cpack -G DEB failed"
      exit 1
    fi
    package=$work/out/fxref_${version}_$(dpkg --print-architecture).deb
    [ -f "$package" ] || { fail "no package named $(basename "$package")"; ls "$work/out"; exit 1; }

    # The package's contents: the installed tree under /usr, owned by root.
    dpkg-deb -c "$package" >"$work/contents" || fail "dpkg-deb -c failed"
    listed=$(awk '{print $NF}' "$work/contents" | sed 's|^\./||; s|/$||' | grep -v '^$' | LC_ALL=C sort)
    if [ "$listed" != "$(expected_tree | LC_ALL=C sort)" ]; then
      fail "the package's contents differ from the expected tree:"
      diff <(expected_tree | LC_ALL=C sort) <(echo "$listed")
    fi
    awk '$2 != "root/root" {print; bad=1} END {exit bad}' "$work/contents" ||
      fail "files not owned by root/root"
    grep -qE '^-rwxr-xr-x .* \./usr/bin/fxref$' "$work/contents" || fail "usr/bin/fxref is not mode 755"

    # The control fields.
    field() { dpkg-deb -f "$package" "$1"; }
    [ "$(field Package)" = fxref ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
    [ "$(field Section)" = devel ] || fail "Section: $(field Section)"
    [ "$(field Maintainer)" = "fxref maintainers" ] || fail "Maintainer: $(field Maintainer)"
    depends=$(field Depends)
    # The package names alone, one a line, without their versions.
    names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
    for library in libc6 libstdc++6; do
      grep -qxF "$library" <<<"$names" || fail "Depends lacks $library: $depends"
    done
    grep -qxE "libncursesw6|libtinfo6" <<<"$names" || fail "Depends lacks the curses library: $depends"
    [ -n "$(field Description)" ] || fail "no Description"

    # Unpacked into a scratch root, the program runs from there.
    dpkg-deb -x "$package" "$work/root" || fail "dpkg-deb -x failed"
    if command -v readelf >/dev/null && readelf -S "$work/root/usr/bin/fxref" | grep -q '\.debug_info'; then
      fail "the packaged program is not stripped"
    fi
    check_runs "$work/root"
    ;;
  *)
    fail "no such mode: $mode"
    ;;
esac
exit $((failures > 0))
