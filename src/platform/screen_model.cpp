/*
 * Places text that wraps, ends lines and scrolls; putAll and newLine leave changes_ to their
 * callers, so an item counts once however many lines it fills.
 */
#include "platform/screen_model.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace fxref {

void ScreenModel::clear() {
  for (auto& line : cells_) line.fill(' ');
  row_ = 1;
  column_ = 1;
  ++changes_;
}

void ScreenModel::moveCursor(int row, int column) {
  row_ = std::clamp(row, 1, Console::ROWS);
  column_ = std::clamp(column, 1, Console::COLUMNS);
}

void ScreenModel::writeWrapped(std::string_view item) {
  const int room = Console::COLUMNS - column_ + 1;
  // At column 1 a new line would gain nothing: an item of 100 bytes starts there and putAll splits
  // it into 80 and 20.
  if (column_ > 1 && static_cast<int>(item.size()) > room) newLine();
  putAll(item);
  ++changes_;
}

void ScreenModel::lineEnd() {
  newLine();
  ++changes_;
}

void ScreenModel::showReply(std::string_view reply) {
  putAll(reply);
  newLine();
  ++changes_;
}

void ScreenModel::putAll(std::string_view bytes) {
  // As many bytes as the row still takes go in at once; a byte past column 80 starts
  // the next line.
  while (!bytes.empty()) {
    // The wrap waits for a next byte, so a line end after exactly 80 characters leaves no blank
    // line.
    if (column_ > Console::COLUMNS) newLine();
    const std::size_t room = static_cast<std::size_t>(Console::COLUMNS - column_ + 1);
    const std::size_t count = std::min(room, bytes.size());
    std::memcpy(cells_[row_ - 1].data() + (column_ - 1), bytes.data(), count);
    column_ += static_cast<int>(count);
    bytes.remove_prefix(count);
  }
}

void ScreenModel::newLine() {
  column_ = 1;
  if (row_ < Console::ROWS) {
    ++row_;
    return;
  }
  // On the last row the cursor row stays and the top line is lost.
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(' ');
}

}  // namespace fxref
