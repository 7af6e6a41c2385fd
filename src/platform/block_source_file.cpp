#include "platform/block_source_file.h"

namespace fxref {
namespace {
constexpr int CR = 13;
constexpr int LF = 10;
constexpr int CTRL_Z = 26;
}  // namespace

void BlockSourceFile::open(const std::string& name) {
  openFile(name);
  position_ = filled_ = 0;
  ended_ = false;
  open_ = true;
}

void BlockSourceFile::close() {
  if (!open_) return;
  open_ = false;
  closeFile();
}

int BlockSourceFile::peek() {
  for (;;) {
    if (ended_) return -1;
    while (position_ < filled_) {
      const auto c = static_cast<unsigned char>(buffer_[position_]);
      if (c == CTRL_Z) {
        ended_ = true;
        return -1;
      }
      if (c != 0) return c;
      ++position_;
    }
    position_ = 0;
    filled_ = readBlock(buffer_.data(), buffer_.size());
    if (filled_ == 0) ended_ = true;
  }
}

bool BlockSourceFile::atEnd() { return peek() < 0; }

void BlockSourceFile::readLine(std::string& line) {
  line.clear();
  while (static_cast<int>(line.size()) < MAX_LINE_LENGTH) {
    const int c = peek();
    if (c < 0) return;
    ++position_;
    if (c == CR) {
      if (peek() == LF) ++position_;
      return;
    }
    if (c == LF) return;
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace fxref
