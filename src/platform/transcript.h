// The console as a plain, line-oriented record of the dialogue: prompts, replies as
// read, the trap's messages and the STOP line. The progress display (the echo) is
// left out, as progress displays are when output is not a terminal; what the
// dialogue writes after it starts on a line of its own. Every byte is rendered
// visibly (code page 437), never as a control code.
#pragma once

#include <string>
#include <string_view>

namespace fxref {

class Transcript {
 public:
  // Each operation appends what it shows to out.
  explicit Transcript(std::string& out) : out_(out) {}

  void clearScreen();
  // An item of the progress display: not shown.
  void echo() { inProgress_ = true; }
  void write(std::string_view item);
  void lineEnd();
  // A reply as read; shown unless the operator's terminal has already shown it.
  void reply(std::string_view text, bool shown);
  // A key wait is answered (the key is not shown).
  void key() { inProgress_ = false; }

 private:
  void startLine();

  std::string& out_;
  bool inProgress_ = false;
  bool atLineStart_ = true;
};

}  // namespace fxref
