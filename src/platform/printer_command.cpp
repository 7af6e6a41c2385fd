/*
 * Runs a shell command as a child process that reads from a descriptor its caller supplies.
 * Starting it optionally redirects its output into a nameless temporary file; waiting collects its
 * exit status, which is then turned into a sentence. The caller must close the writing end of the
 * input pipe before waiting, or a command that reads to the end of its input never finishes.
 */
#include "platform/printer_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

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

}  // namespace

PrinterCommand::~PrinterCommand() {
  wait();
  if (keptOutput_ >= 0) ::close(keptOutput_);
}

int PrinterCommand::start(int input) {
  if (keepOutput_ && keptOutput_ < 0) keptOutput_ = makeUnnamedFile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (keptOutput_ >= 0) {
    // Both streams share one file offset, so output and errors follow each other instead of
    // overwriting.
    posix_spawn_file_actions_adddup2(&actions, keptOutput_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, keptOutput_, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  // The attributes keep their own copy of the set, so it can be filled again below for the default
  // signals.
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char shell[] = "sh";
  char option[] = "-c";
  char* arguments[] = {shell, option, command_.data(), nullptr};
  const int error = ::posix_spawn(&child_, "/bin/sh", &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Keeps wait() from waiting for a process that was never started.
  if (error != 0) child_ = -1;
  return error;
}

void PrinterCommand::wait() noexcept {
  // Passing -1 to waitpid would collect any child of this program.
  if (child_ <= 0) return;
  pid_t ended;
  while ((ended = ::waitpid(child_, &status_, 0)) < 0 && errno == EINTR) {
  }
  // Without a status to report, ending() stays empty.
  if (ended < 0) status_ = 0;
  child_ = -1;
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
  char block[16 * 1024];
  ssize_t count;
  ::lseek(keptOutput_, 0, SEEK_SET);
  // The command's writes moved the shared offset, hence the rewind before reading.
  while ((count = ::read(keptOutput_, block, sizeof block)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    writeAll(fd, block, static_cast<std::size_t>(count));
  }
  ::close(keptOutput_);
  keptOutput_ = -1;
}

}  // namespace fxref
