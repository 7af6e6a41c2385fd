#!/usr/bin/env bash
# End-to-end checks of the views of the built program: --html DIR and --json FILE.
# Usage: views_test.sh CASE FXREF EXAMPLES_DIR [GENERATOR]
#   command_line   the options, what a run with views asks (nothing) and writes
#   json           the JSON of a generated program against its printed pages
#   browser        headless Chromium follows a word to its row and a reference back
#   many           the views of a run over many files against runs of each file alone
# Exit status 0 when every check holds, 1 when one does not, 77 when a tool the case
# needs is missing (where CI=true that is a failure).
set -u
case=$1 fxref=$2 examples=$3 generator=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
schema=$here/../../docs/fxref-json.schema.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$examples/SAMPLE.FOR" PROG.FOR
export SOURCE_DATE_EPOCH=1710407130 TZ=UTC

. "$here/../../tests/checks.sh"
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (tools/install-deps.sh installs it)"
    exit 1
  fi
  echo "$*: skipped"
  exit 77
}
# Runs fxref with a time limit, so that a question waited for shows as a failure.
run() { timeout 60 "$fxref" "$@"; }

case $case in
  command_line)
    run --html h >out.txt 2>err.txt </dev/null; expect_status $? 64
    expect_in err.txt "--html and --json need the PROGRAM"
    run --json - --printer - PROG >out.txt 2>err.txt; expect_status $? 64
    expect_in err.txt "cannot both write standard output"
    run --json= PROG >out.txt 2>err.txt; expect_status $? 64
    cp PROG.FOR keep.FOR
    run --json PROG.FOR PROG >out.txt 2>err.txt; expect_status $? 64
    expect_in err.txt "--json PROG.FOR is the program"
    cmp -s PROG.FOR keep.FOR || fail "the program was written over"
    touch old.prn
    run --printer old.prn --json old.prn PROG >out.txt 2>err.txt; expect_status $? 64
    expect_in err.txt "is the printer's file"

    # A folder that cannot be made: nothing runs.
    run --html /dev/null/h PROG >out.txt 2>err.txt; expect_status $? 4
    expect_in err.txt "--html: cannot make the folder /dev/null/h"
    [ ! -e LPT1.PRN ] || fail "the run went on without its folder"

    # The run asks nothing, even when standard input has answers: a missing program
    # ends it with one sentence, and the views write nothing.
    printf 'PROG\nPROG\n' | run --html h --json j.json MISSING >out.txt 2>err.txt
    expect_status $? 2
    expect_in err.txt "fxref: MISSING.FOR: File not found: No such file or directory; nothing was listed (error 53 at site 1810)"
    [ ! -e j.json ] && [ ! -e h/index.html ] || fail "the views of a run without its program wrote"
    # A printer that fails ends the run as well, and the views are complete.
    run --printer /dev/full --html full --json full.json PROG </dev/null >out.txt 2>err.txt
    expect_status $? 2
    expect_in err.txt "fxref: PROG.FOR: printer /dev/full: Out of Paper: No space left on device;"
    [ "$(tail -c 19 full.json)" = ',"complete":false}' ] ||
      fail "the JSON of a run that stopped is not a whole document that says it is not complete"
    [ "$(tail -c 8 full/index.html)" = "</html>" ] || fail "the index of a run that stopped is cut"

    # The listing is the same with views and without; the JSON on standard output is
    # the JSON of the file; the run says nothing.
    run --printer plain.prn PROG </dev/null >/dev/null 2>&1; expect_status $? 0
    run --printer viewed.prn --html h --json j.json PROG >out.txt 2>err.txt; expect_status $? 0
    cmp -s plain.prn viewed.prn || fail "the printed output differs with views on"
    [ ! -s out.txt ] || fail "standard output was written: $(head -3 out.txt)"
    [ ! -s err.txt ] || fail "the console spoke: $(head -3 err.txt)"
    run --printer viewed.prn --json - PROG >stdout.json 2>err.txt; expect_status $? 0
    cmp -s j.json stdout.json || fail "--json - wrote other bytes than --json FILE"
    [ -s h/index.html ] && [ -s h/unit-0001.html ] && [ -s h/unit-0002.html ] || fail "pages missing"

    # Nothing is made before the program is opened: a misspelt name makes no folder.
    run --html misspelt --json misspelt.json NOSUCH.f >out.txt 2>err.txt; expect_status $? 2
    [ ! -e misspelt ] && [ ! -e misspelt.json ] || fail "a run that opened no program made its views"
    # The reader of the JSON on standard output goes: the run ends as a program in a
    # pipeline does, with 141 and without a word.
    for copy in $(seq 200); do cat PROG.FOR; done >MANY.FOR
    run --printer /dev/null --json - MANY 2>err.txt | head -c 10 >/dev/null
    expect_status "${PIPESTATUS[0]}" 141
    [ ! -s err.txt ] || fail "the reader's going was told: $(cat err.txt)"

    # A JSON that cannot be written: the run goes through, and says so.
    run --printer viewed.prn --json /dev/full PROG >out.txt 2>err.txt; expect_status $? 4
    expect_in err.txt "--json: cannot write /dev/full: No space left on device"
    cmp -s plain.prn viewed.prn || fail "the printed output suffered from the JSON's fault"
    ;;
  json)
    command -v python3 >/dev/null || skip "python3 is missing"
    [ -x "$generator" ] || skip "no generator (the benchmarks are not built)"
    "$generator" 3 GEN.FOR || exit 1
    run --printer gen.prn --json gen.json GEN >/dev/null 2>err.txt; expect_status $? 0
    python3 "$here/json_check.py" gen.prn gen.json "$schema" || fail "the JSON and the pages differ"
    # The statement-numbered listing words of the sample, too (continuation lines, FORMAT).
    run --printer prog.prn --json prog.json PROG >/dev/null 2>&1; expect_status $? 0
    python3 "$here/json_check.py" prog.prn prog.json "$schema" || fail "the sample's JSON and pages differ"
    # And read the FORTRAN 77 way: each name's facts, each reference's role and line.
    run --f77 --printer prog77.prn --json prog77.json PROG >/dev/null 2>&1; expect_status $? 0
    python3 "$here/json_check.py" prog77.prn prog77.json "$schema" --f77 ||
      fail "the sample's --f77 JSON and pages differ"
    # The FORTRAN 77 reading of the program in lower case: the same pages and data (with
    # the facts and roles of that reading), and as many words linked in the listings as
    # in upper case.
    tr 'A-Z' 'a-z' <GEN.FOR >gen.f
    run --f77 --printer low.prn --json low.json --html low gen.f >/dev/null 2>&1; expect_status $? 0
    python3 "$here/json_check.py" low.prn low.json "$schema" --f77 || fail "the --f77 JSON and pages differ"
    run --f77 --printer /dev/null --html up GEN.FOR >/dev/null 2>&1; expect_status $? 0
    links() { sed -n '/^<pre class="listing">/,/^<\/pre>/p' "$1"/unit-*.html | grep -o '<a href=#' | wc -l; }
    [ "$(links low)" -eq "$(links up)" ] && [ "$(links up)" -gt 0 ] ||
      fail "words linked: $(links low) in lower case, $(links up) in upper case"
    ;;
  browser)
    for tool in /usr/bin/chromium /usr/bin/chromedriver /usr/bin/python3; do
      [ -x "$tool" ] || skip "$tool is missing"
    done
    /usr/bin/python3 -c "import selenium" 2>/dev/null || skip "python3-selenium is missing"
    run --printer prog.prn --html html PROG </dev/null >/dev/null 2>&1; expect_status $? 0
    timeout 120 /usr/bin/python3 "$here/browser_check.py" check html NPTS ||
      fail "the browser could not follow the links"
    # The FORTRAN 77 reading's pages: the same links, and the table's marks and box.
    run --f77 --printer prog77.prn --html html77 PROG </dev/null >/dev/null 2>&1; expect_status $? 0
    timeout 120 /usr/bin/python3 "$here/browser_check.py" check html77 NPTS ||
      fail "the browser could not follow the links of the --f77 pages"
    timeout 120 /usr/bin/python3 "$here/browser_check.py" names html77 NPTS ||
      fail "the --f77 table's names-only box or its links to declarations do not work"
    ;;
  many)
    command -v python3 >/dev/null || skip "python3 is missing"
    mkdir -p src sub
    cp PROG.FOR src/b.f
    cp PROG.FOR 'src/a b#1.f'
    files=(PROG.FOR src/b.f sub/../src/b.f 'src/a b#1.f' MISSING.f NOPE)
    # Refused before anything is written: files that would share a folder, a JSON
    # file that is a program or a printer file.
    run --output-dir out PROG.FOR >/dev/null 2>&1
    while IFS='|' read -r arguments message; do
      read -ra words <<<"$arguments"
      rm -rf h j.json
      run "${words[@]}" >out.txt 2>err.txt; expect_status $? 64
      expect_in err.txt "$message"
      [ ! -e h ] && [ ! -e j.json ] || fail "$arguments: refused, but the views were written"
    done <<'CASES'
--html h --json j.json PROG.FOR ./PROG.FOR|PROG.FOR and ./PROG.FOR would share the folder h/PROG.FOR
--html h --output-dir o2 -j2 src/b.f PROG.FOR index.html|index.html: its views would take the place of the index h/index.html
--json src/b.f --html h PROG.FOR src/b.f|--json src/b.f is the program
--json out/PROG.FOR.PRN --output-dir out PROG.FOR src/b.f|--json out/PROG.FOR.PRN is a printer file
CASES

    # A folder that cannot be made: nothing runs, and that is said once.
    run --html /dev/null/h --printer none.prn PROG.FOR src/b.f >out.txt 2>err.txt
    expect_status $? 4
    [ "$(cat err.txt)" = "fxref: --html: cannot make the folder /dev/null/h: Not a directory" ] ||
      fail "a folder that cannot be made: $(cat err.txt)"
    [ ! -e none.prn ] || fail "the run went on without its folder"

    # Onto one printer and into a directory of printer files, side by side.
    for mode in "--printer all.prn" "--output-dir out -j3"; do
      rm -rf h j.json out
      read -ra words <<<"$mode"
      run --html h --json j.json "${words[@]}" "${files[@]}" >out.txt 2>err.txt
      expect_status $? 2
      python3 "$here/many_check.py" "$fxref" "$schema" h j.json "${files[@]}" ||
        fail "$mode: the views differ from the runs of each file alone"
      [ -z "$(find . -name '.fxref-json-*')" ] || fail "$mode: the JSON's parts were left behind"
    done

    # Ended by a signal while it waits for the lines of a FIFO: what was written is
    # whole. The FIFO's open returns once the run has begun its file.
    mkfifo held.f
    for mode in "--printer all.prn" "--output-dir out -j1"; do
      rm -rf h j.json out
      read -ra words <<<"$mode"
      "$fxref" --html h --json j.json "${words[@]}" PROG.FOR held.f src/b.f >out.txt 2>err.txt &
      pid=$!
      exec 3>held.f
      head -3 PROG.FOR >&3
      # The run has read them: the FIFO holds nothing more (its lines are being listed).
      python3 - <<'WAIT' || fail "$mode: the run did not read the FIFO's lines"
import fcntl, struct, termios, time
bound = time.monotonic() + 60
while struct.unpack("i", fcntl.ioctl(3, termios.FIONREAD, b"\0" * 4))[0] > 0:
    if time.monotonic() > bound:
        raise SystemExit(1)
    time.sleep(0.01)
WAIT
      kill -TERM "$pid"
      wait "$pid"; expect_status $? 143
      exec 3>&-
      python3 "$here/many_check.py" "$fxref" "$schema" h j.json --held held.f PROG.FOR held.f src/b.f ||
        fail "$mode: the views of the run ended by a signal are not whole"
    done
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
exit $((failures > 0))
