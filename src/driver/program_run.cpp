#include "driver/program_run.h"

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "core/printer_channel.h"
#include "core/sites.h"
#include "driver/error_recovery.h"
#include "driver/unattended.h"
#include "base/paths.h"
#include "platform/failure_codes.h"
#include "platform/cp437.h"
#include "platform/interrupt.h"
#include "platform/printer_ports.h"

namespace fxref {
namespace {

using Key = std::pair<std::uint64_t, std::uint64_t>;
Key key(const FileIdentity& file) { return {file.device, file.inode}; }

// An output of the run as the check sees it: a file named by a path, or standard output.
struct Output {
  std::string path;  // of standard output, its file's path when it has one
  bool exists = false;
  std::optional<FileIdentity> identity;  // a file that writing into would change
  bool standardOutput = false;

  static Output ofPath(Machine& machine, const std::string& path) {
    const Machine::PathState state = machine.pathState(path);
    return {path, state.exists, state.identity, false};
  }
  static Output ofStandardOutput(Machine& machine) {
    Machine::StandardOutput output = machine.standardOutput();
    return {std::move(output.path), true, output.identity, true};
  }
  // A name that names nothing yet, told from another by its resolved path.
  bool isNew() const { return !exists && !standardOutput; }
  // A device (a terminal, /dev/null) or a directory is no file that writing destroys.
  bool matters() const { return identity.has_value() || isNew(); }
};

// True when both outputs write into one file: the same file, or the same name of a file
// that is not there yet.
bool same(Machine& machine, const Output& a, const Output& b) {
  if (a.identity || b.identity) return a.identity == b.identity;
  return a.isNew() && b.isNew() && machine.resolved(a.path) == machine.resolved(b.path);
}

// True when the resolved path is the folder or lies in it.
bool liesIn(const std::string& path, const std::string& folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

// The files that the programs are, known once.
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

  // The program that the output would write over, if any: the same file, or the same
  // name of a file that is not there yet.
  std::optional<std::size_t> programOf(const Output& output) {
    if (output.identity) {
      if (identities_.empty()) {
        for (std::size_t i = 0; i < programs_.size(); ++i) {
          if (programs_[i].identity) identities_.emplace(key(*programs_[i].identity), i);
        }
      }
      const auto found = identities_.find(key(*output.identity));
      if (found == identities_.end()) return std::nullopt;
      return found->second;
    }
    if (output.standardOutput) return std::nullopt;
    // A name that names nothing can be only a program that is not there as it stands
    // either; one that names a device or a directory may be any.
    std::map<std::string, std::size_t>& paths = output.exists ? allPaths_ : missingPaths_;
    if (!(output.exists ? allResolved_ : missingResolved_)) {
      for (std::size_t i = 0; i < programs_.size(); ++i) {
        if (output.exists || !programs_[i].exists) {
          paths.emplace(machine_.resolved(files_.programs[i]), i);
        }
      }
      (output.exists ? allResolved_ : missingResolved_) = true;
    }
    if (paths.empty()) return std::nullopt;
    const auto found = paths.find(machine_.resolved(output.path));
    if (found == paths.end()) return std::nullopt;
    return found->second;
  }

 private:
  Machine& machine_;
  const RunFiles& files_;
  std::vector<Machine::PathState> programs_;
  std::map<Key, std::size_t> identities_;
  std::map<std::string, std::size_t> missingPaths_, allPaths_;
  bool missingResolved_ = false, allResolved_ = false;
};

// The JSON file as a sentence names it.
std::string jsonNamed(const std::string& json, const Output& output) {
  if (json != "-") return "--json " + visibleName(json);
  return output.path.empty() ? "--json - (standard output)"
                             : "--json - (standard output, " + visibleName(output.path) + ")";
}

// The first output that lies in the HTML folder, as a sentence names it.
std::optional<std::string> inTheFolder(Machine& machine, const RunFiles& files,
                                       const std::vector<Output>& printerFiles,
                                       const std::optional<Output>& printer,
                                       const std::optional<Output>& json) {
  const Output folder = Output::ofPath(machine, *files.html);
  std::string resolvedFolder = machine.resolved(*files.html);
  if (resolvedFolder.size() > 1 && resolvedFolder.ends_with('/')) resolvedFolder.pop_back();
  auto liesThere = [&](const Output& output) {
    if (!output.matters() || output.path.empty()) return false;
    // Nothing that is there lies in a folder that is not.
    if (!folder.exists && !output.isNew()) return false;
    return liesIn(machine.resolved(output.path), resolvedFolder);
  };
  std::optional<std::string> named;
  if (folder.exists) {
    for (const std::string& program : files.programs) {
      if (liesThere(Output::ofPath(machine, program))) {
        named = visibleName(program) + ", a program to be listed,";
        break;
      }
    }
  }
  if (!named && printer && liesThere(*printer)) {
    named = "the printer's file " + visibleName(printer->path);
  }
  for (std::size_t i = 0; !named && i < files.printerFiles.size(); ++i) {
    if (liesThere(printerFiles[i])) {
      named = "the printer file " + visibleName(files.printerFiles[i]) + " of " +
              visibleName(files.programs[i]);
    }
  }
  if (!named && json && liesThere(*json)) named = jsonNamed(*files.json, *json);
  if (!named) return std::nullopt;
  return *named + " lies in the folder of --html " + visibleName(*files.html) +
         ": the pages would write over it";
}

// The printer files as outputs. A file whose directory is not there is not there
// either: each directory is asked once for all the printer files in it.
std::vector<Output> printerFilesOf(Machine& machine, const RunFiles& files) {
  std::vector<Output> outputs;
  outputs.reserve(files.printerFiles.size());
  std::map<std::string, bool, std::less<>> directoryThere;
  for (const std::string& printerFile : files.printerFiles) {
    const std::size_t slash = printerFile.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const auto [at, fresh] = directoryThere.try_emplace(printerFile.substr(0, slash), true);
      if (fresh) at->second = machine.pathState(at->first).exists;
      if (!at->second) {
        outputs.push_back({printerFile, false, std::nullopt, false});
        continue;
      }
    }
    outputs.push_back(Output::ofPath(machine, printerFile));
  }
  return outputs;
}

}  // namespace

std::optional<std::string> refusal(Machine& machine, const RunFiles& files) {
  Identities identities(machine, files);
  const std::vector<Output> printerFiles = printerFilesOf(machine, files);
  std::optional<Output> printer;
  if (files.printer) {
    const PrinterDestination destination = parsePrinterDestination(*files.printer);
    if (destination.kind == PrinterDestination::Kind::Path) {
      printer = Output::ofPath(machine, destination.target);
    } else if (destination.kind == PrinterDestination::Kind::StandardOutput) {
      printer = Output::ofStandardOutput(machine);
    }
    if (printer && printer->matters()) {
      if (const std::optional<std::size_t> program = identities.programOf(*printer)) {
        return visibleName(files.programs[*program]) +
               " is the printer's file: the listing would write over it";
      }
    }
  }
  for (std::size_t i = 0; i < files.printerFiles.size(); ++i) {
    if (identities.programOf(printerFiles[i])) {
      return visibleName(files.printerFiles[i]) + ", the printer file of " +
             visibleName(files.programs[i]) +
             ", is a program to be listed: the listing would write over it";
    }
  }
  std::optional<Output> json;
  if (files.json) {
    json = *files.json == "-" ? Output::ofStandardOutput(machine)
                              : Output::ofPath(machine, *files.json);
  }
  if (json && json->matters()) {
    const std::string named = jsonNamed(*files.json, *json);
    auto refused = [&named](const std::string& other) {
      return named + " is " + other + ": the JSON would write over it";
    };
    if (const std::optional<std::size_t> program = identities.programOf(*json)) {
      return refused(*files.json == "-" ? "the program " + visibleName(files.programs[*program])
                                        : std::string("the program"));
    }
    // Printer files are named apart from each other; only one that names the same file,
    // or the same new name, can be the JSON file.
    // A new name is one only with the same last part: that is looked at first.
    auto lastPart = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };
    const std::string_view jsonLast = lastPart(json->path);
    for (const Output& printerFile : printerFiles) {
      const bool taken = json->identity ? printerFile.identity == json->identity
                                        : lastPart(printerFile.path) == jsonLast &&
                                              same(machine, *json, printerFile);
      if (taken) {
        return refused(*files.json == "-" ? "the printer file " + visibleName(printerFile.path)
                                          : std::string("a printer file"));
      }
    }
    if (printer && same(machine, *json, *printer)) {
      return refused(*files.json == "-" && !printer->standardOutput
                         ? "the printer's file " + visibleName(printer->path)
                         : std::string("the printer's file"));
    }
  }
  if (files.html) return inTheFolder(machine, files, printerFiles, printer, json);
  return std::nullopt;
}

std::string fortran77Hint(const std::string& program, std::size_t files, std::size_t total,
                          const RunDriver::Fortran77Forms& forms) {
  std::string why;
  if (forms.endIf && forms.endDo) {
    why = "END IF and END DO end units";
  } else if (forms.endIf || forms.endDo) {
    why = forms.endIf ? "END IF ends a unit" : "END DO ends a unit";
  }
  if (forms.starLines) {
    if (!why.empty()) why += ", ";
    why += "comment lines that begin with * are numbered";
  }
  if (total <= 1) {
    return visibleName(program) + " looks like FORTRAN 77 (" + why +
           "): --f77 reads it as compilers do";
  }
  return std::to_string(files) + " of " + std::to_string(total) +
         (files == 1 ? " files looks" : " files look") + " like FORTRAN 77 (" + why +
         "): --f77 reads " + (files == 1 ? "it" : "them") + " as compilers do";
}

namespace {

// The error trap, and what it was handed: the failure that ended the run, and one that
// came while it stopped.
class Witnessed : public FailureHandler {
 public:
  explicit Witnessed(FailureHandler& trap) : trap_(trap) {}
  void arm() override { trap_.arm(); }
  Answer handle(const Failure& failure) override {
    before_ = last_;
    last_ = failure;
    try {
      return trap_.handle(failure);
    } catch (const TrapFailed&) {
      failedWhileHandling_ = true;
      throw;
    }
  }
  const std::optional<Failure>& first() const { return failedWhileHandling_ ? before_ : last_; }
  std::optional<Failure> whileStopping() const {
    return failedWhileHandling_ ? last_ : std::nullopt;
  }

 private:
  FailureHandler& trap_;
  std::optional<Failure> last_, before_;
  bool failedWhileHandling_ = false;
};

// The source file of an INCLUDE line, which refuses a file that lies where the run
// writes: in the folder of the pages, or among the printer files of a run over many
// files. It is told by its path, before it is opened: most of those files are not made
// yet, and whether one is by now depends only on how far another process has come.
class RefusingWhereWritten : public SourceFile {
 public:
  using Refused = std::function<std::optional<std::string>(const std::string& name)>;
  RefusingWhereWritten(std::unique_ptr<SourceFile> file, Refused refused)
      : file_(std::move(file)), refused_(std::move(refused)) {}
  void open(const std::string& name) override {
    if (refused_(name)) throw PlatformFailure{SOURCE_IS_PRINTER_FILE};
    file_->open(name);
  }
  bool atEnd() override { return file_->atEnd(); }
  void readLine(std::string& line) override { file_->readLine(line); }
  void close() override { file_->close(); }
  bool isOpen() const override { return file_->isOpen(); }
  std::optional<SourceIdentity> identity() const override { return file_->identity(); }
  bool holdsNoText() const override { return file_->holdsNoText(); }

 private:
  std::unique_ptr<SourceFile> file_;
  Refused refused_;
};

}  // namespace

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

std::string ProgramRun::failureSaid(const std::string& name, const Failure& failure,
                                    const std::optional<Failure>& whileStopping,
                                    const SourceFile& source, int lastLine) const {
  const std::string code = " (error " + std::to_string(failure.code) + " at site " +
                           std::to_string(failure.site) + ")";
  const std::optional<ProgramArgument>& program = options_.program;
  if (failure.code == FILE_NOT_FOUND && failure.site == SOURCE_OPEN_SITE && program &&
      program->form == ProgramArgument::Form::Reply) {
    // "minpack" names a directory, and "minpack.FOR" nothing.
    const Machine::PathState state = machine_.pathState(program->text);
    if (state.exists && !state.identity && !machine_.findable(program->text)) {
      return visibleName(program->text) + " is a directory, and " + visibleName(name) +
             " does not exist: name a program file; nothing was listed" + code;
    }
  }
  FailureWords words;
  if (failure.code == BAD_FILE_NUMBER && source.holdsNoText()) words.ofTheFile = "holds no text";
  if (failure.site <= PAGE_HEADER_SITE) {
    words.kept = "nothing was listed";
  } else {
    // What was listed: the program's lines up to the last one listed, and of the cross
    // reference that came after it, a part.
    std::string listing = lastLine == 0 ? "no line of the listing"
                                        : "the listing up to line " + std::to_string(lastLine);
    if (lastLine != 0 && failure.site >= REPORT_HEAD_SITE && failure.site < END_RUN_SITE) {
      listing += " and part of its cross reference";
    }
    const PrinterDestination printer = parsePrinterDestination(options_.printer);
    switch (printer.kind) {
      case PrinterDestination::Kind::Path:
        // A file keeps what it was given; a device (a printer, /dev/full) or a FIFO was
        // sent it.
        {
          const Machine::PathState state = machine_.pathState(printer.target);
          words.kept = visibleName(printer.target) +
                       (state.identity && !state.fifo ? " holds " : " was sent ") + listing;
        }
        break;
      case PrinterDestination::Kind::StandardOutput:
        {
          const Machine::StandardOutput output = machine_.standardOutput();
          words.kept = (output.identity && !output.fifo ? "standard output holds "
                                                        : "standard output was sent ") +
                       listing;
        }
        break;
      case PrinterDestination::Kind::Command:
        words.kept = "the printer command was sent " + listing;
        break;
    }
  }
  return failureSentence(name, printerName(), failure, whileStopping, words);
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
  files.printer = options_.printer;
  files.json = options_.json;
  files.html = options_.html;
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
  std::string runProblem;      // why the run stopped
  // The outputs that INCLUDE lines named, as sentences name them, in the order met;
  // each was left out.
  std::vector<std::string> includedOutputs;
  std::vector<std::string> includedAs;  // the names the INCLUDE lines gave them
  std::string includer;                 // the program, which names them
  RunDriver::Fortran77Forms fortran77;
  try {
    // Files that INCLUDE lines name are refused as the program is: never the printer's,
    // nor the JSON file (made by now, or standard output), nor a printer file of the
    // run over many files, nor a file in the folder of the pages.
    auto isOutput = [this, &port, &includedOutputs](const FileIdentity& file) {
      if (port.writesInto(file)) {
        includedOutputs.push_back("the printer's file " + visibleName(printerName()));
        return true;
      }
      if (!options_.json) return false;
      const bool onStandardOutput = *options_.json == "-";
      const std::optional<FileIdentity> json = onStandardOutput
                                                   ? machine_.standardOutput().identity
                                                   : machine_.pathState(*options_.json).identity;
      if (json != file) return false;
      includedOutputs.push_back(onStandardOutput ? std::string("--json - (standard output)")
                                                 : "the JSON file " + visibleName(*options_.json));
      return true;
    };
    auto writtenThere = [this, &includedOutputs](const std::string& name) {
      std::optional<std::string> output;
      if (!options_.html && !options_.printerFilesBelow) return output;
      const std::string path = machine_.resolved(name);
      if (options_.html) {
        std::string folder = machine_.resolved(*options_.html);
        if (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
        if (liesIn(path, folder)) output = "a file in the folder of --html " + visibleName(*options_.html);
      }
      if (!output && options_.printerFilesBelow) {
        std::string directory = machine_.resolved(options_.printerDirectory);
        if (!directory.ends_with('/')) directory += '/';
        if (path.starts_with(directory) &&
            options_.printerFilesBelow->contains(path.substr(directory.size()))) {
          output = "the printer file " + visibleName(pathIn(options_.printerDirectory,
                                                            path.substr(directory.size())));
        }
      }
      if (output) includedOutputs.push_back(*output);
      return output;
    };
    auto makeIncluded = [this, isOutput, writtenThere]() -> std::unique_ptr<SourceFile> {
      std::unique_ptr<SourceFile> file = machine_.sourceFile(isOutput);
      if (!options_.html && !options_.printerFilesBelow) return file;
      return std::make_unique<RefusingWhereWritten>(std::move(file), writtenThere);
    };
    const bool asItStands = program && program->form == ProgramArgument::Form::File;
    // The driver's own tables are large: made for the run, not on the stack.
    auto driver = std::make_unique<RunDriver>(
        *console, printer, *source, machine_.clock(),
        program && !asItStands ? std::optional<std::string>(program->text) : std::nullopt,
        options_.reading, makeIncluded, tables_);
    if (asItStands) driver->nameFirstFile(program->text);
    driver->listen(listener.follower());
    if (options_.asks) {
      ErrorRecovery errorTrap(*console, driver->programName());
      Witnessed trap(errorTrap);
      status = exitStatus(driver->run(trap));
      // After the dialogue, which stays as it is, a run that failed says what failed.
      if ((status == EXIT_STOPPED || status == EXIT_TRAP_FAILED) && trap.first()) {
        // Before the program is open, the name given stands for it.
        std::string name = driver->programName();
        if (name.empty() && program) name = fileNameOf(*program).value_or(program->text);
        runProblem = failureSaid(name, *trap.first(), trap.whileStopping(), *source,
                                 driver->lastListedLine());
      }
    } else {
      UnattendedFailures failures;
      const RunEnd end = driver->run(failures);
      status = exitStatus(end);
      // A file of many is named as given, also when its run failed before opening it.
      const std::string name = options_.oneOfMany && asItStands ? program->text
                                                                : driver->programName();
      if (failures.first()) {
        runProblem = failureSaid(name, *failures.first(), failures.whileStopping(), *source,
                                 driver->lastListedLine());
      } else if (end == RunEnd::ListingIncomplete) {
        // Nobody watches the console: the listing's notices say which files were left out.
        runProblem = visibleName(name) + ": an INCLUDE file was left out; its listing tells which and why";
      } else if (options_.oneOfMany && end != RunEnd::Normal) {
        runProblem = visibleName(name) + ": the run stopped";
      }
    }
    includedAs = driver->outputsIncluded();
    if (!options_.reading.fortran77) fortran77 = driver->fortran77Forms();
    includer = options_.oneOfMany && asItStands ? program->text : driver->programName();
  } catch (const RunInterrupted& interrupted) {
    status = EXIT_SIGNALLED + interrupted.signal;
  }
  for (std::size_t i = 0; i < includedOutputs.size() && i < includedAs.size(); ++i) {
    const std::string sentence = visibleName(includer) + ": INCLUDE '" +
                                 visibleName(includedAs[i]) + "' names " +
                                 includedOutputs[i] + ", which this run writes: it was left out";
    runProblem = runProblem.empty() ? sentence : runProblem + "\n" + sentence;
  }
  // However the run ended, the listener completes what it writes, and knows whether the
  // program was listed to its end.
  if (status != EXIT_LISTED && status != EXIT_LISTING_INCOMPLETE) {
    listener.runCut(status > EXIT_SIGNALLED ? status - EXIT_SIGNALLED : 0);
  }
  listener.runEnds(runProblem);
  // A run that its reader ended (a quiet 141) shows nothing held back either.
  if (status == EXIT_LISTED || status == EXIT_SIGNALLED + SIGPIPE) console->dropHeld();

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
        add(visibleName(name) + ": " + listenerProblem.substr(start, end - start));
        start = end + 1;
      }
      status = graverStatus(status, EXIT_OUTPUT_LOST);
    }
    if (!releaseProblem.empty()) {
      add(visibleName(name) + ": " + releaseProblem);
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
    // Also in a quiet run: the listing read the program otherwise than its compilers do.
    if (fortran77.any()) say(fortran77Hint(includer, 1, 1, fortran77));
    for (const std::string& sentence :
         {consoleProblem, runProblem, releaseProblem, listenerProblem}) {
      if (sentence.empty()) continue;
      if (!result.problem.empty()) result.problem += '\n';
      result.problem += sentence;
    }
  }
  result.status = status;
  result.madePrinterFile = ownPort && port.madeItsFile();
  result.fortran77 = fortran77;
  return result;
}

}  // namespace fxref
