// fxref: command line -> platform -> run -> exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/many_files.h"
#include "batch/program_argument.h"
#include "driver/read_reply.h"
#include "driver/run_driver.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/posix_source_file.h"
#include "platform/printer_channel.h"
#include "platform/printer_ports.h"
#include "platform/terminal_console.h"
#include "platform/transcript_console.h"

#ifndef FXREF_VERSION
#define FXREF_VERSION "unknown"
#endif

namespace {

constexpr int EXIT_TRAP_FAILED = 3;  // the error trap, or the console it talks on, failed
constexpr int EXIT_OUTPUT_LOST = 4;
constexpr int EXIT_USAGE = 64;

constexpr std::string_view USAGE =
    "usage: fxref [--printer DEST] [--printer-timeout SECONDS] [PROGRAM]\n"
    "       fxref [--printer DEST | --output-dir DIR] [-j N] [options] FILE...\n"
    "       fxref --help | --version\n";

// Printed after "fxref VERSION" by --version.
constexpr std::string_view COPYRIGHT =
    "Copyright (C) 2026 the fxref authors.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view HELP =
    "fxref lists a fixed-form FORTRAN program on the printer, a number before the first\n"
    "line of every statement, and prints for every program unit a cross-reference page:\n"
    "every word of the unit in byte order with the numbers of the statements using it.\n"
    "\n"
    "The program asks PROGRAM TO XREF: and opens the reply with .FOR appended.\n"
    "\n"
    "  PROGRAM                  the first reply, as if typed (PROG opens PROG.FOR); a\n"
    "                           file's own name (covar.f, src/DGESVD.FOR) opens that file\n"
    "  FILE...                  several programs: each is listed as a run of its own, in\n"
    "                           the order given, and nothing is asked\n"
    "  --output-dir DIR         each FILE into its own printer file, DIR/FILE.PRN (the\n"
    "                           directory part of FILE kept below DIR)\n"
    "  -j N, --jobs N           with --output-dir, N files at a time (default: the number\n"
    "                           of processors)\n"
    "  --printer DEST           where the printed output goes (default: the file LPT1.PRN):\n"
    "                             PATH      a file (its old contents kept until the\n"
    "                                       first byte is printed) or a device\n"
    "                             -         standard output; the dialogue goes to standard error\n"
    "                             |COMMAND  a pipe into COMMAND, e.g. '|lp -o raw'\n"
    "  --printer-timeout SECONDS\n"
    "                           a printer that accepts nothing for SECONDS has timed out;\n"
    "                           from 0.001 to 31536000 (365 days), default 30\n"
    "  --help, --version        this text; the version and the license\n"
    "\n"
    "In a terminal the 80x25 console is shown at the top left of the screen. When\n"
    "standard input or output is not a terminal, or the listing goes to standard\n"
    "output, the dialogue is a plain transcript and replies are read line by line\n"
    "from standard input.\n"
    "With PROGRAM on the command line and standard input not a terminal, a run that\n"
    "ends normally writes nothing to the console.\n"
    "SOURCE_DATE_EPOCH, when set, fixes the date and time of the page header (UTC).\n"
    "\n"
    "Exit status: 0 the whole program was listed; 1 the operator ended the run (END);\n"
    "2 the run stopped after an error or at the end of the input; 3 the error trap\n"
    "itself failed, or the console could not be written or read; 4 the run ended but\n"
    "printed output could not be delivered (the printer command failed); 64 bad\n"
    "command line; 128+N ended by signal N; 141 the reader of standard output or the\n"
    "printer command quit. Over several files, the highest of the files' statuses.\n";

// Standard input, output or error closed when the program starts is opened on
// /dev/null, before anything else opens a file: otherwise the printer file or the
// source would take its number and receive the dialogue, or be read as the replies.
void fillClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so the open takes fd.
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) >= 0) continue;
    std::fprintf(stderr, "fxref: descriptor %d is closed and /dev/null cannot be opened: %s\n", fd,
                 std::strerror(errno));
    std::exit(EXIT_TRAP_FAILED);
  }
}

struct Options {
  std::string printer;
  std::chrono::milliseconds timeout{30000};
  std::vector<std::string> programs;
  std::optional<std::string> outputDirectory;
  std::optional<int> jobs;
};

[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "fxref: %s\n%.*s", message.c_str(), static_cast<int>(USAGE.size()),
               USAGE.data());
  std::exit(EXIT_USAGE);
}

// The printer time-out is kept in whole milliseconds, so a shorter one would be no
// time at all. A year is more than any printer needs, and keeps the deadline (a point
// of the steady clock, counted in nanoseconds) far from the end of its range.
constexpr double MIN_TIMEOUT_SECONDS = 0.001;
constexpr double MAX_TIMEOUT_SECONDS = 365 * 86400.0;
constexpr const char* TIMEOUT_RANGE = "from 0.001 to 31536000 (365 days)";

std::chrono::milliseconds parseTimeout(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(seconds >= MIN_TIMEOUT_SECONDS) ||
      !(seconds <= MAX_TIMEOUT_SECONDS)) {
    usageError(std::string("--printer-timeout takes a number of seconds ") + TIMEOUT_RANGE +
               ", not '" + text + "'");
  }
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

// Runs at a time into a directory: from 1 to as many as there are descriptors for.
constexpr int MAX_JOBS = 1024;

int parseJobs(const std::string& text) {
  char* end = nullptr;
  const long jobs = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || jobs < 1 || jobs > MAX_JOBS) {
    usageError("-j takes a number of files at a time from 1 to " + std::to_string(MAX_JOBS) +
               ", not '" + text + "'");
  }
  return static_cast<int>(jobs);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (argument == name) {
        if (i + 1 >= argc) usageError(std::string(name) + " needs a value");
        return std::string(argv[++i]);
      }
      if (argument.size() > name.size() && argument.compare(0, name.size(), name) == 0 &&
          argument[name.size()] == '=') {
        return argument.substr(name.size() + 1);
      }
      return std::nullopt;
    };
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--help") {
      std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
      std::fputc('\n', stdout);
      std::fwrite(HELP.data(), 1, HELP.size(), stdout);
      std::exit(0);
    } else if (!optionsEnded && argument == "--version") {
      std::printf("fxref %s\n", FXREF_VERSION);
      std::fwrite(COPYRIGHT.data(), 1, COPYRIGHT.size(), stdout);
      std::exit(0);
    } else if (auto printer = optionsEnded ? std::nullopt : value("--printer")) {
      if (printer->empty()) usageError("--printer needs a destination");
      // A bar and nothing but blanks would run an empty command and throw the listing away.
      if ((*printer)[0] == '|' &&
          printer->find_first_not_of(" \t\n\r\f\v", 1) == std::string::npos) {
        usageError("--printer '|' needs a command after the bar");
      }
      options.printer = *printer;
    } else if (auto timeout = optionsEnded ? std::nullopt : value("--printer-timeout")) {
      options.timeout = parseTimeout(*timeout);
    } else if (auto directory = optionsEnded ? std::nullopt : value("--output-dir")) {
      if (directory->empty()) usageError("--output-dir needs a directory");
      options.outputDirectory = *directory;
    } else if (auto jobs = optionsEnded ? std::nullopt : value("--jobs")) {
      options.jobs = parseJobs(*jobs);
    } else if (auto jobs = optionsEnded ? std::nullopt : value("-j")) {
      options.jobs = parseJobs(*jobs);
    } else if (!optionsEnded && argument.size() > 2 && argument.compare(0, 2, "-j") == 0) {
      options.jobs = parseJobs(argument.substr(2));
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      usageError("unknown option '" + argument + "'");
    } else {
      options.programs.push_back(argument);
    }
  }
  if (options.outputDirectory && !options.printer.empty()) {
    usageError("--printer and --output-dir cannot be given together");
  }
  if (options.outputDirectory && options.programs.empty()) {
    usageError("--output-dir needs the FILEs to list");
  }
  return options;
}

// The listing never goes over the program it lists. A program named on the command
// line that is the printer's file is refused before anything is opened; one named in
// the dialogue is refused by the open.
void refuseThePrinterFile(const fxref::ProgramArgument& argument,
                          const fxref::SystemPrinterPort& port) {
  // The name as the dialogue forms it from the same reply, or the file's own name.
  const std::optional<std::string> formed = fxref::fileNameOf(argument);
  if (!formed) return;  // the dialogue asks again
  const std::string& name = *formed;
  const std::optional<fxref::FileIdentity> file = fxref::PosixSourceFile::identify(name);
  if (file && port.writesInto(*file)) {
    std::fprintf(stderr, "fxref: %s is the printer's file: the listing would write over it\n",
                 name.c_str());
    std::exit(EXIT_USAGE);
  }
}

int exitStatus(fxref::RunEnd end) {
  switch (end) {
    case fxref::RunEnd::Normal:
      return 0;
    case fxref::RunEnd::OperatorStop:
      return 1;
    case fxref::RunEnd::ErrorStop:
    case fxref::RunEnd::InputEnded:
      return 2;
    case fxref::RunEnd::TrapFailed:
      return EXIT_TRAP_FAILED;
  }
  return EXIT_TRAP_FAILED;
}

// The terminal when standard input and output are both terminals; otherwise, and
// when the terminal cannot be set up, the transcript (also set in transcript). With the
// listing on standard output the dialogue goes to standard error.
std::unique_ptr<fxref::Console> openConsole(const Options& options, fxref::SystemPrinterPort& port,
                                            fxref::TranscriptConsole*& transcript) {
  if (isatty(0) && isatty(1) && options.printer != "-") {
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

// Several programs, or a directory of printer files: a run over many files.
bool overManyFiles(const Options& options) {
  return options.programs.size() > 1 || options.outputDirectory.has_value();
}

int listManyFiles(const Options& options) {
  fxref::ManyFiles run;
  run.programs = options.programs;
  run.printer = options.printer;
  run.directory = options.outputDirectory;
  const unsigned processors = std::thread::hardware_concurrency();
  run.jobs = options.jobs.value_or(processors > 0 ? static_cast<int>(processors) : 1);
  run.timeout = options.timeout;
  run.showProgress = isatty(STDERR_FILENO) == 1;
  return fxref::listManyFiles(run);
}

}  // namespace

int main(int argc, char** argv) {
  fillClosedStandardDescriptors();
  const Options options = parseOptions(argc, argv);
  if (overManyFiles(options)) {
    fxref::installInterruptHandlers();
    return listManyFiles(options);
  }
  std::optional<fxref::ProgramArgument> program;
  if (!options.programs.empty()) {
    program = fxref::resolveProgramArgument(options.programs[0], fxref::PosixSourceFile::findable);
  }
  // Making the port opens nothing yet.
  std::unique_ptr<fxref::SystemPrinterPort> port =
      fxref::makePrinterPort(options.printer, options.timeout);
  if (program) refuseThePrinterFile(*program, *port);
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
  try {
    std::unique_ptr<fxref::RunDriver> driver;
    if (program && program->form == fxref::ProgramArgument::Form::File) {
      driver = std::make_unique<fxref::RunDriver>(*console, printer, source, clock);
      driver->nameFirstFile(program->text);
    } else {
      driver = std::make_unique<fxref::RunDriver>(
          *console, printer, source, clock,
          program ? std::optional<std::string>(program->text) : std::nullopt);
    }
    status = exitStatus(driver->run());
  } catch (const fxref::RunInterrupted& interrupted) {
    status = 128 + interrupted.signal;
  }
  if (quiet && status == 0) transcript->dropHeld();

  // Every way out: the source closed, what the printer still holds sent, the terminal
  // given back; only then may anything be said on standard error.
  source.close();
  port->release();
  console->release();
  const std::string consoleProblem = console->problem();
  console.reset();
  if (!consoleProblem.empty()) std::fprintf(stderr, "fxref: %s\n", consoleProblem.c_str());
  port->passOnCommandOutput(STDERR_FILENO);
  if (const std::string problem = port->releaseProblem(); !problem.empty()) {
    std::fprintf(stderr, "fxref: %s\n", problem.c_str());
    // The run went through, but not all of its output reached the printer.
    if (status == 0) status = EXIT_OUTPUT_LOST;
  }
  return status;
}
