/*
 * Backs what a run asks of its machine with state held in one ScriptedMachine, which must outlive
 * the ports, sources and consoles it hands out. Ports and sources wrap scripted fakes and report
 * back: a successful connect turns the destination into a file that identify and pathState then
 * see, and opens and closes keep the count of open sources. Identities are derived from names, so
 * a source and a printer with the same name are the same file. Standard error is a real temporary
 * file, because callers may need a descriptor.
 */
#include "testing/scripted_machine.h"

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/failure_codes.h"

namespace fxref {

class ScriptedMachine::Port : public SystemPrinterPort {
 public:
  // destination_ must be declared before port_, which is looked up with it after the argument has
  // been moved away. The reference stays valid as printers are added, since std::map does not move
  // its elements.
  Port(ScriptedMachine& machine, std::string destination)
      : machine_(machine), destination_(std::move(destination)),
        port_(machine.printer(destination_)) {}
  void connect() override {
    // Asked before this connect records the destination, or the file would always seem to have
    // been there.
    const bool there = machine_.identify(destination_).has_value();
    port_.connect();
    // Only the first successful connect decides: on a second one the file exists through this
    // port's own doing, and made_ would wrongly turn false. A connect that throws leaves
    // everything unset for a retry.
    if (!connected_) made_ = !there;
    connected_ = true;
    machine_.connected_.insert(destination_);
  }
  bool madeItsFile() const override { return made_; }
  void send(std::string_view bytes) override { port_.send(bytes); }
  void flush() override { port_.flush(); }
  std::size_t release() noexcept override { return port_.release(); }
  std::string releaseProblem() const override {
    const auto problem = machine_.releaseProblems_.find(destination_);
    return problem == machine_.releaseProblems_.end() ? "" : problem->second;
  }
  bool writesInto(const FileIdentity& file) const override {
    // The destination "-" stands for standard output, so it is compared with the file behind that,
    // not by its own name.
    if (destination_ != "-") return identityOf(destination_) == file;
    return machine_.standardOutput().identity == file;
  }

 private:
  ScriptedMachine& machine_;
  std::string destination_;
  ScriptedPrinterPort& port_;
  bool connected_ = false;
  bool made_ = false;
};

class ScriptedMachine::Source : public SourceFile {
 public:
  Source(ScriptedMachine& machine, std::function<bool(const FileIdentity&)> isPrinterFile)
      : machine_(machine), file_(machine.disk_.sibling()), isPrinterFile_(std::move(isPrinterFile)) {}
  ~Source() override { close(); }
  void open(const std::string& name) override {
    close();
    // Checked before the open, so a refused file is never opened or counted; an empty function
    // skips the check.
    if (isPrinterFile_ && isPrinterFile_(identityOf(name))) {
      throw PlatformFailure{SOURCE_IS_PRINTER_FILE};
    }
    file_->open(name);
    // Reached only when the open did not throw, which keeps the count matched with close().
    ++machine_.openSources_;
  }
  bool atEnd() override { return file_->atEnd(); }
  void readLine(std::string& line) override { file_->readLine(line); }
  void close() override {
    // Makes a repeated close harmless: open() and the destructor both call this, and the count
    // must drop once per open.
    if (!file_->isOpen()) return;
    file_->close();
    --machine_.openSources_;
  }
  bool isOpen() const override { return file_->isOpen(); }
  std::optional<SourceIdentity> identity() const override { return file_->identity(); }
  bool holdsNoText() const override { return file_->holdsNoText(); }

 private:
  ScriptedMachine& machine_;
  std::unique_ptr<ScriptedSourceFile> file_;
  std::function<bool(const FileIdentity&)> isPrinterFile_;
};

// A scripted console whose transcript the machine keeps after the run has let it go.
class ScriptedMachine::WatchedConsole : public ScriptedConsole {
 public:
  explicit WatchedConsole(ScriptedMachine& machine) : machine_(machine) {}
  // Runs while the base class still holds its transcript; a later console's transcript replaces
  // this one.
  ~WatchedConsole() override { machine_.transcript_ = transcript(); }

 private:
  ScriptedMachine& machine_;
};

ScriptedMachine::ScriptedMachine() : standardError_(std::tmpfile()) {}

ScriptedMachine::~ScriptedMachine() {
  if (standardError_ != nullptr) std::fclose(standardError_);
}

void ScriptedMachine::addFile(const std::string& name, std::string bytes) {
  disk_.addFile(name, std::move(bytes));
  files_.insert(name);
}

FileIdentity ScriptedMachine::identityOf(const std::string& name) {
  // Names are compared as spelled: "a" and "./a" get different identities unless the caller
  // resolves them first.
  return {1, std::hash<std::string>{}(name)};
}

std::unique_ptr<SystemPrinterPort> ScriptedMachine::printerPort(const std::string& destination,
                                                                std::chrono::milliseconds) {
  return std::make_unique<Port>(*this, destination);
}

std::unique_ptr<SourceFile> ScriptedMachine::sourceFile(
    std::function<bool(const FileIdentity&)> isPrinterFile) {
  return std::make_unique<Source>(*this, std::move(isPrinterFile));
}

std::unique_ptr<Console> ScriptedMachine::console(bool, bool, SystemPrinterPort&) {
  auto console = std::make_unique<WatchedConsole>(*this);
  for (std::string& line : typed_) console->type(std::move(line));
  // The replies go to the first console made; a later one gets just those typed since.
  typed_.clear();
  return console;
}

std::optional<FileIdentity> ScriptedMachine::identify(const std::string& name) {
  if (files_.count(name) == 0 && connected_.count(name) == 0) return std::nullopt;
  return identityOf(name);
}

Machine::PathState ScriptedMachine::pathState(const std::string& path) {
  if (directories_.count(path) > 0 || devices_.count(path) > 0) return {true, std::nullopt};
  // A directory is there when something lies below it, made or not.
  const std::string below = path + "/";
  for (const std::set<std::string>* names : {&files_, &connected_, &directories_}) {
    // Names beginning with "out/" sort together, so the first name not less than "out/" settles
    // it: with "out.txt" and "out/a.lst", the search lands on "out/a.lst".
    const auto after = names->lower_bound(below);
    if (after != names->end() && after->starts_with(below)) return {true, std::nullopt};
  }
  const std::optional<FileIdentity> file = identify(path);
  return {file.has_value(), file};
}

Machine::StandardOutput ScriptedMachine::standardOutput() {
  if (!standardOutput_) return {};
  return {identityOf(*standardOutput_), *standardOutput_};
}

std::string ScriptedMachine::resolved(const std::string& path) {
  // Purely lexical, with relative paths taken from the root: "out/../lists/" becomes "/lists/",
  // then "/lists" below. The size test there keeps "/" itself.
  std::string name = std::filesystem::path("/" + path).lexically_normal().string();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

void ScriptedMachine::removeIfEmpty(const std::string& path) {
  // Uses find, since printer() would create an entry for an unknown path. Files put there by
  // addFile stay, as they are in files_.
  const auto printer = printers_.find(path);
  if (printer != printers_.end() && printer->second.printed().empty()) connected_.erase(path);
}

void ScriptedMachine::runJobs(std::size_t count, int, const ChildProcesses::Job& job,
                              ChildProcesses::Events& events, std::chrono::milliseconds) {
  class Collected : public ChildProcesses::Outbox {
   public:
    Collected(ChildProcesses::Events& events, std::size_t job) : events_(events), job_(job) {}
    void send(std::string_view lines) const override {
      if (!lines.empty()) events_.said(job_, lines);
    }

   private:
    ChildProcesses::Events& events_;
    std::size_t job_;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Collected outbox(events, i);
    // Keeps the low eight bits, as a POSIX exit status does: 256 is reported as 0, and -1 as 255.
    events.ended(i, job(i, outbox) & 0xff);
  }
}

int ScriptedMachine::standardError() { return ::fileno(standardError_); }

void ScriptedMachine::sayOnStandardError(std::string_view text) {
  if (::write(standardError(), text.data(), text.size()) < 0) return;
}

std::string ScriptedMachine::standardErrorText() const {
  std::string text;
  char block[4096];
  ssize_t got;
  // pread leaves the file offset alone, so later writes still go at the end. For 5000 bytes it
  // reads 4096, then 904, then 0, which ends the loop.
  for (off_t at = 0; (got = ::pread(::fileno(standardError_), block, sizeof block, at)) > 0;
       at += got) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace fxref
