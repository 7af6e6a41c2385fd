// The 80 x 25 character screen that every console shares: cells, cursor and the rules
// for items, line ends and scrolling. Cells hold bytes as written; how a byte is
// shown is the display's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/console.h"

namespace fxref {

class ScreenModel {
 public:
  ScreenModel() { clear(); }

  void clear();
  void moveCursor(int row, int column);
  // An item that does not fit on the rest of the line begins on the next line; a
  // character past column 80 goes to the start of the next line.
  void write(std::string_view item) {
    // Most items (the progress display's tokens) fit on the rest of the line.
    if (fitsOnLine(item.size())) [[likely]] {
      putFitting(item);
      return;
    }
    writeWrapped(item);
  }
  // Two items, as two writes: a token after its indent, which mostly both fit.
  void writePair(std::string_view first, std::string_view second) {
    if (fitsOnLine(first.size() + second.size())) [[likely]] {
      putFitting(first, second);
      return;
    }
    write(first);
    write(second);
  }
  void lineEnd();
  // Shows a typed reply at the cursor (wrapping like any text) and ends the line.
  void showReply(std::string_view reply);

  // Rows and columns count from 1.
  char cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  std::string_view row(int row) const { return {cells_[row - 1].data(), Console::COLUMNS}; }
  int cursorRow() const { return row_; }
  // 81 when the last character went into column 80: the next one starts a new line.
  int cursorColumn() const { return column_; }
  // Rises on every change, so a display can tell whether it must repaint.
  unsigned long changes() const { return changes_; }

 private:
  // True when size bytes fit on the rest of the cursor's line.
  bool fitsOnLine(std::size_t size) const {
    return column_ <= Console::COLUMNS &&
           size <= static_cast<std::size_t>(Console::COLUMNS - column_ + 1);
  }
  // write() of items that together fit on the rest of the line, one after the other.
  template <typename... Items>
  void putFitting(Items... items) {
    char* at = cells_[row_ - 1].data() + (column_ - 1);
    ((std::memcpy(at, items.data(), items.size()), at += items.size()), ...);
    column_ += (static_cast<int>(items.size()) + ...);
    changes_ += sizeof...(items);
  }
  // write() of an item that does not fit on the rest of the line.
  void writeWrapped(std::string_view item);
  // Writes the bytes from the cursor on, wrapping past column 80.
  void putAll(std::string_view bytes);
  void newLine();

  std::array<std::array<char, Console::COLUMNS>, Console::ROWS> cells_;
  int row_ = 1;
  int column_ = 1;
  unsigned long changes_ = 0;
};

}  // namespace fxref
