// The operator's console: an 80 x 25 character screen with a cursor, a line of typed
// input and a key. Every implementation shares the same screen rules (ScreenModel);
// they differ only in where the screen goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fxref {

class Console {
 public:
  static constexpr int COLUMNS = 80;
  static constexpr int ROWS = 25;
  static constexpr int MAX_REPLY_LENGTH = 255;

  virtual ~Console() = default;

  // Blanks the screen; the cursor goes to row 1, column 1.
  virtual void clearScreen() = 0;
  // Puts the cursor at a row and column (counted from 1).
  virtual void moveCursor(int row, int column) = 0;
  // Writes one item at the cursor. An item that does not fit on the rest of the
  // screen line begins on the next line; a character past column 80 goes to the
  // start of the next line; the screen scrolls at the bottom.
  virtual void write(std::string_view item) = 0;
  // Writes an item of the progress display (the line and tokens on row 15): on the
  // screen exactly as write does; a console that leaves progress out (the
  // transcript of a script) drops it.
  virtual void echo(std::string_view item) { write(item); }
  // Two items of the progress display, one after the other, as two echoes.
  virtual void echoPair(std::string_view first, std::string_view second) {
    echo(first);
    echo(second);
  }
  // Moves the cursor to the start of the next line.
  virtual void lineEnd() = 0;
  // Reads one line typed at the cursor and ended by Enter (at most 255 characters,
  // with line editing); afterwards the cursor stands at the start of the next line.
  // Empty when the input has ended: the operator can no longer answer.
  virtual std::optional<std::string> readLine() = 0;
  // Waits for one key, any key, without showing it. False when the input has ended.
  virtual bool waitKey() = 0;

  // The run ended normally: a console that holds back what it shows until something is
  // asked drops it, never to be shown (TranscriptConsole::holdUntilAsked).
  virtual void dropHeld() {}
  // At the way out: sends what the console still holds. Never throws.
  virtual void release() noexcept {}
  // After release: one sentence on why the console could not be written or read ("the
  // console (standard output) cannot be written: No space left on device"), or empty
  // when it always could.
  virtual std::string problem() const { return {}; }

  void writeLine(std::string_view item) {
    write(item);
    lineEnd();
  }
};

}  // namespace fxref
