// The command of a printer pipe: /bin/sh -c COMMAND, reading the printed output on its
// standard input; its own output kept apart when asked; waited for at the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>

namespace fxref {

class PrinterCommand {
 public:
  // patience: how long the command is waited for once a terminating signal has come.
  PrinterCommand(std::string command, std::chrono::milliseconds patience)
      : command_(std::move(command)), patience_(patience) {}
  ~PrinterCommand();
  PrinterCommand(const PrinterCommand&) = delete;
  PrinterCommand& operator=(const PrinterCommand&) = delete;

  // From the next start on, what the command writes (its standard output and error)
  // goes into an unlinked temporary file instead of this program's. Where no temporary
  // file can be made it goes where it would. Unless asked so, the command's standard
  // output is kept all the same when this program's is a terminal, and written there
  // when the command has ended (wait), shown safely as passOnOutput shows it.
  void keepOutput() { keepOutput_ = true; }
  // Starts the command with input as its standard input; 0 or the error number. It
  // starts in a process group of its own, with no signal blocked and SIGPIPE and
  // SIGXFSZ at their defaults, not ignored as they are here.
  int start(int input);
  // Waits until the command has ended, when it was started; without bound while no
  // terminating signal has come. Once one has (before the wait or during it), the
  // command is waited for as long as the patience and no longer, and not at all past a
  // second signal: then its process group is killed (SIGKILL). Never throws.
  void wait() noexcept;
  // After wait: how the command ended when that was not well ("the printer command
  // exited with status 3", "... was ended by signal 15"), or empty.
  std::string ending() const;
  // Writes what was kept to fd and lets the temporary file go; to a terminal the bytes
  // that would control it are shown as the transcript shows them. Never throws.
  void passOnOutput(int fd) noexcept;

 private:
  // True when the command has ended and been reaped (status_ set).
  bool reaped(int options) noexcept;
  void killGroup() noexcept;
  // Writes what kept holds to fd, shown safely to a terminal.
  static void passOn(int kept, int fd) noexcept;

  std::string command_;
  std::chrono::milliseconds patience_;
  bool keepOutput_ = false;
  int keptOutput_ = -1;
  int shownOutput_ = -1;  // kept without asking, for a terminal on standard output
  pid_t child_ = -1;
  int status_ = 0;
};

}  // namespace fxref
