// The real printer destinations: a file, a device, standard output or a command.
//
// The destination is opened by the first connect(), not when the port is made, and a
// connect that failed is tried again by the next one. Until then nothing on the
// machine is touched. Failure codes: 68 when the destination cannot be opened; 24
// when a write does not complete within the time-out (the printer accepts nothing for
// that long); 27 when the disk is full or the file too large (the paper has run out);
// 25 for every other write error. On a parallel printer its status lines decide
// instead after a failed write: paper end with error 27, error 25, otherwise 24. When
// the reader of standard output or of a printer command has gone, a write throws
// RunInterrupted{SIGPIPE}: nothing can repair that pipe, and the run ends as if
// SIGPIPE had ended it, cleanly.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/file_identity.h"
#include "platform/printer_port.h"

namespace fxref {

inline constexpr std::chrono::milliseconds DEFAULT_PRINTER_TIMEOUT{30000};

// A printer port on this machine, with what the program around the run asks of it.
class SystemPrinterPort : public PrinterPort {
 public:
  // True when the printed output goes into that file: the file open now, or before the
  // first connect the one that the destination names (nothing is opened to find out).
  virtual bool writesInto(const FileIdentity& file) const = 0;
  // From the next connect on, what a printer command writes (its standard output and
  // error) goes into an unlinked temporary file instead of this program's: a terminal
  // that the console owns would have it drawn over its screen, or lose it with the
  // alternate screen. Where no temporary file can be made it goes where it would.
  virtual void keepCommandOutput() = 0;
  // After release: writes what was kept to fd and lets the temporary file go. Never
  // throws.
  virtual void passOnCommandOutput(int fd) noexcept = 0;
};

// The port for a destination:
//   ""         the file LPT1.PRN in the current directory;
//   "-"        standard output;
//   "|COMMAND" a pipe into /bin/sh -c COMMAND, whose standard output and error are
//              this program's (unless keepCommandOutput); release() waits for it to
//              end;
//   any other  a path: a regular file (created when missing, mode 0666 less the
//              umask) or a character device or FIFO (opened for writing as it is).
// A file that holds an earlier listing keeps it until the first byte of this one is
// written: then it is emptied.
// A regular file is written in large blocks; a device, FIFO, pipe or terminal at the
// end of every send. SIGPIPE must be ignored, and the SIGXFSZ of a write past the
// file-size limit must not end the program (installInterruptHandlers sees to both), for
// a command that ends early, or a file that reaches the limit, to be a write error.
std::unique_ptr<SystemPrinterPort> makePrinterPort(
    const std::string& destination, std::chrono::milliseconds timeout = DEFAULT_PRINTER_TIMEOUT);

}  // namespace fxref
