#!/usr/bin/env bash
# The program on a real terminal: fxref runs in a shell inside a detached tmux session,
# the test types at it with send-keys and reads the screen with capture-pane.
#
#   terminal_test.sh FXREF EXAMPLES
#
# Exit status 0 when every check holds, 1 at the first that does not, 77 when tmux is
# not installed.
set -u

FXREF=$1
EXAMPLES=$2
DEADLINE_SECONDS=20

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: terminal test skipped"
  exit 77
fi

WORK=$(mktemp -d)
# The server's socket lives in the work folder and goes with it.
export TMUX_TMPDIR="$WORK"
SOCKET="fxref-terminal-$$"
cleanup() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

tm() { tmux -L "$SOCKET" "$@"; }

screen() { tm capture-pane -p -t "$SESSION"; }
row() { screen | sed -n "$1p"; }
pane() { tm display-message -p -t "$SESSION" "$1"; }

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  screen | cat -v
  echo "----------------"
  exit 1
}

# Polls a check until it holds; fails with the description at the deadline. Every look
# at the screen while fxref runs goes through it: a repaint can reach the pane in more
# than one piece.
wait_for() {
  local description=$1
  shift
  local end=$((SECONDS + DEADLINE_SECONDS))
  until "$@"; do
    if ((SECONDS >= end)); then fail "timed out waiting for: $description"; fi
    sleep 0.05
  done
}

row_is() { [ "$(row "$1")" = "$2" ]; }
cursor_at() { [ "$(pane '#{cursor_x},#{cursor_y}')" = "$1" ]; }
shell_back_with() { screen | grep -qx "FXREF-EXIT=$1" && [ "$(pane '#{alternate_on}')" = 0 ]; }
no_line() { ! screen | grep -qxF "$1"; }

# A fresh shell in a 100 x 30 pane, in the work folder, in a session of its own. The
# new session comes before the old one goes: a server left without a session exits,
# and a command sent meanwhile would find it exiting.
SESSION=
shells=0
start_shell() {
  local old=$SESSION
  shells=$((shells + 1))
  SESSION=run$shells
  tm -f /dev/null new-session -d -s "$SESSION" -x 100 -y 30 -c "$WORK" \
    "env -i PATH=/usr/bin:/bin HOME='$WORK' HISTFILE=/dev/null LANG=C.UTF-8 TERM=xterm-256color \
     SOURCE_DATE_EPOCH=0 PS1='$ ' bash --norc --noprofile -i"
  tm set-option -t "$SESSION" status off >/dev/null
  [ -z "$old" ] || tm kill-session -t "$old"
  wait_for "the shell prompt" row_is 1 '$'
}

# Starts fxref with the arguments; the shell reports its exit status afterwards.
run_fxref() {
  tm send-keys -t "$SESSION" -l "'$FXREF' $*; echo FXREF-EXIT=\$?"
  tm send-keys -t "$SESSION" Enter
}

typed() { tm send-keys -t "$SESSION" -l "$1"; }
keys() { tm send-keys -t "$SESSION" "$@"; }

mkdir -p "$WORK/examples"
cp "$EXAMPLES/SAMPLE.FOR" "$WORK/examples/"

# ---- The dialogue: edited replies, a missing program, recall, resizing, the end ----

start_shell
run_fxref --printer out.prn
wait_for "the prompt at the top left" row_is 1 "PROGRAM TO XREF:"
wait_for "the cursor after the prompt" cursor_at 16,0
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the console does not own the screen"

# Refused replies move the prompt down the screen.
for n in 1 2 3 4 5; do
  typed "x,$n"
  keys Enter
done
wait_for "the sixth prompt on row 11" row_is 11 "PROGRAM TO XREF:"
wait_for "the redo line after a refused reply" row_is 2 "?Redo from start"

# A terminal smaller than the screen shows the rows up to the cursor and says it is cut.
tm resize-window -t "$SESSION" -x 60 -y 8
wait_for "the note on the last row" row_is 8 "terminal smaller than 80x25: screen cut"
wait_for "the prompt above the note" row_is 7 "PROGRAM TO XREF:"
wait_for "the rows up to the cursor" row_is 1 "PROGRAM TO XREF:x,3"
wait_for "the cursor on the prompt row" cursor_at 16,6
tm resize-window -t "$SESSION" -x 100 -y 30
wait_for "the whole screen again" row_is 1 "PROGRAM TO XREF:x,1"
wait_for "the note gone" no_line "terminal smaller than 80x25: screen cut"
wait_for "the prompt back on row 11" row_is 11 "PROGRAM TO XREF:"
wait_for "the cursor back on row 11" cursor_at 16,10

typed "examples/NOTHERE"
keys Enter
wait_for "the missing program" row_is 1 "PROGRAM examples/NOTHERE.FOR DOES NOT EXIST"
wait_for "the missing-program question" row_is 2 "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':"
keys Enter
wait_for "the prompt again" row_is 1 "PROGRAM TO XREF:"

# Up recalls the last name; Backspace and a cursor-left insertion mend it.
keys Up
wait_for "the recalled name" row_is 1 "PROGRAM TO XREF:examples/NOTHERE"
keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace
typed "SMPLEE"
keys BSpace Left Left Left Left
typed "A"
wait_for "the mended name" row_is 1 "PROGRAM TO XREF:examples/SAMPLE"
wait_for "the cursor after the insertion" cursor_at 27,0
keys Enter

# At the end the terminal is given back and the final screen's text stays behind it.
wait_for "the shell back after a normal end" shell_back_with 0
final=$(screen | grep -nxF "PROGRAM TO XREF:examples/SAMPLE" | tail -1 | cut -d: -f1)
[ -n "$final" ] || fail "the final screen was not left in the terminal"
[ "$(row $((final + 14)))" = "      END    END" ] ||
  fail "row 15 of the final screen does not show the last line read and its token"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden after the run"
grep -q "CROSS REFERENCE LISTING" "$WORK/out.prn" || fail "nothing was listed"

# ---- Ctrl-C while the operator is asked: the terminal is restored, status 130 -------

start_shell
run_fxref --printer out.prn
wait_for "the prompt" row_is 1 "PROGRAM TO XREF:"
typed "HALF"
keys C-c
wait_for "the shell back after Ctrl-C" shell_back_with 130
screen | grep -qxF "PROGRAM TO XREF:" || fail "the final screen is not left after Ctrl-C"

# ---- Escape sequences in a name and in a source file are shown, never obeyed --------

ESC=$'\033'
BEL=$'\007'
SEQUENCES=("$ESC]0;PWNED$BEL" "$ESC]2;PWNED$BEL" "$ESC[31m" "$ESC[42m" "$ESC[2J" "$ESC[10;10H"
  "$ESC[?25l" "$ESC[5A" "${ESC}c" "$ESC[?1049l" $'\233''31m')
for sequence in "${SEQUENCES[@]}"; do
  printf '      X%s = Y%s(I) + 1\r\n' "$sequence" "$sequence"
done >"$WORK/block"
for _ in $(seq 1000); do cat "$WORK/block"; done >"$WORK/ESC.FOR"
printf 'C%s\r\n      END\r\n' "$ESC[31mLAST" >>"$WORK/ESC.FOR"

no_escape_on_screen() { ! tm capture-pane -e -p -t "$SESSION" | grep -q "$ESC"; }
terminal_untouched() {
  [ "$(pane '#{pane_title}')" = "$title" ] || fail "the pane title changed to $(pane '#{pane_title}')"
  no_escape_on_screen || fail "colours or other attributes reached the screen"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor was hidden"
}

start_shell
title=$(pane '#{pane_title}')
# The name, given on the command line, is shown as typed and again in the question. It
# comes from a file: typed into the shell, its escape bytes would drive the shell instead.
printf '%s' "${ESC}]0;PWNED${BEL}${ESC}[31mRED${ESC}[?25l" >"$WORK/name"
run_fxref --printer esc.prn '"$(cat name)"'
wait_for "the missing-program question" row_is 2 "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':"
wait_for "the name shown as glyphs" row_is 1 "PROGRAM ←]0;PWNED•←[31mRED←[?25l.FOR DOES NOT EXIST"
terminal_untouched
typed END
keys Enter
wait_for "the shell back after END" shell_back_with 1
terminal_untouched

# Without a UTF-8 locale every byte outside 32 to 126 is shown as '?'.
start_shell
tm send-keys -t "$SESSION" -l "LC_ALL=C '$FXREF' --printer esc.prn \"\$(cat name)\"; echo FXREF-EXIT=\$?"
tm send-keys -t "$SESSION" Enter
wait_for "the question in the C locale" row_is 2 "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':"
wait_for "the name shown as '?'" row_is 1 "PROGRAM ?]0;PWNED??[31mRED?[?25l.FOR DOES NOT EXIST"
terminal_untouched
typed END
keys Enter
wait_for "the shell back after END" shell_back_with 1

start_shell
run_fxref --printer esc.prn ESC
end=$((SECONDS + 3 * DEADLINE_SECONDS))
until shell_back_with 0; do
  ((SECONDS < end)) || fail "the listing of ESC.FOR did not end"
  terminal_untouched
  sleep 0.02
done
terminal_untouched
screen | grep -qxF "      END    END" || fail "the last line read is not in the final screen"

# ---- A printer command's own output waits until the terminal is given back ----------

start_shell
run_fxref --printer "'|echo request id is lp-42; nosuchprinter-fxref; cat >piped.prn'" examples/SAMPLE
wait_for "the shell back after a printer command" shell_back_with 0
# Top to bottom: the final screen's rows, then what the command wrote, then the status.
line_of() { screen | grep -nF -- "$1" | tail -1 | cut -d: -f1; }
last_row=$(line_of "      END    END")
request=$(line_of "request id is lp-42")
missing=$(line_of "not found")  # the shell's own words for the missing command
status_line=$(line_of "FXREF-EXIT=0")
[ -n "$last_row" ] || fail "the final screen was not left in the terminal"
[ -n "$request" ] && [ -n "$missing" ] || fail "what the printer command wrote is not shown"
((last_row < request && request < missing && missing < status_line)) ||
  fail "the printer command's output is not shown after the final screen"
screen | grep -qxF "PROGRAM TO XREF:examples/SAMPLE" || fail "the prompt row was drawn over"
grep -q "CROSS REFERENCE LISTING" "$WORK/piped.prn" || fail "nothing reached the command"

# ---- A FIFO as the program: each line stands on row 15 while the next is awaited ----

start_shell
mkfifo "$WORK/held.f"
exec 8<>"$WORK/held.f"  # the writer, holding the FIFO open between its lines
run_fxref --printer held.prn held.f
console_on() { [ "$(pane '#{alternate_on}')" = 1 ]; }
wait_for "the console" console_on
printf '      ALPHA = 1\r\n' >&8
row_has() { row "$1" | grep -qF -- "$2"; }
wait_for "the first line on row 15 before the second comes" row_has 15 "ALPHA = 1"
printf '      BETA = 2\r\n' >&8
wait_for "the second line on row 15" row_has 15 "BETA = 2"
printf '      END\r\n' >&8
exec 8>&-
wait_for "the shell back after the FIFO" shell_back_with 0

# ---- Many files: a progress line on standard error, taken away at the end ------------

start_shell
cp "$EXAMPLES/SAMPLE.FOR" "$WORK/a.f"
mkfifo "$WORK/slow.f"  # the second file waits for its writer, with the first one done
run_fxref --output-dir listings -j 1 a.f ./slow.f
progress_shows() { screen | grep -qE "^fxref: $1 of 2 files, [0-9.]+ files/s *\$"; }
wait_for "the progress line with one file done" progress_shows 1
[ "$(pane '#{alternate_on}')" = 0 ] || fail "a run over many files took the screen"
cat "$WORK/a.f" >"$WORK/slow.f"
wait_for "the shell back after the files" shell_back_with 0
screen | grep -q "^fxref:" && fail "the progress line was left on the screen"
for listed in a.f slow.f; do
  grep -q "CROSS REFERENCE LISTING" "$WORK/listings/$listed.PRN" || fail "$listed was not listed"
done

echo "terminal session: all checks passed"
