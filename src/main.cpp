// fxref: command line -> platform -> run -> exit status.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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

#include "batch/many_files.h"
#include "driver/command_line.h"
#include "driver/exit_status.h"
#include "driver/program_argument.h"
#include "driver/program_run.h"
#include "platform/interrupt.h"
#include "platform/machine.h"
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

// Says each of the sentences (one a line) on a line of its own.
void sayEach(const std::string& sentences) {
  for (std::size_t start = 0; start < sentences.size();) {
    std::size_t end = sentences.find('\n', start);
    if (end == std::string::npos) end = sentences.size();
    std::fprintf(stderr, "fxref: %.*s\n", static_cast<int>(end - start), sentences.data() + start);
    start = end + 1;
  }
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
int listManyFiles(fxref::Machine& machine, const fxref::RunOptions& options) {
  fxref::ManyFiles run;
  run.programs = options.files;
  run.printer = options.printer;
  run.directory = options.outputDirectory;
  const unsigned processors = std::thread::hardware_concurrency();
  run.jobs = options.jobs.value_or(processors > 0 ? static_cast<int>(processors) : 1);
  run.timeout = options.printerTimeout;
  run.showProgress = machine.standardErrorIsTerminal();
  run.reading = options.reading;
  run.json = options.json;
  // The views are made once the run is accepted; each file's in the process that
  // lists it, after that process was forked.
  std::unique_ptr<fxref::ManyViews> views;
  if (options.html || options.json) {
    run.viewsDirectory = options.html;
    run.begins = [&]() {
      views = std::make_unique<fxref::ManyViews>(options.html, options.json, options.files,
                                                 options.outputDirectory);
      if (const std::string problem = views->problem(); !problem.empty()) {
        sayEach(problem);
        views.reset();  // nothing more is written, nor said
        return false;
      }
      return true;
    };
    run.makeListener = [&views](std::size_t position, const std::string& name,
                                const std::string& folder) {
      return withoutSignals([&] { return views->forFile(position, name, folder); });
    };
    run.fileEnded = [&views](const fxref::FileEnd& end) {
      views->fileEnded(end.file.position, end.status, end.problem, end.file.shownName(),
                       end.file.folder);
    };
  }
  fxref::installInterruptHandlers();
  int status = fxref::listManyFiles(machine, run);
  if (views) {
    // However the run ended: the index tells of the files done, the JSON is whole.
    views->finish();
    if (const std::string problem = views->problem(); !problem.empty()) {
      sayEach(problem);
      status = fxref::graverStatus(status, fxref::EXIT_OUTPUT_LOST);
    }
    // The reader of the JSON on standard output has gone: the run ends as a program in a
    // pipeline does when its reader quits.
    if (views->readerGone()) status = fxref::graverStatus(status, fxref::EXIT_SIGNALLED + SIGPIPE);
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
  const std::unique_ptr<fxref::Machine> machine = fxref::makeSystemMachine();
  if (!options.files.empty()) return listManyFiles(*machine, options);

  fxref::ProgramRun::Options run;
  run.printer = options.printer;
  run.printerTimeout = options.printerTimeout;
  if (options.program) {
    run.program = fxref::resolveProgramArgument(
        *options.program, [&](const std::string& name) { return machine->findable(name); });
  }
  run.reading = options.reading;
  run.json = options.json;
  run.html = options.html;
  // A run with views asks nothing, as a file's run of many does: it shows nothing, and
  // its first failure ends it, told in one sentence at the end.
  run.asks = !options.html && !options.json;
  fxref::ProgramRun programRun(*machine, std::move(run));
  if (!programRun.accepted()) return fxref::EXIT_USAGE;
  std::unique_ptr<fxref::FileViews> views;
  if (options.html || options.json) {
    views = withoutSignals([&] {
      return std::make_unique<fxref::FileViews>(options.html, options.json);
    });
    if (const std::string problem = views->problem(); !problem.empty()) {
      std::fprintf(stderr, "fxref: %s\n", problem.c_str());
      return fxref::EXIT_OUTPUT_LOST;
    }
  }
  std::setlocale(LC_ALL, "");
  fxref::installInterruptHandlers();
  if (views) {
    const int status = programRun.run(*views).status;
    // The reader of the JSON on standard output has gone, maybe only as the run ended.
    return views->readerGone() ? fxref::EXIT_SIGNALLED + SIGPIPE : status;
  }
  return programRun.run().status;
}
