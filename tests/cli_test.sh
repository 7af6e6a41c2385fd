#!/usr/bin/env bash
# End-to-end checks of the built program against real destinations and the command
# line. Usage: cli_test.sh FXREF EXAMPLES_DIR CASE
set -u
. "$(dirname "$0")/checks.sh"
fxref=$1 examples=$2 case=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$examples/SAMPLE.FOR" PROG.FOR
export SOURCE_DATE_EPOCH=1710407130 TZ=UTC

# Runs fxref with a time limit, so that a loop shows as a failure, not a hang.
run() { timeout 20 "$fxref" "$@"; }

case $case in
  listing_to_a_file)
    printf 'PROG\n' | run --printer out.prn >console.txt; expect_status $? 0
    expect_in out.prn "PROGRAM NAME:PROG.FOR"
    expect_in out.prn "    1      PROGRAM MEAN"
    [ ! -e LPT1.PRN ] || fail "LPT1.PRN written although --printer was given"
    ;;
  default_printer_file)
    printf 'PROG\n' | run >console.txt; expect_status $? 0
    expect_in LPT1.PRN "PROGRAM NAME:PROG.FOR"
    ;;
  program_argument)
    # The program named on the command line stands for the first reply; a scripted run
    # that goes well says nothing.
    run --printer out.prn PROG </dev/null >console.txt 2>err.txt; expect_status $? 0
    expect_in out.prn "PROGRAM NAME:PROG.FOR"
    expect_empty console.txt
    expect_empty err.txt
    ;;
  argument_forms)
    # Each form of program name: the file it opens, as the page header names it, or the
    # question about the missing program (standard input has ended after it: status 2).
    # A reply typed at the prompt keeps the rule of replies: ".FOR" is always appended.
    mkdir src sub
    cp PROG.FOR covar.f
    cp PROG.FOR src/DGESVD.FOR
    cp PROG.FOR sub/PROG.FOR
    printf '      BARE = 1\r\n' >BOTH
    printf '      WITHFOR = 1\r\n' >BOTH.FOR
    # HOW ARGUMENT STATUS EXPECTED: a piece of the printed output (status 0) or a line of
    # the console
    while read -r how argument status expected; do
      rm -f out.prn
      if [ "$how" = typed ]; then
        printf '%s\n' "$argument" | run --printer out.prn >console.txt 2>err.txt
      else
        run --printer out.prn "$argument" </dev/null >console.txt 2>err.txt
      fi
      got=$? expected=${expected//_/ }  # _ stands for a blank
      [ "$got" -eq "$status" ] || fail "$how $argument: exit status $got, expected $status"
      if [ "$status" -eq 0 ]; then
        grep -qF -- "$expected" out.prn || fail "$how $argument: no '$expected' in the printed output"
      else
        grep -qxF -- "$expected" console.txt || { fail "$how $argument: no '$expected' on the console"; cat console.txt; }
      fi
    done <<'TABLE'
argument PROG            0 PROGRAM NAME:PROG.FOR
argument PROG.FOR        0 PROGRAM NAME:PROG.FOR_
argument covar.f         0 PROGRAM NAME:covar.f_
argument ./covar.f       0 PROGRAM NAME:./covar.f_
argument src/DGESVD.FOR  0 PROGRAM NAME:src/DGESVD.FOR_
argument sub/PROG        0 PROGRAM NAME:sub/PROG.FOR
argument BOTH            0 WITHFOR
argument ./BOTH          0 BARE
argument missing.f       2 PROGRAM_missing.f_DOES_NOT_EXIST_
argument src/missing.f   2 PROGRAM_src/missing.f_DOES_NOT_EXIST_
argument NOPE            2 PROGRAM_NOPE.FOR_DOES_NOT_EXIST_
argument src/NOPE        2 PROGRAM_src/NOPE.FOR_DOES_NOT_EXIST_
typed    covar.f         2 PROGRAM_covar.f.FOR_DOES_NOT_EXIST_
typed    PROG.FOR        2 PROGRAM_PROG.FOR.FOR_DOES_NOT_EXIST_
typed    PROG            0 PROGRAM NAME:PROG.FOR
TABLE
    ;;
  full_disk_printer)
    # /dev/full takes nothing: the operator is asked to repair the printer; with no
    # key to come the run ends.
    printf 'PROG\n' | run --printer /dev/full >console.txt; expect_status $? 2
    expect_in console.txt "FIX THE PRINTER AND STRIKE A KEY WHEN READY "
    expect_in console.txt "STOP in line 65500"
    ;;
  missing_printer_directory)
    printf 'PROG\n\n' | run --printer nowhere/out.prn >console.txt; expect_status $? 3
    expect_in console.txt "ERROR= 68  ON LINE NUMBER= 1020 "
    expect_in console.txt "Device Unavailable in line 65500"
    ;;
  printer_on_standard_output)
    printf 'PROG\n' | run --printer - >listing.txt 2>console.txt; expect_status $? 0
    expect_in listing.txt "PROGRAM NAME:PROG.FOR"
    expect_in console.txt "PROGRAM TO XREF:PROG"
    if grep -q "PROGRAM TO XREF" listing.txt; then fail "dialogue on standard output"; fi
    ;;
  printer_command)
    printf 'PROG\n' | run --printer '|cat >piped.prn' >console.txt; expect_status $? 0
    expect_in piped.prn "PROGRAM NAME:PROG.FOR"
    printf 'PROG\n' | run --printer out.prn >/dev/null
    cmp -s piped.prn out.prn || fail "the pipe got other bytes than the file"
    ;;
  missing_program_then_end)
    printf 'NOPE\nEND\n' | run --printer out.prn >console.txt; expect_status $? 1
    expect_in console.txt "PROGRAM NOPE.FOR DOES NOT EXIST "
    expect_in console.txt "STOP in line 65500"
    ;;
  missing_program_then_good_name)
    # NOPE, answered end; an empty name (.FOR), answered with Enter; then PROG.
    printf 'NOPE\nend\n\n\nPROG\n' | run --printer out.prn >console.txt; expect_status $? 0
    expect_in out.prn "PROGRAM NAME:PROG.FOR"
    expect_in console.txt "PROGRAM .FOR DOES NOT EXIST "
    [ "$(grep -c 'DOES NOT EXIST' console.txt)" -eq 2 ] || fail "expected two missing-program questions"
    ;;
  end_of_input_at_each_question)
    run --printer out.prn </dev/null >console.txt; expect_status $? 2
    printf 'NOPE\n' | run --printer out.prn >console.txt; expect_status $? 2
    printf 'PROG\n' | run --printer /dev/full >console.txt; expect_status $? 2
    ;;
  directory_named_as_program)
    mkdir DIR.FOR
    printf 'DIR\nEND\n' | run --printer out.prn >console.txt; expect_status $? 1
    expect_in console.txt "PROGRAM DIR.FOR DOES NOT EXIST "
    ;;
  bad_options)
    run --frobnicate </dev/null >out.txt 2>err.txt; expect_status $? 64
    expect_in err.txt "unknown option"
    run --printer-timeout nope </dev/null >out.txt 2>err.txt; expect_status $? 64
    for arguments in '--output-dir out' '--output-dir= PROG' '-j 0 A B' '-j2000 A B' '--jobs=x A B' \
                     '-j' '--printer x.prn --output-dir out PROG'; do
      # shellcheck disable=SC2086  # the words of each row are the arguments
      run $arguments </dev/null >out.txt 2>err.txt; expect_status $? 64
      [ "$(head -c 7 err.txt)" = "fxref: " ] || fail "$arguments: $(cat err.txt)"
    done
    # Onto one printer the files go one after the other: -j would do nothing there.
    for arguments in '-j 2 A B' '--jobs=4 --printer x.prn A B' '-j1 PROG'; do
      # shellcheck disable=SC2086
      run $arguments </dev/null >out.txt 2>err.txt; expect_status $? 64 "$arguments"
      [ "$(head -1 err.txt)" = "fxref: -j needs --output-dir: onto one printer the files are listed one after the other" ] ||
        fail "$arguments: $(head -1 err.txt)"
    done
    run -j ' 4' --output-dir out A B </dev/null >out.txt 2>err.txt; expect_status $? 64 "-j ' 4'"
    [ ! -e out ] && [ ! -e x.prn ] || fail "a refused command line made a file"
    run --help </dev/null >out.txt; expect_status $? 0
    expect_in out.txt "usage: fxref"
    run --version </dev/null >out.txt; expect_status $? 0
    expect_in out.txt "fxref "
    expect_in out.txt "Copyright (C) 2026 the fxref authors."
    expect_in out.txt "License MIT"
    ;;
  console_that_cannot_be_used)
    # Where the console cannot be written or read, the error trap cannot be shown
    # either: the run ends with status 3, nothing printed, and standard error says why.
    export LC_ALL=C
    printf 'PROG\n' | run --printer out.prn >/dev/full 2>err.txt; expect_status $? 3
    printf 'fxref: the console (standard output) cannot be written: No space left on device\n' >expected.txt
    cmp -s expected.txt err.txt || { fail "unexpected standard error"; cat -A err.txt; }
    [ ! -s out.prn ] || fail "a listing was printed to a console that cannot be written"
    run --printer out.prn </ >console.txt 2>err.txt; expect_status $? 3
    printf 'fxref: the console (standard input) cannot be read: Is a directory\n' >expected.txt
    cmp -s expected.txt err.txt || { fail "unexpected standard error"; cat -A err.txt; }
    ;;
  closed_standard_descriptors)
    # A standard descriptor closed at the start is /dev/null: no file that fxref opens
    # takes its number, so the dialogue and the messages never land in the listing, and
    # the listing is never read as the replies.
    printf 'PROG\n' | run --printer reference.prn >/dev/null
    printf 'PROG\n' | run --printer out.prn >&-; expect_status $? 0
    cmp -s reference.prn out.prn || { fail "standard output closed: the listing differs"; cat -A out.prn | head -3; }
    # No input: the run ends at the first question.
    run --printer out.prn <&- >console.txt; expect_status $? 2
    expect_in console.txt "STOP in line 65500"
    # With the listing on standard output the dialogue goes to standard error.
    run --printer - PROG </dev/null >listing.txt 2>&-; expect_status $? 0
    cmp -s reference.prn listing.txt || fail "standard error closed: the listing differs"
    ;;
  printer_timeout_limits)
    # From a millisecond, the unit the time-out is kept in, to 365 days; the message and
    # --help name the limits.
    range="from 0.001 to 31536000 (365 days)"
    for seconds in 0.001 0.0015 1.5 30 31536000; do
      run --printer out.prn --printer-timeout "$seconds" PROG </dev/null >console.txt 2>err.txt
      expect_status $? 0
    done
    for seconds in 0 -1 0.0009 31536000.5 1e8 nan inf '' 1s 0x10 1e3 ' 5' '5 ' +5; do
      run --printer out.prn --printer-timeout "$seconds" PROG </dev/null >console.txt 2>err.txt
      expect_status $? 64
      expect_in err.txt "fxref: --printer-timeout takes a number of seconds $range, not '$seconds'"
    done
    run --help </dev/null >out.txt; expect_in out.txt "$range"
    ;;
  empty_printer_command)
    # A bar with no command after it would throw the listing away: a bad option.
    for printer in '|' '|   ' "$(printf '|\t \n')"; do
      printf 'PROG\n' | run --printer "$printer" >out.txt 2>err.txt; expect_status $? 64
      [ "$(head -1 err.txt)" = "fxref: --printer '|' needs a command after the bar" ] ||
        fail "error line for '$printer': $(head -1 err.txt)"
      expect_in err.txt "usage: fxref"
      [ ! -s out.txt ] || fail "output on standard output for '$printer'"
    done
    [ ! -e LPT1.PRN ] || fail "a printer file was made"
    ;;
  typo_keeps_the_previous_listing)
    # The printer file is opened at start-up, but an earlier listing in it stays until
    # the first byte of the new one: a misspelt program name destroys nothing.
    printf 'PROG\n' | run --printer fresh.prn >/dev/null
    head -c 200000 /dev/urandom >old.prn  # longer than the new listing
    for answers in 'TYPO\nEND\n' 'TYPO\n'; do
      cp old.prn LPT1.PRN
      printf "$answers" | run >console.txt
      expect_in console.txt "PROGRAM TYPO.FOR DOES NOT EXIST "
      cmp -s old.prn LPT1.PRN || fail "the earlier listing changed ($answers)"
    done
    run TYPO </dev/null >console.txt; expect_status $? 2
    cmp -s old.prn LPT1.PRN || fail "the earlier listing changed (TYPO on the command line)"
    # The new listing replaces all of the old one.
    printf 'TYPO\n\nPROG\n' | run >console.txt; expect_status $? 0
    cmp -s fresh.prn LPT1.PRN || fail "LPT1.PRN is not the new listing alone"
    ;;
  printer_is_the_program)
    # The listing never goes over the program it lists, whatever name leads to it. On
    # the command line: one line on standard error, status 64, and nothing touched.
    cp PROG.FOR SELF.FOR
    ln SELF.FOR HARD.PRN
    ln -s SELF.FOR SOFT.PRN
    mkdir other && cp PROG.FOR other/mixed.for
    refused() {  # EXPECTED_NAME ARGUMENTS...: the run is refused before it starts
      local name=$1
      shift
      cp SELF.FOR before.for
      run "$@" </dev/null >out.txt 2>err.txt; expect_status $? 64
      [ "$(cat err.txt)" = "fxref: $name is the printer's file: the listing would write over it" ] ||
        fail "$*: standard error: $(cat err.txt)"
      [ ! -s out.txt ] || fail "$*: something on standard output"
      cmp -s before.for SELF.FOR || fail "$*: the program changed"
    }
    refused SELF.FOR --printer SELF.FOR SELF
    refused SELF.FOR --printer HARD.PRN SELF
    refused SELF.FOR --printer SOFT.PRN SELF
    refused SELF.FOR --printer SELF.FOR '  SELF  '            # the reply rule applies
    refused other/MIXED.FOR --printer other/mixed.for other/MIXED  # found ignoring case
    ln -s SELF.FOR LPT1.PRN
    refused SELF.FOR SELF
    rm LPT1.PRN
    cp SELF.FOR before.for
    run --printer - SELF </dev/null >>SELF.FOR 2>err.txt; expect_status $? 64
    cmp -s before.for SELF.FOR || fail "--printer - >>SELF.FOR: the program changed"
    # Named in the dialogue, the printer being open by then: the open is refused and
    # the operator asked again, as after any failed open.
    printf 'SELF\nEND\n' | run --printer HARD.PRN >console.txt 2>err.txt; expect_status $? 1
    printf '%s\n' "PROGRAM TO XREF:SELF" "PROGRAM SELF.FOR IS THE PRINTER FILE " \
      "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':END" "" "STOP in line 65500" >expected.txt
    cmp -s expected.txt console.txt || { fail "unexpected transcript"; diff expected.txt console.txt; }
    cmp -s before.for SELF.FOR || fail "named in the dialogue: the program changed"
    printf 'SELF\n\nPROG\n' | run --printer SOFT.PRN >console.txt 2>err.txt; expect_status $? 0
    expect_in SELF.FOR "PROGRAM NAME:PROG.FOR"  # where the operator sent it
    ;;
  many_files_as_single_runs)
    # Listed in one run, each file prints the bytes that a run on it alone prints: onto
    # one printer one after the other, in the order given; into a directory each into
    # its own printer file, whatever the number at a time. Nothing is said on the
    # console. The sources are the golden cases, a bare name among them.
    mkdir src single
    for golden in "$examples"/../tests/golden/*/; do
      name=$(basename "$golden")
      cp "$golden/PROG.FOR" "src/$name.f"
    done
    files=(src/*.f PROG)
    for file in "${files[@]}"; do
      run --printer "single/$(basename "$file").prn" "$file" </dev/null >/dev/null; expect_status $? 0
    done
    concatenated() { for file in "${files[@]}"; do cat "single/$(basename "$file").prn"; done; }
    run --printer all.prn "${files[@]}" </dev/null >console.txt 2>err.txt; expect_status $? 0
    cmp -s all.prn <(concatenated) || fail "onto one printer: not the single runs one after the other"
    expect_empty console.txt
    # Some of the cases are written in FORTRAN 77: one line for the whole run says so.
    one_hint() {
      [ "$(wc -l <err.txt)" -eq 1 ] &&
        grep -qE '^fxref: [0-9]+ of [0-9]+ files look like FORTRAN 77 \(.*\): --f77 reads them as compilers do$' err.txt ||
        { fail "$1: standard error is not one hint"; cat err.txt; }
    }
    one_hint "onto one printer"
    run --printer - "${files[@]}" </dev/null >stdout.prn 2>err.txt; expect_status $? 0
    cmp -s stdout.prn <(concatenated) || fail "onto standard output: not the single runs"
    for jobs in 1 3 default; do
      rm -rf out
      if [ "$jobs" = default ]; then j=(); else j=(-j "$jobs"); fi
      run --output-dir out "${j[@]}" "${files[@]}" </dev/null >console.txt 2>err.txt
      expect_status $? 0
      for file in "${files[@]}"; do
        printer=out/$file.PRN
        [ "$file" = PROG ] && printer=out/PROG.FOR.PRN
        cmp -s "$printer" "single/$(basename "$file").prn" || fail "-j $jobs: $printer differs"
      done
      [ "$(find out -type f | wc -l)" -eq "${#files[@]}" ] || fail "-j $jobs: other files in out"
      expect_empty console.txt
      one_hint "-j $jobs"
    done
    ;;
  exit_status_table)
    # The exit status of a run over many files is the highest of its files' statuses;
    # each file that is not listed to its end is told in one line on standard error,
    # and the others are listed. A command line that would write over a program, or
    # put two listings into one file, is refused before anything is listed.
    mkdir dir.f
    cp PROG.FOR a.f
    cp PROG.FOR b.f
    # STATUS # ARGUMENTS # A LINE OF STANDARD ERROR (- for none)
    while IFS='#' read -r status arguments message; do
      rm -rf out ./*.prn
      eval "set -- $arguments"
      run "$@" </dev/null >console.txt 2>err.txt
      got=$?
      [ "$got" -eq "$status" ] || fail "$arguments: exit status $got, expected $status"
      if [ "$message" = - ]; then
        expect_empty err.txt
      else
        grep -qxF -- "$message" err.txt || { fail "$arguments: standard error lacks: $message"; cat err.txt; }
      fi
      expect_empty console.txt
    done <<'TABLE'
0#--printer x.prn a.f b.f PROG#-
2#--printer x.prn a.f nope.f b.f#fxref: nope.f: File not found: No such file or directory; nothing was listed (error 53 at site 1810)
2#--output-dir out a.f dir.f b.f#fxref: dir.f: Bad file number: Is a directory; nothing was listed (error 52 at site 1810)
4#--printer /dev/full a.f b.f#fxref: b.f: printer /dev/full: Out of Paper: No space left on device; /dev/full was sent the listing up to line 32 (error 27 at site 5090)
2#--printer x.prn a.f 'A,B'#fxref: A,B: the reply rule refuses this name (name the file with its extension)
3#--output-dir /dev/null/out a.f nope.f#fxref: a.f: printer /dev/null/out/a.f.PRN: Device Unavailable: Not a directory; nothing was listed (error 68 at site 1020), then Device Unavailable: Not a directory (error 68 at site 65500) while stopping
4#--printer '|cat >/dev/null; exit 3' a.f b.f#fxref: the printer command exited with status 3
64#--output-dir out a.f b.f ./a.f#fxref: a.f and ./a.f would share the printer file out/a.f.PRN
64#--output-dir . a.f a.f.PRN#fxref: ./a.f.PRN, the printer file of a.f, is a program to be listed: the listing would write over it
64#--printer a.f b.f a.f#fxref: a.f is the printer's file: the listing would write over it
TABLE
    # The files around a failing one are listed all the same; a program that could not
    # be opened leaves no printer file behind.
    run --output-dir out a.f nope.f b.f </dev/null >/dev/null 2>&1; expect_status $? 2
    [ -s out/a.f.PRN ] && [ -s out/b.f.PRN ] || fail "the files around a missing one were not listed"
    [ ! -e out/nope.f.PRN ] || fail "a printer file was left for a missing program"
    # One that was there before the run stays, as it was.
    : >out/nope.f.PRN
    run --output-dir out a.f nope.f b.f </dev/null >/dev/null 2>&1; expect_status $? 2
    [ -e out/nope.f.PRN ] || fail "an earlier printer file was removed for a missing program"
    cmp -s PROG.FOR a.f || fail "a program was written over"
    ;;
  silence_rule)
    # With the program on the command line and standard input not a terminal, a run that
    # ends normally writes nothing to the console; questions, errors and the STOP line
    # appear, with the dialogue before them, as they always did. Replies from standard
    # input are shown as always. With --printer - the console is standard error.
    mkdir minpack
    # REPLY (- for none) | ARGUMENTS | STATUS | THE CONSOLE, LINES JOINED BY ~ | STANDARD
    # ERROR, WHEN IT IS NOT THE CONSOLE
    while IFS='|' read -r reply arguments status expected said; do
      eval "set -- $arguments"
      if [ "$reply" = - ]; then
        run "$@" </dev/null >stdout.txt 2>stderr.txt
      else
        printf '%s\n' "$reply" | run "$@" >stdout.txt 2>stderr.txt
      fi
      got=$?
      [ "$got" -eq "$status" ] || fail "$reply $arguments: exit status $got, expected $status"
      console=stdout.txt other=stderr.txt
      case $arguments in *'--printer -'*) console=stderr.txt other= ;; esac
      if [ -z "$expected" ]; then
        expect_empty "$console"
      else
        printf '%s\n' "$expected" | tr '~' '\n' >expected.txt
        cmp -s expected.txt "$console" || { fail "$reply $arguments: the console"; diff expected.txt "$console"; }
      fi
      # A run that failed says so once on standard error, after the dialogue: what failed,
      # the system's reason, what was kept. A full disk (/dev/full, written in blocks) also
      # says how much it could not take.
      if [ -n "$other" ]; then
        grep -v "bytes of printed output could not be written" "$other" >said.txt
        [ "$(cat said.txt)" = "$said" ] || { fail "$reply $arguments: standard error"; cat said.txt; }
      fi
    done <<'TABLE'
-|--printer out.prn PROG|0|
-|--printer out.prn PROG.FOR|0|
-|--printer - PROG|0|
-|--printer out.prn NOPE|2|PROGRAM TO XREF:NOPE~PROGRAM NOPE.FOR DOES NOT EXIST ~HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':~STOP in line 65500|fxref: NOPE.FOR: File not found: No such file or directory; nothing was listed (error 53 at site 1810)
-|--printer - NOPE|2|PROGRAM TO XREF:NOPE~PROGRAM NOPE.FOR DOES NOT EXIST ~HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':~STOP in line 65500~fxref: NOPE.FOR: File not found: No such file or directory; nothing was listed (error 53 at site 1810)|
-|--printer /dev/full PROG|2|PROGRAM TO XREF:PROG~FIX THE PRINTER AND STRIKE A KEY WHEN READY ~STOP in line 65500|fxref: PROG.FOR: printer /dev/full: Out of Paper: No space left on device; /dev/full was sent the listing up to line 32 (error 27 at site 5090)
-|--printer nowhere/out.prn PROG|3|ERROR= 68  ON LINE NUMBER= 1020 ~HIT 'ENTER' TO CONTINUE ~Device Unavailable in line 65500|fxref: PROG.FOR: printer nowhere/out.prn: Device Unavailable: No such file or directory; nothing was listed (error 68 at site 1020), then Device Unavailable: No such file or directory (error 68 at site 65500) while stopping
PROG|--printer out.prn|0|PROGRAM TO XREF:PROG
END|--printer out.prn NOPE|1|PROGRAM TO XREF:NOPE~PROGRAM NOPE.FOR DOES NOT EXIST ~HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':END~~STOP in line 65500
-|--printer out.prn minpack|2|PROGRAM TO XREF:minpack~PROGRAM minpack.FOR DOES NOT EXIST ~HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':~STOP in line 65500|fxref: minpack is a directory, and minpack.FOR does not exist: name a program file; nothing was listed (error 53 at site 1810)
TABLE
    ;;
  outputs_apart)
    # Before anything is written, every output is checked against the programs and the
    # other outputs by the file it writes into, and none may lie in the HTML folder: a
    # clash is refused in one sentence naming both, status 64, and nothing is written,
    # no file made or emptied, no folder made. Devices never clash.
    cp PROG.FOR a.f
    cp PROG.FOR b.f
    cp PROG.FOR S.FOR
    mkdir h
    cp PROG.FOR h/unit-0001.html
    : >out.txt
    : >err.txt
    snapshot() { find . -path ./err.txt -prune -o -path ./out.txt -prune -o -printf '%p %s %T@\n' | sort; }
    # ARGUMENTS # WHERE STANDARD OUTPUT GOES (- for a file of its own) # STANDARD ERROR
    while IFS='#' read -r arguments output message; do
      eval "set -- $arguments"
      message=${message//@PWD@/$(pwd -P)}
      before=$(snapshot)
      if [ "$output" = - ]; then
        run "$@" </dev/null >out.txt 2>err.txt
      else
        run "$@" </dev/null >>"$output" 2>err.txt
      fi
      expect_status $? 64 "$arguments"
      [ "$(cat err.txt)" = "$message" ] || { fail "$arguments: standard error"; cat err.txt; }
      [ "$(snapshot)" = "$before" ] || fail "$arguments: refused, but something was written"
    done <<'TABLE'
--printer all.prn --json all.prn a.f b.f#-#fxref: --json all.prn is the printer's file: the JSON would write over it
--output-dir o --json o/a.f.PRN a.f b.f#-#fxref: --json o/a.f.PRN is a printer file: the JSON would write over it
--html h --printer /dev/null h/unit-0001.html#-#fxref: h/unit-0001.html, a program to be listed, lies in the folder of --html h: the pages would write over it
--printer h/index.html --html h PROG.FOR#-#fxref: the printer's file h/index.html lies in the folder of --html h: the pages would write over it
--json h/index.html --html h PROG.FOR#-#fxref: --json h/index.html lies in the folder of --html h: the pages would write over it
--json h2/index.html --html h2 PROG.FOR#-#fxref: --json h2/index.html lies in the folder of --html h2: the pages would write over it
--output-dir h --html h a.f b.f#-#fxref: the printer file h/a.f.PRN of a.f lies in the folder of --html h: the pages would write over it
--json - --printer /dev/null S#S.FOR#fxref: --json - (standard output, @PWD@/S.FOR) is the program S.FOR: the JSON would write over it
--json - --printer /dev/null a.f b.f#b.f#fxref: --json - (standard output, @PWD@/b.f) is the program b.f: the JSON would write over it
--printer - a.f b.f#b.f#fxref: b.f is the printer's file: the listing would write over it
TABLE
    # Two outputs may both be a device.
    run --printer /dev/null --json /dev/null a.f b.f </dev/null >out.txt 2>err.txt
    expect_status $? 0 "onto /dev/null twice"
    expect_empty err.txt
    cmp -s PROG.FOR S.FOR && cmp -s PROG.FOR b.f || fail "a program was written over"
    ;;
  include_of_an_output)
    # An INCLUDE line that names a file the run writes (its printer's file, a printer
    # file of a run over many files, the JSON file, standard output when it is that, a
    # file in the folder of the pages) leaves it out: the listing's notice says so, a
    # sentence names both the INCLUDE file as written and the output, and the status
    # is 5.
    cp PROG.FOR a.f
    mkdir h
    printf '      Y = 1\r\n' >h/x.inc
    : >all.json
    : >old.json
    including() { printf "      SUBROUTINE S\r\n      INCLUDE '%s'\r\n      X = 1\r\n      END\r\n" "$2" >"$1"; }
    # ARGUMENTS # THE INCLUDE LINE'S FILE # STANDARD OUTPUT (- none) # PRINTER FILE # SENTENCE
    while IFS='#' read -r arguments included output printed sentence; do
      including I.FOR "$included"
      eval "set -- $arguments"
      if [ "$output" = - ]; then
        run "$@" </dev/null >/dev/null 2>err.txt
      else
        run "$@" </dev/null >"$output" 2>err.txt
      fi
      expect_status $? 5 "$arguments"
      expect_in "$printed" "     **** INCLUDE FILE '$included' IS WRITTEN BY THIS RUN: NOT READ"
      expect_in "$printed" "    3       X = 1"
      grep -qxF -- "fxref: $sentence" err.txt || { fail "$arguments: standard error lacks: $sentence"; cat err.txt; }
    done <<'TABLE'
--f77 --printer out.prn I.FOR#out.prn#-#out.prn#I.FOR: INCLUDE 'out.prn' names the printer's file out.prn, which this run writes: it was left out
--f77 --printer out.prn --json old.json I.FOR#old.json#-#out.prn#I.FOR: INCLUDE 'old.json' names the JSON file old.json, which this run writes: it was left out
--f77 --printer out.prn --json - I.FOR#so.txt#so.txt#out.prn#I.FOR: INCLUDE 'so.txt' names --json - (standard output), which this run writes: it was left out
--f77 --printer out.prn --html h I.FOR#h/x.inc#-#out.prn#I.FOR: INCLUDE 'h/x.inc' names a file in the folder of --html h, which this run writes: it was left out
--f77 --printer all.prn a.f I.FOR#all.prn#-#all.prn#I.FOR: INCLUDE 'all.prn' names the printer's file all.prn, which this run writes: it was left out
--f77 --printer all.prn --json all.json a.f I.FOR#all.json#-#all.prn#I.FOR: INCLUDE 'all.json' names the JSON file all.json, which this run writes: it was left out
--f77 --output-dir o a.f I.FOR#o/a.f.PRN#-#o/I.FOR.PRN#I.FOR: INCLUDE 'o/a.f.PRN' names the printer file o/a.f.PRN, which this run writes: it was left out
--f77 --output-dir o I.FOR a.f#o/a.f.PRN#-#o/I.FOR.PRN#I.FOR: INCLUDE 'o/a.f.PRN' names the printer file o/a.f.PRN, which this run writes: it was left out
TABLE
    ;;
  fortran77_hint)
    # After a run in the default reading whose program shows FORTRAN 77 forms, one line
    # on standard error suggests --f77, in a quiet run too; the FORTRAN 77 reading, and
    # a program without them, say nothing. An END DO after a label is no END line.
    printf '*     STAR\r\n      SUBROUTINE S(X)\r\n      IF (X .GT. 0) THEN\r\n      X = 1\r\n      END IF\r\n      END\r\n' >BOTH.f
    printf '      SUBROUTINE T\r\n      DO I = 1, 2\r\n      END DO\r\n      END\r\n' >DO.f
    printf '      SUBROUTINE T\r\n      DO 10 I = 1, 2\r\n   10 END DO\r\n      END\r\n' >LABEL.f
    printf '*     A NOTE\r\n      X = 1\r\n      END\r\n' >STAR.f
    # ARGUMENTS # STANDARD ERROR (- for nothing)
    while IFS='#' read -r arguments message; do
      eval "set -- $arguments"
      run --printer out.prn "$@" </dev/null >console.txt 2>err.txt
      expect_status $? 0 "$arguments"
      expect_empty console.txt
      if [ "$message" = - ]; then
        expect_empty err.txt
      else
        [ "$(cat err.txt)" = "$message" ] || { fail "$arguments: standard error"; cat err.txt; }
      fi
    done <<'TABLE'
BOTH.f#fxref: BOTH.f looks like FORTRAN 77 (END IF ends a unit, comment lines that begin with * are numbered): --f77 reads it as compilers do
DO.f#fxref: DO.f looks like FORTRAN 77 (END DO ends a unit): --f77 reads it as compilers do
STAR.f#fxref: STAR.f looks like FORTRAN 77 (comment lines that begin with * are numbered): --f77 reads it as compilers do
LABEL.f#-
PROG#-
--f77 BOTH.f#-
BOTH.f DO.f PROG#fxref: 2 of 3 files look like FORTRAN 77 (END IF and END DO end units, comment lines that begin with * are numbered): --f77 reads them as compilers do
PROG STAR.f#fxref: 1 of 2 files looks like FORTRAN 77 (comment lines that begin with * are numbered): --f77 reads it as compilers do
TABLE
    rm -rf out
    run --output-dir out -j 2 BOTH.f DO.f STAR.f PROG </dev/null >console.txt 2>err.txt
    expect_status $? 0 "into a directory"
    [ "$(cat err.txt)" = "fxref: 3 of 4 files look like FORTRAN 77 (END IF and END DO end units, comment lines that begin with * are numbered): --f77 reads them as compilers do" ] ||
      { fail "into a directory: standard error"; cat err.txt; }
    ;;
  views_run_ending_with_five)
    # A run with views whose listing lacks an INCLUDE file says so on standard error.
    printf "      INCLUDE 'gone.inc'\r\n      X = 1\r\n      END\r\n" >G.FOR
    run --f77 --printer out.prn --json g.json --html gh G.FOR </dev/null >/dev/null 2>err.txt
    expect_status $? 5
    expect_in out.prn "**** INCLUDE FILE 'gone.inc' NOT FOUND"
    [ "$(cat err.txt)" = "fxref: G.FOR: an INCLUDE file was left out; its listing tells which and why" ] ||
      { fail "standard error"; cat err.txt; }
    ;;
  names_shown_safely)
    # A name that fxref writes on standard error is shown as the transcript shows it: a
    # file named with an escape sequence neither clears nor retitles the terminal.
    esc=$'\e[2J' title=$'\e]0;owned\a'
    cp PROG.FOR "a$esc.f"
    # STATUS # ARGUMENTS
    while IFS='#' read -r status arguments; do
      eval "set -- $arguments"
      run "$@" </dev/null >out.txt 2>err.txt
      expect_status $? "$status" "$arguments"
      [ -s err.txt ] || fail "$arguments: nothing said"
      ! grep -q $'[\x01-\x08\x0b-\x1f\x7f]' err.txt || { fail "$arguments: a control byte on standard error"; cat -A err.txt; }
    done <<'TABLE'
2#--printer x.prn "a$esc.f" "n$esc.f" "A$title,B"
64#--output-dir out "a$esc.f" "./a$esc.f"
64#--printer "a$esc.f" "a$esc.f" PROG.FOR
64#--json "a$esc.f" --printer /dev/null "a$esc.f"
64#--html "h$esc" --printer "h$esc/x.prn" "a$esc.f"
TABLE
    run --printer x.prn "n$esc.f" PROG.FOR </dev/null >out.txt 2>err.txt
    expect_in err.txt "n←[2J.f"
    ;;
  *)
    fail "no such case: $case"
    ;;
esac
exit $((failures > 0))
