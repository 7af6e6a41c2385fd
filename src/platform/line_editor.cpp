/*
 * Edits a reply line in a fixed buffer and works out how it looks on a copy of the screen. A typed
 * byte is either inserted or turned into an editing key, so control bytes and keys share one
 * switch. The cursor stays between 0 and the length, and the length never passes CAPACITY. A
 * recalled reply is copied into the buffer, so editing it leaves the history alone.
 */
#include "platform/line_editor.h"

#include <algorithm>

namespace fxref {
namespace {

constexpr unsigned char CTRL_A = 1;
constexpr unsigned char CTRL_E = 5;
constexpr unsigned char CTRL_H = 8;
constexpr unsigned char LINE_FEED = 10;
constexpr unsigned char CARRIAGE_RETURN = 13;
constexpr unsigned char CTRL_U = 21;

}  // namespace

bool LineEditor::type(unsigned char byte) {
  switch (byte) {
    case CTRL_A:
      return press(EditKey::Home);
    case CTRL_E:
      return press(EditKey::End);
    case CTRL_H:
      return press(EditKey::Backspace);
    case LINE_FEED:
    case CARRIAGE_RETURN:
      return press(EditKey::Enter);
    case CTRL_U:
      return press(EditKey::KillToStart);
    default:
      if (byte >= 32) insert(static_cast<char>(byte));
      return false;
  }
}

bool LineEditor::press(EditKey key) {
  switch (key) {
    case EditKey::Backspace:
      // The cursor steps back first, so that erase removes the byte that stood before it.
      if (cursor_ > 0) erase(--cursor_);
      break;
    case EditKey::Delete:
      if (cursor_ < length_) erase(cursor_);
      break;
    case EditKey::Left:
      cursor_ = std::max(cursor_ - 1, 0);
      break;
    case EditKey::Right:
      cursor_ = std::min(cursor_ + 1, length_);
      break;
    case EditKey::Home:
      cursor_ = 0;
      break;
    case EditKey::End:
      cursor_ = length_;
      break;
    case EditKey::KillToStart:
      // The tail moves to the front: ABCDEF with the cursor at 4 becomes EF, length 2.
      std::copy(buffer_.begin() + cursor_, buffer_.begin() + length_, buffer_.begin());
      length_ -= cursor_;
      cursor_ = 0;
      break;
    case EditKey::Enter:
      done_ = true;
      break;
    case EditKey::Up:
      if (recalled_ > 0) recall(recalled_ - 1);
      break;
    case EditKey::Down:
      if (recalled_ < static_cast<int>(history_.size())) recall(recalled_ + 1);
      break;
  }
  return done_;
}

void LineEditor::insert(char byte) {
  if (length_ == CAPACITY) return;
  // Copied from the end backwards, because the target overlaps the tail being moved.
  std::copy_backward(buffer_.begin() + cursor_, buffer_.begin() + length_,
                     buffer_.begin() + length_ + 1);
  buffer_[cursor_++] = byte;
  ++length_;
}

void LineEditor::erase(int position) {
  std::copy(buffer_.begin() + position + 1, buffer_.begin() + length_, buffer_.begin() + position);
  --length_;
}

void LineEditor::recall(int index) {
  const int newest = static_cast<int>(history_.size());
  // Only the operator's own line is saved, before setText overwrites the buffer; edits to a
  // recalled entry are lost when another is recalled.
  if (recalled_ == newest) draft_.assign(text());
  recalled_ = index;
  setText(index == newest ? std::string_view(draft_) : std::string_view(history_[index]));
}

void LineEditor::setText(std::string_view text) {
  length_ = static_cast<int>(std::min<std::size_t>(text.size(), CAPACITY));
  std::copy_n(text.begin(), length_, buffer_.begin());
  cursor_ = length_;
}

TypedView showTyped(const ScreenModel& screen, std::string_view text, int cursor) {
  // Writing one byte at a time is exactly the reply's own rule: no fit test, a byte past
  // column 80 starts the next line, the bottom line scrolls.
  TypedView view{screen, 0, 0};
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length; ++i) {
    // Asked before the write, which moves the cursor.
    const bool scrolls =
        view.screen.cursorRow() == Console::ROWS && view.screen.cursorColumn() > Console::COLUMNS;
    view.screen.write(text.substr(i, 1));
    if (i == cursor) {
      // The cursor stands on the byte after it, wherever that byte went.
      view.cursorRow = view.screen.cursorRow();
      view.cursorColumn = view.screen.cursorColumn() - 1;
    } else if (i > cursor && scrolls) {
      // A later scroll lifts the cursor's byte one row: with ABCDEFGH from row 25, column 75 and
      // cursor 1, B is written on row 25 and G's scroll takes it to 24.
      --view.cursorRow;
    }
  }
  if (cursor >= length) {
    view.cursorRow = view.screen.cursorRow();
    view.cursorColumn = std::min(view.screen.cursorColumn(), static_cast<int>(Console::COLUMNS));
  }
  // A long text can scroll the cursor's byte off the top; row 1 is then reported.
  view.cursorRow = std::max(view.cursorRow, 1);
  return view;
}

}  // namespace fxref
