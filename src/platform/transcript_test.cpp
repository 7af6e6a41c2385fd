/*
 * Checks the plain-text transcript at two levels: the rendering of calls into a string, and the
 * console that carries replies in and text out over descriptors. Rendering cases are rows of a
 * table, each run on a fresh Transcript and compared whole. Console tests take input from a pipe
 * and send output to a temporary file, which can be read at any moment to see what has gone out so
 * far. Input is given and closed before the first read, since an open, empty pipe would make the
 * console wait. Terminal tests put a pseudo-terminal in place of the pipe and type from a second
 * thread.
 */
#include "platform/transcript.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/interrupt.h"
#include "platform/transcript_console.h"
#include "testing/thread_state.h"

namespace fxref {
namespace {

// ---- The transcript's rendering ----------------------------------------------------

struct RenderCase {
  const char* name;
  std::function<void(Transcript&)> act;
  // Compared byte for byte, so a missing line end at the close means the line is still open.
  std::string expected;
};

// The false says that no terminal has shown the reply, so the transcript writes it and ends the
// line itself.
void ask(Transcript& t, const char* prompt, const char* reply) {
  t.write(prompt);
  t.reply(reply, false);
}

TEST(TranscriptTest, RendersTheDialogueAsPlainLines) {
  const RenderCase cases[] = {
      {"a prompt and its reply make one line",
       [](Transcript& t) {
         // On an empty transcript this leaves no trace: the expected text begins with the prompt.
         t.clearScreen();
         ask(t, "PROGRAM TO XREF:", "PROG");
       },
       "PROGRAM TO XREF:PROG\n"},
      {"a reply that the terminal has shown is not repeated",
       [](Transcript& t) {
         t.write("PROGRAM TO XREF:");
         t.reply("PROG", true);
         // Neither the reply nor a line end was added, so this text follows straight on the
         // prompt.
         t.write("NEXT");
       },
       "PROGRAM TO XREF:NEXT"},
      {"the progress display is left out, with the line end that closes it",
       [](Transcript& t) {
         ask(t, "PROGRAM TO XREF:", "PROG");
         for (int i = 0; i < 3; ++i) t.echo();
         t.lineEnd();
       },
       "PROGRAM TO XREF:PROG\n"},
      {"text after the progress display starts a line of its own",
       [](Transcript& t) {
         t.write("PARTIAL");
         // The echo puts no text of its own in the transcript, but it does close the open line:
         // without it the result would be PARTIALMORE.
         t.echo();
         t.write("MORE");
       },
       "PARTIAL\nMORE"},
      {"clearing the screen ends an open line and adds no blank line",
       [](Transcript& t) {
         t.clearScreen();
         t.write("FIX THE PRINTER AND STRIKE A KEY WHEN READY ");
         // The key wait and the two clearings after it yield one line end between them.
         t.key();
         t.clearScreen();
         t.clearScreen();
       },
       "FIX THE PRINTER AND STRIKE A KEY WHEN READY \n"},
      {"a refused reply, the redo line and the prompt again",
       [](Transcript& t) {
         ask(t, "PROGRAM TO XREF:", "A,B");
         t.write("?Redo from start");
         t.lineEnd();
         ask(t, "PROGRAM TO XREF:", "A");
       },
       "PROGRAM TO XREF:A,B\n?Redo from start\nPROGRAM TO XREF:A\n"},
      {"the missing-program dialogue",
       [](Transcript& t) {
         ask(t, "PROGRAM TO XREF:", "NONE");
         t.clearScreen();
         t.write("PROGRAM ");
         t.write("NONE.FOR");
         t.write(" DOES NOT EXIST ");
         t.lineEnd();
         ask(t, "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':", "END");
       },
       "PROGRAM TO XREF:NONE\nPROGRAM NONE.FOR DOES NOT EXIST \n"
       "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':END\n"},
      {"an error line in the middle of the progress display, then the STOP line",
       [](Transcript& t) {
         ask(t, "PROGRAM TO XREF:", "PROG");
         t.echo();
         t.echo();
         t.clearScreen();
         // The items are joined as they stand: " 24 " and " ON LINE NUMBER=" each bring a blank,
         // hence the two blanks in the expected line.
         for (const char* item : {"ERROR=", " 24 ", " ON LINE NUMBER=", " 2050 "}) t.write(item);
         t.lineEnd();
         ask(t, "HIT 'ENTER' TO CONTINUE ", "");
         // The empty reply has already ended its line, so this makes the blank line before STOP. A
         // line end straight after the progress display would have been swallowed instead.
         t.lineEnd();
         for (const char* item : {"STOP", " in line ", "65500"}) t.write(item);
         t.lineEnd();
       },
       "PROGRAM TO XREF:PROG\nERROR= 24  ON LINE NUMBER= 2050 \nHIT 'ENTER' TO CONTINUE \n"
       "\nSTOP in line 65500\n"},
      {"control bytes and bytes past 126 are shown as glyphs",
       [](Transcript& t) {
         // The glyphs are those of code page 437: 27 becomes a left arrow, 7 a bullet, 12 the
         // female sign, 127 a house and 225 a sharp s. With the escape byte replaced, "[31m" is
         // ordinary text and no longer a colour change.
         t.write("A\x1b[31mB\x07");
         t.reply("\x0c\x7f\xe1", false);
       },
       "A\u2190[31mB\u2022\u2640\u2302\u00df\n"},
  };
  for (const RenderCase& c : cases) {
    std::string out;
    Transcript transcript(out);
    c.act(transcript);
    // The transcript is still alive here, so the text must reach the string without a final flush.
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// ---- The transcript console over a pipe ----------------------------------------------

class TranscriptConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
    ASSERT_EQ(::pipe2(input_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    // The console goes first, because its release may still write to the output that is closed
    // next.
    console_.reset();
    std::fclose(out_);
    ::close(input_[0]);
    // give() leaves -1 once it has closed this end; closing the old number again could hit a
    // descriptor opened since.
    if (input_[1] >= 0) ::close(input_[1]);
  }

  // Everything the operator will type, then the end of the input.
  void give(const std::string& text) {
    // Nobody reads yet, so a write larger than the pipe can take would block for ever. Up to
    // PIPE_BUF bytes always fit an empty pipe.
    if (text.size() > PIPE_BUF) {
      // More than a pipe holds comes from a file in place of the pipe.
      std::FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
      // The bytes must leave the stdio buffer before the descriptor is rewound and duplicated, as
      // the console reads the descriptor and not the FILE.
      ASSERT_EQ(std::fflush(file), 0);
      ::lseek(::fileno(file), 0, SEEK_SET);
      ::dup2(::fileno(file), input_[0]);
      // Closes only the FILE's own descriptor; the duplicate in input_[0] keeps the unnamed file
      // readable.
      std::fclose(file);
    } else {
      ASSERT_EQ(::write(input_[1], text.data(), text.size()),
                static_cast<ssize_t>(text.size()));
    }
    ::close(input_[1]);
    input_[1] = -1;
  }
  // Built on first use and then kept, so that buffered input and text survive between calls. After
  // endConsole() a further call would build a new console on the same descriptors.
  TranscriptConsole& console() {
    if (!console_) console_ = std::make_unique<TranscriptConsole>(::fileno(out_), input_[0]);
    return *console_;
  }
  // Runs the console's destructor, so that a test can see what the release itself sends.
  void endConsole() { console_.reset(); }
  // What has reached the output so far.
  std::string sent() {
    std::string text;
    char block[4096];
    ssize_t got;
    // pread takes its own offset and leaves the file position alone; the console writes at that
    // position, so moving it would corrupt later output.
    for (off_t at = 0; (got = ::pread(::fileno(out_), block, sizeof block, at)) > 0; at += got) {
      text.append(block, static_cast<std::size_t>(got));
    }
    return text;
  }
  std::vector<std::string> readAllLines() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = console().readLine()) lines.push_back(*line);
    return lines;
  }

  std::FILE* out_ = nullptr;
  int input_[2] = {-1, -1};
  std::unique_ptr<TranscriptConsole> console_;
};

TEST_F(TranscriptConsoleTest, ShowsThePromptAndTheReplyAsRead) {
  give("examples/SAMPLE\n");
  console().clearScreen();
  console().write("PROGRAM TO XREF:");
  EXPECT_EQ(console().readLine(), "examples/SAMPLE");
  console().lineEnd();
  endConsole();
  EXPECT_EQ(sent(), "PROGRAM TO XREF:examples/SAMPLE\n\n");
}

TEST_F(TranscriptConsoleTest, CutsRepliesIntoLines) {
  // 255 bytes is the longest reply kept. The CR of a CR LF pair does not count towards it, even
  // when it is byte 256.
  const std::string longest(255, 'A');
  // The last two rows sit on either side of the limit: 1048575 zero bytes and a line feed make
  // exactly 1048576 bytes and still give a reply, while 1048576 zero bytes before the line feed
  // end the input, so NEXT is never returned.
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"no input", "", {}},
      {"a line feed ends a line, a CR before it is removed", "ONE\r\nTWO\n", {"ONE", "TWO"}},
      {"a CR inside a line stays", "A\rB\n", {"A\rB"}},
      {"empty lines are empty replies", "\n\r\n", {"", ""}},
      {"a last line without its line end", "LAST", {"LAST"}},
      {"255 bytes and a CR", longest + "\r\n", {longest}},
      {"the rest of a longer line is dropped", longest + "BBBB\r\nNEXT\n", {longest, "NEXT"}},
      {"a line much longer than a read",
       std::string(20000, 'C') + "\nNEXT",
       {std::string(255, 'C'), "NEXT"}},
      // An input with no line end in a mebibyte (/dev/zero) holds no reply: it ends.
      {"a line end just within a mebibyte",
       std::string(1024 * 1024 - 1, '\0') + "\nNEXT\n",
       {std::string(255, '\0'), "NEXT"}},
      {"no line end in a mebibyte", "ONE\n" + std::string(1024 * 1024, '\0') + "\nNEXT\n", {"ONE"}},
  };
  for (const auto& c : cases) {
    // The framework has already run SetUp() once; each row replaces that pipe, output file and
    // console, so no row inherits the end of input from the one before.
    TearDown();
    SetUp();
    give(c.input);
    EXPECT_EQ(readAllLines(), c.lines) << c.name;
    EXPECT_EQ(console().readLine(), std::nullopt) << c.name << ": the end stays the end";
  }
}

TEST_F(TranscriptConsoleTest, AnswersAKeyWaitWithALine) {
  give("any key\nPROG\n");
  console().write("FIX THE PRINTER AND STRIKE A KEY WHEN READY ");
  // Without a terminal a key wait consumes a whole line: "any key" is gone afterwards, is not
  // shown, and the next reply is PROG. With the input at its end the wait returns false.
  EXPECT_TRUE(console().waitKey());
  console().clearScreen();
  EXPECT_EQ(console().readLine(), "PROG");
  EXPECT_FALSE(console().waitKey());
  endConsole();
  EXPECT_EQ(sent(), "FIX THE PRINTER AND STRIKE A KEY WHEN READY \nPROG\n");
}

TEST_F(TranscriptConsoleTest, DropsTheProgressDisplayAndSendsEachLineAtOnce) {
  give("PROG\n");
  console().write("PROGRAM TO XREF:");
  EXPECT_EQ(sent(), "") << "a prompt goes out with its reply";
  EXPECT_EQ(console().readLine(), "PROG");
  EXPECT_EQ(sent(), "PROGRAM TO XREF:PROG\n") << "the reply is on its way before the run goes on";
  for (int line = 0; line < 100000; ++line) {
    console().moveCursor(15, 1);
    console().echo("      X = A(I) + 1");
    console().echo("    X");
  }
  // This line end closes the progress display, so it is dropped along with the 200000 echoes.
  console().lineEnd();
  EXPECT_EQ(sent(), "PROGRAM TO XREF:PROG\n");
  console().clearScreen();
  console().write("ERROR=");
  console().write(" 24 ");
  EXPECT_EQ(sent(), "PROGRAM TO XREF:PROG\n") << "half a line waits for the rest";
  console().lineEnd();
  EXPECT_EQ(sent(), "PROGRAM TO XREF:PROG\nERROR= 24 \n");
  console().writeLine("STOP in line 65500");
  EXPECT_EQ(sent(), "PROGRAM TO XREF:PROG\nERROR= 24 \nSTOP in line 65500\n");
}

// A held transcript: nothing goes out until a question is put, then all of it; a run
// that ends normally drops it, any other end sends it when the console is released.
TEST_F(TranscriptConsoleTest, HeldTranscriptGoesOutAtAQuestionOrAtAnEndThatIsNotNormal) {
  const auto dialogueUpToTheStop = [](TranscriptConsole& c) {
    c.holdUntilAsked();
    c.clearScreen();
    c.write("PROGRAM TO XREF:");
    c.writeLine("PROG");
    // Each line is 27 bytes with its end, so about 135000 bytes pile up, enough to expose a buffer
    // that spills when it reaches some fixed size.
    for (int i = 0; i < 5000; ++i) c.writeLine("a line longer than nothing");
    c.writeLine("STOP in line 65500");
  };
  std::string all = "PROGRAM TO XREF:PROG\n";
  for (int i = 0; i < 5000; ++i) all += "a line longer than nothing\n";
  all += "STOP in line 65500\n";

  give("");
  dialogueUpToTheStop(console());
  EXPECT_EQ(sent(), "") << "held, however long";
  endConsole();
  EXPECT_EQ(sent(), all) << "an end that is not normal sends it";

  TearDown();
  SetUp();
  give("");
  dialogueUpToTheStop(console());
  // Must come before the console is released, as the release would send the held text.
  console().dropHeld();
  endConsole();
  EXPECT_EQ(sent(), "") << "a normal end drops it";

  TearDown();
  SetUp();
  // An empty line is a reply, so the read returns "" and not the end of the input.
  give("\n");
  console().holdUntilAsked();
  console().write("PROGRAM TO XREF:");
  console().writeLine("NOPE");
  console().writeLine("PROGRAM NOPE.FOR DOES NOT EXIST ");
  console().write("HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(console().readLine(), "");
  const std::string asked =
      "PROGRAM TO XREF:NOPE\nPROGRAM NOPE.FOR DOES NOT EXIST \n"
      "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':\n";
  EXPECT_EQ(sent(), asked) << "the question sends what was held";
  console().writeLine("PROGRAM TO XREF:");
  EXPECT_EQ(sent(), asked + "PROGRAM TO XREF:\n") << "and ends the holding";
  console().dropHeld();
  endConsole();
  EXPECT_EQ(sent(), asked + "PROGRAM TO XREF:\n") << "nothing is held any more";
}

TEST_F(TranscriptConsoleTest, SendsALongTranscriptWithoutWaitingForARead) {
  give("");
  const std::string line(79, 'L');
  // 1000 lines of 80 bytes make 80000 bytes. Some must have gone out before the release, although
  // no read ever pushes them.
  for (int i = 0; i < 1000; ++i) console().writeLine(line);
  EXPECT_GT(sent().size(), 0u);
  endConsole();
  EXPECT_EQ(sent().size(), 1000u * 80);
}

TEST_F(TranscriptConsoleTest, FailsWithCode68WhenTheTranscriptCannotBeWritten) {
  give("PROG\n");
  // Every write to this device fails with ENOSPC.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  {
    TranscriptConsole console(full, input_[0]);
    console.write("PROGRAM TO XREF:");
    try {
      // The write above only stores the prompt, so the failure surfaces here, where the prompt is
      // sent.
      console.readLine();
      ADD_FAILURE() << "the write did not fail";
    } catch (const PlatformFailure& failure) {
      EXPECT_EQ(failure.code, DEVICE_UNAVAILABLE);
    }
    console.write("STOP");
    console.release();  // the last try fails quietly
    // The first failure is the one told, with its descriptor and its reason.
    EXPECT_EQ(console.problem(), "the console (descriptor " + std::to_string(full) +
                                     ") cannot be written: " + std::strerror(ENOSPC));
  }
  ::close(full);
}

TEST_F(TranscriptConsoleTest, FailsWithCode68WhenTheInputCannotBeRead) {
  // Reading a descriptor opened only for writing fails with EBADF.
  const int writeOnly = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  TranscriptConsole console(::fileno(out_), writeOnly);
  try {
    console.readLine();
    ADD_FAILURE() << "the read did not fail";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.code, DEVICE_UNAVAILABLE);
  }
  console.release();
  EXPECT_EQ(console.problem(), "the console (descriptor " + std::to_string(writeOnly) +
                                   ") cannot be read: " + std::strerror(EBADF));
  ::close(writeOnly);
}

TEST_F(TranscriptConsoleTest, HasNoProblemToTellWhenAllWentOut) {
  give("PROG\n");
  console().write("PROGRAM TO XREF:");
  EXPECT_EQ(console().readLine(), "PROG");
  console().write("NOT ENDED");
  // Sends the unfinished line as it stands, without adding a line end.
  console().release();
  EXPECT_EQ(console().problem(), "");
  EXPECT_EQ(sent(), "PROGRAM TO XREF:PROG\nNOT ENDED");
}

TEST(TranscriptConsoleDeathTest, ASignalEndsTheWaitForAReply) {
  // This style runs the test binary afresh for the child instead of only forking, which suits a
  // body that starts a thread and installs signal handlers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells the outcome: 0 for an interruption by SIGTERM, 1 for another signal, 2
  // when the read returned, 3 when no pipe could be made, 4 when the console never began to wait.
  auto waitForReply = [] {
    installInterruptHandlers();
    // Both ends stay open and nothing is written, so neither a reply nor an end of input can
    // finish the read.
    int input[2];
    if (::pipe(input) != 0) std::_Exit(3);
    TranscriptConsole console(STDERR_FILENO, input[0]);
    // The signal comes once the console waits for the reply.
    std::thread operatorGivesUp([waiting = test_support::threadId()] {
      if (!test_support::waitUntilInPoll(waiting)) std::_Exit(4);
      ::kill(::getpid(), SIGTERM);
    });
    // The process leaves through _Exit, so nobody joins this thread.
    operatorGivesUp.detach();
    try {
      console.readLine();
    } catch (const RunInterrupted& interrupted) {
      std::_Exit(interrupted.signal == SIGTERM ? 0 : 1);
    }
    std::_Exit(2);
  };
  EXPECT_EXIT(waitForReply(), ::testing::ExitedWithCode(0), "");
}

// ---- The transcript console on a terminal --------------------------------------------

class TerminalInputTest : public TranscriptConsoleTest {
 protected:
  void SetUp() override {
    TranscriptConsoleTest::SetUp();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      // TearDown() runs after a skip too, which is why it checks both descriptors for -1.
      GTEST_SKIP() << "no pseudo-terminal";
    }
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal_, 0);
  }
  void TearDown() override {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
    TranscriptConsoleTest::TearDown();
  }
  // The operator types once the console waits for input.
  void typeLater(std::string keys) {
    // The thread id is taken in the capture, hence on the calling thread, which is the one that
    // will wait; inside the body it would name the typist.
    typist_ = std::thread([this, keys, waiting = test_support::threadId()] {
      // The keys are typed even if the wait was never seen, so that a blocked read ends and the
      // test fails instead of hanging.
      const bool waits = test_support::waitUntilInPoll(waiting);
      (void)!::write(master_, keys.data(), keys.size());
      EXPECT_TRUE(waits) << "the console never waited for input";
    });
  }
  void typistDone() {
    // Needed before the next typeLater(): assigning to, or destroying, a thread that is still
    // joinable terminates the program.
    if (typist_.joinable()) typist_.join();
  }
  tcflag_t localModes() {
    termios modes{};
    ::tcgetattr(terminal_, &modes);
    return modes.c_lflag;
  }

  int master_ = -1;
  int terminal_ = -1;
  std::thread typist_;
};

TEST_F(TerminalInputTest, LeavesTheEchoToTheTerminalAndTakesASingleKey) {
  TranscriptConsole console(::fileno(out_), terminal_);
  console.write("PROGRAM TO XREF:");
  typeLater("PROG\n");
  EXPECT_EQ(console.readLine(), "PROG");
  typistDone();

  console.write("FIX THE PRINTER AND STRIKE A KEY WHEN READY ");
  typeLater("\033[A");  // a cursor key: all of its bytes are the one key
  EXPECT_TRUE(console.waitKey());
  typistDone();
  EXPECT_EQ(localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO))
      << "line mode is back after the key";

  typeLater("NEXT\n");
  // Any byte of the cursor key left unread would stand in front of NEXT.
  EXPECT_EQ(console.readLine(), "NEXT");
  typistDone();
  console.flush();
  // Neither the replies nor their line ends appear, as the terminal has shown them; the two
  // prompts therefore run together.
  EXPECT_EQ(sent(), "PROGRAM TO XREF:FIX THE PRINTER AND STRIKE A KEY WHEN READY ");
}

}  // namespace
}  // namespace fxref
