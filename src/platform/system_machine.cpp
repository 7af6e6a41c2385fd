/*
 * Answers the program's requests to the operating system through one object: printer ports, source
 * files, the console, path questions, child processes and standard error. Most methods hand the
 * request to a platform class or make a POSIX or filesystem call directly. The clock is the only
 * state held here, so path answers are taken afresh at each call. A console is chosen with the
 * printer port at hand, because a full-screen console changes what that port does with its
 * command's output.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/machine.h"
#include "platform/posix_source_file.h"
#include "platform/terminal_console.h"
#include "platform/transcript_console.h"

namespace fxref {
namespace {

class SystemMachine : public Machine {
 public:
  std::unique_ptr<SystemPrinterPort> printerPort(const std::string& destination,
                                                 std::chrono::milliseconds timeout) override {
    return makePrinterPort(destination, timeout);
  }
  std::unique_ptr<SourceFile> sourceFile(
      std::function<bool(const FileIdentity&)> isPrinterFile) override {
    auto file = std::make_unique<PosixSourceFile>();
    // The predicate is installed before the file is handed out, so the caller never holds one
    // without it.
    file->refuse(std::move(isPrinterFile));
    return file;
  }
  Clock& clock() override { return clock_; }

  std::unique_ptr<Console> console(bool listingOnStandardOutput, bool holdUntilAsked,
                                   SystemPrinterPort& port) override {
    // The full screen needs both ends on a terminal and standard output free of the listing; when
    // open() returns null, as with TERM=dumb, control falls through to the transcript.
    if (!listingOnStandardOutput && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      if (auto terminal = TerminalConsole::open()) {
        // A printer command's own words (a spooler's request id) must not be drawn over
        // the screen: they are kept, and shown when the terminal is given back.
        port.keepCommandOutput();
        return terminal;
      }
    }
    // With the listing on standard output the dialogue goes to standard error, so the two never
    // mix in one stream.
    auto transcript = std::make_unique<TranscriptConsole>(
        listingOnStandardOutput ? STDERR_FILENO : STDOUT_FILENO, STDIN_FILENO);
    // An operator typing at a terminal sees the dialogue at once, even if holding was requested.
    if (holdUntilAsked && isatty(STDIN_FILENO) != 1) transcript->holdUntilAsked();
    return transcript;
  }

  std::optional<FileIdentity> identify(const std::string& name) override {
    return PosixSourceFile::identify(name);
  }
  bool findable(const std::string& name) override { return PosixSourceFile::findable(name); }
  PathState pathState(const std::string& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {true, contentsIdentity(status), S_ISFIFO(status.st_mode)};
  }
  StandardOutput standardOutput() override {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0) return {};
    StandardOutput output{contentsIdentity(status), {}, S_ISFIFO(status.st_mode)};
    if (output.identity) {
      std::error_code failed;
      // On Linux this link names the open file; a pipe reads as "pipe:[123]", which is not
      // absolute, so path stays empty.
      const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/fd/1", failed);
      if (!failed && file.is_absolute()) output.path = file.string();
    }
    return output;
  }
  std::string resolved(const std::string& path) override {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    if (failed) return std::filesystem::path(path).lexically_normal().string();
    // Links are resolved in the part of the path that exists, and the rest is only normalized, so
    // a file not yet created can be named too.
    const std::filesystem::path whole = std::filesystem::weakly_canonical(absolute, failed);
    return (failed ? absolute.lexically_normal() : whole).string();
  }
  void makeDirectories(const std::string& directory) override {
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
  }
  void removeIfEmpty(const std::string& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
      ::unlink(path.c_str());
    }
  }

  void runJobs(std::size_t count, int limit, const ChildProcesses::Job& job,
               ChildProcesses::Events& events, std::chrono::milliseconds tick) override {
    ChildProcesses::runAll(count, limit, job, events, tick);
  }

  bool standardErrorIsTerminal() override { return isatty(STDERR_FILENO) == 1; }
  int standardError() override { return STDERR_FILENO; }
  void sayOnStandardError(std::string_view text) override {
    // A write may take only part of the text, so the loop sends the remainder; the first failure
    // drops what is left.
    while (!text.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void passOnCommandOutput(SystemPrinterPort& port) override {
    port.passOnCommandOutput(STDERR_FILENO);
  }

 private:
  SystemClock clock_;
};

}  // namespace

std::unique_ptr<Machine> makeSystemMachine() { return std::make_unique<SystemMachine>(); }

}  // namespace fxref
