#include "platform/screen_model.h"

#include <algorithm>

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

void ScreenModel::write(std::string_view item) {
  const int room = Console::COLUMNS - column_ + 1;
  if (column_ > 1 && static_cast<int>(item.size()) > room) newLine();
  for (char byte : item) put(byte);
  ++changes_;
}

void ScreenModel::lineEnd() {
  newLine();
  ++changes_;
}

void ScreenModel::showReply(std::string_view reply) {
  for (char byte : reply) put(byte);
  newLine();
  ++changes_;
}

void ScreenModel::put(char byte) {
  if (column_ > Console::COLUMNS) newLine();
  cells_[row_ - 1][column_ - 1] = byte;
  ++column_;
}

void ScreenModel::newLine() {
  column_ = 1;
  if (row_ < Console::ROWS) {
    ++row_;
    return;
  }
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(' ');
}

}  // namespace fxref
