// fxref: command line -> platform -> run -> exit status.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "batch/file_run.h"
#include "batch/many_files.h"
#include "batch/printer_files.h"
#include "batch/program_argument.h"
#include "core/printer_channel.h"
#include "driver/command_line.h"
#include "driver/error_recovery.h"
#include "driver/read_reply.h"
#include "driver/run_driver.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/posix_source_file.h"
#include "platform/printer_ports.h"
#include "platform/terminal_console.h"
#include "platform/transcript_console.h"
#include "views/many_views.h"
#include "views/views.h"

#ifndef FXREF_VERSION
#define FXREF_VERSION "unknown"
#endif

namespace {

// Standard input, output or error closed when the program starts is opened on
// /dev/null, before anything else opens a file: otherwise the printer file or the
// source would take its number and receive the dialogue, or be read as the replies.
// False, said on standard error, when /dev/null cannot be opened.
bool fillClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so the open takes fd.
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) >= 0) continue;
    std::fprintf(stderr, "fxref: descriptor %d is closed and /dev/null cannot be opened: %s\n", fd,
                 std::strerror(errno));
    return false;
  }
  return true;
}

void writeAll(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The listing never goes over the program it lists. A program named on the command
// line that is the printer's file is refused (false, said on standard error) before
// anything is opened; one named in the dialogue is refused by the open.
bool acceptedBesideThePrinter(const fxref::ProgramArgument& argument,
                              const fxref::SystemPrinterPort& port) {
  // The name as the dialogue forms it from the same reply, or the file's own name.
  const std::optional<std::string> formed = fxref::fileNameOf(argument);
  if (!formed) return true;  // the dialogue asks again
  const std::string& name = *formed;
  const std::optional<fxref::FileIdentity> file = fxref::PosixSourceFile::identify(name);
  if (file && port.writesInto(*file)) {
    std::fprintf(stderr, "fxref: %s is the printer's file: the listing would write over it\n",
                 name.c_str());
    return false;
  }
  return true;
}

// The JSON file never goes over a program it describes, nor over a printer's file.
// programs are the program of the run, or each of a run over many files; printerFiles
// the printer files of a run over many files into a directory.
bool acceptedAsTheJsonFile(const fxref::RunOptions& options,
                           const std::vector<fxref::ProgramArgument>& programs,
                           const fxref::SystemPrinterPort* port,
                           const std::vector<std::string>& printerFiles = {}) {
  if (!options.json || *options.json == "-") return true;
  struct stat status;
  if (::stat(options.json->c_str(), &status) != 0) return true;  // a new file
  const std::optional<fxref::FileIdentity> json = fxref::contentsIdentity(status);
  if (!json) return true;
  const char* other = nullptr;
  for (const fxref::ProgramArgument& argument : programs) {
    // The program's file, as the dialogue forms it from the reply or as it stands.
    const std::optional<std::string> name = fxref::fileNameOf(argument);
    if (name && fxref::PosixSourceFile::identify(*name) == json) other = "the program";
  }
  for (const std::string& printerFile : printerFiles) {
    if (fxref::PosixSourceFile::identify(printerFile) == json) other = "a printer file";
  }
  if (other == nullptr && port != nullptr && port->writesInto(*json)) other = "the printer's file";
  if (other == nullptr) return true;
  std::fprintf(stderr, "fxref: --json %s is %s: the JSON would write over it\n",
               options.json->c_str(), other);
  return false;
}

// The terminal when standard input and output are both terminals; otherwise, and
// when the terminal cannot be set up, the transcript (also set in transcript). With the
// listing on standard output the dialogue goes to standard error.
std::unique_ptr<fxref::Console> openConsole(const fxref::RunOptions& options,
                                            fxref::SystemPrinterPort& port,
                                            fxref::TranscriptConsole*& transcript) {
  // A run with views asks nothing, as a file's run of many does: it shows nothing, and
  // its first failure ends it (see main).
  if (options.html || options.json) return std::make_unique<fxref::UnwatchedConsole>();
  if (options.printer != "-" && isatty(0) && isatty(1)) {
    if (auto terminal = fxref::TerminalConsole::open()) {
      // A printer command's own words (a spooler's request id) must not be drawn over
      // the screen: they are kept, and shown when the terminal is given back.
      port.keepCommandOutput();
      return terminal;
    }
  }
  auto console = std::make_unique<fxref::TranscriptConsole>(options.printer == "-" ? 2 : 1, 0);
  transcript = console.get();
  return console;
}

// The printer as a sentence about its failure names it.
std::string printerName(const fxref::RunOptions& options) {
  return options.printer.empty() ? "LPT1.PRN" : options.printer;
}

// The JSON file of a run over many files never goes over one of its programs, nor over
// the printer's file or one of the printer files.
bool acceptedAsTheJsonFileOfMany(const fxref::RunOptions& options) {
  if (!options.json) return true;
  std::vector<fxref::ProgramArgument> programs;
  std::vector<std::string> printerFiles;
  for (const std::string& file : options.files) {
    programs.push_back(fxref::resolveProgramArgument(file, fxref::PosixSourceFile::findable));
    const std::optional<std::string> name = fxref::fileNameOf(programs.back());
    if (name && options.outputDirectory) {
      printerFiles.push_back(fxref::printerFileFor(*options.outputDirectory, *name));
    }
  }
  std::unique_ptr<fxref::SystemPrinterPort> port;
  if (!options.outputDirectory)
    port = fxref::makePrinterPort(options.printer, options.printerTimeout);
  return acceptedAsTheJsonFile(options, programs, port.get(), printerFiles);
}

// Makes views whose threads take no signal: one that ends the run is the run's thread's.
template <typename Make>
auto withoutSignals(Make make) {
  sigset_t signals, before;
  sigfillset(&signals);
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  auto made = make();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return made;
}

// Several programs, or a directory of printer files: each program a run of its own.
int listManyFiles(const fxref::RunOptions& options) {
  if (!acceptedAsTheJsonFileOfMany(options)) return fxref::EXIT_USAGE;
  fxref::ManyFiles run;
  run.programs = options.files;
  run.printer = options.printer;
  run.directory = options.outputDirectory;
  const unsigned processors = std::thread::hardware_concurrency();
  run.jobs = options.jobs.value_or(processors > 0 ? static_cast<int>(processors) : 1);
  run.timeout = options.printerTimeout;
  run.showProgress = isatty(STDERR_FILENO) == 1;
  run.reading = options.reading;
  // The views are made once the run is accepted; each file's in the process that
  // lists it, after that process was forked.
  std::unique_ptr<fxref::ManyViews> views;
  if (options.html || options.json) {
    run.viewsDirectory = options.html;
    run.begins = [&]() {
      views = std::make_unique<fxref::ManyViews>(options.html, options.json, options.files,
                                                 options.outputDirectory, options.reading);
      if (const std::string problem = views->problem(); !problem.empty()) {
        std::fprintf(stderr, "fxref: %s\n", problem.c_str());
        views.reset();  // nothing more is written, nor said
        return false;
      }
      return true;
    };
    run.makeViews = [&views](const fxref::FileOfMany& file) {
      return withoutSignals([&] { return views->forFile(file); });
    };
    run.fileEnded = [&views](const fxref::FileEnd& end) { views->fileEnded(end); };
  }
  fxref::installInterruptHandlers();
  int status = fxref::listManyFiles(run);
  if (views) {
    // However the run ended: the index tells of the files done, the JSON is whole.
    views->finish();
    if (const std::string problem = views->problem(); !problem.empty()) {
      std::fprintf(stderr, "fxref: %s\n", problem.c_str());
      status = fxref::graverStatus(status, fxref::FILE_OUTPUT_LOST);
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!fillClosedStandardDescriptors()) return fxref::EXIT_TRAP_FAILED;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const std::variant<fxref::RunOptions, fxref::EarlyExit> commandLine =
      fxref::parseCommandLine(arguments, FXREF_VERSION);
  if (const auto* early = std::get_if<fxref::EarlyExit>(&commandLine)) {
    writeAll(stdout, early->standardOutput);
    writeAll(stderr, early->standardError);
    return early->status;
  }
  const fxref::RunOptions& options = std::get<fxref::RunOptions>(commandLine);
  if (!options.files.empty()) return listManyFiles(options);
  std::optional<fxref::ProgramArgument> program;
  if (options.program) {
    program = fxref::resolveProgramArgument(*options.program, fxref::PosixSourceFile::findable);
  }

  // Making the port opens nothing yet.
  std::unique_ptr<fxref::SystemPrinterPort> port =
      fxref::makePrinterPort(options.printer, options.printerTimeout);
  if (program && !acceptedBesideThePrinter(*program, *port)) return fxref::EXIT_USAGE;
  if (!acceptedAsTheJsonFile(options,
                             program ? std::vector<fxref::ProgramArgument>{*program}
                                     : std::vector<fxref::ProgramArgument>{},
                             port.get())) {
    return fxref::EXIT_USAGE;
  }
  std::unique_ptr<fxref::FileViews> views;
  if (options.html || options.json) {
    views = withoutSignals([&] {
      return std::make_unique<fxref::FileViews>(options.html, options.json, options.reading);
    });
    if (const std::string problem = views->problem(); !problem.empty()) {
      std::fprintf(stderr, "fxref: %s\n", problem.c_str());
      return fxref::EXIT_OUTPUT_LOST;
    }
  }
  std::setlocale(LC_ALL, "");
  fxref::installInterruptHandlers();

  fxref::PrinterChannel printer(*port);
  fxref::PosixSourceFile source;
  source.refuse([&port](const fxref::FileIdentity& file) { return port->writesInto(file); });
  fxref::SystemClock clock;
  fxref::TranscriptConsole* transcript = nullptr;
  std::unique_ptr<fxref::Console> console = openConsole(options, *port, transcript);
  // Quiet when all is well: a scripted run of a program named on the command line says
  // nothing unless it asks something or does not end normally.
  const bool quiet = program && transcript != nullptr && isatty(STDIN_FILENO) != 1;
  if (quiet) transcript->holdUntilAsked();

  int status;
  std::string runProblem;  // why a run that asks nothing stopped
  try {
    // Files that INCLUDE lines name are refused as the program is: never the printer's.
    auto makeIncluded = [&port]() -> std::unique_ptr<fxref::SourceFile> {
      auto file = std::make_unique<fxref::PosixSourceFile>();
      file->refuse(
          [&port](const fxref::FileIdentity& printed) { return port->writesInto(printed); });
      return file;
    };
    const bool asItStands = program && program->form == fxref::ProgramArgument::Form::File;
    auto driver = std::make_unique<fxref::RunDriver>(
        *console, printer, source, clock,
        program && !asItStands ? std::optional<std::string>(program->text) : std::nullopt,
        options.reading, makeIncluded);
    if (asItStands) driver->nameFirstFile(program->text);
    if (views) {
      // The first failure ends the run, and is told in one sentence at the end.
      driver->listen(views->listener());
      fxref::UnattendedFailures failures;
      status = fxref::exitStatus(driver->run(failures));
      if (failures.first()) {
        runProblem = fxref::failureSentence(driver->programName(), printerName(options),
                                            *failures.first(), failures.whileStopping());
      }
    } else {
      fxref::ErrorRecovery trap(*console, driver->programName());
      status = fxref::exitStatus(driver->run(trap));
    }
  } catch (const fxref::RunInterrupted& interrupted) {
    status = 128 + interrupted.signal;
  }
  if (views) views->finish();
  if (quiet && status == 0) transcript->dropHeld();

  // Every way out: the source closed, what the printer still holds sent, the terminal
  // given back; only then may anything be said on standard error.
  source.close();
  port->release();
  console->release();
  const std::string consoleProblem = console->problem();
  console.reset();
  if (!consoleProblem.empty()) std::fprintf(stderr, "fxref: %s\n", consoleProblem.c_str());
  if (!runProblem.empty()) std::fprintf(stderr, "fxref: %s\n", runProblem.c_str());
  port->passOnCommandOutput(STDERR_FILENO);
  if (const std::string problem = port->releaseProblem(); !problem.empty()) {
    std::fprintf(stderr, "fxref: %s\n", problem.c_str());
    // The run went through, but not all of its output reached the printer; that
    // outweighs a listing that lacks an INCLUDE file.
    if (status == 0 || status == fxref::EXIT_LISTING_INCOMPLETE) status = fxref::EXIT_OUTPUT_LOST;
  }
  if (views && !views->problem().empty()) {
    std::fprintf(stderr, "fxref: %s\n", views->problem().c_str());
    if (status == 0 || status == fxref::EXIT_LISTING_INCOMPLETE) status = fxref::EXIT_OUTPUT_LOST;
  }
  return status;
}
