#!/usr/bin/env bash
# Checks what `cmake --install` puts where, the Debian package built by cpack, and the
# source tarball.
#
#   package_test.sh install BUILD_DIR SOURCE_DIR VERSION   the installed tree
#   package_test.sh deb     BUILD_DIR SOURCE_DIR VERSION   the package (skipped without
#                                                           dpkg-deb)
#   package_test.sh lintian BUILD_DIR SOURCE_DIR VERSION   the package passes lintian: no
#                                                           error, no warning (skipped
#                                                           without lintian, but with
#                                                           CI=true that is a failure)
#   package_test.sh source  BUILD_DIR SOURCE_DIR VERSION   the source tarball holds every
#                                                           file git holds and none it
#                                                           ignores (skipped outside a git
#                                                           checkout)
# CMAKE and CPACK name the tools of the build (default: the ones on the PATH);
# MAINTAINER the package's maintainer as the build was configured.
# Exit status 0 when every check holds, 1 when one does not, 77 when skipped.
set -u
. "$(dirname "$0")/checks.sh"
mode=$1 build=$(realpath "$2") source=$(realpath "$3") version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake=${CMAKE:-cmake} cpack=${CPACK:-cpack} maintainer=${MAINTAINER:-}

skip() { echo "$*: skipped"; exit 77; }

# The files and folders that an installation under /usr holds, relative to the root.
expected_tree() {
  printf '%s\n' usr usr/bin usr/bin/fxref usr/share usr/share/doc usr/share/doc/fxref \
    usr/share/doc/fxref/README.md usr/share/doc/fxref/SAMPLE.FOR \
    usr/share/doc/fxref/changelog.gz usr/share/doc/fxref/copyright usr/share/man \
    usr/share/man/man1 usr/share/man/man1/fxref.1.gz | LC_ALL=C sort
}

# A file compressed as Debian wants it, by gzip -9n: neither the file's name nor a time
# in the header (flags 0, time 0), the maximum compression marked (2).
check_gzip() {  # FILE
  local header
  header=$(od -An -tx1 -N9 "$1" | tr -d ' \n')
  [ "$header" = 1f8b08000000000002 ] || fail "$1 is not compressed by gzip -9n (header $header)"
}

# The documents of an installed tree against the source: copies, the manual page and
# the changelog compressed, the copyright file in Debian's machine-readable form.
check_documents() {  # ROOT
  local root=$1 doc=$1/usr/share/doc/fxref man=$1/usr/share/man/man1/fxref.1.gz
  for pair in README.md:usr/share/doc/fxref/README.md examples/SAMPLE.FOR:usr/share/doc/fxref/SAMPLE.FOR; do
    cmp -s "$source/${pair%%:*}" "$root/${pair#*:}" || fail "${pair#*:} is not a copy of ${pair%%:*}"
  done
  check_gzip "$man"
  gzip -dc "$man" | cmp -s - "$source/docs/fxref.1" || fail "fxref.1.gz does not hold docs/fxref.1"

  # The changelog is NEWS in Debian's form, its newest entry this version, signed by
  # the maintainer.
  check_gzip "$doc/changelog.gz"
  gzip -dc "$doc/changelog.gz" >"$work/changelog"
  local first
  first=$(head -n 1 "$work/changelog")
  [ "$first" = "fxref ($version) unstable; urgency=medium" ] ||
    fail "the changelog's newest entry is not $version: $first"
  [ "$(grep -c '^fxref (' "$work/changelog")" = "$(grep -c '^\* Noteworthy changes in release ' "$source/NEWS")" ] ||
    fail "the changelog does not have one entry for each release in NEWS"
  grep '^ -- ' "$work/changelog" |
    grep -vE '^ -- [^<>]+ <[^<>]+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} 00:00:00 \+0000$' &&
    fail "badly formed signatures in the changelog"
  if [ -n "$maintainer" ]; then
    [ "$(grep -m1 '^ -- ' "$work/changelog" | sed 's/^ -- \(.*\)  .*/\1/')" = "$maintainer" ] ||
      fail "the newest entry of the changelog is not signed by $maintainer"
  fi
  if command -v dpkg-parsechangelog >/dev/null; then
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)" = "$version" ] ||
      fail "dpkg-parsechangelog reads another version: $(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)"
  fi

  # copyright: the header, the notice of LICENSE, and its terms as continuation lines.
  local copyright=$doc/copyright
  head -n 1 "$copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "copyright is not in the machine-readable form"
  grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
    fail "copyright lacks the notice of LICENSE"
  if ! diff <(sed -n '/^Permission/,$p' "$source/LICENSE") \
            <(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//'); then
    fail "the terms in copyright differ from LICENSE"
  fi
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

# Builds the Debian package into $work/out and names it in $package.
build_package() {
  if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB failed"
    exit 1
  fi
  package=$work/out/fxref_${version}_$(dpkg --print-architecture).deb
  [ -f "$package" ] || { fail "no package named $(basename "$package")"; ls "$work/out"; exit 1; }
}

case $mode in
  install)
    root=$work/root
    if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
      cat "$work/install.log"
      fail "cmake --install failed"
    fi
    tree=$(cd "$root" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$tree" != "$(expected_tree)" ]; then
      fail "the installed tree differs from the expected one:"
      diff <(expected_tree) <(echo "$tree")
    fi
    [ -x "$root/usr/bin/fxref" ] || fail "usr/bin/fxref is not executable"
    check_documents "$root"
    check_runs "$root"
    ;;
  deb)
    command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing"
    build_package

    # The package's contents: the installed tree under /usr, owned by root, the program
    # mode 755, every other file 644 and every folder 755.
    dpkg-deb -c "$package" >"$work/contents" || fail "dpkg-deb -c failed"
    listed=$(awk '{print $NF}' "$work/contents" | sed 's|^\./||; s|/$||' | grep -v '^$' | LC_ALL=C sort)
    if [ "$listed" != "$(expected_tree)" ]; then
      fail "the package's contents differ from the expected tree:"
      diff <(expected_tree) <(echo "$listed")
    fi
    awk '$2 != "root/root" {print; bad=1} END {exit bad}' "$work/contents" ||
      fail "files not owned by root/root"
    awk '$NF == "./usr/bin/fxref" {next}
         !($1 == "drwxr-xr-x" && $NF ~ /\/$/) && $1 != "-rw-r--r--" {print; bad=1}
         END {exit bad}' "$work/contents" || fail "files or folders with other modes than 644 and 755"
    grep -qE '^-rwxr-xr-x .* \./usr/bin/fxref$' "$work/contents" || fail "usr/bin/fxref is not mode 755"

    # The control fields.
    field() { dpkg-deb -f "$package" "$1"; }
    [ "$(field Package)" = fxref ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
    [ "$(field Section)" = devel ] || fail "Section: $(field Section)"
    if [ -n "$maintainer" ]; then
      [ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer), expected $maintainer"
    fi
    depends=$(field Depends)
    # The package names alone, one a line, without their versions.
    names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
    for library in libc6 libstdc++6; do
      grep -qxF "$library" <<<"$names" || fail "Depends lacks $library: $depends"
    done
    grep -qxE "libncursesw6|libtinfo6" <<<"$names" || fail "Depends lacks the curses library: $depends"
    # The synopsis, then the extended description: every line begins with a blank, an
    # empty line is " .".
    description=$(field Description)
    [ "$(head -n 1 <<<"$description")" = "cross-reference lister for fixed-form FORTRAN" ] ||
      fail "the synopsis reads: $(head -n 1 <<<"$description")"
    [ "$(wc -l <<<"$description")" -gt 2 ] || fail "no extended description: $description"
    tail -n +2 <<<"$description" | grep -vE '^ ([^ .]|\.$)' && fail "badly formed description lines"

    # Unpacked into a scratch root, the program runs from there.
    dpkg-deb -x "$package" "$work/root" || fail "dpkg-deb -x failed"
    if command -v readelf >/dev/null && readelf -S "$work/root/usr/bin/fxref" | grep -qE '\.debug_info|\.comment'; then
      fail "the packaged program is not stripped"
    fi
    check_documents "$work/root"
    check_runs "$work/root"
    ;;
  lintian)
    if ! command -v lintian >/dev/null; then
      [ "${CI:-}" != true ] || { fail "lintian is missing (tools/install-deps.sh --all installs it)"; exit 1; }
      skip "lintian is missing"
    fi
    command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing"
    build_package
    # Informational tags are shown, but only errors and warnings fail.
    lintian --display-info --fail-on error,warning "$package" 2>&1 | grep -vx 'running with root privileges is not recommended!'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian finds errors or warnings in $(basename "$package")"
    ;;
  source)
    command -v git >/dev/null || skip "git is missing"
    top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)
    [ -n "$top" ] && [ "$(realpath "$top")" = "$source" ] || skip "the source is not a git checkout"
    if ! "$cpack" --config "$build/CPackSourceConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
      cat "$work/cpack.log"
      fail "cpack of the source failed"
      exit 1
    fi
    tarball=$work/out/fxref-$version.tar.gz
    [ -f "$tarball" ] || { fail "no tarball named $(basename "$tarball")"; ls "$work/out"; exit 1; }
    tar -tzf "$tarball" >"$work/entries" || { fail "tar cannot read $(basename "$tarball")"; exit 1; }
    grep -v "^fxref-$version/" "$work/entries" && fail "entries outside the folder fxref-$version"
    sed -n "s|^fxref-$version/||p" "$work/entries" | grep -v '/$' | grep -v '^$' | LC_ALL=C sort >"$work/packed"
    # Every file git holds, as far as it is in the checkout (a file deleted but not yet
    # committed is not).
    git -C "$source" ls-files -z | while IFS= read -r -d '' file; do
      [ -e "$source/$file" ] && printf '%s\n' "$file"
    done | LC_ALL=C sort >"$work/tracked"
    missing=$(LC_ALL=C comm -23 "$work/tracked" "$work/packed")
    [ -z "$missing" ] || fail "the tarball lacks files of the checkout:"$'\n'"$missing"
    extra=$(LC_ALL=C comm -13 "$work/tracked" "$work/packed")
    if [ -n "$extra" ]; then
      ignored=$(git -C "$source" check-ignore --no-index --stdin <<<"$extra")
      [ -z "$ignored" ] || fail "the tarball holds files that git ignores:"$'\n'"$ignored"
      echo "note: the tarball also holds files that git does not track:"
      LC_ALL=C comm -23 <(echo "$extra") <(echo "$ignored")
    fi
    ;;
  *)
    fail "no such mode: $mode"
    ;;
esac
exit $((failures > 0))
