#include "platform/printer_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/failure_codes.h"
#include "platform/interrupt.h"
#include "testing/failure_of.h"
#include "testing/scratch_directory.h"

namespace fxref {
namespace {

using test_support::failureOf;

using namespace std::chrono_literals;

// The time-out of every port but the one whose time-out is tested: far longer than a
// working reader takes on a loaded machine, so that only that test times out.
constexpr auto PATIENT = 1min;

class PrinterPortsTest : public test_support::ScratchDirectoryTest {
 protected:
  // SIGPIPE ignored, as the program runs: a printer command that ends early must be a
  // write error, not the end of the test program. The terminating signals get their
  // default back, so that the test program can still be stopped.
  static void SetUpTestSuite() {
    installInterruptHandlers();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  }

  // As failureOf, and the signal of a run that the operation ends as RunInterrupted,
  // negative.
  template <typename Operation>
  static int outcomeOf(Operation&& operation) {
    try {
      return failureOf(operation);
    } catch (const RunInterrupted& interrupted) {
      return -interrupted.signal;
    }
  }
};

std::string sample(std::size_t size) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 23);
  return bytes;
}

TEST(PrinterDestination, TheArgumentNamesAPathStandardOutputOrACommand) {
  using Kind = PrinterDestination::Kind;
  struct Row {
    const char* argument;
    PrinterDestination named;
  };
  const Row rows[] = {
      {"", {Kind::Path, "LPT1.PRN"}},
      {"out.prn", {Kind::Path, "out.prn"}},
      {"/dev/usb/lp0", {Kind::Path, "/dev/usb/lp0"}},
      {"./-", {Kind::Path, "./-"}},
      {"--", {Kind::Path, "--"}},
      {"a|b", {Kind::Path, "a|b"}},
      {"-", {Kind::StandardOutput, ""}},
      {"|lp -o raw", {Kind::Command, "lp -o raw"}},
      {"||cat", {Kind::Command, "|cat"}},
      {"|", {Kind::Command, ""}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parsePrinterDestination(row.argument), row.named) << row.argument;
  }
}

TEST_F(PrinterPortsTest, AFileIsCreatedAtConnectAndGetsEveryByteInOrder) {
  const std::string file = path("out.prn");
  auto port = makePrinterPort(file, PATIENT);
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing happens before the width is set
  port->connect();
  EXPECT_TRUE(std::filesystem::exists(file));

  const std::string large = sample(200 * 1024);
  port->send("FIRST\r\n");
  EXPECT_EQ(contents(file), "");  // a file is written in large blocks
  port->send(large);
  port->send("LAST\r\n");
  EXPECT_EQ(port->release(), 0u);
  EXPECT_EQ(contents(file), "FIRST\r\n" + large + "LAST\r\n");
  EXPECT_EQ(port->releaseProblem(), "");
}

TEST_F(PrinterPortsTest, AnExistingFileIsTruncatedAndFlushWritesTheQueue) {
  const std::string file = path("old.prn");
  std::ofstream(file) << "an earlier run's much longer listing";
  auto port = makePrinterPort(file, PATIENT);
  port->connect();
  port->send("NEW");
  port->flush();
  EXPECT_EQ(contents(file), "NEW");
  port->release();
}

// An earlier listing survives a run that prints nothing (a misspelt program), and goes
// whole at the first byte written, however that byte goes out: a flush, a block larger
// than the queue, or the release at the way out.
TEST_F(PrinterPortsTest, AnEarlierListingStaysUntilTheFirstByteIsWritten) {
  const std::string old = sample(100 * 1024);
  const std::string large = sample(300 * 1024);
  struct Row {
    const char* how;
    void (*print)(PrinterPort& port, const std::string& large);
    std::string expected;
  };
  const Row rows[] = {
      {"nothing printed", [](PrinterPort&, const std::string&) {}, old},
      {"a flush",
       [](PrinterPort& port, const std::string&) {
         port.send("NEW");
         port.flush();
       },
       "NEW"},
      {"a large block", [](PrinterPort& port, const std::string& large) { port.send(large); },
       large},
      {"the release", [](PrinterPort& port, const std::string&) { port.send("NEW"); }, "NEW"},
  };
  for (const Row& row : rows) {
    const std::string file = path("old.prn");
    write("old.prn", old);
    auto port = makePrinterPort(file, PATIENT);
    port->connect();
    EXPECT_EQ(contents(file), old) << row.how;  // the printer is had, and nothing changed
    row.print(*port, large);
    EXPECT_EQ(port->release(), 0u) << row.how;
    EXPECT_EQ(contents(file), row.expected) << row.how;
  }
}

// The file a port prints into, through whatever name, before it is opened (nothing is
// created to find out) and after.
TEST_F(PrinterPortsTest, APortKnowsTheFileItPrintsInto) {
  write("out.prn", "");
  write("other.prn", "");
  ASSERT_EQ(::symlink("out.prn", path("link.prn").c_str()), 0);
  auto identity = [](const std::string& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return FileIdentity{status.st_dev, status.st_ino};
  };
  const FileIdentity out = identity(path("out.prn"));
  auto port = makePrinterPort(path("link.prn"), PATIENT);
  EXPECT_TRUE(port->writesInto(out));
  port->connect();
  EXPECT_TRUE(port->writesInto(out));
  EXPECT_FALSE(port->writesInto(identity(path("other.prn"))));
  port->release();

  auto missing = makePrinterPort(path("missing.prn"), PATIENT);
  EXPECT_FALSE(missing->writesInto(out));
  EXPECT_FALSE(std::filesystem::exists(path("missing.prn")));
  // A device changes no file, and a command's pipe is no file of the file system.
  for (const char* destination : {"/dev/null", "|cat >/dev/null"}) {
    auto other = makePrinterPort(destination, PATIENT);
    other->connect();
    EXPECT_FALSE(other->writesInto(identity("/dev/null"))) << destination;
    other->release();
  }
}

// A printer file made at connect is known by the port, and a name that links to no file
// yet makes the file where the link leads, as an existing name is written through.
TEST_F(PrinterPortsTest, ANewFileIsMadeWhereItsNameLeads) {
  ASSERT_EQ(::symlink("target.prn", path("link.prn").c_str()), 0);
  for (const char* name : {"new.prn", "link.prn"}) {
    auto port = makePrinterPort(path(name), PATIENT);
    port->connect();
    struct stat status {};
    ASSERT_EQ(::stat(path(name).c_str(), &status), 0) << name;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    EXPECT_TRUE(port->writesInto(FileIdentity{status.st_dev, status.st_ino})) << name;
    EXPECT_TRUE(port->madeItsFile()) << name;
    port->send("NEW");
    EXPECT_EQ(port->release(), 0u) << name;
    EXPECT_EQ(contents(path(name)), "NEW") << name;
  }
  EXPECT_EQ(contents(path("target.prn")), "NEW");
  // A file that was there, or a device, was not made.
  for (const std::string& there : {path("new.prn"), std::string("/dev/null")}) {
    auto port = makePrinterPort(there, PATIENT);
    port->connect();
    EXPECT_FALSE(port->madeItsFile()) << there;
    port->release();
  }
}

TEST_F(PrinterPortsTest, TheDefaultIsLpt1PrnInTheCurrentDirectory) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory_);
  auto port = makePrinterPort("", PATIENT);
  port->connect();
  port->send("HEADER\r\n");
  port->release();
  std::filesystem::current_path(previous);
  EXPECT_EQ(contents(path("LPT1.PRN")), "HEADER\r\n");
}

TEST_F(PrinterPortsTest, ADestinationThatCannotBeOpenedIsUnavailableUntilItCanBe) {
  const std::string file = path("later/out.prn");
  auto port = makePrinterPort(file, PATIENT);
  EXPECT_EQ(failureOf([&] { port->connect(); }), DEVICE_UNAVAILABLE);
  EXPECT_EQ(failureOf([&] { port->connect(); }), DEVICE_UNAVAILABLE);

  std::filesystem::create_directory(path("later"));
  port->connect();
  port->send("AT LAST");
  port->release();
  EXPECT_EQ(contents(file), "AT LAST");
}

TEST_F(PrinterPortsTest, ADirectoryOrAFifoWithoutReaderIsUnavailable) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  for (const std::string& destination : {directory_.string(), path("fifo")}) {
    auto port = makePrinterPort(destination, PATIENT);
    EXPECT_EQ(failureOf([&] { port->connect(); }), DEVICE_UNAVAILABLE) << destination;
  }
}

// /dev/full is written in blocks, as a file is, and is a full disk: what was queued
// stays queued through every failed write and is counted at the end.
TEST_F(PrinterPortsTest, TheFullDeviceIsAFullDiskThatKeepsWhatItTook) {
  auto port = makePrinterPort("/dev/full", PATIENT);
  port->connect();
  EXPECT_EQ(failureOf([&] { port->send("ABC"); }), 0);
  EXPECT_EQ(failureOf([&] { port->flush(); }), OUT_OF_PAPER);
  EXPECT_EQ(failureOf([&] { port->send("DE"); }), 0);
  EXPECT_EQ(failureOf([&] { port->flush(); }), OUT_OF_PAPER);
  EXPECT_EQ(port->release(), 5u);
  EXPECT_EQ(port->releaseProblem(),
            "5 bytes of printed output could not be written: No space left on device");
}

// The reading end of a FIFO, opened before the port so that the port finds a reader.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    ::mkfifo(path.c_str(), 0600);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~FifoReader() {
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool isOpen() const { return fd_ >= 0; }
  void close() {
    ::close(fd_);
    fd_ = -1;
  }
  // What is there to read right now.
  std::string available() {
    std::string bytes;
    char block[4096];
    ssize_t count;
    while ((count = ::read(fd_, block, sizeof block)) > 0) bytes.append(block, count);
    return bytes;
  }
  // Reads in the background until the writer closes (or nothing comes for seconds,
  // so that a writer which never closes fails the test instead of hanging it).
  void readToEnd() {
    reader_ = std::thread([this] {
      char block[4096];
      pollfd watch{fd_, POLLIN, 0};
      while (::poll(&watch, 1, 10000) > 0) {
        const ssize_t count = ::read(fd_, block, sizeof block);
        if (count == 0) return;
        if (count > 0) received_.append(block, count);
      }
      received_ += "<no end>";
    });
  }
  const std::string& received() {
    reader_.join();
    return received_;
  }

 private:
  int fd_ = -1;
  std::thread reader_;
  std::string received_;
};

TEST_F(PrinterPortsTest, AFifoGetsEverySendAtOnce) {
  FifoReader reader(path("fifo"));
  ASSERT_TRUE(reader.isOpen());
  auto port = makePrinterPort(path("fifo"), PATIENT);
  port->connect();
  port->send("LINE 1\r\n");
  EXPECT_EQ(reader.available(), "LINE 1\r\n");
  port->send("LINE 2\r\n");
  EXPECT_EQ(reader.available(), "LINE 2\r\n");
  EXPECT_EQ(port->release(), 0u);
}

TEST_F(PrinterPortsTest, AReaderThatStopsReadingTimesOutAndKeepsWhatItTook) {
  FifoReader reader(path("fifo"));
  ASSERT_TRUE(reader.isOpen());
  auto port = makePrinterPort(path("fifo"), 200ms);
  port->connect();
  const std::string bytes = sample(1024 * 1024);  // far more than a pipe holds
  EXPECT_EQ(failureOf([&] { port->send(bytes); }), DEVICE_TIMEOUT);

  reader.readToEnd();
  port->send("AFTER");
  EXPECT_EQ(port->release(), 0u);
  // What the pipe took before the time-out, in order, then the next operation; the rest
  // of the timed-out one was dropped.
  const std::string received = reader.received();
  ASSERT_GT(received.size(), 5u);
  ASSERT_LT(received.size(), bytes.size());
  EXPECT_EQ(received.substr(received.size() - 5), "AFTER");
  EXPECT_EQ(received.substr(0, received.size() - 5), bytes.substr(0, received.size() - 5));
}

// A FIFO named as the printer can get a new reader when the old one has gone: a fault
// that the operator repairs, and then the same port prints on.
TEST_F(PrinterPortsTest, AFifoWithoutReaderIsAFaultUntilANewReaderOpensIt) {
  auto reader = std::make_unique<FifoReader>(path("fifo"));
  ASSERT_TRUE(reader->isOpen());
  auto port = makePrinterPort(path("fifo"), PATIENT);
  port->connect();
  reader->close();
  EXPECT_EQ(failureOf([&] { port->send("LOST"); }), DEVICE_FAULT);

  reader = std::make_unique<FifoReader>(path("fifo"));
  port->send("AFTER THE REPAIR");
  EXPECT_EQ(reader->available(), "AFTER THE REPAIR");
  EXPECT_EQ(port->release(), 0u);
}

TEST_F(PrinterPortsTest, ACommandGetsTheBytesThroughAPipe) {
  const std::string file = path("piped.prn");
  auto port = makePrinterPort("|cat > '" + file + "'", PATIENT);
  port->connect();
  const std::string large = sample(300 * 1024);
  port->send("HEADER\r\n");
  port->send(large);
  EXPECT_EQ(port->release(), 0u);  // waits for the command, so the file is complete
  EXPECT_EQ(contents(file), "HEADER\r\n" + large);
  EXPECT_EQ(port->releaseProblem(), "");
}

TEST_F(PrinterPortsTest, ACommandThatEndsEndsTheRunAsSigpipeWould) {
  // The command leaves a mark once it has closed its input: from then on the pipe has
  // no reader, and the next operation meets the closed pipe.
  const std::string closed = path("closed");
  auto port = makePrinterPort("|exec <&-; : >'" + closed + "'", PATIENT);
  port->connect();
  const auto end = std::chrono::steady_clock::now() + 1min;
  while (!std::filesystem::exists(closed) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(std::filesystem::exists(closed)) << "the command did not start";
  EXPECT_EQ(outcomeOf([&] {
              port->send("LINE\r\n");
              port->flush();
            }),
            -SIGPIPE);
  // The line that met the closed pipe never reached the printer: nothing is left over.
  EXPECT_EQ(port->release(), 0u);
  EXPECT_EQ(port->releaseProblem(), "");
}

TEST_F(PrinterPortsTest, HowTheCommandEndedIsTheReleaseProblem) {
  struct Row {
    const char* command;
    const char* problem;
  };
  const Row rows[] = {
      {"|cat > /dev/null", ""},
      {"|cat > /dev/null; exit 3", "the printer command exited with status 3"},
      {"|cat > /dev/null; kill -TERM $$", "the printer command was ended by signal 15"},
      // The command does not inherit SIGPIPE ignored.
      {"|cat > /dev/null; kill -PIPE $$", "the printer command was ended by signal 13"},
  };
  for (const Row& row : rows) {
    auto port = makePrinterPort(row.command, PATIENT);
    port->connect();
    port->send("LINE\r\n");
    EXPECT_EQ(port->release(), 0u) << row.command;
    EXPECT_EQ(port->releaseProblem(), row.problem) << row.command;
  }
}

// Kept apart, what the command writes on its standard output and error is handed on
// whole after the release, in the order written, and only once.
TEST_F(PrinterPortsTest, ACommandsOwnOutputCanBeKeptAndPassedOnAfterwards) {
  auto port =
      makePrinterPort("|echo request id is lp-42; echo not found >&2; cat >/dev/null", PATIENT);
  port->keepCommandOutput();
  port->connect();
  port->send("LINE\r\n");
  EXPECT_EQ(port->release(), 0u);
  const std::string file = path("shown.txt");
  const int shown = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(shown, 0);
  port->passOnCommandOutput(shown);
  port->passOnCommandOutput(shown);
  ::close(shown);
  EXPECT_EQ(contents(file), "request id is lp-42\nnot found\n");
}

// Standard output sent to a file descriptor for the life of the object.
class StandardOutputTo {
 public:
  explicit StandardOutputTo(int fd) : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StandardOutputTo() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_;
};

TEST_F(PrinterPortsTest, StandardOutputMayBeAFileOrAPipe) {
  const std::string file = path("stdout.prn");
  const int fileFd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::size_t unsent[2];
  {
    StandardOutputTo redirect(fileFd);
    auto port = makePrinterPort("-", PATIENT);
    port->connect();
    port->send("TO A FILE");
    unsent[0] = port->release();
  }
  ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  char block[64];
  ssize_t before;
  {
    StandardOutputTo redirect(pipeEnds[1]);
    auto port = makePrinterPort("-", PATIENT);
    port->connect();
    port->send("TO A PIPE");
    before = ::read(pipeEnds[0], block, sizeof block);  // a pipe is written in blocks too
    unsent[1] = port->release();
  }
  ::close(fileFd);
  ::close(pipeEnds[1]);
  const ssize_t count = ::read(pipeEnds[0], block, sizeof block);
  ::close(pipeEnds[0]);

  EXPECT_EQ(before, -1);

  EXPECT_EQ(unsent[0], 0u);
  EXPECT_EQ(unsent[1], 0u);
  EXPECT_EQ(contents(file), "TO A FILE");
  EXPECT_EQ(std::string(block, count > 0 ? count : 0), "TO A PIPE");
}

TEST_F(PrinterPortsTest, StandardOutputWhoseReaderHasGoneEndsTheRunAsSigpipeWould) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);
  int outcome;
  {
    StandardOutputTo redirect(pipeEnds[1]);
    auto port = makePrinterPort("-", PATIENT);
    port->connect();
    outcome = outcomeOf([&] {
      port->send("LINE\r\n");
      port->flush();
    });
    port->release();
  }
  ::close(pipeEnds[1]);
  EXPECT_EQ(outcome, -SIGPIPE);
}

// A command that ends without reading all of the printed output ends the run as SIGPIPE
// would, whatever the size: the flush at the end of a run waits until the command has
// read what the pipe holds, or has gone without it. A command that reads it all ends
// well, even when it keeps none of it.
TEST_F(PrinterPortsTest, ACommandThatEndsWithoutReadingEverythingEndsTheRunAsSigpipeWould) {
  struct Row {
    const char* command;
    std::size_t size;
    int outcome;
  };
  const Row rows[] = {
      {"|true", 10, -SIGPIPE},
      {"|true", 300 * 1024, -SIGPIPE},
      {"|exec <&-; sleep 0.01", 10, -SIGPIPE},
      {"|cat >/dev/null", 10, 0},
      {"|cat >/dev/null", 300 * 1024, 0},
  };
  for (const Row& row : rows) {
    auto port = makePrinterPort(row.command, PATIENT);
    port->connect();
    EXPECT_EQ(outcomeOf([&] {
                port->send(sample(row.size));
                port->flush();
              }),
              row.outcome)
        << row.command << ", " << row.size << " bytes";
    port->release();
  }
}

// Once a terminating signal has come, the command is waited for as long as the
// time-out and no longer: then its process group (the shell and what it started) is
// killed.
TEST_F(PrinterPortsTest, AfterASignalTheCommandIsWaitedForNoLongerThanTheTimeOut) {
  const std::string started = path("started");
  auto port = makePrinterPort(
      "|sleep 100 & echo $! >'" + started + ".new'; mv '" + started + ".new' '" + started +
          "'; cat >/dev/null; wait",
      50ms);
  port->connect();
  // The command has started its sleep (its number is in the file) before the run ends.
  while (!std::ifstream(started)) std::this_thread::yield();
  port->send("LINE\r\n");
  std::raise(SIGUSR1);  // noted, as the run notes it
  ASSERT_EQ(pendingInterrupt(), SIGUSR1);
  port->release();
  interrupt_detail::arrived = 0;  // the rest of the tests run on
  EXPECT_EQ(port->releaseProblem(), "the printer command was ended by signal 9");
  std::ifstream file(started);
  pid_t sleeper = 0;
  ASSERT_TRUE(file >> sleeper) << "the command did not start its sleep";
  // Killed with its group: soon a process that is gone, or a zombie left to init. A
  // sleep that was not killed would sleep on (state S) for 100 s, past the bound.
  const std::string status = "/proc/" + std::to_string(sleeper) + "/stat";
  std::string state;
  const auto bound = std::chrono::steady_clock::now() + 20s;
  do {
    std::ifstream stat(status);
    std::string pid, name;
    if (!(stat >> pid >> name >> state)) state = "gone";
    if (state == "Z" || state == "X" || state == "gone") break;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < bound);
  EXPECT_TRUE(state == "Z" || state == "X" || state == "gone")
      << "the command's sleep still runs: " << state;
}

// A pseudo-terminal in raw mode: what is written to its device comes out unchanged.
class RawTerminal {
 public:
  RawTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    device_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    termios modes{};
    if (device_ < 0 || ::tcgetattr(device_, &modes) != 0) return;
    ::cfmakeraw(&modes);
    ::tcsetattr(device_, TCSANOW, &modes);
  }
  ~RawTerminal() {
    if (device_ >= 0) ::close(device_);
    if (master_ >= 0) ::close(master_);
  }
  bool ready() const { return device_ >= 0; }
  int device() const { return device_; }
  // What has come out of the terminal so far.
  std::string shown() {
    std::string text;
    char block[4096];
    pollfd watch{master_, POLLIN, 0};
    while (::poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN) != 0) {
      const ssize_t got = ::read(master_, block, sizeof block);
      if (got <= 0) break;
      text.append(block, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int master_ = -1;
  int device_ = -1;
};

// Standard output on a terminal is no printer: the bytes that would control the
// terminal (ESC, the C1 controls, the C0 controls but tab, line feed, form feed and
// carriage return) are shown as the transcript shows them. A file gets every byte raw.
TEST_F(PrinterPortsTest, ATerminalOnStandardOutputGetsNoControlBytes) {
  RawTerminal terminal;
  if (!terminal.ready()) GTEST_SKIP() << "no pseudo-terminal";
  const std::string printed = "A\x1b]0;title\x07" "B\x9b" "2J\t\f\r\nC\xc3\xa9\x7f";
  const std::string safe = "A\xe2\x86\x90]0;title\xe2\x80\xa2" "B\xc2\xa2" "2J\t\f\r\nC\xc3\xa9\x7f";
  {
    StandardOutputTo redirect(terminal.device());
    auto port = makePrinterPort("-", PATIENT);
    port->connect();
    port->send(printed);
    EXPECT_EQ(port->release(), 0u);
  }
  EXPECT_EQ(terminal.shown(), safe);

  const std::string file = path("stdout.prn");
  const int fileFd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  {
    StandardOutputTo redirect(fileFd);
    auto port = makePrinterPort("-", PATIENT);
    port->connect();
    port->send(printed);
    port->release();
  }
  ::close(fileFd);
  EXPECT_EQ(contents(file), printed);
}

// What a command writes back, kept, reaches a terminal shown safely, a file raw.
TEST_F(PrinterPortsTest, ACommandsKeptOutputReachesATerminalShownSafely) {
  RawTerminal terminal;
  if (!terminal.ready()) GTEST_SKIP() << "no pseudo-terminal";
  for (const bool toTerminal : {true, false}) {
    auto port = makePrinterPort("|cat", PATIENT);
    port->keepCommandOutput();
    port->connect();
    port->send("A\x1b[2JB\r\n");
    port->release();
    const std::string file = path("shown.txt");
    const int shown = toTerminal ? terminal.device()
                                 : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    port->passOnCommandOutput(shown);
    if (toTerminal) {
      EXPECT_EQ(terminal.shown(), "A\xe2\x86\x90[2JB\r\n");
    } else {
      ::close(shown);
      EXPECT_EQ(contents(file), "A\x1b[2JB\r\n");
    }
  }
  // Not asked to keep it, the command writes on a terminal through this program: its
  // standard output is shown safely once it has ended.
  {
    StandardOutputTo redirect(terminal.device());
    auto port = makePrinterPort("|cat", PATIENT);
    port->connect();
    port->send("A\x1b[2JB\r\n");
    port->release();
  }
  EXPECT_EQ(terminal.shown(), "A\xe2\x86\x90[2JB\r\n");
}

}  // namespace
}  // namespace fxref
