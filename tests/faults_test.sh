#!/usr/bin/env bash
# Real faults of the printer and the source file, terminating signals and hostile
# input, end to end on the built program.
#
#   faults_test.sh FXREF EXAMPLES_DIR CASE
#
# The signals while listing need FXREF_HELD_SOURCE, the path of fxref_held_source.
# Exit status 0 when every check of the case holds, 1 when one does not, 77 when the
# case needs a tool that the machine lacks (perl, tmux).
set -u
. "$(dirname "$0")/checks.sh"
fxref=$(realpath "$1") examples=$(realpath "$2") case=$3
held=${FXREF_HELD_SOURCE:-}  # the program that serves a held source (held_source.cpp)
work=$(mktemp -d)
cleanup() {
  # Processes the case left in the background (FIFO readers, runs that did not end) go first.
  local pid
  for pid in $(jobs -p); do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${socket:-}" ] && tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
cp "$examples/SAMPLE.FOR" PROG.FOR
export SOURCE_DATE_EPOCH=1710407130 TZ=UTC LC_ALL=C

count_of() { grep -cF -- "$2" "$1"; }
need() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed: case skipped"; exit 77; }; }
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
expect_bytes() {  # FILE BYTES: the bytes stand in the file, line ends and all
  perl -e 'open my $f, "<:raw", $ARGV[0] or exit 2; local $/; my $d = <$f> // "";
           exit(index($d, $ARGV[1]) >= 0 ? 0 : 1)' "$1" "$2" ||
    fail "$1 lacks: $(printf %s "$2" | cat -A)"
}
# Generating and checking hostile bytes takes perl.
need perl

# Runs fxref with a time limit, so that a hang shows as a failure, not as a stuck test.
run() { timeout 20 "$fxref" "$@"; }

# Starts fxref in the background (job control on, so that it keeps SIGINT as any
# command started from a terminal does); its process id in $pid.
start() {
  set -m
  "$fxref" "$@" &
  pid=$!
  set +m
}

# Polls until the command succeeds; false after the time limit.
wait_until() {
  local end=$((SECONDS + 20))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.01
  done
}
has_text() { grep -qF -- "$2" "$1" 2>/dev/null; }
grown() { [ "$(size_of "$1")" -gt 0 ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# Waits for the background run to end; its exit status in $status.
finish() {
  if ! wait_until ended "$pid"; then
    kill -KILL "$pid" 2>/dev/null
    fail "the run did not end"
  fi
  wait "$pid"
  status=$?
}

signal_number() { kill -l "$1"; }

# Every signal whose default action ends a process, from the terminal, other processes,
# the timers and the limits: each ends a run cleanly, as SIGINT does.
ending_signals="HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF IO PWR STKFLT XCPU XFSZ RTMIN RTMIN+1 RTMAX"

# Many numbered lines and no END: more listing than a block of the printer file.
long_source() {
  awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "      X%d = A(I) + B*%d\r\n", i % 40, i }' >"$1"
}

# Makes NAME.FOR a source that delivers the bytes of the file BYTES and then holds the
# run reading it, waiting for more: the run can never reach the end of its program, so
# a signal finds it listing, however fast or slow the machine is. A regular file of the
# same name and bytes goes into ref/ for the reference runs. The server's process id is
# in $held_pid.
held_source() {  # NAME BYTES
  [ -x "$held" ] || { fail "FXREF_HELD_SOURCE does not name the held-source program"; exit 1; }
  mkdir -p ref
  cp "$2" "ref/$1.FOR"
  rm -f device.txt "$1.FOR"
  "$held" <"$2" >device.txt &
  held_pid=$!
  wait_until whole_line device.txt || { fail "the held source did not start"; exit 1; }
  ln -s "$(cat device.txt)" "$1.FOR"
}
whole_line() { grown "$1" && [ -z "$(tail -c 1 "$1")" ]; }
end_held_source() {
  kill -KILL "$held_pid" 2>/dev/null
  wait "$held_pid" 2>/dev/null
}

# A source of 20000 numbered lines and an END, more than any pipe holds.
big_source() {
  awk 'BEGIN { for (i = 0; i < 20000; i++) printf "      X%d = A(I) + B*%d\r\n", i, i
               printf "      END\r\n" }' >"$1"
}

# The first N bytes that the program prints for a source: the run prints into a
# command that takes N bytes and quits, so only that much of the run is performed. A
# held source is read from its regular copy in ref/.
printed_prefix() {  # NAME N OUT
  local folder=$work
  [ -e "$work/ref/$1.FOR" ] && folder=$work/ref
  printf '%s\n' "$1" | (cd "$folder" && run --printer "|head -c $2 >'$work/$3'") >/dev/null 2>&1
  [ "$(size_of "$3")" -eq "$2" ] || fail "the reference run printed $(size_of "$3") bytes, not $2"
}

# The printed file is what an undisturbed run prints up to that point and, unless the
# third argument is "cut", ends at the end of a printer operation of the listing: a line
# end, or a number field.
expect_printed_prefix() {  # NAME FILE [cut]
  local size
  size=$(size_of "$2")
  [ "$size" -gt 0 ] || { fail "$2 is empty"; return; }
  printed_prefix "$1" "$size" reference.prn
  cmp -s reference.prn "$2" || fail "$2 differs from what an undisturbed run prints"
  [ "${3:-}" = cut ] && return
  perl -0777 -ne 'exit(/\r\n(?:| {4}\d| {3}\d\d| {2}\d{3}| \d{4}|\d{5}|%\d{6,})\z/ ? 0 : 1)' "$2" ||
    fail "$2 does not end at a whole printer operation: $(tail -c 40 "$2" | cat -A)"
}

# The listing that the reading and listing rules give for the bytes of a source file,
# as if no unit ended before the end of the file, behind the blank line and the header
# line. Checks that the printed file begins with that listing (all of it when the bytes
# read hold no END, otherwise up to the first report), that the last report lists names
# in ascending byte order, and that the printed file ends with a line end.
check_listing() {  # SOURCE PRINTED
  perl -e '
    use strict; use warnings;
    my ($source, $printed) = @ARGV;
    sub slurp { open my $f, "<:raw", $_[0] or die "$_[0]: $!"; local $/; my $d = <$f>; $d // "" }
    my $d = slurp($source);
    $d =~ s/\x1a.*//s;          # Ctrl-Z ends the file
    $d =~ tr/\0//d;             # NULs are dropped
    my $whole = index($d, "END") < 0;  # no unit can end before the end of the file
    my @lines;
    pos($d) = 0;
    while (pos($d) < length $d) {
      $d =~ /\G([^\r\n]{0,255})/gc;
      my $line = $1;
      $d =~ /\G(?:\r\n?|\n)/gc if length($line) < 255;
      push @lines, $line;
    }
    # The printer channel at width 132: control codes count nothing.
    my ($out, $count) = ("", 0);
    sub put {
      my $s = $_[0];
      for (;;) {
        my $room = 132 - $count;
        # The line ends right after the byte that brings the count to the width.
        if ($s =~ /\A((?:[\x00-\x1f]*[^\x00-\x1f]){$room})/) {
          $out .= "$1\r\n";
          $count = 0;
          $s = substr($s, length $1);
        } else {
          $count += () = $s =~ /[^\x00-\x1f]/g;
          $out .= $s;
          return;
        }
      }
    }
    sub text { if ($count > 0 && length($_[0]) > 132 - $count) { $out .= "\r\n"; $count = 0; } put($_[0]); }
    sub line_end { $out .= "\r\n"; $count = 0; }
    my $number = 0;
    for my $line (@lines) {
      $line .= " " x 6 if length($line) < 6;
      my ($first, $sixth) = (substr($line, 0, 1), substr($line, 5, 1));
      if ($first ne "C" && $first ne "c" && ($sixth eq " " || $sixth eq "0")) {
        $number++;
        put($number > 99999 ? "%$number" : sprintf("%5d", $number));
      } else {
        text("     ");
      }
      text($line);
      line_end();
    }
    my $p = slurp($printed);
    my $status = 0;
    $p =~ s/\A \r\n\f[^\r\n]*\r\n// or do { print "no blank line and header line\n"; exit 1 };
    my $head = "\f\r\n CROSS REFERENCE LISTING \r\n \r\n \r\n";
    my $at = index($p, $head);
    if ($at < 0) {
      # Only a unit without a numbered line ends without a report.
      if ($number > 0 || $p ne $out) { print "no cross-reference page\n"; exit 1; }
      exit 0;
    }
    my $listed = substr($p, 0, $at);
    if ($whole ? $listed ne $out : substr($out, 0, length $listed) ne $listed) {
      my $i = 0;
      $i++ while $i < length($listed) && substr($listed, $i, 1) eq substr($out, $i, 1);
      printf "the listing differs from the rules at byte %d of %d (expected %d bytes)\n",
             $i, length($listed), length($out);
      $status = 1;
    }
    # The last page: a blank line, then a name field and its numbers, for every name.
    my $page = substr($p, rindex($p, $head) + length $head);
    if ($page !~ /\r\n\z/) { print "the printed output does not end with a line end\n"; $status = 1; }
    my @rows = split /\r\n/, $page;
    my ($previous, $names) = ("", 0);
    for (my $i = 0; $i < @rows; $i++) {
      next unless $rows[$i] eq " " && $i + 1 < @rows;
      my $field = substr($rows[$i + 1], 0, 14);
      next if $field =~ /^ /;    # the notice of references not recorded
      (my $name = $field) =~ s/ +\z//;
      if ($name lt $previous) { print "names out of order\n"; $status = 1; last; }
      $previous = $name;
      $names++;
    }
    if ($names == 0 || $names > 750) { print "$names names on the last page\n"; $status = 1; }
    exit $status;
  ' "$@" || fail "$1: the printed output breaks the rules"
}

case $case in

  # ---- The printer fails ------------------------------------------------------------

  full_device_asks_for_repair_until_input_ends)
    # /dev/full is a disk that is always full, written in blocks as a printer file is:
    # the listing is queued, and the last block fails at the end of the run. Each line
    # answering the key wait repeats that step, which fails again; when the input ends
    # the run stops. Nothing of the listing was written, and all of it is reported.
    printf 'PROG\n' | run --printer reference.prn >/dev/null 2>&1
    printf 'PROG\nkey\nkey\n' | run --printer /dev/full >console.txt 2>err.txt
    expect_status $? 2
    prompt="FIX THE PRINTER AND STRIKE A KEY WHEN READY "
    printf 'PROGRAM TO XREF:PROG\n%s\n%s\n%s\nSTOP in line 65500\n' "$prompt" "$prompt" "$prompt" \
      >expected.txt
    cmp -s expected.txt console.txt || { fail "unexpected transcript"; diff expected.txt console.txt; }
    printf 'fxref: %s\nfxref: %s bytes of printed output could not be written: No space left on device\n' \
      "PROG.FOR: printer /dev/full: Out of Paper: No space left on device; /dev/full was sent the listing up to line 32 (error 27 at site 5090)" \
      "$(size_of reference.prn)" >expected.txt
    cmp -s expected.txt err.txt || { fail "unexpected error line"; diff expected.txt err.txt; }
    ;;

  file_size_limit_keeps_what_was_written)
    # A printer file that reaches the file-size limit is a full disk: the repair prompt,
    # not the end of the program by SIGXFSZ. Everything written before stays in place.
    big_source BIG.FOR
    limit_kib=100
    printf 'BIG\n' | (ulimit -f $limit_kib && exec timeout 20 "$fxref" --printer out.prn) \
      >console.txt 2>err.txt
    expect_status $? 2
    expect_in console.txt "PROGRAM TO XREF:BIG"
    expect_in console.txt "FIX THE PRINTER AND STRIKE A KEY WHEN READY "
    expect_in console.txt "STOP in line 65500"
    expect_in err.txt " of printed output could not be written: File too large"
    [ "$(size_of out.prn)" -eq $((limit_kib * 1024)) ] ||
      fail "out.prn holds $(size_of out.prn) bytes, not $((limit_kib * 1024))"
    expect_printed_prefix BIG out.prn cut  # where the limit cut it
    ;;

  pipe_reader_quits)
    # A printer command that ends early, or a reader of standard output that quits (a
    # pager): no repair can bring that reader back, so the run ends at once and quietly,
    # as a filter in a pipeline does (128 + SIGPIPE), never by SIGPIPE itself; the
    # reader got the first bytes, in order. The key on the input is never asked for.
    big_source BIG.FOR
    printf 'BIG\n' | run --printer reference.prn >/dev/null 2>&1
    head -c 5000 reference.prn >expected.prn
    for command in 'head -c 100 >/dev/null' 'true'; do
      printf 'BIG\nkey\n' | run --printer "|$command" >console.txt 2>err.txt
      expect_status $? 141 "|$command"
      [ "$(cat console.txt)" = "PROGRAM TO XREF:BIG" ] ||
        fail "|$command: transcript $(cat -A console.txt)"
      expect_empty err.txt
    done
    # Whatever the size: a listing that the pipe would hold whole is not taken either,
    # nor one that fills it many times over (a mebibyte); the run is quiet, and shows
    # none of the dialogue it held back.
    awk 'BEGIN { for (i = 0; i < 40000; i++) printf "      Y%d = A(I) + B*%d\r\n", i, i
                 printf "      END\r\n" }' >MEBI.FOR
    for program in PROG PROG PROG MEBI MEBI; do
      run --printer '|true' "$program" </dev/null >console.txt 2>err.txt
      expect_status $? 141 "|true on $program"
      expect_empty console.txt
      expect_empty err.txt
    done
    printf 'BIG\nkey\n' | run --printer "|head -c 5000 >taken.prn" >console.txt 2>err.txt
    expect_status $? 141 "a command that takes 5000 bytes"
    cmp -s expected.prn taken.prn || fail "the command did not get the first 5000 bytes"
    rm taken.prn
    printf 'BIG\nkey\n' | run --printer - 2>console.txt | head -c 5000 >taken.prn
    statuses=("${PIPESTATUS[@]}")
    expect_status "${statuses[1]}" 141 "standard output"
    [ "$(cat console.txt)" = "PROGRAM TO XREF:BIG" ] ||
      fail "standard output: transcript $(cat -A console.txt)"
    cmp -s expected.prn taken.prn || fail "standard output: the reader did not get the first 5000 bytes"
    ;;

  pipes_get_every_byte_in_blocks)
    # Standard output and a printer command are written in blocks, as a file is: a
    # reader that takes everything, one that takes a little at a time and a command
    # all get every byte of the listing, in order, and the run ends well.
    big_source BIG.FOR
    printf 'BIG\n' | run --printer reference.prn >/dev/null 2>&1
    printf 'PROGRAM TO XREF:BIG\n' >expected.txt
    printf 'BIG\n' | run --printer - 2>console.txt | cat >stdout.prn
    expect_status "${PIPESTATUS[1]}" 0 "standard output"
    cmp -s reference.prn stdout.prn || fail "standard output: the listing differs from the file's"
    cmp -s expected.txt console.txt || fail "standard output: transcript $(cat -A console.txt)"
    printf 'BIG\n' | run --printer - 2>console.txt |
      perl -e 'while (sysread(STDIN, my $b, 700)) { syswrite(STDOUT, $b); select(undef, undef, undef, 0.0002) }' \
        >slow.prn
    expect_status "${PIPESTATUS[1]}" 0 "a slow reader"
    cmp -s reference.prn slow.prn || fail "a slow reader: the listing differs from the file's"
    cmp -s expected.txt console.txt || fail "a slow reader: transcript $(cat -A console.txt)"
    printf 'BIG\n' | run --printer '|cat >piped.prn' >console.txt 2>err.txt
    expect_status $? 0 "a command"
    cmp -s reference.prn piped.prn || fail "a command: the listing differs from the file's"
    cmp -s expected.txt console.txt || fail "a command: transcript $(cat -A console.txt)"
    expect_empty err.txt
    ;;

  fifo_printer_reader_comes_back)
    # A FIFO named as the printer stays where it is when its reader quits: a new reader
    # can open it, so that is a printer fault to repair. Once the operator has started
    # one and struck a key, the listing goes on from the failed step: the two readers
    # together got an undisturbed run's bytes, with at most the start of that one
    # operation twice.
    big_source BIG.FOR
    printf 'BIG\n' | run --printer reference.prn >/dev/null 2>&1
    mkfifo printer input
    exec 4<>printer  # a reader until the first one has come
    exec 5<>input    # the operator
    start --printer printer <input 4<&- 5<&- >console.txt 2>err.txt
    printf 'BIG\n' >&5
    timeout 20 head -c 1000 <printer >first.prn
    exec 4<&-  # now no one reads
    # Without the run holding the FIFO open, opening it below would wait for ever.
    wait_until has_text console.txt "FIX THE PRINTER AND STRIKE A KEY WHEN READY " ||
      { fail "no repair prompt"; exit 1; }
    exec 6<printer  # the new reader, there before the key is struck
    cat <&6 >rest.prn 4<&- 5<&- &
    exec 6<&-
    printf '\n' >&5
    finish
    exec 5>&-
    wait
    expect_status "$status" 0
    expect_empty err.txt
    [ "$(count_of console.txt "FIX THE PRINTER")" -eq 1 ] || fail "not one repair prompt"
    cat first.prn rest.prn >got.prn
    perl -e '
      sub slurp { open my $f, "<:raw", $_[0] or die; local $/; my $d = <$f>; $d // "" }
      my ($got, $want) = (slurp($ARGV[0]), slurp($ARGV[1]));
      my $extra = length($got) - length($want);
      exit 1 if $extra < 0 || $extra > 200;
      # got = want[0, a) + want[a - extra, end) for some a; past the common start of
      # the two that holds as well.
      my $a = 0;
      $a++ while $a < length($want) && substr($got, $a, 1) eq substr($want, $a, 1);
      exit(substr($got, $a) eq substr($want, $a - $extra) ? 0 : 1);
    ' got.prn reference.prn || fail "the readers did not get an undisturbed run's bytes in order"
    ;;

  fifo_reader_stops_reading)
    # The reader takes a little and then reads no more, keeping the FIFO open: after the
    # time-out the run gives code 24 at the listing and stops, without waiting for the
    # printer again on the way out (a wait there would be a hang, caught by the limit).
    big_source BIG.FOR
    mkfifo printer
    exec 4<>printer  # a reader that never reads, for as long as the case runs
    head -c 1000 <printer >taken.prn &
    printf 'BIG\n\n' | timeout 10 "$fxref" --printer printer --printer-timeout 0.5 4<&- \
      >console.txt 2>err.txt
    expect_status $? 2
    printf '%s\n' "PROGRAM TO XREF:BIG" "ERROR= 24  ON LINE NUMBER= 2050 " \
      "HIT 'ENTER' TO CONTINUE " "" "STOP in line 65500" >expected.txt
    cmp -s expected.txt console.txt || { fail "unexpected transcript"; diff expected.txt console.txt; }
    # After the dialogue, as it stands, the failure in words.
    # A FIFO keeps nothing: it was sent the listing up to the line the wait ended in.
    [ "$(wc -l <err.txt)" -eq 1 ] &&
      grep -qxE 'fxref: BIG\.FOR: printer printer: Device Timeout; printer was sent the listing up to line [1-9][0-9]* \(error 24 at site 2050\)' err.txt ||
      { fail "unexpected standard error"; cat err.txt; }
    exec 4>&-
    wait
    printf 'BIG\n' | run --printer reference.prn >/dev/null 2>&1
    head -c 1000 reference.prn >expected.prn
    cmp -s expected.prn taken.prn || fail "the reader did not get the first 1000 bytes"
    ;;

  # ---- The source file cannot be read -----------------------------------------------

  unreadable_program_names)
    # Each name leads to the missing-program question and, answered END, to the stop;
    # nothing is printed.
    : >FILE
    printf '      X = 1\r\n      END\r\n' >NUL  # what PROG<NUL> must not open
    long=$(printf 'N%.0s' $(seq 252))          # 256 bytes with .FOR
    mkdir DIR.FOR
    for name in FILE/PROG "$long" DIR; do
      printf '%s\nEND\n' "$name" | run --printer out.prn >console.txt 2>err.txt
      expect_status $? 1 "$name"
      expect_in console.txt "PROGRAM $name.FOR DOES NOT EXIST "
      expect_in console.txt "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':END"
      expect_in console.txt "STOP in line 65500"
      expect_empty out.prn
      expect_empty err.txt
    done
    printf 'NUL\000\nEND\n' | run --printer out.prn >console.txt 2>err.txt
    expect_status $? 1 "a name holding a NUL byte"
    expect_in console.txt "PROGRAM NUL .FOR DOES NOT EXIST "  # the NUL shown as a blank
    expect_empty out.prn
    # After a directory, Enter and a good name: the run goes on with that program only.
    printf 'DIR\n\nPROG\n' | run --printer out.prn >console.txt 2>err.txt
    expect_status $? 0 "a good name after a directory"
    expect_in out.prn "PROGRAM NAME:PROG.FOR"
    [ "$(count_of out.prn "PROGRAM NAME:")" -eq 1 ] || fail "more than one header"
    if grep -q "DIR" out.prn; then fail "the directory left a trace in the listing"; fi
    ;;

  fifo_as_the_program)
    # A FIFO named as the program is opened at once, before any writer, and read as its
    # writer delivers. Here the writer delivers on the test's command, so the run is held
    # at points the test knows. The printer is a FIFO too, written at every printer
    # operation and read into out.prn, so that what the run has printed so far can be
    # seen.
    mkfifo PIPE.FOR printer
    mkdir reference && cp PROG.FOR reference/PIPE.FOR
    (cd reference && run --printer out.prn PIPE </dev/null >/dev/null 2>&1)
    third=$(sed -n 3p PROG.FOR)
    fourth=$(sed -n 4p PROG.FOR)
    # Starts the printer's reader and the run. The shell holds the printer open until
    # the run has printed its page header, so that the reader finds a writer and the
    # run a reader whichever comes first; the reader ends when the run lets go.
    start_listing() {
      rm -f out.prn
      exec 4<>printer
      cat <printer >out.prn 4<&- &
      reader=$!
      start --printer printer PIPE </dev/null 4<&- >console.txt 2>err.txt
      wait_until has_text out.prn "PROGRAM NAME:PIPE.FOR"
      local printed=$?
      exec 4<&-
      return $printed
    }
    # Without the run reading the FIFO, the writer below would wait for ever.
    start_listing || { fail "no page header before a writer came"; exit 1; }
    exec 6>PIPE.FOR
    head -n 3 PROG.FOR >&6
    wait_until has_text out.prn "$third" || fail "the first three lines were not listed"
    if grep -qF -- "$fourth" out.prn; then fail "a line was listed before it was written"; fi
    tail -n +4 PROG.FOR >&6
    exec 6>&-
    finish
    wait "$reader"
    expect_status "$status" 0 "a writer in two parts"
    expect_empty err.txt
    cmp -s reference/out.prn out.prn || fail "the listing differs from that of a file"

    # A writer that waits for its reader, as in zcat prog.f.gz >PROG.FOR & fxref PROG.
    rm out.prn
    cat PROG.FOR >PIPE.FOR &
    run --printer out.prn PIPE </dev/null >console.txt 2>err.txt
    expect_status $? 0 "a writer that was there first"
    cmp -s reference/out.prn out.prn || fail "the listing differs from that of a file (writer first)"

    # A terminating signal ends a run that waits for a writer, as any run.
    for signal in INT TERM HUP; do
      start_listing || fail "SIG$signal: no page header"
      kill -s "$signal" "$pid"
      finish
      wait "$reader"
      expect_status "$status" $((128 + $(signal_number "$signal"))) "SIG$signal"
      expect_empty err.txt
    done
    ;;

  # ---- Terminating signals ----------------------------------------------------------

  signal_while_listing_to_a_file)
    long_source LONG.txt
    for signal in INT TERM HUP; do
      rm -f out.prn console.txt err.txt
      held_source LONG LONG.txt
      start --printer out.prn LONG </dev/null >console.txt 2>err.txt
      wait_until grown out.prn || fail "SIG$signal: the printer file did not grow"
      kill -s "$signal" "$pid"
      finish
      end_held_source
      expect_status "$status" $((128 + $(signal_number "$signal"))) "SIG$signal"
      expect_in console.txt "PROGRAM TO XREF:LONG"
      expect_empty err.txt
      expect_printed_prefix LONG out.prn
    done
    ;;

  ignored_hangup_stays_ignored)
    # Started with SIGHUP ignored (nohup), the run does not end at a hang-up. The run
    # is held at the first question, its signals set up, until the hang-up has been
    # sent; then it is answered and goes to its end.
    mkfifo input
    exec 5<>input
    set -m
    (trap '' HUP; exec "$fxref" --printer out.prn <input 5<&- >console.txt 2>err.txt) &
    pid=$!
    set +m
    wait_until has_text console.txt "PROGRAM TO XREF:" || fail "no prompt"
    ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status")
    (((0x$ignored >> ($(signal_number HUP) - 1)) & 1)) || fail "SIGHUP is not ignored at the prompt"
    kill -s HUP "$pid" || fail "the run ended before the hang-up"
    printf 'PROG\n' >&5
    exec 5>&-
    finish
    expect_status "$status" 0
    printf 'PROG\n' | run --printer reference.prn >/dev/null 2>&1
    cmp -s reference.prn out.prn || fail "the listing is not the whole listing of PROG"
    expect_in out.prn " CROSS REFERENCE LISTING "
    expect_empty err.txt
    ;;

  signal_ends_a_run_over_many_files)
    # A terminating signal ends a run over many files: the file being listed ends as a
    # single run would, no file after it is begun, and the status is 128 + the signal.
    # The second file is a FIFO that nobody writes, so the run is held there once the
    # first is listed; the signal goes to fxref alone, which sends it on.
    cp PROG.FOR a.f
    cp PROG.FOR c.f
    for way in directory printer; do
      rm -rf out out.prn held.f
      mkfifo held.f
      if [ "$way" = directory ]; then
        start --output-dir out -j 1 a.f ./held.f c.f </dev/null >console.txt 2>err.txt
        listed=out/a.f.PRN
      else
        start --printer out.prn a.f ./held.f c.f </dev/null >console.txt 2>err.txt
        listed=out.prn
      fi
      wait_until has_text "$listed" " CROSS REFERENCE LISTING " || fail "$way: a.f was not listed"
      kill -s TERM "$pid"
      finish
      expect_status "$status" 143 "$way"
      expect_empty console.txt
      expect_empty err.txt
      if [ "$way" = directory ]; then
        [ ! -e out/c.f.PRN ] || fail "$way: c.f was begun after the signal"
      elif grep -qF "PROGRAM NAME:c.f" out.prn; then
        fail "$way: c.f was begun after the signal"
      fi
    done
    ;;

  signal_at_the_prompt)
    mkfifo input
    for signal in INT TERM HUP; do
      # The last run's transcript must not answer for this one's.
      rm -f out.prn console.txt err.txt
      exec 5<>input  # the operator is there, and types nothing
      start --printer out.prn <input 5<&- >console.txt 2>err.txt
      wait_until has_text console.txt "PROGRAM TO XREF:" || fail "SIG$signal: no prompt"
      kill -s "$signal" "$pid"
      finish
      exec 5>&-
      expect_status "$status" $((128 + $(signal_number "$signal"))) "SIG$signal"
      [ "$(cat console.txt)" = "PROGRAM TO XREF:" ] || fail "SIG$signal: transcript $(cat -A console.txt)"
      expect_empty out.prn
      expect_empty err.txt
    done
    ;;

  signal_at_the_key_prompt)
    mkfifo input
    for signal in INT TERM HUP; do
      rm -f console.txt err.txt  # as above
      exec 5<>input
      start --printer /dev/full <input 5<&- >console.txt 2>err.txt
      printf 'PROG\n' >&5
      wait_until has_text console.txt "FIX THE PRINTER" || fail "SIG$signal: no repair prompt"
      kill -s "$signal" "$pid"
      finish
      exec 5>&-
      expect_status "$status" $((128 + $(signal_number "$signal"))) "SIG$signal"
      [ "$(count_of console.txt "FIX THE PRINTER")" -eq 1 ] || fail "SIG$signal: the key wait went on"
      if grep -q "STOP" console.txt; then fail "SIG$signal: the run went on to the STOP line"; fi
      # The full disk still holds the listing back, and the way out says so.
      expect_in err.txt " bytes of printed output could not be written: No space left on device"
    done
    ;;

  every_ending_signal_while_the_listing_waits)
    # The listing is held at a known point: the printer file reaches the file-size limit
    # and the operator is asked to repair the printer. The limit is lifted, then the
    # signal comes: the run ends with 128 + its number, and what the printer had taken
    # goes out, up to the end of a printer operation. The kernel's own SIGXFSZ at the
    # limit is the full disk; only one sent from outside ends the run.
    need prlimit
    big_source BIG.FOR
    mkfifo input
    limit_kib=100
    for signal in $ending_signals; do
      # The last run's transcript must not answer for this one's.
      rm -f out.prn console.txt err.txt
      exec 5<>input  # the operator is there, and strikes no key
      set -m
      (ulimit -S -f $limit_kib && exec "$fxref" --printer out.prn BIG) <input 5<&- >console.txt 2>err.txt &
      pid=$!
      set +m
      wait_until has_text console.txt "FIX THE PRINTER" || fail "SIG$signal: no repair prompt"
      prlimit --pid "$pid" --fsize=unlimited: || fail "SIG$signal: the limit was not lifted"
      kill -s "$signal" "$pid"
      finish
      exec 5>&-
      expect_status "$status" $((128 + $(signal_number "$signal"))) "SIG$signal"
      expect_in console.txt "PROGRAM TO XREF:BIG"
      if grep -q "STOP" console.txt; then fail "SIG$signal: the run went on to the STOP line"; fi
      expect_empty err.txt
      [ "$(size_of out.prn)" -gt $((limit_kib * 1024)) ] ||
        fail "SIG$signal: what the printer had taken was not written"
      expect_printed_prefix BIG out.prn
    done
    ;;

  ignored_ending_signals_stay_ignored)
    # Started with all of them ignored (nohup and its kind), the run waits at the
    # question through every one, then lists the program to its end.
    mkfifo input
    exec 5<>input
    set -m
    (for signal in $ending_signals; do trap '' "$signal"; done
     exec "$fxref" --printer out.prn) <input 5<&- >console.txt 2>err.txt &
    pid=$!
    set +m
    wait_until has_text console.txt "PROGRAM TO XREF:" || fail "no prompt"
    for signal in $ending_signals; do
      kill -s "$signal" "$pid" || fail "the run ended before SIG$signal"
    done
    printf 'PROG\n' >&5
    finish
    exec 5>&-
    expect_status "$status" 0
    expect_empty err.txt
    expect_in out.prn " CROSS REFERENCE LISTING "
    ;;

  terminal_given_back_after_a_signal)
    # In a terminal, Ctrl-\ (SIGQUIT) and the signals of other processes end the run
    # cleanly: the shell gets the terminal back in the modes it had, out of the alternate
    # screen, with the status 128 + the signal; the final screen stays in the terminal,
    # and the printer file holds everything listed. Each run is held at a known point:
    # while it lists, by a held source; at the printer repair prompt, by the file-size
    # limit, lifted before the signal comes (as in the case above).
    need tmux
    need prlimit
    long_source LONG.txt
    big_source BIG.FOR
    limit_kib=100
    export TMUX_TMPDIR="$work"
    socket="fxref-faults-$$"
    tm() { tmux -L "$socket" "$@"; }
    screen() { tm capture-pane -p -t run; }
    tm -f /dev/null new-session -d -s run -x 100 -y 30 -c "$work" \
      "env -i PATH=/usr/bin:/bin HOME='$work' HISTFILE=/dev/null LANG=C.UTF-8 TERM=xterm-256color \
       SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH TZ=UTC PS1='$ ' bash --norc --noprofile -i"
    tm set-option -t run status off >/dev/null
    at_prompt() { screen | sed -n 1p | grep -qx '\$'; }
    type_line() { tm send-keys -t run -l "$1"; tm send-keys -t run Enter; }
    console_on() { [ "$(tm display-message -p -t run '#{alternate_on}')" = 1 ]; }
    listing() { console_on && grown out.prn; }
    repair_asked() { console_on && screen | grep -q "^FIX THE PRINTER AND STRIKE A KEY WHEN READY"; }
    # Each run's status line names its row, so that an earlier one never answers for it.
    shell_back() { screen | grep -qx "FXREF-EXIT-$row=$1" && ! console_on; }
    row=0
    while read -r hold how signal key <&3; do
      row=$((row + 1))
      expected=$((128 + $(signal_number "$signal")))
      what="SIG$signal at the $hold"
      # The program, and the line of its final screen that stays in the terminal.
      case $hold in
        listing) name=LONG shown="PROGRAM TO XREF:LONG" ;;
        repair) name=BIG shown="FIX THE PRINTER AND STRIKE A KEY WHEN READY" ;;
      esac
      rm -f out.prn fxref.pid modes.before modes.after
      type_line "clear"
      wait_until at_prompt || fail "$what: no shell prompt"
      type_line "stty -a >modes.before"
      wait_until grown modes.before || fail "$what: stty did not run"
      # The shell's exec, and prlimit's, keep the process id, which the test needs.
      if [ "$hold" = listing ]; then
        held_source LONG LONG.txt
        type_line "sh -c 'echo \$\$ >fxref.pid; exec \"\$0\" \"\$@\"' '$fxref' --printer out.prn $name; echo FXREF-EXIT-$row=\$?"
        wait_until listing || { fail "$what: the listing did not begin"; screen; }
      else
        type_line "sh -c 'echo \$\$ >fxref.pid; exec prlimit --fsize=$((limit_kib * 1024)): \"\$0\" \"\$@\"' '$fxref' --printer out.prn $name; echo FXREF-EXIT-$row=\$?"
        wait_until repair_asked || { fail "$what: no repair prompt"; screen; }
        prlimit --pid "$(cat fxref.pid)" --fsize=unlimited: || fail "$what: the limit was not lifted"
      fi
      if [ "$how" = key ]; then tm send-keys -t run "$key"; else kill -s "$signal" "$(cat fxref.pid)"; fi
      wait_until shell_back "$expected" ||
        { fail "$what: the shell did not get the terminal back with status $expected"; screen; }
      if [ "$hold" = listing ]; then end_held_source; fi
      screen | grep -qxF "$shown" || { fail "$what: the final screen is not left in the terminal"; screen; }
      type_line "stty -a >modes.after"
      wait_until grown modes.after || fail "$what: stty did not run after the signal"
      cmp -s modes.before modes.after || { fail "$what: the terminal modes changed"; diff modes.before modes.after; }
      if [ "$hold" = repair ] && [ "$(size_of out.prn)" -le $((limit_kib * 1024)) ]; then
        fail "$what: what the printer had taken was not written"
      fi
      expect_printed_prefix "$name" out.prn
    done 3<<'ROWS'
listing kill TERM
listing key QUIT C-\
repair key QUIT C-\
repair kill TERM
repair kill USR1
repair kill XCPU
ROWS
    ;;

  transcript_keeps_up_with_the_run)
    # The run is held while it lists: the printer is a FIFO that the test stops reading.
    # By then a typed reply stands in the transcript file, whoever watches it sees it,
    # and a run killed there would not lose it. A program given as an argument to a run
    # whose input is no terminal is held back instead (quiet when all is well), and told
    # when the run does not end normally.
    big_source BIG.FOR
    mkfifo printer
    for way in typed argument; do
      exec 4<>printer  # a reader that reads when the test says so
      if [ "$way" = typed ]; then
        printf 'BIG\n' >replies
        start --printer printer --printer-timeout 600 <replies 4<&- >console.txt 2>err.txt
      else
        start --printer printer --printer-timeout 600 BIG </dev/null 4<&- >console.txt 2>err.txt
      fi
      timeout 20 head -c 1 <&4 >/dev/null || fail "$way: nothing was printed"  # the listing has begun
      printf 'PROGRAM TO XREF:BIG\n' >expected.txt
      if [ "$way" = typed ]; then
        cmp -s expected.txt console.txt || fail "$way: the transcript while the run lists: $(cat -A console.txt)"
      else
        expect_empty console.txt
      fi
      kill -s TERM "$pid"
      finish
      exec 4>&-
      expect_status "$status" 143 "$way"
      cmp -s expected.txt console.txt || fail "$way: the transcript after the signal: $(cat -A console.txt)"
    done
    ;;

  printer_command_after_a_signal)
    # After a terminating signal the printer command is waited for as long as the
    # printer time-out and no longer, and a second signal ends the wait at once: either
    # way its process group is killed (what it started too), and the run ends with 128 +
    # the first signal. The command marks the end of its input (the wait has begun).
    long_source LONG.txt
    command='|cat >printed.prn; sleep 600 & echo $! >sleeper.pid; : >eof; wait'
    gone() { [ ! -e "/proc/$1" ] || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
    for way in time-out second-signal; do
      rm -f printed.prn sleeper.pid eof
      held_source LONG LONG.txt
      if [ "$way" = time-out ]; then timeout=0.2; else timeout=600; fi
      start --printer "$command" --printer-timeout "$timeout" LONG </dev/null >console.txt 2>err.txt
      wait_until grown printed.prn || fail "$way: the listing did not begin"
      kill -s TERM "$pid"
      if [ "$way" = second-signal ]; then
        wait_until test -e eof || fail "$way: the command did not see the end of its input"
        kill -s INT "$pid"
      fi
      finish
      end_held_source
      expect_status "$status" 143 "$way"
      expect_in err.txt "fxref: the printer command was ended by signal 9"
      wait_until test -s sleeper.pid || fail "$way: the command did not start its sleep"
      gone "$(cat sleeper.pid)" || fail "$way: the command's sleep was left running"
    done
    ;;

  # ---- Hostile input ----------------------------------------------------------------

  binary_files)
    # Bytes that are no program at all: listed by the reading rules, names in byte
    # order, within the time limit.
    perl -e 'srand(20240314); print map { chr(int rand 256) } 1 .. 1048576' >RAW.FOR
    # The same without Ctrl-Z, so that the whole megabyte is read.
    perl -pe 'tr/\x1a/\x1b/' RAW.FOR >RANDOM.FOR
    cp "$(command -v ls)" LS.FOR
    for name in RAW RANDOM LS; do
      printf '%s\n' "$name" | run --printer "$name.prn" >console.txt 2>err.txt
      expect_status $? 0 "$name"
      # Random bytes may hold a line that begins with "*": at most the hint is said.
      grep -v ' looks like FORTRAN 77 ' err.txt >said.txt
      expect_empty said.txt
      check_listing "$name.FOR" "$name.prn"
    done
    [ "$(size_of RAW.prn)" -lt "$(size_of RANDOM.prn)" ] || fail "the Ctrl-Z did not end RAW.FOR"
    ;;

  ten_megabyte_line)
    # One line of 10 MiB comes in pieces of 255 characters, each classified on its own:
    # they take turns to be an initial line, a comment and a continuation line.
    perl -e '
      my @pieces = (sprintf("%-255s", "      X = Y"), sprintf("%-255s", "C  A COMMENT"),
                    sprintf("%-255s", "     1Z"));
      my $cycle = join "", @pieces;
      my $line = $cycle x int(10485760 / length $cycle);
      $line .= substr($cycle, 0, 10485760 - length $line);
      print $line;' >LINE.FOR
    [ "$(size_of LINE.FOR)" -eq 10485760 ] || fail "LINE.FOR is not 10 MiB"
    printf 'LINE\n' | run --printer out.prn >console.txt 2>err.txt
    expect_status $? 0
    expect_empty err.txt
    check_listing LINE.FOR out.prn
    # 41121 pieces: every third an initial line, so the last number is 13707.
    [ "$(grep -acE $'^[ 0-9]{4}[0-9]\r$' out.prn)" -eq 13707 ] || fail "not 13707 numbered lines"
    expect_bytes out.prn $'\r\n13707\r\n'
    ;;

  hundred_thousand_statements)
    # Statement 100000 is listed as %100000 and the line; in the report the six-digit
    # numbers widen their fields and a row is broken after its 132nd character.
    awk 'BEGIN { for (i = 1; i < 99999; i++) printf "\r\n"
                 printf "      Q = R\r\n"
                 for (i = 0; i < 20; i++) printf "      Q\r\n"
                 printf "      END\r\n" }' >MANY.FOR
    printf 'MANY\n' | run --printer out.prn >console.txt 2>err.txt
    expect_status $? 0
    expect_empty err.txt
    expect_bytes out.prn $'\r\n99998      \r\n99999      Q = R\r\n%100000      Q\r\n'
    expect_bytes out.prn $'\r\n%100020      END\r\n'
    # Q: 99999 and 100000 to 100019; 18 numbers to a row, the 19th carried to the next.
    row=$(printf '%-14s%5d,' Q 99999; for n in $(seq 100000 100016); do printf '%%%d,' "$n"; done; printf ' ')
    [ ${#row} -eq 157 ] || fail "the row is ${#row} characters long, not 157"
    {
      printf '\f\r\n CROSS REFERENCE LISTING \r\n \r\n \r\n'
      printf ' \r\n%-14s%%100020\r\n' END
      printf ' \r\n%s\r\n%s\r\n' "${row:0:132}" "${row:132}"
      printf '%14s%%100017,%%100018,%%100019\r\n' ""
      printf ' \r\n%-14s%5d\r\n' R 99999
    } >expected.txt
    tail -c "$(size_of expected.txt)" out.prn >report.txt
    cmp -s expected.txt report.txt || { fail "unexpected report"; diff <(cat -A expected.txt) <(cat -A report.txt); }
    ;;

  every_byte_in_names_and_on_the_console)
    # Names may hold any byte but the delimiters and the bytes the reading rules take:
    # the report lists them in unsigned byte order. In the transcript every byte of a
    # reply is a visible glyph.
    perl -e '
      my %taken = map { ord($_) => 1 } (",", "(", ")", "\x27", "*", " ", "-", "+", "/", "&", "=",
                                        "\r", "\n", "\0", "\x1a");
      my @bytes = grep { !$taken{$_} } 1 .. 255;
      my @names = map { (chr($_), "X" . chr($_) . "Y") } reverse @bytes;  # listed in reverse
      open my $source, ">:raw", "BYTES.FOR" or die;
      print $source "      $_\r\n" for @names;
      print $source "      END\r\n";
      open my $report, ">:raw", "expected.txt" or die;
      print $report "\f\r\n CROSS REFERENCE LISTING \r\n \r\n \r\n";
      my %line;
      @line{@names, "END"} = 1 .. @names + 1;
      printf $report " \r\n%-14s%5d\r\n", $_, $line{$_} for sort(@names, "END");'
    printf 'BYTES\n' | run --printer out.prn >console.txt 2>err.txt
    expect_status $? 0
    expect_empty err.txt
    tail -c "$(size_of expected.txt)" out.prn >report.txt
    cmp -s expected.txt report.txt || { fail "unexpected report"; diff <(cat -A expected.txt) <(cat -A report.txt) | head -20; }

    # A reply of every byte but the line feed, then the same without comma and double
    # quote, which the reply rule would take: the second is the missing program.
    perl -e 'my $all = join "", map { chr } grep { $_ != 10 } 0 .. 255;
             (my $name = $all) =~ tr/,"//d;
             print "$all\n$name\nEND\n";' >replies
    run --printer out.prn <replies >console.txt 2>err.txt
    expect_status $? 1
    expect_in console.txt "?Redo from start"
    expect_in console.txt " DOES NOT EXIST "
    perl -e '
      use strict; use Encode qw(decode FB_CROAK);
      local $/; my $raw = <STDIN>;
      my $text = eval { decode("UTF-8", $raw, FB_CROAK) };
      defined $text or do { print "the transcript is not UTF-8\n"; exit 1 };
      if ($text =~ /([\x00-\x09\x0b-\x1f\x7f-\x9f])/) { printf "a control code U+%04X\n", ord $1; exit 1 }
      # The first reply as read: one glyph for each of its 255 bytes.
      my ($reply) = $text =~ /\APROGRAM TO XREF:(.*)\n/ or do { print "no first reply\n"; exit 1 };
      if (length($reply) != 255) { printf "%d glyphs for 255 bytes\n", length $reply; exit 1 }
    ' <console.txt || fail "the transcript shows bytes that are not glyphs"
    ;;

  file_ending_in_cr)
    # A file that ends between the CR and the LF of its last line end: that line comes
    # once, and no empty line follows it.
    printf '      X = 1\r\n      END\r' >ENDCR.FOR
    printf '      X = 1\r\n      Y = 2\r' >LASTCR.FOR
    for name in ENDCR LASTCR; do
      printf '%s\n' "$name" | run --printer out.prn >console.txt 2>err.txt
      expect_status $? 0 "$name"
      expect_bytes out.prn $'\r\n    2      '
      if grep -qa '^    3' out.prn; then fail "$name: an extra line was listed"; fi
      [ "$(count_of out.prn "CROSS REFERENCE LISTING")" -eq 1 ] || fail "$name: not one report"
    done
    ;;

  nothing_is_read_for_ever)
    # /dev/zero delivers nothing but NULs, for ever. As the program the run stops after
    # the error line (code 52 at the test for the end of the file), as an INCLUDE file
    # (named, or as standard input) it is left out, and as standard input it ends the
    # input; as the printer it takes the listing. A mebibyte of NULs less one byte is
    # dropped as NULs always are.
    # After the dialogue, one sentence says that the program holds no text, and what
    # the printer's file holds: a file of NULs alone, or NULs after a line listed.
    perl -e 'print "\0" x (1024 * 1024)' >ALLNULS.FOR
    perl -e 'print "      X = 1\r\n", "\0" x (1024 * 1024)' >LATENULS.FOR
    # PROGRAM # THE SENTENCE ON STANDARD ERROR
    while IFS='#' read -r program sentence; do
      run --printer out.prn "$program" </dev/null >console.txt 2>err.txt
      expect_status $? 2 "$program"
      expect_in console.txt "ERROR= 52  ON LINE NUMBER= 2010"
      expect_in console.txt "STOP in line 65500"
      [ "$(cat err.txt)" = "$sentence" ] || { fail "$program: standard error"; cat err.txt; }
    done <<'TABLE'
/dev/zero#fxref: /dev/zero holds no text; out.prn holds no line of the listing (error 52 at site 2010)
ALLNULS.FOR#fxref: ALLNULS.FOR holds no text; out.prn holds no line of the listing (error 52 at site 2010)
LATENULS.FOR#fxref: LATENULS.FOR holds no text; out.prn holds the listing up to line 1 (error 52 at site 2010)
TABLE
    printf "      INCLUDE '/dev/zero'\r\n      X = 1\r\n      END\r\n" >ZERO.FOR
    printf "      INCLUDE '/dev/stdin'\r\n      X = 1\r\n      END\r\n" >STDIN.FOR
    for name in ZERO STDIN; do
      run --f77 --printer out.prn "$name" </dev/zero >console.txt 2>err.txt
      expect_status $? 5 "$name"
      expect_in out.prn "HOLDS NO TEXT (NOTHING BUT NUL BYTES): THE REST LEFT OUT"
      expect_in out.prn "    2       X = 1"
    done
    run --printer out.prn </dev/zero >console.txt 2>err.txt
    expect_status $? 2 "standard input"
    expect_in console.txt "PROGRAM TO XREF:"
    run --printer /dev/zero PROG </dev/null >console.txt 2>err.txt
    expect_status $? 0 "the printer"
    perl -e 'print "\0" x (1024 * 1024 - 1), "      X = 1\r\n      END\r\n"' >NULS.FOR
    run --printer out.prn NULS </dev/null >console.txt 2>err.txt
    expect_status $? 0 "a mebibyte of NULs less one"
    expect_in out.prn "    1      X = 1"
    ;;

  printed_output_to_a_terminal)
    # A terminal is no printer: standard output on one, and what a printer command
    # writes back when this program's output is a terminal, get the bytes that would
    # control it (ESC, BEL, an 8-bit CSI) shown as the transcript shows them. A file
    # printer gets them raw.
    need script
    perl -e 'print "C \e]0;TITLE\a\e[2J\x{9b}2J\r\n      END\r\n"' >ESC.FOR
    run --printer raw.prn ESC </dev/null >console.txt 2>err.txt
    expect_status $? 0 "a file"
    expect_bytes raw.prn $'C \e]0;TITLE\a\e[2J\x9b2J\r\n'
    for printer in - '|cat'; do
      rm -f typescript
      script -q -e -c "'$fxref' --printer '$printer' ESC </dev/null" typescript >/dev/null 2>&1
      expect_status $? 0 "$printer"
      expect_bytes typescript $'C \xe2\x86\x90]0;TITLE\xe2\x80\xa2\xe2\x86\x90[2J\xc2\xa22J'
      if perl -e 'local $/; exit(<> =~ /[\e\a\x9b]/ ? 0 : 1)' typescript; then
        fail "$printer: a control byte reached the terminal"
      fi
    done
    ;;

  *)
    fail "no such case: $case"
    ;;
esac
exit $((failures > 0))
