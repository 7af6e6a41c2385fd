// A machine for tests: source files held in memory, printers that capture what they
// are sent (and fail on command), a fixed clock, a console with replies typed in
// advance, a file system of names, jobs run one after the other in this process, and a
// standard error that is kept.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/machine.h"
#include "testing/scripted_console.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace fxref {

class ScriptedMachine : public Machine {
 public:
  ScriptedMachine();
  ~ScriptedMachine() override;

  // A source file on the machine's disk.
  void addFile(const std::string& name, std::string bytes);
  // Replies the console of a run that asks will read, in order.
  void type(std::string line) { typed_.push_back(std::move(line)); }
  // The printer of a destination: what it was sent, and failures on command (set before
  // the run). A destination is a file of the machine once its port has connected.
  ScriptedPrinterPort& printer(const std::string& destination) { return printers_[destination]; }
  bool hasPrinter(const std::string& destination) const { return printers_.count(destination) > 0; }
  // What a printer release says (set before the run).
  void failRelease(const std::string& destination, std::string problem) {
    releaseProblems_[destination] = std::move(problem);
  }
  // A device on the machine's disk: it is there, and writing into it destroys nothing.
  void addDevice(std::string name) { devices_.insert(std::move(name)); }
  // Standard output from now on writes into the named file of the machine, which is
  // there from now on.
  void standardOutputInto(std::string name) {
    connected_.insert(name);
    standardOutput_ = std::move(name);
  }
  // The directories made.
  const std::set<std::string>& directories() const { return directories_; }
  // The transcript of the last console of a run that asks.
  const std::string& transcript() const { return transcript_; }
  // Source files open now.
  int openSources() const { return openSources_; }
  // Everything written on standard error.
  std::string standardErrorText() const;

  std::unique_ptr<SystemPrinterPort> printerPort(const std::string& destination,
                                                 std::chrono::milliseconds timeout) override;
  std::unique_ptr<SourceFile> sourceFile(
      std::function<bool(const FileIdentity&)> isPrinterFile) override;
  Clock& clock() override { return clock_; }
  std::unique_ptr<Console> console(bool listingOnStandardOutput, bool holdUntilAsked,
                                   SystemPrinterPort& port) override;
  std::optional<FileIdentity> identify(const std::string& name) override;
  bool findable(const std::string& name) override { return identify(name).has_value(); }
  PathState pathState(const std::string& path) override;
  StandardOutput standardOutput() override;
  std::string resolved(const std::string& path) override;
  void makeDirectories(const std::string& directory) override { directories_.insert(directory); }
  void removeIfEmpty(const std::string& path) override;
  void runJobs(std::size_t count, int limit, const ChildProcesses::Job& job,
               ChildProcesses::Events& events, std::chrono::milliseconds tick) override;
  bool standardErrorIsTerminal() override { return false; }
  int standardError() override;
  void sayOnStandardError(std::string_view text) override;
  void passOnCommandOutput(SystemPrinterPort&) override {}

  // The identity of a name on this machine.
  static FileIdentity identityOf(const std::string& name);

 private:
  class Port;
  class Source;
  class WatchedConsole;

  ScriptedSourceFile disk_;
  std::set<std::string> files_;
  std::map<std::string, ScriptedPrinterPort> printers_;
  std::map<std::string, std::string> releaseProblems_;
  std::set<std::string> connected_;  // the destinations whose files exist
  std::set<std::string> directories_;
  std::set<std::string> devices_;
  std::optional<std::string> standardOutput_;
  std::deque<std::string> typed_;
  std::string transcript_;
  FixedClock clock_{{3, 14, 2024, 9, 5, 30}};
  int openSources_ = 0;
  std::FILE* standardError_ = nullptr;
};

}  // namespace fxref
