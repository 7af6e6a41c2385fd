# The checks that the end-to-end test scripts share; sourced after `set -u`. A check
# that fails says so in a line "FAIL: ..." and counts in $failures; a script ends
# with `exit $((failures > 0))`.

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() {  # STATUS EXPECTED [WHAT]
  [ "$1" -eq "$2" ] || fail "${3:+$3: }exit status $1, expected $2"
}
expect_in() {  # FILE TEXT
  grep -qF -- "$2" "$1" || { fail "$1 lacks: $2"; echo "--- $1:"; cat -A "$1" | head -20; }
}
expect_empty() { [ ! -s "$1" ] || { fail "$1 is not empty"; cat -A "$1" | head -5; }; }
