#include "driver/program_run.h"

#include <memory>
#include <set>
#include <utility>

#include "core/printer_channel.h"
#include "driver/error_recovery.h"
#include "driver/unattended.h"
#include "platform/interrupt.h"

namespace fxref {
namespace {

using Key = std::pair<std::uint64_t, std::uint64_t>;
Key key(const FileIdentity& file) { return {file.device, file.inode}; }

// The files that the programs and the printer files are, known once.
class Identities {
 public:
  Identities(Machine& machine, const RunFiles& files) : machine_(machine), files_(files) {
    programs_.reserve(files.programs.size());
    for (const std::string& program : files.programs) {
      Machine::PathState state = machine.pathState(program);
      // A name that leads to no file as it stands may still find one ignoring case.
      if (!state.exists) state.identity = machine.identify(program);
      programs_.push_back(state);
    }
  }
  const std::optional<FileIdentity>& program(std::size_t i) const { return programs_[i].identity; }

  // True when the printer file would be a program to be listed: the same file, or the
  // same name of a file that is not there yet.
  bool isAProgram(const std::string& printerFile) {
    const Machine::PathState state = machine_.pathState(printerFile);
    if (state.identity) {
      if (identities_.empty()) {
        for (const Machine::PathState& program : programs_) {
          if (program.identity) identities_.insert(key(*program.identity));
        }
      }
      return identities_.count(key(*state.identity)) > 0;
    }
    // A name that names nothing can be only a program that is not there as it stands
    // either; one that names a device or a directory may be any.
    std::set<std::string>& paths = state.exists ? allPaths_ : missingPaths_;
    if (!(state.exists ? allResolved_ : missingResolved_)) {
      for (std::size_t i = 0; i < programs_.size(); ++i) {
        if (state.exists || !programs_[i].exists) paths.insert(machine_.resolved(files_.programs[i]));
      }
      (state.exists ? allResolved_ : missingResolved_) = true;
    }
    return !paths.empty() && paths.count(machine_.resolved(printerFile)) > 0;
  }

 private:
  Machine& machine_;
  const RunFiles& files_;
  std::vector<Machine::PathState> programs_;
  std::set<Key> identities_;
  std::set<std::string> missingPaths_, allPaths_;
  bool missingResolved_ = false, allResolved_ = false;
};

}  // namespace

std::optional<std::string> refusal(Machine& machine, const RunFiles& files) {
  Identities identities(machine, files);
  if (files.printer != nullptr) {
    for (std::size_t i = 0; i < files.programs.size(); ++i) {
      if (identities.program(i) && files.printer->writesInto(*identities.program(i))) {
        return files.programs[i] + " is the printer's file: the listing would write over it";
      }
    }
  }
  for (std::size_t i = 0; i < files.printerFiles.size(); ++i) {
    if (identities.isAProgram(files.printerFiles[i])) {
      return files.printerFiles[i] + ", the printer file of " + files.programs[i] +
             ", is a program to be listed: the listing would write over it";
    }
  }
  if (!files.json || *files.json == "-") return std::nullopt;
  const std::optional<FileIdentity> json = machine.pathState(*files.json).identity;
  if (!json) return std::nullopt;  // a new file, or one that printing into does not change
  const char* other = nullptr;
  for (std::size_t i = 0; i < files.programs.size(); ++i) {
    if (identities.program(i) == json) other = "the program";
  }
  for (const std::string& printerFile : files.printerFiles) {
    if (machine.identify(printerFile) == json) other = "a printer file";
  }
  if (other == nullptr && files.printer != nullptr && files.printer->writesInto(*json)) {
    other = "the printer's file";
  }
  if (other == nullptr) return std::nullopt;
  return "--json " + *files.json + " is " + other + ": the JSON would write over it";
}

ProgramRun::ProgramRun(Machine& machine, Options options)
    : machine_(machine),
      options_(std::move(options)) {}

SystemPrinterPort& ProgramRun::ownPort() {
  // Making the port opens nothing yet.
  if (!port_) port_ = machine_.printerPort(options_.printer, options_.printerTimeout);
  return *port_;
}

ProgramRun::~ProgramRun() = default;

std::string ProgramRun::printerName() const {
  return options_.printer.empty() ? "LPT1.PRN" : options_.printer;
}

void ProgramRun::say(const std::string& sentences) const {
  // Each on a line of its own that names the program.
  for (std::size_t start = 0; start < sentences.size();) {
    std::size_t end = sentences.find('\n', start);
    if (end == std::string::npos) end = sentences.size();
    machine_.sayOnStandardError("fxref: " + sentences.substr(start, end - start) + "\n");
    start = end + 1;
  }
}

bool ProgramRun::accepted() {
  if (options_.oneOfMany) return true;
  RunFiles files;
  if (options_.program) {
    // The name as the dialogue forms it from the same reply, or the file's own name; a
    // reply that the reply rule refuses is asked again.
    if (std::optional<std::string> name = fileNameOf(*options_.program)) {
      files.programs.push_back(std::move(*name));
    }
  }
  files.printer = &ownPort();
  files.json = options_.json;
  const std::optional<std::string> refused = refusal(machine_, files);
  if (refused) say(*refused);
  return !refused;
}

ProgramRun::Result ProgramRun::run(RunListener& listener) {
  return perform(ownPort(), true, listener);
}

ProgramRun::Result ProgramRun::runOnto(SystemPrinterPort& port, RunListener& listener) {
  return perform(port, false, listener);
}

ProgramRun::Result ProgramRun::perform(SystemPrinterPort& port, bool ownPort,
                                       RunListener& listener) {
  const std::optional<ProgramArgument>& program = options_.program;
  PrinterChannel printer(port);
  auto isPrinterFile = [&port](const FileIdentity& file) { return port.writesInto(file); };
  std::unique_ptr<SourceFile> source = machine_.sourceFile(isPrinterFile);
  std::unique_ptr<Console> console;
  if (options_.asks) {
    // Quiet when all is well: a scripted run of a program named on the command line
    // says nothing unless it asks something or does not end normally.
    console = machine_.console(options_.printer == "-", program.has_value(), port);
  } else {
    console = std::make_unique<UnwatchedConsole>();
  }

  int status;
  std::string runProblem;  // why a run that asks nothing stopped
  try {
    // Files that INCLUDE lines name are refused as the program is: never the printer's.
    auto makeIncluded = [this, isPrinterFile]() { return machine_.sourceFile(isPrinterFile); };
    const bool asItStands = program && program->form == ProgramArgument::Form::File;
    // The driver's own tables are large: made for the run, not on the stack.
    auto driver = std::make_unique<RunDriver>(
        *console, printer, *source, machine_.clock(),
        program && !asItStands ? std::optional<std::string>(program->text) : std::nullopt,
        options_.reading, makeIncluded, tables_);
    if (asItStands) driver->nameFirstFile(program->text);
    driver->listen(listener.follower());
    if (options_.asks) {
      ErrorRecovery trap(*console, driver->programName());
      status = exitStatus(driver->run(trap));
    } else {
      UnattendedFailures failures;
      const RunEnd end = driver->run(failures);
      status = exitStatus(end);
      // A file of many is named as given, also when its run failed before opening it.
      const std::string name = options_.oneOfMany && asItStands ? program->text
                                                                : driver->programName();
      if (failures.first()) {
        runProblem =
            failureSentence(name, printerName(), *failures.first(), failures.whileStopping());
      } else if (options_.oneOfMany && end == RunEnd::ListingIncomplete) {
        // Nobody watches the console: the listing's notices say which files were left out.
        runProblem = name + ": an INCLUDE file was left out; its listing tells which and why";
      } else if (options_.oneOfMany && end != RunEnd::Normal) {
        runProblem = name + ": the run stopped";
      }
    }
  } catch (const RunInterrupted& interrupted) {
    status = EXIT_SIGNALLED + interrupted.signal;
  }
  // However the run ended, the listener completes what it writes, and knows whether the
  // program was listed to its end.
  if (status != EXIT_LISTED && status != EXIT_LISTING_INCOMPLETE) {
    listener.runCut(status > EXIT_SIGNALLED ? status - EXIT_SIGNALLED : 0);
  }
  listener.runEnds(runProblem);
  if (status == EXIT_LISTED) console->dropHeld();

  // Every way out: the source closed, the terminal given back (so that a wait for a
  // printer command after a signal is not spent on a screen nobody can use), what the
  // printer still holds sent; only then may anything be said on standard error.
  source->close();
  console->release();
  if (ownPort) port.release();
  const std::string consoleProblem = console->problem();
  console.reset();

  Result result;
  const std::string releaseProblem = ownPort ? port.releaseProblem() : "";
  const std::string listenerProblem = listener.problem();
  if (options_.oneOfMany) {
    // The file's sentences, each naming the file: a document of its views or its printer
    // file that could not be written is the file's failure.
    const std::string name = program ? fileNameOf(*program).value_or(program->text) : "";
    auto add = [&result](const std::string& sentence) {
      if (sentence.empty()) return;
      if (!result.problem.empty()) result.problem += '\n';
      result.problem += sentence;
    };
    add(runProblem);
    if (!listenerProblem.empty()) {
      // Each of the views' failures, each naming the file.
      for (std::size_t start = 0; start < listenerProblem.size();) {
        std::size_t end = listenerProblem.find('\n', start);
        if (end == std::string::npos) end = listenerProblem.size();
        add(name + ": " + listenerProblem.substr(start, end - start));
        start = end + 1;
      }
      status = graverStatus(status, EXIT_OUTPUT_LOST);
    }
    if (!releaseProblem.empty()) {
      add(name + ": " + releaseProblem);
      status = graverStatus(status, EXIT_OUTPUT_LOST);
    }
  } else {
    say(consoleProblem);
    say(runProblem);
    if (ownPort) machine_.passOnCommandOutput(port);
    // The run went through, but not all of its output reached the printer, or its
    // views; that outweighs a listing that lacks an INCLUDE file.
    say(releaseProblem);
    if (!releaseProblem.empty()) status = withOutputLost(status);
    say(listenerProblem);
    if (!listenerProblem.empty()) status = withOutputLost(status);
    for (const std::string& sentence :
         {consoleProblem, runProblem, releaseProblem, listenerProblem}) {
      if (sentence.empty()) continue;
      if (!result.problem.empty()) result.problem += '\n';
      result.problem += sentence;
    }
  }
  result.status = status;
  result.madePrinterFile = ownPort && port.madeItsFile();
  return result;
}

}  // namespace fxref
