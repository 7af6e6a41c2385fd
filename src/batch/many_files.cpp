#include "batch/many_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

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
  void problem(const std::string& sentence) { say("fxref: " + sentence); }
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

// One after the other onto the one printer.
int listOntoOnePrinter(const ManyFiles& run, const std::vector<std::optional<std::string>>& names) {
  std::unique_ptr<SystemPrinterPort> port = makePrinterPort(run.printer, run.timeout);
  for (const std::optional<std::string>& name : names) {
    if (!name) continue;
    const std::optional<FileIdentity> file = PosixSourceFile::identify(*name);
    if (file && port->writesInto(*file)) {
      refuse(*name + " is the printer's file: the listing would write over it");
      return MANY_FILES_REFUSED;
    }
  }
  const std::string printerName = run.printer.empty() ? "LPT1.PRN" : run.printer;
  PosixSourceFile source;
  source.refuse([&port](const FileIdentity& file) { return port->writesInto(file); });
  SystemClock clock;
  Tally tally(names.size(), run.showProgress);
  int status = FILE_LISTED;
  try {
    for (std::size_t i = 0; i < names.size(); ++i) {
      FileRunResult result;
      if (names[i]) {
        PrinterChannel printer(*port);
        result = listOneFile(*names[i], printer, source, clock, printerName, run.reading,
                             includedBeside(*port));
      } else {
        result = {FILE_STOPPED, run.programs[i] + REFUSED_REPLY};
      }
      if (!result.problem.empty()) tally.problem(result.problem);
      tally.ended(result.status);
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
  ChildEvents(Tally& tally, const std::vector<std::string>& programs)
      : tally_(tally), programs_(programs) {}
  void ended(std::size_t, int status) override { tally_.ended(status); }
  void said(std::size_t, std::string_view lines) override {
    if (!lines.empty() && lines.back() == '\n') lines.remove_suffix(1);
    tally_.say(lines);
  }
  void lost(std::size_t job, int signal) override {
    tally_.problem(programs_[job] + ": the listing was ended by signal " + std::to_string(signal));
    tally_.ended(128 + signal);
  }
  void notStarted(std::size_t job, int error) override {
    tally_.problem(programs_[job] + ": no process to list it in: " + std::strerror(error));
    tally_.ended(FILE_STOP_FAILED);
  }
  void tick() override { tally_.paint(); }

 private:
  Tally& tally_;
  const std::vector<std::string>& programs_;
};

// A file's run in a child process of its own, onto its own printer file.
int listIntoItsFile(const std::string& name, const std::string& printerFile,
                    std::chrono::milliseconds timeout, const ReadingOptions& reading,
                    const ChildProcesses::Outbox& outbox) {
  std::string problems;
  int status;
  std::error_code failed;
  const bool existed = std::filesystem::exists(printerFile, failed) || failed;
  {
    std::unique_ptr<SystemPrinterPort> port = makePrinterPort(printerFile, timeout);
    PosixSourceFile source;
    source.refuse([&port](const FileIdentity& file) { return port->writesInto(file); });
    SystemClock clock;
    try {
      PrinterChannel printer(*port);
      FileRunResult result =
          listOneFile(name, printer, source, clock, printerFile, reading, includedBeside(*port));
      status = result.status;
      if (!result.problem.empty()) problems += "fxref: " + result.problem + "\n";
    } catch (const RunInterrupted& interrupted) {
      status = 128 + interrupted.signal;
    }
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
int listIntoDirectory(const ManyFiles& run, const std::vector<std::optional<std::string>>& names) {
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
  makeDirectories(printerFiles);

  Tally tally(names.size(), run.showProgress);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) {
      tally.problem(run.programs[i] + REFUSED_REPLY);
      tally.ended(FILE_STOPPED);
    }
  }
  std::vector<std::string> programNames;
  for (std::size_t i : programOf) programNames.push_back(run.programs[i]);
  ChildEvents events(tally, programNames);
  int status = FILE_LISTED;
  try {
    ChildProcesses::runAll(
        listed.size(), run.jobs,
        [&](std::size_t job, const ChildProcesses::Outbox& outbox) {
          return listIntoItsFile(listed[job], printerFiles[job], run.timeout, run.reading, outbox);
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
  return run.directory ? listIntoDirectory(run, names) : listOntoOnePrinter(run, names);
}

}  // namespace fxref
