#include "platform/printer_output.h"

#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/cp437.h"
#include "platform/failure_codes.h"
#include "platform/interrupt.h"

namespace fxref {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The devices of Linux's memory driver: /dev/null, /dev/zero, /dev/full and their kind.
// A write to one never waits, and none of them is a printer.
constexpr unsigned MEMORY_DEVICE_MAJOR = 1;
// How long to pause when a device says it is ready but still takes nothing (a driver
// without poll support), so that waiting for it does not spin.
constexpr std::chrono::milliseconds DEVICE_RETRY_PAUSE{10};

int millisecondsUntil(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

std::string byteCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

int printerWriteFailureCode(int error) {
  switch (error) {
    case ETIMEDOUT:
      return DEVICE_TIMEOUT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return OUT_OF_PAPER;
    default:
      return DEVICE_FAULT;
  }
}

int parallelPrinterFailureCode(int status) {
  const bool error = (status & LP_PERRORP) == 0;
  if (error && (status & LP_POUTPA) != 0) return OUT_OF_PAPER;
  if (error) return DEVICE_FAULT;
  return DEVICE_TIMEOUT;
}

PrinterOutput::Traits PrinterOutput::traitsOf(const struct stat& status) {
  Traits traits;
  const bool device = S_ISCHR(status.st_mode);
  const bool memoryDevice = device && major(status.st_rdev) == MEMORY_DEVICE_MAJOR;
  traits.writes = device && !memoryDevice ? Writes::EverySend : Writes::InBlocks;
  traits.hasStatusLines = device && !memoryDevice;
  traits.reportsCloseError = S_ISREG(status.st_mode);
  return traits;
}

PrinterOutput::PrinterOutput(int fd, bool owned, Traits traits, std::chrono::milliseconds timeout,
                             PrinterQueue& queue)
    : fd_(fd), owned_(owned), traits_(traits), timeout_(timeout), queue_(queue) {
  if (traits_.writes == Writes::InBlocks) queue_.open(BLOCK);
}

PrinterOutput::~PrinterOutput() { release(); }

void PrinterOutput::send(std::string_view bytes) {
  if (traits_.writes == Writes::EverySend) {
    // What this operation could not write never reached the printer, and the step is
    // performed again whole after the fault.
    if (traits_.showsSafely) [[unlikely]] {
      sendShownSafely(bytes);
      return;
    }
    std::size_t done = 0;
    write(bytes.data(), bytes.size(), done);
    return;
  }
  if (queue_.take(bytes)) return;
  // The block is full. Its bytes go first; when that fails, this operation is not
  // taken, and the queued bytes of earlier ones stay.
  writeQueue();
  if (queue_.take(bytes)) return;
  std::size_t done = 0;
  write(bytes.data(), bytes.size(), done);
}

void PrinterOutput::sendShownSafely(std::string_view bytes) {
  std::size_t done = 0;
  if (!anyControlsTerminal(bytes)) {
    write(bytes.data(), bytes.size(), done);
    return;
  }
  std::string shown;
  appendTerminalSafe(shown, bytes, traits_.utf8Terminal);
  write(shown.data(), shown.size(), done);
}

void PrinterOutput::flush() {
  if (queued() > 0) writeQueue();
  if (traits_.awaitsReading) awaitReading();
}

// A pipe tells how much of it is unread (FIONREAD), and that its reader has gone
// (POLLERR), but not when it has been emptied: it is asked again after a pause.
void PrinterOutput::awaitReading() {
  auto deadline = SteadyClock::now() + timeout_;
  int before = INT_MAX;
  for (;;) {
    int unread = 0;
    if (::ioctl(fd_, FIONREAD, &unread) != 0 || unread == 0) return;
    if (unread < before) {
      before = unread;
      deadline = SteadyClock::now() + timeout_;
    }
    const int left = millisecondsUntil(deadline);
    if (left == 0) fail(ETIMEDOUT);
    pollfd watch{fd_, 0, 0};  // only the end of the reader is asked for
    const int ready =
        ::poll(&watch, 1, std::min(static_cast<int>(DEVICE_RETRY_PAUSE.count()), left));
    if (ready > 0 && (watch.revents & POLLERR) != 0) fail(EPIPE);
    if (ready < 0 && errno == EINTR) throwIfInterrupted();
  }
}

void PrinterOutput::writeQueue() {
  const std::string_view queued = queue_.queued();
  std::size_t done = 0;
  try {
    write(queued.data(), queued.size(), done);
  } catch (...) {
    queue_.written(done);
    throw;
  }
  queue_.written(done);
}

int PrinterOutput::emptyOldListing() noexcept {
  if (!traits_.holdsOldListing) return 0;
  if (::ftruncate(fd_, 0) != 0) return errno;
  traits_.holdsOldListing = false;
  return 0;
}

void PrinterOutput::write(const char* data, std::size_t size, std::size_t& done) {
  if (const int error = emptyOldListing(); error != 0) fail(error);
  auto deadline = SteadyClock::now() + timeout_;
  bool waited = false;
  while (done < size) {
    const ssize_t written = ::write(fd_, data + done, size - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      deadline = SteadyClock::now() + timeout_;
      waited = false;
      timedOut_ = false;
    } else if (written < 0 && errno == EINTR) {
      throwIfInterrupted();
    } else if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      awaitRoom(deadline, waited);
      waited = true;
    } else {
      fail(errno);
    }
  }
}

// Waits until the destination can take bytes again; throws at the deadline. After a
// wait that did not help, pauses before asking again.
void PrinterOutput::awaitRoom(SteadyClock::time_point deadline, bool pauseFirst) {
  if (pauseFirst) {
    ::poll(nullptr, 0,
           std::min(static_cast<int>(DEVICE_RETRY_PAUSE.count()), millisecondsUntil(deadline)));
  }
  for (;;) {
    const int left = millisecondsUntil(deadline);
    if (left == 0) fail(ETIMEDOUT);
    pollfd watch{fd_, POLLOUT, 0};
    const int ready = ::poll(&watch, 1, left);
    if (ready > 0) return;  // room, or an error that the next write reports
    if (ready < 0 && errno == EINTR) {
      throwIfInterrupted();
    } else if (ready < 0) {
      fail(errno);
    }
  }
}

void PrinterOutput::fail(int error) {
  // No repair brings back the reader of a pipe that this program was handed or
  // started: the run ends at once. (What is still queued for it goes at release.)
  if (readerHasGone(error)) throw RunInterrupted{SIGPIPE};
  if (error == ETIMEDOUT) timedOut_ = true;
  int code = printerWriteFailureCode(error);
  // A parallel printer answers for its status lines, and they know better.
  int status = 0;
  if (traits_.hasStatusLines && ::ioctl(fd_, LPGETSTATUS, &status) == 0) {
    code = parallelPrinterFailureCode(status);
  }
  // A time-out is this program's own: the system gives no reason for it.
  throw PlatformFailure{code, error == ETIMEDOUT ? 0 : error};
}

std::size_t PrinterOutput::release() noexcept {
  if (released_) return unsent_;
  released_ = true;
  writeAtRelease();
  unsent_ = queued();
  queue_.close();
  // A file system may report a failed write only when the file is closed. (EINTR
  // leaves the descriptor closed all the same.)
  if (owned_ && ::close(fd_) != 0 && errno != EINTR && traits_.reportsCloseError) {
    closeError_ = errno;
  }
  fd_ = -1;
  return unsent_;
}

void PrinterOutput::writeAtRelease() noexcept {
  if (queued() == 0) return;
  if ((releaseError_ = emptyOldListing()) != 0) return;
  // A destination that has timed out is not waited for again.
  const auto patience = timedOut_ ? std::chrono::milliseconds{0} : timeout_;
  auto deadline = SteadyClock::now() + patience;
  while (queued() > 0) {
    const ssize_t written = ::write(fd_, queue_.queued().data(), queued());
    if (written > 0) {
      queue_.written(static_cast<std::size_t>(written));
      deadline = SteadyClock::now() + patience;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Only a pipe or socket waits here: a signal during the wait gives up, since
      // whoever sent it wants the program to end now.
      pollfd watch{fd_, POLLOUT, 0};
      if (::poll(&watch, 1, millisecondsUntil(deadline)) <= 0) return;
    } else if (written < 0 && readerHasGone(errno)) {
      queue_.written(queued());
    } else {
      if (written < 0) releaseError_ = errno;
      return;
    }
  }
}

std::string PrinterOutput::problem() const {
  if (unsent_ > 0) {
    return byteCount(unsent_) + " of printed output could not be written: " +
           (releaseError_ != 0 ? std::strerror(releaseError_) : "the printer did not take them");
  }
  if (closeError_ != 0) {
    return std::string("the printed output may be incomplete: ") + std::strerror(closeError_);
  }
  return {};
}

}  // namespace fxref
