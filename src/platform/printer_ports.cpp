#include "platform/printer_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/cp437.h"
#include "platform/failure_codes.h"
#include "platform/interrupt.h"
#include "platform/printer_command.h"
#include "platform/printer_output.h"

namespace fxref {
namespace {

constexpr const char* DEFAULT_PRINTER_FILE = "LPT1.PRN";

// Whatever keeps the destination from opening (no such file or directory, no
// permission, a FIFO without a reader, no device, no process for a command) means
// there is no printer.
[[noreturn]] void failToOpen() { throw PlatformFailure{DEVICE_UNAVAILABLE, errno}; }

// A destination just opened, for its output to take.
struct Opened {
  int fd;
  bool owned;
  PrinterOutput::Traits traits;
};

// What every kind of destination shares: it is opened by the first connect and
// released once; every send goes to its output.
class DestinationPort : public SystemPrinterPort {
 public:
  explicit DestinationPort(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  ~DestinationPort() override { DestinationPort::release(); }

  void connect() final {
    if (output_) return;
    // Every send after the way out finds the destination gone.
    if (released_) throw PlatformFailure{DEVICE_UNAVAILABLE};
    const Opened opened = open();
    output_.emplace(opened.fd, opened.owned, opened.traits, timeout_, queue_);
  }
  void send(std::string_view bytes) final {
    if (!output_) connect();
    output_->send(bytes);
  }
  void flush() final {
    if (output_) output_->flush();
  }
  std::size_t release() noexcept override {
    if (released_) return unsent_;
    released_ = true;
    if (output_) {
      unsent_ = output_->release();
      problem_ = output_->problem();
      output_.reset();
    }
    return unsent_;
  }
  std::string releaseProblem() const override { return problem_; }
  PrinterQueue* queue() override { return &queue_; }

 protected:
  // Opens the destination of this kind; throws PlatformFailure (68) when it cannot.
  virtual Opened open() = 0;
  // The descriptor open now, or -1.
  int openDescriptor() const { return output_ ? output_->fd() : -1; }

 private:
  std::chrono::milliseconds timeout_;
  PrinterQueue queue_;  // the output's, kept for the port's life
  std::optional<PrinterOutput> output_;
  bool released_ = false;
  std::size_t unsent_ = 0;
  std::string problem_;
};

// A file or a device named by its path.
class PathPort final : public DestinationPort {
 public:
  PathPort(std::string path, std::chrono::milliseconds timeout)
      : DestinationPort(timeout), path_(std::move(path)) {}

  bool writesInto(const FileIdentity& file) const override {
    struct stat status {};
    const int fd = openDescriptor();
    const bool known = fd >= 0 ? ::fstat(fd, &status) == 0 : ::stat(path_.c_str(), &status) == 0;
    return known && contentsIdentity(status) == file;
  }
  bool madeItsFile() const override { return made_; }

 private:
  Opened open() override {
    // Only a file is created; an existing device or FIFO is opened as it is. O_NONBLOCK
    // makes a FIFO without a reader fail (ENXIO) instead of hanging. A file is not
    // truncated here: an earlier listing in it stays until this run prints its first
    // byte, so that a run which ends before printing (a misspelt program) destroys none.
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Where nothing is named yet (a run over many files into a new directory), the file
    // is made in one call: new, it is a regular file and holds no listing. Whatever is
    // there already (a file, a device, a link) is opened as below.
    int fd;
    while ((fd = ::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0666)) < 0 && errno == EINTR) {
      throwIfInterrupted();
    }
    if (fd >= 0) {
      made_ = true;
      struct stat created {};
      created.st_mode = S_IFREG;
      return {fd, true, PrinterOutput::traitsOf(created)};
    }
    struct stat status {};
    const bool named = ::stat(path_.c_str(), &status) == 0;  // not so a link to nothing
    if (!named || S_ISREG(status.st_mode)) flags |= O_CREAT;
    while ((fd = ::open(path_.c_str(), flags, 0666)) < 0 && errno == EINTR) throwIfInterrupted();
    if (fd < 0) failToOpen();
    made_ = !named;
    if (::fstat(fd, &status) != 0) {
      ::close(fd);
      failToOpen();
    }
    PrinterOutput::Traits traits = PrinterOutput::traitsOf(status);
    // A FIFO named as the printer is written as a device is: whoever reads it (a printer
    // program, a viewer) gets every printer operation as it is performed.
    if (S_ISFIFO(status.st_mode)) traits.writes = PrinterOutput::Writes::EverySend;
    traits.holdsOldListing = S_ISREG(status.st_mode);
    return {fd, true, traits};
  }

  std::string path_;
  bool made_ = false;
};

class StandardOutputPort final : public DestinationPort {
 public:
  using DestinationPort::DestinationPort;

  bool writesInto(const FileIdentity& file) const override {
    struct stat status {};
    return ::fstat(STDOUT_FILENO, &status) == 0 && contentsIdentity(status) == file;
  }

 private:
  Opened open() override {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0) failToOpen();
    PrinterOutput::Traits traits = PrinterOutput::traitsOf(status);
    traits.readerCanReturn = false;
    // A terminal is no printer: the bytes of the source that would control it are shown
    // as the transcript shows them.
    traits.showsSafely = ::isatty(STDOUT_FILENO) == 1;
    traits.utf8Terminal = traits.showsSafely && terminalTakesUtf8();
    if (S_ISREG(status.st_mode)) return {STDOUT_FILENO, false, traits};
    // A terminal or pipe on standard output is shared with other processes (and with
    // the console on standard error): an open file of our own can be made non-blocking
    // without changing theirs. Where it cannot be reopened (a socket), writes block.
    const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return {fd, true, traits};
    return {STDOUT_FILENO, false, traits};
  }
};

class CommandPort final : public DestinationPort {
 public:
  CommandPort(std::string command, std::chrono::milliseconds timeout)
      : DestinationPort(timeout), command_(std::move(command), timeout) {}
  ~CommandPort() override { CommandPort::release(); }

  // A command's pipe is no file of the file system.
  bool writesInto(const FileIdentity&) const override { return false; }
  void keepCommandOutput() override { command_.keepOutput(); }
  void passOnCommandOutput(int fd) noexcept override { command_.passOnOutput(fd); }

  std::size_t release() noexcept override {
    // Closing the pipe lets the command see the end of its input.
    const std::size_t unsent = DestinationPort::release();
    command_.wait();
    return unsent;
  }
  std::string releaseProblem() const override {
    std::string problem = DestinationPort::releaseProblem();
    const std::string ending = command_.ending();
    if (!problem.empty() && !ending.empty()) problem += "; ";
    return problem + ending;
  }

 private:
  Opened open() override {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) failToOpen();
    const int error = command_.start(ends[0]);
    ::close(ends[0]);
    if (error != 0) {
      ::close(ends[1]);
      throw PlatformFailure{DEVICE_UNAVAILABLE, error};
    }
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    PrinterOutput::Traits traits;  // a pipe: written in blocks
    traits.readerCanReturn = false;
    traits.awaitsReading = true;
    return {ends[1], true, traits};
  }

  PrinterCommand command_;
};

}  // namespace

PrinterDestination parsePrinterDestination(const std::string& destination) {
  using Kind = PrinterDestination::Kind;
  if (destination.empty()) return {Kind::Path, DEFAULT_PRINTER_FILE};
  if (destination == "-") return {Kind::StandardOutput, {}};
  if (destination.front() == '|') return {Kind::Command, destination.substr(1)};
  return {Kind::Path, destination};
}

std::unique_ptr<SystemPrinterPort> makePrinterPort(const std::string& destination,
                                                   std::chrono::milliseconds timeout) {
  PrinterDestination named = parsePrinterDestination(destination);
  switch (named.kind) {
    case PrinterDestination::Kind::StandardOutput:
      return std::make_unique<StandardOutputPort>(timeout);
    case PrinterDestination::Kind::Command:
      return std::make_unique<CommandPort>(std::move(named.target), timeout);
    case PrinterDestination::Kind::Path:
      break;
  }
  return std::make_unique<PathPort>(std::move(named.target), timeout);
}

}  // namespace fxref
