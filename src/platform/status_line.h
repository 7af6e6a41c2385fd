// The status line of a run over many files on standard error: in a terminal one line
// that is painted over and over (the progress), with whole lines said above it, and
// taken away at the end; elsewhere only the whole lines, as they come.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fxref {

class StatusLine {
 public:
  // paint: whether the line is painted at all (fd is a terminal).
  StatusLine(int fd, bool paint) : fd_(fd), paint_(paint) {}
  ~StatusLine() { clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Paints text over the line shown, cut to the terminal's width.
  void paint(std::string_view text);
  // Writes line and a line end; a painted line is taken away first and painted again
  // below it.
  void say(std::string_view line);
  // Takes the painted line away, leaving the cursor at the start of its row.
  void clear();

 private:
  void send(std::string_view bytes) const;

  int fd_;
  bool paint_;
  std::string shown_;  // the painted text
  std::string out_;    // reused
};

}  // namespace fxref
