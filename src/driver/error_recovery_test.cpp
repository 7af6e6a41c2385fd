/*
 * Drives ErrorRecovery::handle with failures made of a code and a site, on a ScriptedConsole whose
 * replies, keys and faults are set up before the call, since handle asks its question and takes
 * the answer within one call. The checks cover the Answer, the text the operator sees and the
 * handling flag. That flag carries over from one call to the next: while it is set, another
 * failure throws TrapFailed, so a test must know how the previous call left it. The last test
 * checks the texts of failureText.
 */
#include "driver/error_recovery.h"

#include <gtest/gtest.h>

#include "core/sites.h"
#include "testing/scripted_console.h"

namespace fxref {

// Lets a failed comparison print an Answer in words. It stays outside the unnamed namespace so
// that argument-dependent lookup finds it from within GoogleTest.
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  // Indexed by the enumerators' values, so both lists must keep the order of their enums and grow
  // with them.
  constexpr const char* RESOLUTIONS[] = {"RetryStep", "AskAgain", "StopRun"};
  constexpr const char* REASONS[] = {"ErrorLine", "OperatorEnd", "EndOfInput"};
  out << RESOLUTIONS[static_cast<int>(answer.resolution)];
  if (answer.resolution == Resolution::StopRun) {
    out << " (" << REASONS[static_cast<int>(answer.stopReason)] << ")";
  }
  return out;
}

namespace {

// No stop reason is given, just as in the trap's own returns for these two answers, so both sides
// hold the same default.
constexpr Answer RETRY{Resolution::RetryStep};
constexpr Answer ASK_AGAIN{Resolution::AskAgain};
constexpr Answer OPERATOR_END{Resolution::StopRun, StopReason::OperatorEnd};
constexpr Answer ERROR_LINE{Resolution::StopRun, StopReason::ErrorLine};
constexpr Answer INPUT_ENDED{Resolution::StopRun, StopReason::EndOfInput};

class ErrorRecoveryTest : public ::testing::Test {
 protected:
  Answer handle(int code, int site) { return recovery.handle(Failure{code, site}); }

  // recovery keeps references to the two members above it, so they must be declared first.
  ScriptedConsole console;
  std::string programName = "PROG.FOR";
  ErrorRecovery recovery{console, programName};
};

TEST_F(ErrorRecoveryTest, FailedOpenAsksAgainUnlessTheReplyIsEnd) {
  struct Row {
    std::string reply;
    Answer answer;
  };
  // Blanks and quotes around the reply are dropped before the comparison, but case counts and ENDX
  // is no match.
  const Row rows[] = {{"END", OPERATOR_END}, {"  END  ", OPERATOR_END}, {"end", ASK_AGAIN},
                      {"", ASK_AGAIN},       {"\"END\"", OPERATOR_END}, {"ENDX", ASK_AGAIN}};
  for (const Row& row : rows) {
    console.type(row.reply);
    EXPECT_EQ(handle(FILE_NOT_FOUND, SOURCE_OPEN_SITE), row.answer) << row.reply;
    // If the flag stayed set, the next row would throw instead of asking.
    EXPECT_FALSE(recovery.handling());
  }
  // Each dialogue clears the screen first, so only the last row's is left, with its reply ENDX
  // after the question.
  EXPECT_EQ(console.row(1).substr(0, 32), "PROGRAM PROG.FOR DOES NOT EXIST ");
  EXPECT_EQ(console.row(2).substr(0, 51), "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':ENDX");
}

TEST_F(ErrorRecoveryTest, AnyCodeAtTheOpenIsTheMissingProgram) {
  console.type("");
  // The site is looked at before the code, so a disk error at the open also gets this dialogue.
  EXPECT_EQ(handle(DISK_NOT_READY, SOURCE_OPEN_SITE), ASK_AGAIN);
  EXPECT_EQ(console.transcript(),
            "PROGRAM PROG.FOR DOES NOT EXIST \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':\n");
}

// The printer's own file is refused at the open, and said to be that, not missing; the
// question and its answers are those of a missing program.
TEST_F(ErrorRecoveryTest, TheProgramThatIsThePrinterFileIsNamedAsSuch) {
  console.type("");
  console.type("END");
  EXPECT_EQ(handle(SOURCE_IS_PRINTER_FILE, SOURCE_OPEN_SITE), ASK_AGAIN);
  EXPECT_EQ(handle(SOURCE_IS_PRINTER_FILE, SOURCE_OPEN_SITE), OPERATOR_END);
  EXPECT_EQ(console.transcript(),
            "PROGRAM PROG.FOR IS THE PRINTER FILE \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':\n"
            "PROGRAM PROG.FOR IS THE PRINTER FILE \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':END\n");
}

TEST_F(ErrorRecoveryTest, PrinterFaultWaitsForAKeyAndRetries) {
  for (int code : {OUT_OF_PAPER, DEVICE_FAULT}) {
    console.pressKey();
    EXPECT_EQ(handle(code, NUMBERED_LINE_SITE), RETRY);
    EXPECT_FALSE(recovery.handling());
    EXPECT_EQ(console.row(1), std::string(80, ' ')) << "the screen is cleared after the key";
  }
  // The transcript keeps what clearing the screen removed.
  EXPECT_EQ(console.transcript(),
            "FIX THE PRINTER AND STRIKE A KEY WHEN READY \n"
            "FIX THE PRINTER AND STRIKE A KEY WHEN READY \n");
}

TEST_F(ErrorRecoveryTest, OtherFailuresShowTheErrorLineAndStop) {
  console.type("anything");
  EXPECT_EQ(handle(DEVICE_TIMEOUT, NUMBERED_LINE_SITE), ERROR_LINE);
  EXPECT_TRUE(recovery.handling());
  // Each number is shown with a blank on both sides, hence the two blanks after 24.
  EXPECT_EQ(console.row(1).substr(0, 33), "ERROR= 24  ON LINE NUMBER= 2050  ");
  EXPECT_EQ(console.transcript(),
            "ERROR= 24  ON LINE NUMBER= 2050 \n"
            "HIT 'ENTER' TO CONTINUE anything\n");
}

TEST_F(ErrorRecoveryTest, FailureWhileHandlingEndsTheRunAtOnce) {
  console.type("");
  // Ends in the error line, which leaves handling set for the next call.
  handle(DEVICE_UNAVAILABLE, PRINTER_WIDTH_SITE);
  try {
    handle(DEVICE_UNAVAILABLE, FINAL_STEP_SITE);
    FAIL() << "no TrapFailed";
  } catch (const TrapFailed& failed) {
    EXPECT_EQ(failed.failure.site, FINAL_STEP_SITE);
  }
  // The second failure asks nothing; the empty line is the line end written before its message.
  EXPECT_EQ(console.transcript(),
            "ERROR= 68  ON LINE NUMBER= 1020 \n"
            "HIT 'ENTER' TO CONTINUE \n"
            "\n"
            "Device Unavailable in line 65500\n");
}

TEST_F(ErrorRecoveryTest, TrapsOwnConsoleStepFailingEndsTheRun) {
  console.failOn(ScriptedConsole::Operation::ClearScreen, 1, DEVICE_UNAVAILABLE);
  try {
    handle(OUT_OF_PAPER, NUMBERED_LINE_SITE);
    FAIL() << "no TrapFailed";
  } catch (const TrapFailed& failed) {
    // The failure reported is the console's, at the dialogue's own site, not the paper fault that
    // started it.
    EXPECT_EQ(failed.failure.site, PRINTER_DIALOGUE_SITE);
    EXPECT_EQ(failed.failure.code, DEVICE_UNAVAILABLE);
  }
  // The message follows a line end of its own.
  EXPECT_EQ(console.transcript(), "\nDevice Unavailable in line 64200\n");
}

TEST_F(ErrorRecoveryTest, EndOfInputStopsAtEveryQuestion) {
  // Nothing was typed, so input has ended. The missing-program dialogue clears handling even then;
  // the printer dialogue leaves it set, which is why arm must come before the third call.
  EXPECT_EQ(handle(FILE_NOT_FOUND, SOURCE_OPEN_SITE), INPUT_ENDED);
  EXPECT_FALSE(recovery.handling());
  EXPECT_EQ(handle(OUT_OF_PAPER, NUMBERED_LINE_SITE), INPUT_ENDED);
  EXPECT_TRUE(recovery.handling());
  recovery.arm();
  EXPECT_EQ(handle(DEVICE_TIMEOUT, NUMBERED_LINE_SITE), INPUT_ENDED);
}

TEST(FailureText, NamesEveryCode) {
  // The codes are plain numbers, so a constant that changes its value fails here.
  EXPECT_EQ(failureText(14), "Out of string space");
  EXPECT_EQ(failureText(24), "Device Timeout");
  EXPECT_EQ(failureText(25), "Device Fault");
  EXPECT_EQ(failureText(27), "Out of Paper");
  EXPECT_EQ(failureText(52), "Bad file number");
  EXPECT_EQ(failureText(53), "File not found");
  EXPECT_EQ(failureText(68), "Device Unavailable");
  EXPECT_EQ(failureText(70), "Disk Write Protect");
  EXPECT_EQ(failureText(71), "Disk not Ready");
  EXPECT_EQ(failureText(72), "Disk Media Error");
}

}  // namespace
}  // namespace fxref
