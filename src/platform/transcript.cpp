/*
 * Appends the dialogue to one string, steered by two flags: whether progress items came since the
 * last output, and whether the text stands at a line start, so that a newline is added only where
 * one is owed.
 */
#include "platform/transcript.h"

#include "platform/cp437.h"

namespace fxref {

void Transcript::clearScreen() {
  inProgress_ = false;
  startLine();
}

void Transcript::write(std::string_view item) {
  if (item.empty()) return;
  if (inProgress_) {
    inProgress_ = false;
    startLine();
  }
  for (char byte : item) appendVisible(out_, static_cast<unsigned char>(byte));
  atLineStart_ = false;
}

void Transcript::lineEnd() {
  if (inProgress_) {
    // The line end closes the progress row, which the transcript never showed.
    inProgress_ = false;
    startLine();
    return;
  }
  out_.push_back('\n');
  atLineStart_ = true;
}

void Transcript::reply(std::string_view text, bool shown) {
  inProgress_ = false;
  // A reply already shown on the terminal adds nothing here, yet its line counts as ended.
  if (!shown) {
    for (char byte : text) appendVisible(out_, static_cast<unsigned char>(byte));
    out_.push_back('\n');
  }
  atLineStart_ = true;
}

void Transcript::startLine() {
  if (!atLineStart_) out_.push_back('\n');
  atLineStart_ = true;
}

}  // namespace fxref
