#include "platform/printer_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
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
using Writes = PrinterOutput::Writes;

TEST(PrinterFailureCodes, AWriteErrorIsATimeOutAFullDiskOrAFault) {
  struct Row {
    int error;
    int code;
  };
  const Row rows[] = {
      {ETIMEDOUT, DEVICE_TIMEOUT}, {ENOSPC, OUT_OF_PAPER}, {EDQUOT, OUT_OF_PAPER},
      {EFBIG, OUT_OF_PAPER},       {EIO, DEVICE_FAULT},    {EPIPE, DEVICE_FAULT},
      {EBADF, DEVICE_FAULT},       {ENXIO, DEVICE_FAULT},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(printerWriteFailureCode(row.error), row.code) << std::strerror(row.error);
  }
}

TEST(PrinterFailureCodes, AParallelPrintersStatusLinesTellTheCode) {
  // The error line is active low: LP_PERRORP clear means an error.
  struct Row {
    const char* lines;
    int status;
    int code;
  };
  const Row rows[] = {
      {"paper end and error", LP_POUTPA, OUT_OF_PAPER},
      {"error", 0, DEVICE_FAULT},
      {"error while busy", LP_PBUSY, DEVICE_FAULT},
      {"paper end without error", LP_POUTPA | LP_PERRORP, DEVICE_TIMEOUT},
      {"no error: the printer just did not take the bytes", LP_PERRORP | LP_PSELECD,
       DEVICE_TIMEOUT},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parallelPrinterFailureCode(row.status), row.code) << row.lines;
  }
}

TEST(PrinterQueue, TakesWholeOperationsInOrderAndOnlyWhatFits) {
  PrinterQueue queue;
  EXPECT_FALSE(queue.take("A"));  // not open yet
  queue.open(8);
  EXPECT_TRUE(queue.take("ABC"));
  EXPECT_TRUE(queue.take("DEFGH"));  // just fits
  EXPECT_FALSE(queue.take("I"));
  EXPECT_EQ(queue.queued(), "ABCDEFGH");
  queue.written(3);  // a write that took part of the queue
  EXPECT_EQ(queue.queued(), "DEFGH");
  EXPECT_EQ(queue.room(), 0u);
  queue.written(5);
  EXPECT_EQ(queue.queued(), "");
  EXPECT_EQ(queue.room(), 8u);
  EXPECT_FALSE(queue.take("ABCD", "EFGHI"));  // both parts or nothing
  EXPECT_EQ(queue.queued(), "");
  EXPECT_TRUE(queue.take("ABCD", "EFGH"));
  EXPECT_EQ(queue.queued(), "ABCDEFGH");
  queue.close();
  EXPECT_EQ(queue.queued(), "");
  EXPECT_FALSE(queue.take("A"));
}

class PrinterOutputTest : public test_support::ScratchDirectoryTest {
 protected:
  // SIGPIPE ignored, as the program runs, so that a pipe without reader is EPIPE. The
  // terminating signals get their default back, so that the test program can still be
  // stopped.
  static void SetUpTestSuite() {
    installInterruptHandlers();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  }
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    ASSERT_EQ(::pipe2(ends_, O_CLOEXEC), 0);
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    closeReader();
    if (ends_[1] >= 0) ::close(ends_[1]);
    ScratchDirectoryTest::TearDown();
  }

  // An output over the writing end of the pipe, which it owns from now on.
  PrinterOutput pipeOutput(PrinterOutput::Traits traits = {}) {
    const int fd = ends_[1];
    ends_[1] = -1;
    return {fd, true, traits, 200ms, queue_};
  }
  // What the pipe holds now, up to limit bytes.
  std::string readable(std::size_t limit = SIZE_MAX) {
    std::string bytes;
    char block[4096];
    ssize_t count;
    while (bytes.size() < limit &&
           (count = ::read(ends_[0], block, std::min(sizeof block, limit - bytes.size()))) > 0) {
      bytes.append(block, count);
    }
    return bytes;
  }
  void closeReader() {
    if (ends_[0] >= 0) ::close(ends_[0]);
    ends_[0] = -1;
  }

  int ends_[2] = {-1, -1};
  PrinterQueue queue_;  // the outputs', which outlives them
};

std::string operation(int n) {
  return "OPERATION " + std::to_string(n) + " " + std::string(80, 'x');
}

// A regular file, the memory devices, pipes and sockets take blocks; a printer, a
// terminal and every other device take every send.
TEST_F(PrinterOutputTest, TheKindOfFileDecidesHowItIsWritten) {
  struct Row {
    const char* what;
    std::function<int()> open;
    Writes writes;
    bool statusLines;
  };
  const Row rows[] = {
      {"a regular file",
       [this] { return ::open(path("out.prn").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); },
       Writes::InBlocks, false},
      {"/dev/null", [] { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }, Writes::InBlocks,
       false},
      {"/dev/full", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, Writes::InBlocks,
       false},
      {"a pipe", [this] { return ::dup(ends_[1]); }, Writes::InBlocks, false},
      {"a terminal", [] { return ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC); },
       Writes::EverySend, true},
  };
  for (const Row& row : rows) {
    const int fd = row.open();
    ASSERT_GE(fd, 0) << row.what;
    struct stat status {};
    ASSERT_EQ(::fstat(fd, &status), 0) << row.what;
    const PrinterOutput::Traits traits = PrinterOutput::traitsOf(status);
    EXPECT_EQ(traits.writes, row.writes) << row.what;
    EXPECT_EQ(traits.hasStatusLines, row.statusLines) << row.what;
    EXPECT_EQ(traits.reportsCloseError, S_ISREG(status.st_mode)) << row.what;
    ::close(fd);
  }
}

// Blocks go out whole, when the next operation does not fit behind them, and the
// bytes in order; what is left goes at flush.
TEST_F(PrinterOutputTest, InBlocksNothingIsWrittenUntilABlockIsFull) {
  PrinterOutput output = pipeOutput();
  std::string sent;
  int n = 0;
  while (sent.size() + operation(n).size() <= PrinterOutput::BLOCK) {
    output.send(operation(n));
    sent += operation(n++);
  }
  EXPECT_EQ(readable(), "");
  output.send(operation(n));  // does not fit: the block goes first
  EXPECT_EQ(readable(), sent);
  EXPECT_EQ(output.queued(), operation(n).size());
  output.flush();
  EXPECT_EQ(readable(), operation(n));
  EXPECT_EQ(output.release(), 0u);
  EXPECT_EQ(output.problem(), "");
}

TEST_F(PrinterOutputTest, EverySendIsWrittenBeforeSendReturns) {
  PrinterOutput output = pipeOutput({.writes = Writes::EverySend});
  output.send("LINE 1\r\n");
  EXPECT_EQ(readable(), "LINE 1\r\n");
  output.send("LINE 2\r\n");
  EXPECT_EQ(readable(), "LINE 2\r\n");
  EXPECT_EQ(output.queued(), 0u);
}

// The reader stops reading: the block that does not go out within the time-out is a
// time-out at the operation that found it full, and that operation is not taken; the
// reader took a little of the block first, so that the write failed part of the way.
// When the reader is back, the operation performed again goes behind the rest of the
// block: everything taken reaches the reader, once and in order.
TEST_F(PrinterOutputTest, WhatABlockHeldWhenItTimedOutGoesOutBeforeTheNextOperation) {
  PrinterOutput output = pipeOutput();
  std::string taken;
  std::string received;
  int code = 0;
  for (int n = 0; code == 0 && n < 100000; ++n) {
    const std::size_t queued = output.queued();
    code = failureOf([&] { output.send(operation(n)); });
    if (code == 0) taken += operation(n);
    // The first block has filled the pipe: the reader frees a few pages of it.
    if (received.empty() && output.queued() < queued) received = readable(3 * 4096);
  }
  ASSERT_EQ(code, DEVICE_TIMEOUT);
  ASSERT_GT(output.queued(), 0u);
  ASSERT_LE(output.queued(), PrinterOutput::BLOCK - 3 * 4096);  // the write went part of the way
  received += readable();  // the reader is back and empties the pipe
  ASSERT_LT(received.size(), taken.size());
  output.send("AGAIN\r\n");
  received += readable();
  output.flush();
  received += readable();
  EXPECT_EQ(output.release(), 0u);
  EXPECT_EQ(received, taken + "AGAIN\r\n");
}

// A reader that can come back (a FIFO's): a fault, and the queued bytes stay for the
// new one, or are counted as not written at the end. One that cannot (standard output,
// a command): the run ends as by SIGPIPE, and nothing is owed to it.
TEST_F(PrinterOutputTest, APipeWithoutReaderIsAFaultOrTheEndOfTheRun) {
  {
    PrinterOutput output = pipeOutput({.readerCanReturn = true});
    closeReader();
    output.send("QUEUED");
    EXPECT_EQ(failureOf([&] { output.flush(); }), DEVICE_FAULT);
    EXPECT_EQ(output.queued(), 6u);
    EXPECT_EQ(output.release(), 6u);
    EXPECT_EQ(output.problem(), "6 bytes of printed output could not be written: Broken pipe");
  }
  ASSERT_EQ(::pipe2(ends_, O_CLOEXEC | O_NONBLOCK), 0);
  PrinterOutput output = pipeOutput({.readerCanReturn = false});
  closeReader();
  output.send("QUEUED");
  int signal = 0;
  try {
    output.flush();
  } catch (const RunInterrupted& interrupted) {
    signal = interrupted.signal;
  }
  EXPECT_EQ(signal, SIGPIPE);
  EXPECT_EQ(output.release(), 0u);
  EXPECT_EQ(output.problem(), "");
}

// The reader of standard output takes part of a block and quits while the rest is being
// written: the run ends as by SIGPIPE, with the queue in order, and nothing is owed.
TEST_F(PrinterOutputTest, AReaderThatQuitsPartOfTheWayThroughABlockIsOwedNothing) {
  PrinterOutput output = pipeOutput({.readerCanReturn = false});
  // Operations until the first block has gone into the pipe and filled it; then the
  // next block is queued.
  std::size_t queued = 0;
  for (int n = 0; output.queued() >= queued; ++n) {
    queued = output.queued();
    output.send(operation(n));
  }
  while (output.queued() + operation(0).size() <= PrinterOutput::BLOCK) output.send(operation(0));
  int full = 0;
  ASSERT_EQ(::ioctl(ends_[0], FIONREAD, &full), 0);
  std::thread reader([&] {
    readable(3 * 4096);
    // The writer has filled the pipe again from the block: now the reader quits.
    int held = 0;
    for (int polls = 0; polls < 20000 && ::ioctl(ends_[0], FIONREAD, &held) == 0 && held < full;
         ++polls) {
      std::this_thread::sleep_for(100us);
    }
    closeReader();
  });
  int signal = 0;
  try {
    output.flush();
  } catch (const RunInterrupted& interrupted) {
    signal = interrupted.signal;
  }
  reader.join();
  EXPECT_EQ(signal, SIGPIPE);
  EXPECT_LE(output.queued(), PrinterOutput::BLOCK - 3 * 4096);  // the write went part of the way
  EXPECT_EQ(output.release(), 0u);
  EXPECT_EQ(output.problem(), "");
}

// At the way out the queue goes as far as the destination takes it: all of it to a
// reader that reads, the rest counted when there is none.
TEST_F(PrinterOutputTest, TheReleaseWritesTheQueue) {
  {
    PrinterOutput output = pipeOutput();
    output.send("FIRST ");
    output.send("LAST");
    EXPECT_EQ(output.release(), 0u);
    EXPECT_EQ(readable(), "FIRST LAST");
    EXPECT_EQ(output.release(), 0u);  // once
  }
  const std::string file = path("out.prn");
  write("out.prn", "AN EARLIER LISTING");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  PrinterOutput output(fd, true, {.holdsOldListing = true}, 200ms, queue_);
  output.send("NEW");
  EXPECT_EQ(contents(file), "AN EARLIER LISTING");
  EXPECT_EQ(output.release(), 0u);
  EXPECT_EQ(contents(file), "NEW");
}

}  // namespace
}  // namespace fxref
