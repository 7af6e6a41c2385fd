#include "platform/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace fxref {

void StatusLine::paint(std::string_view text) {
  if (!paint_) return;
  winsize size{};
  // One column short of the width, so that the cursor never wraps to the next row.
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col) {
    text = text.substr(0, size.ws_col - 1u);
  }
  out_ = '\r';
  out_ += text;
  if (shown_.size() > text.size()) out_.append(shown_.size() - text.size(), ' ');
  shown_ = text;
  send(out_);
}

void StatusLine::say(std::string_view line) {
  const std::string painted = shown_;
  clear();
  out_ = line;
  out_ += '\n';
  send(out_);
  if (!painted.empty()) paint(painted);
}

void StatusLine::clear() {
  if (shown_.empty()) return;
  out_ = '\r';
  out_.append(shown_.size(), ' ');
  out_ += '\r';
  shown_.clear();
  send(out_);
}

void StatusLine::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // Standard error that cannot be written has nobody to tell.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace fxref
