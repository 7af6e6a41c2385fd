#include "core/printer_channel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/byte_words.h"

namespace fxref {
namespace {

constexpr std::string_view BLANKS =
    "                                                                ";

}  // namespace

PrinterChannel::PrinterChannel(PrinterPort& port) : port_(port), queue_(port.queue()) {
  out_.reserve(512);
}

void PrinterChannel::setWidth(int width) {
  port_.connect();
  width_ = width;
}

// For four bytes or more: a word at a time, read from the front, the last one
// overlapping the one before it; four to seven bytes as two overlapping halves.
bool PrinterChannel::allCountedWords(std::string_view bytes) {
  using byte_words::below;
  using byte_words::load;
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  if (size < 8) {
    std::uint32_t first, last;
    std::memcpy(&first, data, 4);
    std::memcpy(&last, data + size - 4, 4);
    return below(std::uint64_t{first} | std::uint64_t{last} << 32, 32) == 0;
  }
  std::uint64_t uncounted = 0;
  for (std::size_t i = 0; i + 8 < size; i += 8) uncounted |= below(load(data + i), 32);
  uncounted |= below(load(data + size - 8), 32);
  return uncounted == 0;
}

void PrinterChannel::printTextInRuns(std::string_view item) {
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  sendBuilt();
}

void PrinterChannel::printLineInRuns(std::string_view item) {
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  putLineEnd();
  sendBuilt();
}

void PrinterChannel::printBlanks(int count) {
  const int left = count % width_;
  if (left > 0 && left <= static_cast<int>(BLANKS.size()) &&
      static_cast<std::size_t>(left) < room()) {
    count_ += left;
    send(BLANKS.substr(0, left));
    return;
  }
  // Blanks are counted one by one: taken in runs, the width still ends the line where
  // it is reached.
  for (int rest = left; rest > 0; rest -= static_cast<int>(BLANKS.size())) {
    put(BLANKS.substr(0, std::min<std::size_t>(rest, BLANKS.size())));
  }
  sendBuilt();
}

std::string_view PrinterChannel::formatNumber(int number, char* field) {
  if (static_cast<std::uint32_t>(number) <= FIELD_MAX) {
    putField(static_cast<std::uint32_t>(number), field);
    return {field, FIELD_WIDTH};
  }
  // Six digits or more: "%" and all the digits; below 0 right-aligned with the sign.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  std::size_t at = 0;
  if (length > FIELD_WIDTH) {
    field[at++] = '%';
  } else {
    for (; at < FIELD_WIDTH - length; ++at) field[at] = ' ';
  }
  std::memcpy(field + at, digits, length);
  return {field, at + length};
}

void PrinterChannel::printNumberInRuns(int number) {
  char field[NUMBER_ROOM];
  put(formatNumber(number, field));
  sendBuilt();
}

void PrinterChannel::printNumberLine(int number) {
  char field[NUMBER_ROOM];
  const std::string_view bytes = formatNumber(number, field);
  // Its bytes are all counted: a field that leaves room on the line goes with its line
  // end as it is.
  if (bytes.size() < room() && queue_ != nullptr && queue_->take(bytes, LINE_END)) {
    count_ = 0;
    return;
  }
  put(bytes);
  putLineEnd();
  sendBuilt();
}

void PrinterChannel::flush() { port_.flush(); }

void PrinterChannel::put(std::string_view bytes) {
  // Most items are plain text that leaves room on the line: taken whole.
  if (bytes.size() < room() && allCounted(bytes)) {
    out_.append(bytes);
    count_ += static_cast<int>(bytes.size());
    return;
  }
  // Otherwise in runs; a run ends where the count reaches the width and the line end
  // goes in.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto code = static_cast<unsigned char>(bytes[i]);
    if (code == '\r') {
      count_ = 0;
    } else if (code >= 32 && ++count_ >= width_) {
      out_.append(bytes.substr(start, i + 1 - start));
      putLineEnd();
      start = i + 1;
    }
  }
  out_.append(bytes.substr(start));
}

void PrinterChannel::putLineEnd() {
  out_ += '\r';
  out_ += '\n';
  count_ = 0;
}

void PrinterChannel::sendBuilt() {
  // Sent or not, the operation is over: a step performed again after a fault builds
  // its bytes anew, so the channel never offers them twice.
  try {
    send(out_);
  } catch (...) {
    out_.clear();
    throw;
  }
  out_.clear();
}

}  // namespace fxref
