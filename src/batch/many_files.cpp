#include "batch/many_files.h"

#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/paths.h"
#include "batch/printer_files.h"
#include "batch/progress_line.h"
#include "driver/exit_status.h"
#include "driver/program_argument.h"
#include "driver/program_run.h"
#include "platform/cp437.h"
#include "platform/interrupt.h"
#include "platform/status_line.h"
#include "symbols/unit_tables.h"

namespace fxref {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds REPAINT_EVERY{250};

// The file that each program names: its own name, or the reply with ".FOR". Empty for a
// reply that the reply rule refuses.
std::vector<std::optional<std::string>> fileNames(Machine& machine,
                                                  const std::vector<std::string>& programs) {
  std::vector<std::optional<std::string>> names;
  names.reserve(programs.size());
  const Findable findable = [&machine](const std::string& name) { return machine.findable(name); };
  for (const std::string& program : programs) {
    names.push_back(fileNameOf(resolveProgramArgument(program, findable)));
  }
  return names;
}

void refuse(Machine& machine, const std::string& sentence) {
  machine.sayOnStandardError("fxref: " + sentence + "\n");
}

// The files of the run, each with its views' folder.
std::vector<FileOfMany> filesOf(const ManyFiles& run,
                                const std::vector<std::optional<std::string>>& names) {
  std::vector<FileOfMany> files(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    files[i].position = i;
    files[i].program = run.programs[i];
    files[i].name = names[i];
    if (run.viewsDirectory && names[i]) files[i].folder = placeBelow(*names[i]);
  }
  return files;
}

// False, said, when two files would share a folder of views, or one would take the
// place of the index of them all (index.html in the views' directory).
bool viewFoldersApart(Machine& machine, const ManyFiles& run,
                      const std::vector<FileOfMany>& files) {
  if (!run.viewsDirectory) return true;
  std::unordered_map<std::string, std::size_t> taken;
  for (const FileOfMany& file : files) {
    if (!file.name) continue;
    const std::string folder = pathIn(*run.viewsDirectory, file.folder);
    if (file.folder == "index.html" || file.folder.empty()) {
      refuse(machine, visibleName(*file.name) + ": its views would take the place of the index " +
                          visibleName(pathIn(*run.viewsDirectory, "index.html")));
      return false;
    }
    const auto [at, fresh] = taken.emplace(file.folder, file.position);
    if (!fresh) {
      refuse(machine, visibleName(*files[at->second].name) + " and " + visibleName(*file.name) +
                          " would share the folder " + visibleName(folder));
      return false;
    }
  }
  return true;
}

// The sentences, one a line, as said on standard error.
std::string said(const std::string& sentences) {
  std::string lines;
  std::size_t start = 0;
  while (start < sentences.size()) {
    std::size_t end = sentences.find('\n', start);
    if (end == std::string::npos) end = sentences.size();
    lines += "fxref: " + sentences.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return lines;
}

// The sentences in lines as said on standard error, without "fxref: ", one a line.
std::string heard(std::string_view lines) {
  std::string sentences;
  constexpr std::string_view PREFIX = "fxref: ";
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (line.starts_with(PREFIX)) line.remove_prefix(PREFIX.size());
    if (line.empty()) continue;
    if (!sentences.empty()) sentences += '\n';
    sentences += line;
  }
  return sentences;
}

// The progress of the run and the statuses of its files.
class Tally {
 public:
  Tally(Machine& machine, std::size_t total, bool showProgress)
      : total_(total), started_(SteadyClock::now()), line_(machine.standardError(), showProgress) {
    paint();
  }

  void ended(int status) {
    worst_ = graverStatus(worst_, status);
    ++done_;
    if (SteadyClock::now() - painted_ >= REPAINT_EVERY) paint();
  }
  void say(std::string_view line) { line_.say(line); }
  // One sentence a line.
  void problem(const std::string& sentences) {
    std::string lines = said(sentences);
    if (!lines.empty()) lines.pop_back();
    say(lines);
  }
  void paint() {
    painted_ = SteadyClock::now();
    line_.paint(progressLine(done_, total_, painted_ - started_));
  }
  // The status of the whole run; the progress line is taken away.
  int finish(int status) {
    line_.clear();
    return graverStatus(worst_, status);
  }

 private:
  std::size_t total_;
  std::size_t done_ = 0;
  int worst_ = EXIT_LISTED;
  SteadyClock::time_point started_;
  SteadyClock::time_point painted_;
  StatusLine line_;
};

// The files that showed FORTRAN 77 forms to the default reading, told in one hint for
// the whole run.
class Fortran77Files {
 public:
  void add(const std::string& name, const RunDriver::Fortran77Forms& forms) {
    if (!forms.any()) return;
    ++count_;
    last_ = name;
    forms_.endIf |= forms.endIf;
    forms_.endDo |= forms.endDo;
    forms_.starLines |= forms.starLines;
  }
  void tell(Tally& tally, std::size_t total) const {
    if (count_ > 0) tally.problem(fortran77Hint(last_, count_, total, forms_));
  }

  // A child hands them on in a line of their own that no sentence can be: it begins
  // with a control byte, which a sentence shows safely.
  static constexpr std::string_view MARK = "\x1f" "f77 ";
  static std::string line(const RunDriver::Fortran77Forms& forms) {
    std::string text(MARK);
    text += forms.endIf ? '1' : '0';
    text += forms.endDo ? '1' : '0';
    text += forms.starLines ? '1' : '0';
    return text + "\n";
  }
  static std::optional<RunDriver::Fortran77Forms> read(std::string_view lines) {
    if (!lines.starts_with(MARK) || lines.size() < MARK.size() + 3) return std::nullopt;
    const std::string_view bits = lines.substr(MARK.size(), 3);
    return RunDriver::Fortran77Forms{bits[0] == '1', bits[1] == '1', bits[2] == '1'};
  }

 private:
  std::size_t count_ = 0;
  std::string last_;
  RunDriver::Fortran77Forms forms_;
};

const char* REFUSED_REPLY = ": the reply rule refuses this name (name the file with its extension)";

// The run of a file of many, onto printer.
ProgramRun::Options fileRun(const ManyFiles& run, const std::string& name, std::string printer) {
  ProgramRun::Options options;
  options.printer = std::move(printer);
  options.printerTimeout = run.timeout;
  options.program = ProgramArgument{ProgramArgument::Form::File, name};
  options.reading = run.reading;
  options.asks = false;
  options.oneOfMany = true;
  // What the run writes besides the printer, which no INCLUDE line may bring in.
  options.json = run.json;
  options.html = run.viewsDirectory;
  return options;
}

std::unique_ptr<RunListener> listenerOf(const ManyFiles& run, const FileOfMany& file) {
  return run.makeListener ? run.makeListener(file.position, *file.name, file.folder) : nullptr;
}

// The refusals of the whole run, said; false when it is refused.
bool accepted(Machine& machine, const ManyFiles& run, RunFiles files) {
  files.json = run.json;
  files.html = run.viewsDirectory;
  const std::optional<std::string> refused = refusal(machine, files);
  if (refused) refuse(machine, *refused);
  return !refused;
}

// One after the other onto the one printer.
int listOntoOnePrinter(Machine& machine, const ManyFiles& run,
                       const std::vector<std::optional<std::string>>& names,
                       const std::vector<FileOfMany>& files) {
  std::unique_ptr<SystemPrinterPort> port = machine.printerPort(run.printer, run.timeout);
  RunFiles checked;
  for (const std::optional<std::string>& name : names) {
    if (name) checked.programs.push_back(*name);
  }
  checked.printer = run.printer;
  if (!accepted(machine, run, std::move(checked))) return EXIT_USAGE;
  if (!viewFoldersApart(machine, run, files)) return EXIT_USAGE;
  if (run.begins && !run.begins()) return EXIT_OUTPUT_LOST;
  Tally tally(machine, names.size(), run.showProgress);
  const auto tables = std::make_unique<UnitTables>();  // the files' runs', one after the other
  Fortran77Files fortran77;
  int status = EXIT_LISTED;
  for (std::size_t i = 0; i < names.size() && status == EXIT_LISTED; ++i) {
    ProgramRun::Result result;
    if (names[i]) {
      std::unique_ptr<RunListener> listener = listenerOf(run, files[i]);
      ProgramRun fileRunOf(machine, fileRun(run, *names[i], run.printer));
      fileRunOf.lend(*tables);
      result = fileRunOf.runOnto(*port, listener ? *listener : SILENT_LISTENER);
      fortran77.add(*names[i], result.fortran77);
      // A terminating signal: the file's views are completed, and the run ends after it.
      if (result.status > EXIT_SIGNALLED) status = result.status;
    } else {
      result = {};
      result.status = EXIT_STOPPED;
      result.problem = visibleName(run.programs[i]) + REFUSED_REPLY;
    }
    if (!result.problem.empty()) tally.problem(result.problem);
    tally.ended(result.status);
    if (run.fileEnded) run.fileEnded({files[i], result.status, result.problem});
  }
  port->release();
  if (const std::string problem = port->releaseProblem(); !problem.empty()) {
    tally.problem(problem);
    status = graverStatus(status, EXIT_OUTPUT_LOST);
  }
  fortran77.tell(tally, names.size());
  return tally.finish(status);
}

// The printer files' directories, made before the runs begin; one that cannot be made
// leaves its printer files unopenable, which their runs tell.
void makeDirectories(Machine& machine, const std::vector<std::string>& printerFiles) {
  std::set<std::string> made;
  for (const std::string& file : printerFiles) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    std::string directory = file.substr(0, slash);
    if (!made.insert(directory).second) continue;
    machine.makeDirectories(directory);
  }
}

class ChildEvents : public ChildProcesses::Events {
 public:
  ChildEvents(Tally& tally, const std::vector<const FileOfMany*>& jobs,
              const std::function<void(const FileEnd&)>& fileEnded, Fortran77Files& fortran77)
      : tally_(tally), jobs_(jobs), said_(jobs.size()), fileEnded_(fileEnded),
        fortran77_(fortran77) {}
  void ended(std::size_t job, int status) override {
    tally_.ended(status);
    tell(job, status);
  }
  void said(std::size_t job, std::string_view lines) override {
    if (const auto forms = Fortran77Files::read(lines)) {
      fortran77_.add(jobs_[job]->shownName(), *forms);
      return;
    }
    said_[job] += lines;
    if (!lines.empty() && lines.back() == '\n') lines.remove_suffix(1);
    tally_.say(lines);
  }
  void lost(std::size_t job, int signal) override {
    ended(job, 128 + signal, ": the listing was ended by signal " + std::to_string(signal));
  }
  void notStarted(std::size_t job, int error) override {
    ended(job, EXIT_TRAP_FAILED,
          std::string(": no process to list it in: ") + std::strerror(error));
  }
  void tick() override { tally_.paint(); }

 private:
  void ended(std::size_t job, int status, const std::string& why) {
    const std::string sentence = visibleName(jobs_[job]->program) + why;
    tally_.problem(sentence);
    said_[job] += "fxref: " + sentence + "\n";
    tally_.ended(status);
    tell(job, status);
  }
  void tell(std::size_t job, int status) {
    if (fileEnded_) fileEnded_({*jobs_[job], status, heard(said_[job])});
    said_[job].clear();
  }

  Tally& tally_;
  const std::vector<const FileOfMany*>& jobs_;
  std::vector<std::string> said_;  // what each job said
  const std::function<void(const FileEnd&)>& fileEnded_;
  Fortran77Files& fortran77_;
};

// A file's run in a child process of its own, onto its own printer file; its views are
// made here, in the child.
// The tables are those that the child's runs share, one after the other.
int listIntoItsFile(Machine& machine, const ManyFiles& run, const FileOfMany& file,
                    const std::string& printerFile, const ChildProcesses::Outbox& outbox,
                    UnitTables& tables,
                    const std::shared_ptr<const std::set<std::string>>& printerFilesBelow) {
  ProgramRun::Result result;
  {
    std::unique_ptr<RunListener> listener = listenerOf(run, file);
    ProgramRun::Options options = fileRun(run, *file.name, printerFile);
    options.printerDirectory = run.directory->empty() ? "." : *run.directory;
    options.printerFilesBelow = printerFilesBelow;
    ProgramRun fileRunOf(machine, std::move(options));
    fileRunOf.lend(tables);
    result = fileRunOf.run(listener ? *listener : SILENT_LISTENER);
  }
  // A run that printed nothing (its program could not be opened) leaves no printer file
  // behind where there was none: one its printer made.
  if (result.status != EXIT_LISTED && result.madePrinterFile) machine.removeIfEmpty(printerFile);
  outbox.send(said(result.problem));
  if (result.fortran77.any()) outbox.send(Fortran77Files::line(result.fortran77));
  return result.status;
}

// Side by side, each into its own file in the directory.
int listIntoDirectory(Machine& machine, const ManyFiles& run,
                      const std::vector<std::optional<std::string>>& names,
                      const std::vector<FileOfMany>& files) {
  const std::string& directory = *run.directory;
  std::vector<std::string> listed;  // the names of the files listed, for their printer files
  std::vector<std::size_t> programOf;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) continue;
    listed.push_back(*names[i]);
    programOf.push_back(i);
  }
  if (const auto clash = printerFileClash(directory, listed)) {
    refuse(machine, visibleName(listed[clash->first]) + " and " +
                        visibleName(listed[clash->second]) + " would share the printer file " +
                        visibleName(printerFileFor(directory, listed[clash->first])));
    return EXIT_USAGE;
  }
  std::vector<std::string> printerFiles;
  printerFiles.reserve(listed.size());
  for (const std::string& name : listed) printerFiles.push_back(printerFileFor(directory, name));
  RunFiles checked;
  checked.programs = listed;
  checked.printerFiles = printerFiles;
  if (!accepted(machine, run, std::move(checked))) return EXIT_USAGE;
  if (!viewFoldersApart(machine, run, files)) return EXIT_USAGE;
  if (run.begins && !run.begins()) return EXIT_OUTPUT_LOST;
  makeDirectories(machine, printerFiles);

  Tally tally(machine, names.size(), run.showProgress);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) {
      const std::string sentence = visibleName(run.programs[i]) + REFUSED_REPLY;
      tally.problem(sentence);
      tally.ended(EXIT_STOPPED);
      if (run.fileEnded) run.fileEnded({files[i], EXIT_STOPPED, sentence});
    }
  }
  std::vector<const FileOfMany*> jobs;
  for (std::size_t i : programOf) jobs.push_back(&files[i]);
  Fortran77Files fortran77;
  ChildEvents events(tally, jobs, run.fileEnded, fortran77);
  // Made here, each child has a copy of its own.
  const auto tables = std::make_unique<UnitTables>();
  // The printer files by their names below the directory, which an INCLUDE line may
  // not name.
  auto printerFilesBelow = std::make_shared<std::set<std::string>>();
  const std::string below = pathIn(directory.empty() ? "." : directory, "");
  for (const std::string& printerFile : printerFiles) {
    if (printerFile.starts_with(below)) printerFilesBelow->insert(printerFile.substr(below.size()));
  }
  int status = EXIT_LISTED;
  try {
    machine.runJobs(
        listed.size(), run.jobs,
        [&](std::size_t job, const ChildProcesses::Outbox& outbox) {
          return listIntoItsFile(machine, run, *jobs[job], printerFiles[job], outbox, *tables,
                                 printerFilesBelow);
        },
        events, REPAINT_EVERY);
  } catch (const RunInterrupted& interrupted) {
    status = EXIT_SIGNALLED + interrupted.signal;
  }
  fortran77.tell(tally, names.size());
  return tally.finish(status);
}

}  // namespace

int listManyFiles(Machine& machine, const ManyFiles& run) {
  const std::vector<std::optional<std::string>> names = fileNames(machine, run.programs);
  const std::vector<FileOfMany> files = filesOf(run, names);
  return run.directory ? listIntoDirectory(machine, run, names, files)
                       : listOntoOnePrinter(machine, run, names, files);
}

}  // namespace fxref
