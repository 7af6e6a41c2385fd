// The open descriptor of a printer destination and how bytes reach it: queued and
// written in large blocks, or written at the end of every send; every write against
// the printer time-out, every error number as one of the printer's failure codes.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_queue.h"

namespace fxref {

// The failure code of a write that failed with error: ETIMEDOUT (a write that did not
// complete within the printer time-out) 24; ENOSPC, EDQUOT and EFBIG 27 (a full disk is
// the paper running out: free some room, strike a key, printing goes on); every other
// error 25.
int printerWriteFailureCode(int error);
// The failure code that the status lines of a parallel printer (LPGETSTATUS) give after
// a write failed or timed out: paper end with error 27, error 25, otherwise 24. The
// error line is active low.
int parallelPrinterFailureCode(int status);

class PrinterOutput {
 public:
  // A destination written in blocks is written when this much is queued: few system
  // calls per megabyte.
  static constexpr std::size_t BLOCK = 64 * 1024;

  enum class Writes {
    InBlocks,   // queued; written when a block is full, at flush and at release
    EverySend,  // written before send returns: nothing is ever queued
  };
  // What the port that opened the descriptor knows of it.
  struct Traits {
    Writes writes = Writes::InBlocks;
    // A FIFO named as the printer can get a new reader, and a write that finds none is a
    // fault to repair (25). The reader of standard output or of a printer command cannot
    // come back: such a write throws RunInterrupted{SIGPIPE}, and the run ends as a
    // filter's does when its reader quits.
    bool readerCanReturn = true;
    // A printer file that still holds an earlier listing: emptied just before the first
    // byte of this one is written.
    bool holdsOldListing = false;
    // A character device, which may be a parallel printer: after a failed write its
    // status lines decide the code.
    bool hasStatusLines = false;
    // A regular file, whose file system may report a failed write only at close.
    bool reportsCloseError = false;
    // A terminal (standard output): the bytes that would control it are shown as the
    // transcript shows them (appendTerminalSafe); every other destination gets them raw.
    bool showsSafely = false;
    bool utf8Terminal = false;  // that terminal reads UTF-8
    // A printer command's pipe: flush also waits until the command has read all that
    // the pipe holds, so that a command that ends without reading all of the printed
    // output is found out there, whatever the size of the listing (see flush).
    bool awaitsReading = false;
  };
  // The traits of an open file of this kind: a regular file, a memory device that
  // never waits (/dev/null, /dev/zero, /dev/full), a pipe or a socket is written in
  // blocks; a printer, a terminal and every other device at every send, so that the
  // printer gets every step as it is performed.
  static Traits traitsOf(const struct stat& status);

  // Writes to fd, which is closed at release when owned. Anything that can block must
  // be non-blocking (O_NONBLOCK), so that the time-out can be kept. A destination written
  // in blocks queues in queue, which it opens with a capacity of BLOCK and closes at
  // release; the queue outlives the output.
  PrinterOutput(int fd, bool owned, Traits traits, std::chrono::milliseconds timeout,
                PrinterQueue& queue);
  ~PrinterOutput();
  PrinterOutput(const PrinterOutput&) = delete;
  PrinterOutput& operator=(const PrinterOutput&) = delete;

  // As PrinterPort::send: queues the bytes, or writes them first when the destination
  // is written at every send. When the block is full it is written, and when that fails
  // these bytes are not taken while the queued ones stay. A write that makes no progress
  // within the time-out (counted from the last byte the destination took) fails with 24.
  void send(std::string_view bytes);
  // Writes what is queued; throws as send does. A destination that awaits reading is
  // then waited for until its reader has taken every byte, as a write is (the time-out
  // counted from the last byte taken); a reader that ends first throws RunInterrupted
  // {SIGPIPE}, as a write to it would have.
  void flush();
  // Writes what is queued, as far as the destination takes it, and closes. A regular
  // file gets everything; any other destination is waited for up to the time-out, as
  // every write is, but not when it has timed out already, nor past a signal that
  // arrives during the wait. Returns the number of bytes that could not be written;
  // what was queued for a reader that has gone (see readerCanReturn) is nobody's and
  // is not counted. Never throws; later calls return the same.
  std::size_t release() noexcept;
  // After release: what went wrong at the way out, as one sentence, or empty.
  std::string problem() const;

  int fd() const { return fd_; }
  std::size_t queued() const { return queue_.queued().size(); }

 private:
  // Writes size bytes from data, counting them in done as they go; throws with done
  // short of size when the destination fails.
  void write(const char* data, std::size_t size, std::size_t& done);
  void writeQueue();
  // send for a terminal: the bytes that would control it shown as the transcript shows
  // them. Out of line, so that send stays as small as it was.
  [[gnu::noinline]] void sendShownSafely(std::string_view bytes);
  void awaitRoom(std::chrono::steady_clock::time_point deadline, bool pauseFirst);
  void awaitReading();
  [[noreturn]] void fail(int error);
  bool readerHasGone(int error) const { return error == EPIPE && !traits_.readerCanReturn; }
  // 0, or the error number of emptying the earlier listing before the first byte.
  int emptyOldListing() noexcept;
  void writeAtRelease() noexcept;

  int fd_;
  bool owned_;
  Traits traits_;
  std::chrono::milliseconds timeout_;
  PrinterQueue& queue_;    // takes nothing unless the destination is written in blocks
  bool timedOut_ = false;  // the last write that waited gave up at the time-out
  bool released_ = false;
  std::size_t unsent_ = 0;
  int releaseError_ = 0;
  int closeError_ = 0;
};

}  // namespace fxref
