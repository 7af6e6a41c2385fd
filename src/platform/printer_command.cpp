#include "platform/printer_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/interrupt.h"

extern char** environ;

namespace fxref {
namespace {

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
  // A write may take only part: if 4096 of 16384 bytes go, the loop continues with the other
  // 12288. Any error but EINTR drops the rest.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

using SteadyClock = std::chrono::steady_clock;

// Without a process handle to wait on, the command's end is looked for this often.
constexpr int REAP_SLICE_MS = 10;

int millisecondsUntil(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// A descriptor that becomes readable when the process ends, or -1 where the system
// has none (before Linux 5.3).
int processHandle(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

PrinterCommand::~PrinterCommand() {
  wait();
  if (keptOutput_ >= 0) ::close(keptOutput_);
  if (shownOutput_ >= 0) ::close(shownOutput_);
}

int PrinterCommand::start(int input) {
  if (keepOutput_ && keptOutput_ < 0) keptOutput_ = makeUnnamedFile();
  // A terminal on standard output would obey the bytes of the listing that the command
  // writes back (cat): its standard output is kept, and shown safely once it has ended.
  if (!keepOutput_ && shownOutput_ < 0 && ::isatty(STDOUT_FILENO) == 1) {
    shownOutput_ = makeUnnamedFile();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (keptOutput_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, keptOutput_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, keptOutput_, STDERR_FILENO);
  } else if (shownOutput_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, shownOutput_, STDOUT_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // A group of its own, so that all it starts (sh -c 'a | b') can be ended together,
  // and the signals of the terminal go to this program alone, which decides how long
  // the command may go on printing.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char shell[] = "sh";
  char option[] = "-c";
  char* arguments[] = {shell, option, command_.data(), nullptr};
  const int error = ::posix_spawn(&child_, "/bin/sh", &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) child_ = -1;
  return error;
}

bool PrinterCommand::reaped(int options) noexcept {
  pid_t ended;
  while ((ended = ::waitpid(child_, &status_, options)) < 0 && errno == EINTR) {
  }
  if (ended == 0) return false;
  if (ended < 0) status_ = 0;  // not ours to wait for: nothing is known of its end
  child_ = -1;
  return true;
}

void PrinterCommand::killGroup() noexcept {
  ::kill(-child_, SIGKILL);
  reaped(0);
}

void PrinterCommand::wait() noexcept {
  if (child_ <= 0) return;
  const int handle = processHandle(child_);
  bool bounded = false;
  int seen = 0;  // the signals that had come when the bound was set
  SteadyClock::time_point deadline{};
  while (!reaped(WNOHANG)) {
    const int signals = interruptCount();
    if (!bounded && signals > 0) {
      bounded = true;
      seen = signals;
      deadline = SteadyClock::now() + patience_;
    }
    int left = bounded ? millisecondsUntil(deadline) : -1;
    if (bounded && (signals > seen || left == 0)) {
      killGroup();
      break;
    }
    if (handle < 0) left = left < 0 ? REAP_SLICE_MS : std::min(left, REAP_SLICE_MS);
    pollfd watch{handle, POLLIN, 0};
    // Ends at the command's end, at the bound, or at the next signal.
    pollUntilInterrupted(handle >= 0 ? &watch : nullptr, handle >= 0 ? 1 : 0, left,
                         bounded ? seen : 0);
  }
  if (handle >= 0) ::close(handle);
  if (shownOutput_ >= 0) {
    passOn(shownOutput_, STDOUT_FILENO);
    ::close(shownOutput_);
    shownOutput_ = -1;
  }
}

std::string PrinterCommand::ending() const {
  if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0) {
    return "the printer command exited with status " + std::to_string(WEXITSTATUS(status_));
  }
  if (WIFSIGNALED(status_)) {
    return "the printer command was ended by signal " + std::to_string(WTERMSIG(status_));
  }
  return {};
}

void PrinterCommand::passOnOutput(int fd) noexcept {
  if (keptOutput_ < 0) return;
  passOn(keptOutput_, fd);
  ::close(keptOutput_);
  keptOutput_ = -1;
}

void PrinterCommand::passOn(int kept, int fd) noexcept {
  char block[16 * 1024];
  ssize_t count;
  ::lseek(kept, 0, SEEK_SET);
  const bool terminal = ::isatty(fd) == 1;
  const bool utf8 = terminalTakesUtf8();
  std::string shown;
  while ((count = ::read(kept, block, sizeof block)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    if (!terminal) {
      writeAll(fd, block, static_cast<std::size_t>(count));
      continue;
    }
    shown.clear();
    appendTerminalSafe(shown, std::string_view(block, static_cast<std::size_t>(count)), utf8);
    writeAll(fd, shown.data(), shown.size());
  }
}

}  // namespace fxref
