// The reply line while the operator types it: a fixed buffer of at most 255 bytes with
// a length and a cursor, fed one key at a time. It draws nothing; showTyped says how the
// line looks on the screen, and the terminal draws that.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/screen_model.h"

namespace fxref {

// The editing keys that are not typed bytes.
enum class EditKey { Backspace, Delete, Left, Right, Home, End, KillToStart, Enter, Up, Down };

class LineEditor {
 public:
  static constexpr int CAPACITY = Console::MAX_REPLY_LENGTH;

  // history holds the replies given earlier in the run, oldest first; its owner keeps
  // it and adds to it. Up and Down recall from it; the editor never changes it.
  explicit LineEditor(const std::vector<std::string>& history)
      : history_(history), recalled_(static_cast<int>(history.size())) {}

  // A typed byte. 32 to 255 is inserted at the cursor (nothing happens when the line
  // already holds 255 bytes); Ctrl-A, Ctrl-E, Ctrl-U, Backspace (8), CR and LF act as
  // Home, End, KillToStart, Backspace and Enter; any other control byte is ignored.
  // True when the byte ended the line.
  bool type(unsigned char byte);
  // An editing key. True when it ended the line (Enter).
  bool press(EditKey key);

  std::string_view text() const { return {buffer_.data(), static_cast<std::size_t>(length_)}; }
  // Bytes before the cursor: 0 to the length.
  int cursor() const { return cursor_; }
  bool done() const { return done_; }

 private:
  void insert(char byte);
  void erase(int position);
  // Replaces the line by the history entry at index (history size: the draft).
  void recall(int index);
  void setText(std::string_view text);

  const std::vector<std::string>& history_;
  std::array<char, CAPACITY> buffer_{};
  int length_ = 0;
  int cursor_ = 0;
  bool done_ = false;
  // The history entry shown; the history's size while the line is the operator's own.
  int recalled_;
  // The line being typed before Up recalled an older one; Down past the newest brings
  // it back.
  std::string draft_;
};

// The screen as it shows a line being typed: the text written from the screen's cursor
// on, wrapping past column 80 and scrolling at the bottom like any text, without the
// line end that Enter adds. The cursor stands where the editor's cursor is (column 80
// at most: a cursor past the last column is shown on it).
struct TypedView {
  ScreenModel screen;
  int cursorRow;
  int cursorColumn;
};
TypedView showTyped(const ScreenModel& screen, std::string_view text, int cursor);

}  // namespace fxref
