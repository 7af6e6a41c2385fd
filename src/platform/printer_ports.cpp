#include "platform/printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/failure_codes.h"
#include "platform/interrupt.h"

extern char** environ;

namespace fxref {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* DEFAULT_PRINTER_FILE = "LPT1.PRN";
// A regular file is written when this much is queued: few system calls per megabyte.
constexpr std::size_t FILE_BLOCK = 64 * 1024;
// How long to pause when a device says it is ready but still takes nothing (a driver
// without poll support), so that waiting for it does not spin.
constexpr std::chrono::milliseconds DEVICE_RETRY_PAUSE{10};

enum class Stage { Open, Write };

// The failure code of an error number of the printer destination; ETIMEDOUT also
// stands for a write that did not complete within the time-out.
int failureCode(Stage stage, int error) {
  // Whatever keeps the destination from opening (no such file or directory, no
  // permission, a FIFO without a reader, no device) means there is no printer.
  if (stage == Stage::Open) return DEVICE_UNAVAILABLE;
  switch (error) {
    case ETIMEDOUT:
      return DEVICE_TIMEOUT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return OUT_OF_PAPER;  // free some room, strike a key, and printing goes on
    default:
      return DEVICE_FAULT;
  }
}

// The failure code that the status lines of a parallel printer give after a write
// failed or timed out. The error line is active low.
int parallelStatusCode(int status) {
  const bool error = (status & LP_PERRORP) == 0;
  if (error && (status & LP_POUTPA) != 0) return OUT_OF_PAPER;
  if (error) return DEVICE_FAULT;
  return DEVICE_TIMEOUT;
}

[[noreturn]] void failToOpen(int error) { throw PlatformFailure{failureCode(Stage::Open, error)}; }

int millisecondsUntil(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

std::string byteCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// A temporary file that no name leads to, open for reading and writing; -1 when none
// can be made.
int makeUnnamedFile() {
  const char* directory = std::getenv("TMPDIR");
  const std::string folder = directory != nullptr && *directory != '\0' ? directory : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string name = folder + "/fxref-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Writes all of data to fd, as far as fd takes it.
void writeAll(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Starts /bin/sh -c command with input as its standard input and, when output is not
// -1, output as its standard output and error; returns 0 or the error number. The
// command starts with no signal blocked and SIGPIPE and SIGXFSZ at their defaults, not
// ignored as they are here.
int spawnShell(std::string& command, int input, int output, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char shell[] = "sh";
  char option[] = "-c";
  char* arguments[] = {shell, option, command.data(), nullptr};
  const int error = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// One port for every kind of destination. A regular file is written with blocking
// writes in large blocks. Everything else (a device, FIFO, pipe or terminal) is a
// stream: written at the end of every send through a non-blocking descriptor, so that
// a printer which stops taking bytes is noticed after the time-out.
class DestinationPort : public SystemPrinterPort {
 public:
  DestinationPort(std::string destination, std::chrono::milliseconds timeout)
      : destination_(std::move(destination)), timeout_(timeout) {}
  ~DestinationPort() override {
    release();
    if (keptOutput_ >= 0) ::close(keptOutput_);
  }

  void connect() override;
  void flush() override;
  std::size_t release() noexcept override;
  std::string releaseProblem() const override { return problem_; }
  bool writesInto(const FileIdentity& file) const override;
  void keepCommandOutput() override { keepOutput_ = true; }
  void passOnCommandOutput(int fd) noexcept override;

 protected:
  void deliver(std::string_view bytes) override;

 private:
  bool isCommand() const { return !destination_.empty() && destination_.front() == '|'; }
  std::string path() const { return destination_.empty() ? DEFAULT_PRINTER_FILE : destination_; }
  void openPath(const std::string& path);
  void openStandardOutput();
  void openCommand(std::string command);
  void adopt(int fd, bool owned);

  // The queue: bytes head_ to filled() of queue_ are accepted and not yet written;
  // the rest, from free_, is lent to send.
  std::size_t filled() const { return queue_ ? static_cast<std::size_t>(free_ - queue_.get()) : 0; }
  std::size_t pending() const { return filled() - head_; }
  void lendRoom();
  void drainQueue();
  // Writes size bytes from data, counting them in done as they go; throws with done
  // short of size when the destination fails.
  void writeOut(const char* data, std::size_t size, std::size_t& done);
  void awaitRoom(SteadyClock::time_point deadline, bool pauseFirst);
  // Before the first byte goes into a printer file: what an earlier run left there is
  // removed. Returns 0 or the error number.
  int emptyOldListing() noexcept;
  [[noreturn]] void failToWrite(int error);

  void writeRemaining() noexcept;
  void closeDestination() noexcept;
  void waitForCommand() noexcept;
  void describeRelease(std::size_t unsent);

  std::string destination_;
  std::chrono::milliseconds timeout_;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool isFile_ = false;
  bool isCharDevice_ = false;
  bool holdsOldListing_ = false;  // a printer file not yet emptied
  bool readerCannotReturn_ = false;  // standard output or a command's pipe
  pid_t command_ = -1;
  int commandStatus_ = 0;
  bool keepOutput_ = false;
  int keptOutput_ = -1;            // the command's standard output and error, kept apart
  std::unique_ptr<char[]> queue_;  // a regular file's; a stream is written at once
  std::size_t head_ = 0;
  bool released_ = false;
  std::size_t unsent_ = 0;
  int releaseError_ = 0;
  int closeError_ = 0;
  std::string problem_;
};

void DestinationPort::connect() {
  if (fd_ >= 0) return;
  if (released_) throw PlatformFailure{DEVICE_UNAVAILABLE};
  if (destination_ == "-") {
    openStandardOutput();
  } else if (isCommand()) {
    openCommand(destination_.substr(1));
  } else {
    openPath(path());
  }
}

bool DestinationPort::writesInto(const FileIdentity& file) const {
  struct stat status {};
  bool known;
  if (fd_ >= 0) {
    known = ::fstat(fd_, &status) == 0;
  } else if (destination_ == "-") {
    known = ::fstat(STDOUT_FILENO, &status) == 0;
  } else {
    known = !isCommand() && ::stat(path().c_str(), &status) == 0;
  }
  return known && contentsIdentity(status) == file;
}

void DestinationPort::openPath(const std::string& path) {
  // Only a file is created; an existing device or FIFO is opened as it is. O_NONBLOCK
  // makes a FIFO without a reader fail (ENXIO) instead of hanging. A file is not
  // truncated here: an earlier listing in it stays until this run prints its first
  // byte, so that a run which ends before printing (a misspelt program) destroys none.
  int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) flags |= O_CREAT;
  int fd;
  while ((fd = ::open(path.c_str(), flags, 0666)) < 0 && errno == EINTR) throwIfInterrupted();
  if (fd < 0) failToOpen(errno);
  adopt(fd, true);
  holdsOldListing_ = isFile_;
}

void DestinationPort::openStandardOutput() {
  readerCannotReturn_ = true;
  struct stat status {};
  if (::fstat(STDOUT_FILENO, &status) != 0) failToOpen(errno);
  if (S_ISREG(status.st_mode)) {
    adopt(STDOUT_FILENO, false);
    return;
  }
  // A terminal or pipe on standard output is shared with other processes (and with
  // the console on standard error): an open file of our own can be made non-blocking
  // without changing theirs. Where it cannot be reopened (a socket), writes block.
  const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    adopt(fd, true);
  } else {
    adopt(STDOUT_FILENO, false);
  }
}

void DestinationPort::openCommand(std::string command) {
  if (keepOutput_ && keptOutput_ < 0) keptOutput_ = makeUnnamedFile();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) failToOpen(errno);
  const int error = spawnShell(command, ends[0], keptOutput_, command_);
  ::close(ends[0]);
  if (error != 0) {
    command_ = -1;
    ::close(ends[1]);
    failToOpen(error);
  }
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  adopt(ends[1], true);
  readerCannotReturn_ = true;
}

void DestinationPort::adopt(int fd, bool owned) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    if (owned) ::close(fd);
    failToOpen(error);
  }
  fd_ = fd;
  ownsFd_ = owned;
  isFile_ = S_ISREG(status.st_mode);
  isCharDevice_ = S_ISCHR(status.st_mode);
  if (isFile_) {
    queue_ = std::make_unique<char[]>(FILE_BLOCK);
    free_ = queue_.get();
    lendRoom();
  }
}

void DestinationPort::lendRoom() { room_ = FILE_BLOCK - filled(); }

// An operation comes here when the room lent for it is too small (a regular file's
// queue is full) or there is none (a stream, or a destination not yet open).
void DestinationPort::deliver(std::string_view bytes) {
  connect();
  if (!isFile_) {
    // What this operation could not send never reached the printer, and the step is
    // performed again whole after the fault.
    std::size_t done = 0;
    writeOut(bytes.data(), bytes.size(), done);
    return;
  }
  // A full queue is written first; when that fails the operation is not taken, and the
  // queued bytes of earlier operations stay.
  drainQueue();
  if (bytes.size() < FILE_BLOCK) {
    std::memcpy(free_, bytes.data(), bytes.size());
    free_ += bytes.size();
    lendRoom();
    return;
  }
  if (const int error = emptyOldListing(); error != 0) failToWrite(error);
  std::size_t done = 0;
  writeOut(bytes.data(), bytes.size(), done);
}

void DestinationPort::flush() {
  if (fd_ >= 0 && pending() > 0) drainQueue();
}

void DestinationPort::drainQueue() {
  const std::size_t size = filled();
  try {
    if (const int error = emptyOldListing(); error != 0) failToWrite(error);
    writeOut(queue_.get(), size, head_);
  } catch (const PlatformFailure&) {
    lendRoom();
    throw;
  }
  head_ = 0;
  free_ = queue_.get();
  lendRoom();
}

int DestinationPort::emptyOldListing() noexcept {
  if (!holdsOldListing_) return 0;
  if (::ftruncate(fd_, 0) != 0) return errno;
  holdsOldListing_ = false;
  return 0;
}

// The time-out counts from the last byte the destination took.
void DestinationPort::writeOut(const char* data, std::size_t size, std::size_t& done) {
  auto deadline = SteadyClock::now() + timeout_;
  bool waited = false;
  while (done < size) {
    const ssize_t written = ::write(fd_, data + done, size - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      deadline = SteadyClock::now() + timeout_;
      waited = false;
    } else if (written < 0 && errno == EINTR) {
      throwIfInterrupted();
    } else if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      awaitRoom(deadline, waited);
      waited = true;
    } else {
      failToWrite(errno);
    }
  }
}

// Waits until the destination can take bytes again; throws at the deadline. After a
// wait that did not help, pauses before asking again.
void DestinationPort::awaitRoom(SteadyClock::time_point deadline, bool pauseFirst) {
  if (pauseFirst) {
    ::poll(nullptr, 0,
           std::min(static_cast<int>(DEVICE_RETRY_PAUSE.count()), millisecondsUntil(deadline)));
  }
  for (;;) {
    const int left = millisecondsUntil(deadline);
    if (left == 0) failToWrite(ETIMEDOUT);
    pollfd watch{fd_, POLLOUT, 0};
    const int ready = ::poll(&watch, 1, left);
    if (ready > 0) return;  // room, or an error that the next write reports
    if (ready < 0 && errno == EINTR) {
      throwIfInterrupted();
    } else if (ready < 0) {
      failToWrite(errno);
    }
  }
}

void DestinationPort::failToWrite(int error) {
  // The reader of a pipe that this program was handed (standard output) or started (a
  // printer command) cannot come back, and no repair helps: the run ends at once, as a
  // filter's does when its reader quits. (A FIFO named as the printer can get a new
  // reader: that is a fault to repair.)
  if (error == EPIPE && readerCannotReturn_) throw RunInterrupted{SIGPIPE};
  int code = failureCode(Stage::Write, error);
  // A parallel printer answers for its status lines, and they know better.
  int status = 0;
  if (isCharDevice_ && ::ioctl(fd_, LPGETSTATUS, &status) == 0) code = parallelStatusCode(status);
  throw PlatformFailure{code};
}

std::size_t DestinationPort::release() noexcept {
  if (released_) return unsent_;
  released_ = true;
  room_ = 0;  // every later send finds the destination gone
  if (fd_ >= 0) {
    writeRemaining();
    closeDestination();
  }
  unsent_ = pending();
  if (command_ > 0) waitForCommand();
  describeRelease(unsent_);
  return unsent_;
}

// Only a regular file queues bytes, and it gets everything, however long it takes. (A
// stream is written at every send: nothing of it waits here.)
void DestinationPort::writeRemaining() noexcept {
  if (pending() > 0) releaseError_ = emptyOldListing();
  if (releaseError_ != 0) return;
  while (pending() > 0) {
    const ssize_t written = ::write(fd_, queue_.get() + head_, pending());
    if (written > 0) {
      head_ += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      if (written < 0) releaseError_ = errno;
      return;
    }
  }
}

void DestinationPort::closeDestination() noexcept {
  // A file system may report a failed write only when the file is closed. (EINTR
  // leaves the descriptor closed all the same.)
  if (ownsFd_ && ::close(fd_) != 0 && errno != EINTR && isFile_) closeError_ = errno;
  fd_ = -1;
}

void DestinationPort::waitForCommand() noexcept {
  pid_t ended;
  while ((ended = ::waitpid(command_, &commandStatus_, 0)) < 0 && errno == EINTR) {
  }
  if (ended < 0) commandStatus_ = 0;
  command_ = -1;
}

void DestinationPort::passOnCommandOutput(int fd) noexcept {
  if (keptOutput_ < 0) return;
  char block[16 * 1024];
  ssize_t count;
  ::lseek(keptOutput_, 0, SEEK_SET);
  while ((count = ::read(keptOutput_, block, sizeof block)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    writeAll(fd, block, static_cast<std::size_t>(count));
  }
  ::close(keptOutput_);
  keptOutput_ = -1;
}

void DestinationPort::describeRelease(std::size_t unsent) {
  std::string problem;
  if (unsent > 0) {
    problem = byteCount(unsent) + " of printed output could not be written: " +
              (releaseError_ != 0 ? std::strerror(releaseError_) : "the printer did not take them");
  } else if (closeError_ != 0) {
    problem = std::string("the printed output may be incomplete: ") + std::strerror(closeError_);
  }
  std::string ending;
  if (WIFEXITED(commandStatus_) && WEXITSTATUS(commandStatus_) != 0) {
    ending =
        "the printer command exited with status " + std::to_string(WEXITSTATUS(commandStatus_));
  } else if (WIFSIGNALED(commandStatus_)) {
    ending = "the printer command was ended by signal " + std::to_string(WTERMSIG(commandStatus_));
  }
  if (!problem.empty() && !ending.empty()) problem += "; ";
  problem_ = problem + ending;
}

}  // namespace

std::unique_ptr<SystemPrinterPort> makePrinterPort(const std::string& destination,
                                                   std::chrono::milliseconds timeout) {
  return std::make_unique<DestinationPort>(destination, timeout);
}

}  // namespace fxref
