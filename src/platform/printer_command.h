// The command of a printer pipe: /bin/sh -c COMMAND, reading the printed output on its
// standard input; its own output kept apart when asked; waited for at the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace fxref {

class PrinterCommand {
 public:
  explicit PrinterCommand(std::string command) : command_(std::move(command)) {}
  ~PrinterCommand();
  PrinterCommand(const PrinterCommand&) = delete;
  PrinterCommand& operator=(const PrinterCommand&) = delete;

  // From the next start on, what the command writes (its standard output and error)
  // goes into an unlinked temporary file instead of this program's. Where no temporary
  // file can be made it goes where it would.
  void keepOutput() { keepOutput_ = true; }
  // Starts the command with input as its standard input; 0 or the error number. It
  // starts with no signal blocked and SIGPIPE and SIGXFSZ at their defaults, not
  // ignored as they are here.
  int start(int input);
  // Waits until the command has ended, when it was started. Never throws.
  void wait() noexcept;
  // After wait: how the command ended when that was not well ("the printer command
  // exited with status 3", "... was ended by signal 15"), or empty.
  std::string ending() const;
  // Writes what was kept to fd and lets the temporary file go. Never throws.
  void passOnOutput(int fd) noexcept;

 private:
  std::string command_;
  bool keepOutput_ = false;
  int keptOutput_ = -1;
  pid_t child_ = -1;
  int status_ = 0;
};

}  // namespace fxref
