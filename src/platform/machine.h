// The machine a run works on: what makes its console, printer port, source files and
// clock, the few questions and changes of the file system that a run over many files
// needs, its child processes and its standard error. The program's runs reach the
// machine only through this; tests hand them a scripted one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/child_processes.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_identity.h"
#include "platform/printer_ports.h"
#include "platform/source_file.h"

namespace fxref {

class Machine {
 public:
  virtual ~Machine() = default;

  // The port of a printer destination, as makePrinterPort makes it: nothing is opened.
  virtual std::unique_ptr<SystemPrinterPort> printerPort(const std::string& destination,
                                                         std::chrono::milliseconds timeout) = 0;
  // A source file that never opens a file for which isPrinterFile is true: the open
  // fails with SOURCE_IS_PRINTER_FILE, and the file is left as it is.
  virtual std::unique_ptr<SourceFile> sourceFile(
      std::function<bool(const FileIdentity&)> isPrinterFile) = 0;
  virtual Clock& clock() = 0;

  // The operator's console of a run that may ask: the terminal when standard input and
  // output are both terminals and the listing does not go to standard output (a
  // printer command's own words are then kept for after the run: port.keepCommandOutput);
  // otherwise the transcript, on standard error when the listing is on standard output.
  // holdUntilAsked: a transcript whose input is no terminal shows nothing until something
  // is asked (Console::dropHeld).
  virtual std::unique_ptr<Console> console(bool listingOnStandardOutput, bool holdUntilAsked,
                                           SystemPrinterPort& port) = 0;

  // The file that opening name as a source would read, when printing into it would
  // change it (PosixSourceFile::identify).
  virtual std::optional<FileIdentity> identify(const std::string& name) = 0;
  // True when opening name as a source would find something (PosixSourceFile::findable).
  virtual bool findable(const std::string& name) = 0;
  // The file that path names exactly as it stands, when it is one that printing into it
  // would change (contentsIdentityOf); exists tells whether path names anything at all.
  struct PathState {
    bool exists = false;
    std::optional<FileIdentity> identity;
    bool fifo = false;  // a FIFO: what is written into it is sent on, not kept
  };
  virtual PathState pathState(const std::string& path) = 0;
  // What standard output writes into: its file, when printing there would change one
  // (as pathState tells of a path), and that file's path when it still has one.
  struct StandardOutput {
    std::optional<FileIdentity> identity;
    std::string path;
    bool fifo = false;  // a pipe or a FIFO: what is written into it is sent on, not kept
  };
  virtual StandardOutput standardOutput() = 0;
  // The path made absolute, with its links and "." and ".." parts resolved as far as it
  // exists: two names of one file, one that exists and one not yet, resolve alike.
  virtual std::string resolved(const std::string& path) = 0;
  // Makes the directory and those above it; one that cannot be made is left out.
  virtual void makeDirectories(const std::string& directory) = 0;
  // Removes path when it is an empty regular file.
  virtual void removeIfEmpty(const std::string& path) = 0;

  // Runs jobs side by side, as ChildProcesses::runAll does.
  virtual void runJobs(std::size_t count, int limit, const ChildProcesses::Job& job,
                       ChildProcesses::Events& events, std::chrono::milliseconds tick) = 0;

  // Standard error: whether it is a terminal, and its descriptor (for a StatusLine).
  virtual bool standardErrorIsTerminal() = 0;
  virtual int standardError() = 0;
  // Writes text on standard error as it is.
  virtual void sayOnStandardError(std::string_view text) = 0;
  // After a printer port's release: what a printer command wrote while it was kept
  // goes to standard error.
  virtual void passOnCommandOutput(SystemPrinterPort& port) = 0;
};

// This machine: the POSIX file system, terminal, clock and processes.
std::unique_ptr<Machine> makeSystemMachine();

}  // namespace fxref
