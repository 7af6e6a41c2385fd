// The real printer destinations: a path (a file or a device), standard output or a
// command.
//
// The destination is opened by the first connect(), not when the port is made, and a
// connect that failed is tried again by the next one. Until then nothing on the
// machine is touched. Failure codes: 68 when the destination cannot be opened; the
// codes of a failed write as PrinterOutput gives them (24, 25, 27). When the reader of
// standard output or of a printer command has gone, a write throws
// RunInterrupted{SIGPIPE}: nothing can repair that pipe, and the run ends as if SIGPIPE
// had ended it, cleanly.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/file_identity.h"
#include "platform/printer_port.h"

namespace fxref {

inline constexpr std::chrono::milliseconds DEFAULT_PRINTER_TIMEOUT{30000};

// What a --printer argument names.
struct PrinterDestination {
  enum class Kind {
    Path,            // a file or a device; the default is the file LPT1.PRN
    StandardOutput,  // "-"
    Command,         // "|COMMAND": a pipe into /bin/sh -c COMMAND
  };
  Kind kind;
  std::string target;  // the path, or the command without its bar
  bool operator==(const PrinterDestination&) const = default;
};
PrinterDestination parsePrinterDestination(const std::string& destination);

// A printer port on this machine, with what the program around the run asks of it.
class SystemPrinterPort : public PrinterPort {
 public:
  // True when the printed output goes into that file: the file open now, or before the
  // first connect the one that the destination names (nothing is opened to find out).
  virtual bool writesInto(const FileIdentity& file) const = 0;
  // True when the port made the file it prints into: nothing was there when it opened.
  virtual bool madeItsFile() const { return false; }
  // For a printer command: from the next connect on, what it writes (its standard
  // output and error) goes into an unlinked temporary file instead of this program's:
  // a terminal that the console owns would have it drawn over its screen, or lose it
  // with the alternate screen. Where no temporary file can be made it goes where it
  // would. Other destinations write nothing of their own.
  virtual void keepCommandOutput() {}
  // After release: writes what was kept to fd and lets the temporary file go. Never
  // throws.
  virtual void passOnCommandOutput(int /*fd*/) noexcept {}
};

// The port for a destination, by its kind:
//   a path  a regular file (created when missing, mode 0666 less the umask) or a
//           character device or FIFO (opened for writing as it is). A file that holds
//           an earlier listing keeps it until the first byte of this one is written:
//           then it is emptied.
//   "-"     standard output;
//   "|..."  a pipe into the command, whose standard output and error are this
//           program's (unless keepCommandOutput); release() waits for it to end.
// A regular file, standard output and a command's pipe are written in blocks of
// PrinterOutput::BLOCK bytes, as are the memory devices (/dev/null); a printer, a
// terminal, any other device and a FIFO named as the printer at every send. SIGPIPE
// must be ignored, and the SIGXFSZ of a write past the file-size limit must not end the
// program (installInterruptHandlers sees to both), for a command that ends early, or a
// file that reaches the limit, to be a write error.
std::unique_ptr<SystemPrinterPort> makePrinterPort(
    const std::string& destination, std::chrono::milliseconds timeout = DEFAULT_PRINTER_TIMEOUT);

}  // namespace fxref
