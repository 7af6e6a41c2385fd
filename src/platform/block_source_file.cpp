#include "platform/block_source_file.h"

#include <algorithm>
#include <cstdint>

#include "base/byte_words.h"
#include "platform/failure_codes.h"

namespace fxref {
namespace {
constexpr unsigned char NUL = BlockSourceFile::NUL;
constexpr unsigned char CTRL_Z = BlockSourceFile::CTRL_Z;
constexpr unsigned char LF = 10;
constexpr unsigned char CR = 13;
constexpr std::size_t LINE_LIMIT = SourceFile::MAX_LINE_LENGTH;

// The bytes that a line is not simply made of; every other byte is taken as it is.
bool isSpecial(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code <= CTRL_Z && (code == NUL || code == LF || code == CR || code == CTRL_Z);
}

// The length of the run of ordinary bytes at the start of data[0, size). Every special
// byte is below 27, so whole words are tested for such a byte, exactly (no borrow
// crosses from one byte into the next); only a byte below 27 that is not special (a
// tab, say) sends the scan on past it.
std::size_t ordinaryRun(const char* data, std::size_t size) {
  std::size_t i = 0;
  while (i + 8 <= size) {
    const std::uint64_t low = byte_words::below(byte_words::load(data + i), CTRL_Z + 1);
    if (low == 0) {
      i += 8;
      continue;
    }
    const std::size_t at = i + byte_words::first(low);
    if (isSpecial(data[at])) return at;
    i = at + 1;
  }
  for (; i < size; ++i) {
    if (isSpecial(data[i])) return i;
  }
  return size;
}
}  // namespace

void BlockSourceFile::open(const std::string& name) {
  if (open_) close();
  openFile(name);
  position_ = filled_ = 0;
  ended_ = false;
  holdsNoText_ = false;
  open_ = true;
}

void BlockSourceFile::close() {
  if (!open_) return;
  open_ = false;
  closeFile();
}

int BlockSourceFile::peekFurther() {
  // Every NUL is skipped here, and a run of them ends only here: at another byte, or
  // at the end of the file.
  std::size_t nuls = 0;
  for (;;) {
    if (ended_) return -1;
    while (position_ < filled_) {
      const auto c = static_cast<unsigned char>(buffer_[position_]);
      if (c == CTRL_Z) {
        ended_ = true;
        return -1;
      }
      if (c != NUL) return c;
      ++position_;
      if (++nuls == MAX_NUL_RUN) [[unlikely]] {
        holdsNoText_ = true;
        ended_ = true;
        throw PlatformFailure{BAD_FILE_NUMBER};
      }
    }
    position_ = 0;
    filled_ = readBlock(buffer_.get(), size_);
    if (filled_ == 0) ended_ = true;
  }
}

bool BlockSourceFile::atEnd() { return peek() < 0; }

void BlockSourceFile::readLine(std::string& line) {
  line.clear();
  while (line.size() < LINE_LIMIT) {
    if (peek() < 0) return;
    // Take the run of ordinary bytes up to the next special one, the end of the
    // block or the length limit, whichever comes first.
    const char* run = buffer_.get() + position_;
    const std::size_t room = std::min(filled_ - position_, LINE_LIMIT - line.size());
    const std::size_t length = ordinaryRun(run, room);
    line.append(run, length);
    position_ += length;
    if (length == room) continue;
    switch (static_cast<unsigned char>(buffer_[position_])) {
      case CR:
        ++position_;
        if (peek() == LF) ++position_;  // one LF belongs to the CR that ended the line
        return;
      case LF:
        ++position_;
        return;
      default:  // NUL or Ctrl-Z: peek() drops the one and stops at the other
        break;
    }
  }
}

}  // namespace fxref
