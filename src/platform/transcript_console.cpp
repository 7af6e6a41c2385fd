#include "platform/transcript_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/failure_codes.h"
#include "platform/interrupt.h"

namespace fxref {
namespace {

// The transcript is sent line by line, and before every read; a line longer than this
// is sent in pieces of about this size.
constexpr std::size_t FLUSH_SIZE = 8192;
constexpr std::size_t READ_SIZE = 4096;
// An input that delivers this much without a line end (/dev/zero) holds no reply:
// it is taken as ended there, so that the dialogue is not read for ever.
constexpr std::size_t MAX_UNENDED_INPUT = 1024 * 1024;
// How long one wait for input lasts before the signal flag is looked at again.
constexpr int WAIT_SLICE_MS = 100;
// The bytes of one key (an escape sequence) arrive together, within this time.
constexpr int KEY_TAIL_MS = 20;

// Writes all of text to fd. interruptible: a signal that arrives meanwhile throws
// RunInterrupted; otherwise the write goes on. Returns 0, or the error number of the
// write that failed.
int writeAll(int fd, std::string_view text, bool interruptible) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      if (interruptible) throwIfInterrupted();
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watch{fd, POLLOUT, 0};
      ::poll(&watch, 1, WAIT_SLICE_MS);
      if (interruptible) throwIfInterrupted();
    } else {
      return written < 0 ? errno : EIO;
    }
  }
  return 0;
}

std::string descriptorName(int fd) {
  switch (fd) {
    case STDIN_FILENO:
      return "standard input";
    case STDOUT_FILENO:
      return "standard output";
    case STDERR_FILENO:
      return "standard error";
    default:
      return "descriptor " + std::to_string(fd);
  }
}

// While it lives the terminal delivers each key at once and shows none.
class KeyMode {
 public:
  explicit KeyMode(int fd) : fd_(fd), active_(::tcgetattr(fd, &saved_) == 0) {
    if (!active_) return;
    termios keys = saved_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &keys);
  }
  ~KeyMode() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_;
};

}  // namespace

TranscriptConsole::TranscriptConsole(int outFd, int inFd)
    : outFd_(outFd), inFd_(inFd), inputIsTerminal_(::isatty(inFd) == 1), transcript_(output_) {}

TranscriptConsole::~TranscriptConsole() { release(); }

void TranscriptConsole::release() noexcept {
  if (released_) return;
  released_ = true;
  if (const int error = writeAll(outFd_, output_, false); error != 0)
    noteProblem("written", outFd_, error);
  output_.clear();
}

void TranscriptConsole::clearScreen() {
  transcript_.clearScreen();
  sendLines();
}

void TranscriptConsole::write(std::string_view item) {
  transcript_.write(item);
  if (output_.size() >= FLUSH_SIZE && !holding_) flush();
}

void TranscriptConsole::lineEnd() {
  transcript_.lineEnd();
  sendLines();
}

std::optional<std::string> TranscriptConsole::readLine() {
  holding_ = false;
  flush();
  std::optional<std::string> line = takeLine();
  if (line) {
    transcript_.reply(*line, inputIsTerminal_);
    sendLines();
  }
  return line;
}

bool TranscriptConsole::waitKey() {
  holding_ = false;
  flush();
  const bool struck = inputIsTerminal_ ? takeKey() : takeLine().has_value();
  if (struck) transcript_.key();
  return struck;
}

void TranscriptConsole::flush() {
  if (output_.empty()) return;
  // What failed to go out is dropped: the next message must not repeat it.
  const std::string text = std::move(output_);
  output_.clear();
  if (const int error = writeAll(outFd_, text, true); error != 0) {
    noteProblem("written", outFd_, error);
    throw PlatformFailure{DEVICE_UNAVAILABLE};
  }
}

void TranscriptConsole::sendLines() {
  // The progress display leaves nothing here, so a listing costs no write.
  if (!holding_ && !output_.empty() && output_.back() == '\n') flush();
}

void TranscriptConsole::noteProblem(const char* what, int fd, int error) {
  if (!problem_.empty()) return;
  problem_ =
      "the console (" + descriptorName(fd) + ") cannot be " + what + ": " + std::strerror(error);
}

void TranscriptConsole::awaitInput() {
  for (;;) {
    throwIfInterrupted();
    pollfd watch{inFd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, WAIT_SLICE_MS);
    if (ready > 0) return;  // input, its end, or an error that the read reports
    if (ready < 0 && errno != EINTR) {
      noteProblem("read", inFd_, errno);
      throw PlatformFailure{DEVICE_UNAVAILABLE};
    }
  }
}

bool TranscriptConsole::fill() {
  if (inputEnded_) return false;
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  }
  char block[READ_SIZE];
  for (;;) {
    awaitInput();
    const ssize_t got = ::read(inFd_, block, sizeof block);
    if (got > 0) {
      input_.append(block, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) {
      inputEnded_ = true;
      return false;
    }
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      noteProblem("read", inFd_, errno);
      throw PlatformFailure{DEVICE_UNAVAILABLE};
    }
  }
}

std::optional<std::string> TranscriptConsole::takeLine() {
  // One byte more than a reply holds, so that a CR just past the 255th byte is seen.
  constexpr std::size_t KEPT = MAX_REPLY_LENGTH + 1;
  std::string line;
  bool cut = false;
  bool begun = false;
  std::size_t taken = 0;
  for (;;) {
    if (inputStart_ == input_.size() && !fill()) break;
    begun = true;
    const std::size_t end = input_.find('\n', inputStart_);
    const std::size_t stop = end == std::string::npos ? input_.size() : end;
    const std::string_view piece(input_.data() + inputStart_, stop - inputStart_);
    const std::size_t room = KEPT - line.size();
    if (piece.size() > room) cut = true;
    line.append(piece.substr(0, room));
    inputStart_ = end == std::string::npos ? stop : end + 1;
    taken += piece.size();
    if (taken >= MAX_UNENDED_INPUT) {
      inputEnded_ = true;
      input_.clear();
      inputStart_ = 0;
      return std::nullopt;
    }
    if (end != std::string::npos) break;
  }
  if (!begun) return std::nullopt;
  if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > MAX_REPLY_LENGTH) line.resize(MAX_REPLY_LENGTH);
  return line;
}

bool TranscriptConsole::takeKey() {
  if (inputStart_ < input_.size()) {
    ++inputStart_;
    return true;
  }
  KeyMode keys(inFd_);
  if (!fill()) return false;
  // The rest of the key's bytes (an escape sequence) belong to it, not to the next reply.
  pollfd watch{inFd_, POLLIN, 0};
  char tail[READ_SIZE];
  if (::poll(&watch, 1, KEY_TAIL_MS) > 0 && (watch.revents & POLLIN)) {
    (void)!::read(inFd_, tail, sizeof tail);
  }
  input_.clear();
  inputStart_ = 0;
  return true;
}

}  // namespace fxref
