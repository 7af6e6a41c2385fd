#include "batch/many_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/paths.h"
#include "batch/file_run.h"
#include "batch/printer_files.h"
#include "batch/program_argument.h"
#include "batch/progress_line.h"
#include "core/printer_channel.h"
#include "platform/child_processes.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/posix_source_file.h"
#include "platform/printer_ports.h"
#include "platform/status_line.h"

namespace fxref {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds REPAINT_EVERY{250};

// The file that each program names: its own name, or the reply with ".FOR". Empty for a
// reply that the reply rule refuses.
std::vector<std::optional<std::string>> fileNames(const std::vector<std::string>& programs) {
  std::vector<std::optional<std::string>> names;
  names.reserve(programs.size());
  for (const std::string& program : programs) {
    names.push_back(fileNameOf(resolveProgramArgument(program, PosixSourceFile::findable)));
  }
  return names;
}

void refuse(const std::string& sentence) { std::fprintf(stderr, "fxref: %s\n", sentence.c_str()); }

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
bool viewFoldersApart(const ManyFiles& run, const std::vector<FileOfMany>& files) {
  if (!run.viewsDirectory) return true;
  std::unordered_map<std::string, std::size_t> taken;
  for (const FileOfMany& file : files) {
    if (!file.name) continue;
    const std::string folder = pathIn(*run.viewsDirectory, file.folder);
    if (file.folder == "index.html" || file.folder.empty()) {
      refuse(*file.name + ": its views would take the place of the index " +
             pathIn(*run.viewsDirectory, "index.html"));
      return false;
    }
    const auto [at, fresh] = taken.emplace(file.folder, file.position);
    if (!fresh) {
      refuse(*files[at->second].name + " and " + *file.name + " would share the folder " + folder);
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

using Identities = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// The path with its links and "." and ".." parts resolved as far as it exists, so that
// two names of one file, one that exists and one that does not yet, compare equal.
std::string resolved(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed) return std::filesystem::path(path).lexically_normal().string();
  const std::filesystem::path whole = std::filesystem::weakly_canonical(absolute, failed);
  return (failed ? absolute.lexically_normal() : whole).string();
}
std::pair<std::uint64_t, std::uint64_t> key(const FileIdentity& file) {
  return {file.device, file.inode};
}

// The progress of the run and the statuses of its files.
class Tally {
 public:
  Tally(std::size_t total, bool showProgress)
      : total_(total), started_(SteadyClock::now()), line_(2, showProgress) {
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
  int worst_ = FILE_LISTED;
  SteadyClock::time_point started_;
  SteadyClock::time_point painted_;
  StatusLine line_;
};

// The source files of INCLUDE files, which are never the printer's file either.
IncludeFiles::MakeSource includedBeside(SystemPrinterPort& port) {
  return [&port]() -> std::unique_ptr<SourceFile> {
    auto file = std::make_unique<PosixSourceFile>();
    file->refuse([&port](const FileIdentity& printed) { return port.writesInto(printed); });
    return file;
  };
}

const char* REFUSED_REPLY = ": the reply rule refuses this name (name the file with its extension)";

// Ends the file's views: a document that could not be written is the file's failure,
// as a printer's is.
void finishViews(FileRunViews* views, const FileOfMany& file, FileRunResult& result) {
  if (views == nullptr) return;
  views->finish(result.problem);
  if (const std::string problem = views->problem(); !problem.empty()) {
    if (!result.problem.empty()) result.problem += '\n';
    result.problem += file.shownName() + ": " + problem;
    result.status = graverStatus(result.status, FILE_OUTPUT_LOST);
  }
}

std::unique_ptr<FileRunViews> viewsOf(const ManyFiles& run, const FileOfMany& file) {
  return run.makeViews ? run.makeViews(file) : nullptr;
}

// One after the other onto the one printer.
int listOntoOnePrinter(const ManyFiles& run, const std::vector<std::optional<std::string>>& names,
                       const std::vector<FileOfMany>& files) {
  std::unique_ptr<SystemPrinterPort> port = makePrinterPort(run.printer, run.timeout);
  for (const std::optional<std::string>& name : names) {
    if (!name) continue;
    const std::optional<FileIdentity> file = PosixSourceFile::identify(*name);
    if (file && port->writesInto(*file)) {
      refuse(*name + " is the printer's file: the listing would write over it");
      return MANY_FILES_REFUSED;
    }
  }
  if (!viewFoldersApart(run, files)) return MANY_FILES_REFUSED;
  if (run.begins && !run.begins()) return FILE_OUTPUT_LOST;
  const std::string printerName = run.printer.empty() ? "LPT1.PRN" : run.printer;
  PosixSourceFile source;
  source.refuse([&port](const FileIdentity& file) { return port->writesInto(file); });
  SystemClock clock;
  Tally tally(names.size(), run.showProgress);
  int status = FILE_LISTED;
  try {
    for (std::size_t i = 0; i < names.size() && status == FILE_LISTED; ++i) {
      FileRunResult result;
      if (names[i]) {
        std::unique_ptr<FileRunViews> views = viewsOf(run, files[i]);
        try {
          PrinterChannel printer(*port);
          result = listOneFile(*names[i], printer, source, clock, printerName, run.reading,
                               includedBeside(*port), views ? views->listener() : SILENT_LISTENER);
        } catch (const RunInterrupted& interrupted) {
          // The file's views are completed, and the run ends after it.
          result.status = status = 128 + interrupted.signal;
        }
        finishViews(views.get(), files[i], result);
      } else {
        result = {FILE_STOPPED, run.programs[i] + REFUSED_REPLY};
      }
      if (!result.problem.empty()) tally.problem(result.problem);
      tally.ended(result.status);
      if (run.fileEnded) run.fileEnded({files[i], result.status, result.problem});
    }
  } catch (const RunInterrupted& interrupted) {
    status = 128 + interrupted.signal;
  }
  source.close();
  port->release();
  if (const std::string problem = port->releaseProblem(); !problem.empty()) {
    tally.problem(problem);
    status = graverStatus(status, FILE_OUTPUT_LOST);
  }
  return tally.finish(status);
}

// The printer files' directories, made before the runs begin; one that cannot be made
// leaves its printer files unopenable, which their runs tell.
void makeDirectories(const std::vector<std::string>& printerFiles) {
  std::set<std::filesystem::path> made;
  for (const std::string& file : printerFiles) {
    const std::filesystem::path directory = std::filesystem::path(file).parent_path();
    if (directory.empty() || !made.insert(directory).second) continue;
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
  }
}

class ChildEvents : public ChildProcesses::Events {
 public:
  ChildEvents(Tally& tally, const std::vector<const FileOfMany*>& jobs,
              const std::function<void(const FileEnd&)>& fileEnded)
      : tally_(tally), jobs_(jobs), said_(jobs.size()), fileEnded_(fileEnded) {}
  void ended(std::size_t job, int status) override {
    tally_.ended(status);
    tell(job, status);
  }
  void said(std::size_t job, std::string_view lines) override {
    said_[job] += lines;
    if (!lines.empty() && lines.back() == '\n') lines.remove_suffix(1);
    tally_.say(lines);
  }
  void lost(std::size_t job, int signal) override {
    ended(job, 128 + signal, ": the listing was ended by signal " + std::to_string(signal));
  }
  void notStarted(std::size_t job, int error) override {
    ended(job, FILE_STOP_FAILED,
          std::string(": no process to list it in: ") + std::strerror(error));
  }
  void tick() override { tally_.paint(); }

 private:
  void ended(std::size_t job, int status, const std::string& why) {
    const std::string sentence = jobs_[job]->program + why;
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
};

// A file's run in a child process of its own, onto its own printer file; its views are
// made here, in the child.
int listIntoItsFile(const ManyFiles& run, const FileOfMany& file, const std::string& printerFile,
                    const ChildProcesses::Outbox& outbox) {
  const std::string& name = *file.name;
  std::string problems;
  int status;
  std::error_code failed;
  const bool existed = std::filesystem::exists(printerFile, failed) || failed;
  {
    std::unique_ptr<SystemPrinterPort> port = makePrinterPort(printerFile, run.timeout);
    PosixSourceFile source;
    source.refuse([&port](const FileIdentity& file) { return port->writesInto(file); });
    SystemClock clock;
    std::unique_ptr<FileRunViews> views = viewsOf(run, file);
    FileRunResult result;
    try {
      PrinterChannel printer(*port);
      result = listOneFile(name, printer, source, clock, printerFile, run.reading,
                           includedBeside(*port), views ? views->listener() : SILENT_LISTENER);
    } catch (const RunInterrupted& interrupted) {
      result.status = 128 + interrupted.signal;
    }
    finishViews(views.get(), file, result);
    status = result.status;
    problems += said(result.problem);
    source.close();
    port->release();
    if (const std::string problem = port->releaseProblem(); !problem.empty()) {
      problems += "fxref: " + name + ": " + problem + "\n";
      status = graverStatus(status, FILE_OUTPUT_LOST);
    }
  }
  // A run that printed nothing (its program could not be opened) leaves no printer file
  // behind where there was none.
  if (status != FILE_LISTED && !existed && std::filesystem::is_regular_file(printerFile, failed) &&
      std::filesystem::file_size(printerFile, failed) == 0) {
    std::filesystem::remove(printerFile, failed);
  }
  outbox.send(problems);
  return status;
}

// Side by side, each into its own file in the directory.
int listIntoDirectory(const ManyFiles& run, const std::vector<std::optional<std::string>>& names,
                      const std::vector<FileOfMany>& files) {
  const std::string& directory = *run.directory;
  std::vector<std::string> listed;  // the names of the files listed, for their printer files
  std::vector<std::size_t> programOf;
  Identities programs;
  std::set<std::string> programPaths;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) continue;
    listed.push_back(*names[i]);
    programOf.push_back(i);
    if (const auto file = PosixSourceFile::identify(*names[i])) programs.insert(key(*file));
    programPaths.insert(resolved(*names[i]));
  }
  if (const auto clash = printerFileClash(directory, listed)) {
    refuse(listed[clash->first] + " and " + listed[clash->second] +
           " would share the printer file " + printerFileFor(directory, listed[clash->first]));
    return MANY_FILES_REFUSED;
  }
  std::vector<std::string> printerFiles;
  printerFiles.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    printerFiles.push_back(printerFileFor(directory, listed[i]));
    const auto file = contentsIdentityOf(printerFiles.back().c_str());
    if ((file && programs.count(key(*file)) > 0) ||
        programPaths.count(resolved(printerFiles.back())) > 0) {
      refuse(printerFiles.back() + ", the printer file of " + listed[i] +
             ", is a program to be listed: the listing would write over it");
      return MANY_FILES_REFUSED;
    }
  }
  if (!viewFoldersApart(run, files)) return MANY_FILES_REFUSED;
  if (run.begins && !run.begins()) return FILE_OUTPUT_LOST;
  makeDirectories(printerFiles);

  Tally tally(names.size(), run.showProgress);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) {
      tally.problem(run.programs[i] + REFUSED_REPLY);
      tally.ended(FILE_STOPPED);
      if (run.fileEnded) run.fileEnded({files[i], FILE_STOPPED, run.programs[i] + REFUSED_REPLY});
    }
  }
  std::vector<const FileOfMany*> jobs;
  for (std::size_t i : programOf) jobs.push_back(&files[i]);
  ChildEvents events(tally, jobs, run.fileEnded);
  int status = FILE_LISTED;
  try {
    ChildProcesses::runAll(
        listed.size(), run.jobs,
        [&](std::size_t job, const ChildProcesses::Outbox& outbox) {
          return listIntoItsFile(run, *jobs[job], printerFiles[job], outbox);
        },
        events, REPAINT_EVERY);
  } catch (const RunInterrupted& interrupted) {
    status = 128 + interrupted.signal;
  }
  return tally.finish(status);
}

}  // namespace

int listManyFiles(const ManyFiles& run) {
  const std::vector<std::optional<std::string>> names = fileNames(run.programs);
  const std::vector<FileOfMany> files = filesOf(run, names);
  return run.directory ? listIntoDirectory(run, names, files)
                       : listOntoOnePrinter(run, names, files);
}

}  // namespace fxref
