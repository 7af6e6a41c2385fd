#!/usr/bin/env bash
# A sweep of the views' faults: a full disk, signals at points chosen at random, a kill
# outright. After each, no file that a JSON reader or a browser would take for whole
# lacks its mark: every *.json parses and says whether it is complete, every page ends
# as a page ends, and every index.html says that its listing is incomplete or links only
# to pages that are there and whole.
# Usage: views_faults_test.sh FXREF CASE
#   disk_full   a file-size limit that pages and the JSON reach, /dev/full as the JSON
#   signals     SIGTERM once the Nth page of a held program is there, N at random
#   kill        SIGKILL at such a point, then a run into the same places
# The points are drawn from SEED (default: the process number), which is printed.
set -u
fxref=$1 case=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"
command -v python3 >/dev/null || { echo "python3 is missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
seed=${SEED:-$$}
RANDOM=$seed
echo "seed $seed"

# A program of $1 units, each of $2 assignments.
program() {
  awk -v units="$1" -v lines="$2" 'BEGIN {
    for (u = 1; u <= units; u++) {
      printf "C UNIT %d\n      SUBROUTINE S%d(A, B)\n", u, u
      for (i = 1; i <= lines; i++) printf "      A%d = B + C%d * %d\n", i, i, u
      print "      END"
    }
  }'
}

# What a reader of the places sees: say what would be taken for whole and is not.
check_views() {
  python3 - "$@" <<'PY' || fail "after $what: the views mislead"
import json, os, re, sys
from urllib.parse import unquote
bad = []
for top in sys.argv[1:]:
    paths = [top] if os.path.isfile(top) else [
        os.path.join(d, n) for d, _, names in os.walk(top) for n in names]
    for path in paths:
        name = os.path.basename(path)
        if name.startswith("."):
            continue  # a temporary name: nothing reads it
        data = open(path, "rb").read()
        if name.endswith(".json"):
            try:
                document = json.loads(data.decode("utf-8"))
            except ValueError as error:
                bad.append(f"{path} is not JSON: {error}")
                continue
            if not isinstance(document.get("complete"), bool):
                bad.append(f"{path} does not say whether it is complete")
            for entry in document.get("files", []):
                if "units" in entry and not isinstance(entry.get("complete"), bool):
                    bad.append(f"{path}: the entry of {entry['program']} does not say")
        elif name.endswith(".html"):
            text = data.decode("utf-8")
            if not text.endswith("</html>\n"):
                bad.append(f"{path} is cut ({len(data)} bytes)")
            if name == "index.html" and "This listing is incomplete" not in text:
                for link in re.findall(r'href="?([^" >#]+)', text):
                    target = os.path.normpath(os.path.join(os.path.dirname(path), unquote(link)))
                    if not os.path.isfile(target):
                        bad.append(f"{path} links to {link}, which is not there")
                    elif not open(target, "rb").read().endswith(b"</html>\n"):
                        bad.append(f"{path} links to {link}, which is cut")
for line in bad[:20]:
    print("FAIL: " + line)
sys.exit(1 if bad else 0)
PY
}

# Waits until the file is there (the run has written it whole); fails after a minute
# without it, so that a run that never gets there does not hang the test.
await() {
  local tries=0
  until [ -e "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 6000 ] || { fail "$what: $1 never came"; return 1; }
    sleep 0.01
  done
}

# Starts the run of "$@" with held.f a FIFO fed unit by unit, and stops once the page
# that shows unit $page of held.f (at $pages) is there, with the next unit fed: the
# run waits for more lines of held.f.
held_run() {
  rm -f held.f && mkfifo held.f
  # In a process group of its own, which a kill outright takes whole, its children too.
  setsid "$fxref" "$@" >out.txt 2>err.txt &
  pid=$!
  exec 3>held.f
  program "$((page + 1))" 3 >units.f
  cat units.f >&3
  await "$pages/unit-$(printf %04d "$page").html"
}

case $case in
  disk_full)
    # Small units whose pages fit, then one whose page and the JSON do not: 48 KB.
    { program 3 2; program 1 600; } >PROG.FOR
    cp PROG.FOR Q.FOR
    (ulimit -f 48; "$fxref" --printer /dev/null --html h --json j.json PROG >out.txt 2>err.txt)
    expect_status $? 4
    expect_in err.txt "fxref: --html: cannot write h/unit-0004.html: File too large"
    expect_in err.txt "fxref: --json: cannot write j.json: File too large"
    [ "$(wc -l <err.txt)" -eq 2 ] || fail "not one sentence for each view: $(cat err.txt)"
    what="a full disk" check_views h j.json
    [ ! -e h/unit-0004.html ] || fail "the page that could not be written is there"
    [ -z "$(find . -name '.*' ! -name . -newer PROG.FOR)" ] || fail "temporary files were left"
    # Over many files onto one printer, and as the parts of runs side by side.
    for mode in "--printer /dev/null" "--output-dir out -j2"; do
      read -ra words <<<"$mode"
      rm -rf h j.json out
      (ulimit -f 48; "$fxref" "${words[@]}" --html h --json j.json PROG.FOR Q.FOR >out.txt 2>err.txt)
      status=$?
      [ "$status" -eq 4 ] || [ "$status" -eq 2 ] || fail "$mode: status $status"
      grep -q "^fxref: PROG.FOR: --html: cannot write .*File too large" err.txt ||
        fail "$mode: the pages' failure is not told: $(cat err.txt)"
      grep -q "^fxref: .*--json: cannot write .*File too large" err.txt ||
        fail "$mode: the JSON's failure is not told: $(cat err.txt)"
      what="a full disk, $mode" check_views h j.json
    done
    # A device that takes nothing as the JSON: the pages are whole, the failure told.
    rm -rf h
    { program 3 2; } >SMALL.FOR
    "$fxref" --printer /dev/null --html h --json /dev/full SMALL >out.txt 2>err.txt
    expect_status $? 4
    [ "$(cat err.txt)" = "fxref: --json: cannot write /dev/full: No space left on device" ] ||
      fail "/dev/full: $(cat err.txt)"
    what="/dev/full" check_views h
    [ -e h/index.html ] || fail "/dev/full as the JSON: the index is missing"
    ;;
  signals)
    # An index of an earlier run, linking pages that are not there.
    program 2 2 >OLD.FOR
    "$fxref" --printer /dev/null --html h OLD >/dev/null 2>&1
    rm h/unit-*.html
    for round in 1 2 3; do
      [ "$round" -eq 1 ] || rm -rf h
      page=$((RANDOM % 6 + 1)) pages=h what="SIGTERM after page $page"
      held_run --printer /dev/null --html h --json j.json held.f
      [ ! -e h/index.html ] || fail "$what: the earlier run's index stands over this run's pages"
      kill -TERM "$pid"
      wait "$pid"; expect_status $? 143
      exec 3>&-
      check_views h j.json
      expect_in h/index.html "This listing is incomplete: the run was ended by signal 15 before"
      python3 -c 'import json,sys; d=json.load(open("j.json")); sys.exit(d["complete"] is not False or len(d["units"]) < int(sys.argv[1]))' "$page" ||
        fail "$what: the JSON does not say it is incomplete, or lacks the units listed"
    done
    # Over many files: the file under way is marked, in its row and its entry.
    program 2 2 >a.f
    cp a.f c.f
    for mode in "--printer all.prn" "--output-dir out -j2"; do
      read -ra words <<<"$mode"
      rm -rf h j.json out
      page=$((RANDOM % 6 + 1)) pages=h/held.f what="$mode, SIGTERM after page $page"
      held_run "${words[@]}" --html h --json j.json a.f held.f c.f
      kill -TERM "$pid"
      wait "$pid"; expect_status $? 143
      exec 3>&-
      check_views h j.json
      expect_in h/index.html "This listing is incomplete: the run was ended by signal 15"
      grep -q '>held.f</a><td>incomplete: ' h/index.html || fail "$what: the file under way is not marked"
      python3 -c 'import json,sys; d=json.load(open("j.json")); sys.exit(d["complete"] is not False or d["files"][1]["complete"] is not False)' ||
        fail "$what: the JSON does not mark the run and the file under way"
    done
    ;;
  kill)
    for mode in "--printer all.prn" "--output-dir out -j2"; do
      read -ra words <<<"$mode"
      rm -rf h j.json out
      page=$((RANDOM % 6 + 1)) pages=h/held.f what="$mode, SIGKILL after page $page"
      program 2 2 >a.f
      held_run "${words[@]}" --html h --json j.json a.f held.f
      kill -KILL -- "-$pid"
      wait "$pid"; expect_status $? 137
      exec 3>&-
      check_views h j.json
      # Nothing half-written bears its name: what is not whole has a temporary one.
      [ ! -e j.json ] || fail "$what: the JSON bears its name"
      expect_in h/index.html "This listing is incomplete: the files are being listed"
      # The next run into the same places leaves nothing of the killed one behind.
      cp units.f held.f.whole && rm held.f && mv held.f.whole held.f
      "$fxref" "${words[@]}" --html h --json j.json a.f held.f >out.txt 2>err.txt
      expect_status $? 0
      what="$what, then a whole run" check_views h j.json
      left=$(find . -name '.*' ! -name . | grep -v '/\.\.\?$')
      [ -z "$left" ] || fail "$what: the next run left the killed one's files: $left"
    done
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
exit $((failures > 0))
