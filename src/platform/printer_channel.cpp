#include "platform/printer_channel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace fxref {
namespace {

// True when every byte is counted (code 32 or more): checked eight bytes (or four) at a
// time, the last word overlapping the one before it rather than taken byte by byte.
bool allCounted(std::string_view bytes) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGHS = 0x8080808080808080;
  const auto below32 = [](std::uint64_t word, std::uint64_t ones, std::uint64_t highs) {
    return ((word - ones * 32) & ~word & highs) != 0;
  };
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  if (size >= 8) {
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      std::memcpy(&word, data + i, 8);
      if (below32(word, ONES, HIGHS)) return false;
    }
    std::memcpy(&word, data + size - 8, 8);
    return !below32(word, ONES, HIGHS);
  }
  if (size >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, data, 4);
    std::memcpy(&last, data + size - 4, 4);
    return !below32(first, ONES >> 32, HIGHS >> 32) && !below32(last, ONES >> 32, HIGHS >> 32);
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) < 32) return false;
  }
  return true;
}

constexpr std::string_view LINE_END = "\r\n";
// "00" to "99".
constexpr std::array<char, 200> DIGIT_PAIRS = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();
constexpr std::string_view BLANKS =
    "                                                                ";

}  // namespace

bool PrinterChannel::fitsCounted(std::string_view item) const {
  return item.size() < static_cast<std::size_t>(width_ - count_) && allCounted(item);
}

PrinterChannel::PrinterChannel(PrinterPort& port) : port_(port) { out_.reserve(512); }

void PrinterChannel::setWidth(int width) {
  port_.connect();
  width_ = width;
}

void PrinterChannel::printText(std::string_view item) {
  // An item that leaves room on the line and holds only counted bytes goes to the
  // port as it is.
  if (fitsCounted(item)) {
    count_ += static_cast<int>(item.size());
    port_.send(item);
    return;
  }
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  send();
}

void PrinterChannel::printLine(std::string_view item) {
  // A line that fits goes with its line end straight into the port's room.
  if (fitsCounted(item) && port_.takesAtOnce(item.size() + LINE_END.size())) {
    port_.send(item);
    port_.send(LINE_END);
    count_ = 0;
    return;
  }
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  putLineEnd();
  send();
}

void PrinterChannel::lineEnd() {
  count_ = 0;
  port_.send(LINE_END);
}

void PrinterChannel::printBlanks(int count) {
  const std::string_view blanks = BLANKS;
  int left = count % width_;
  if (left > 0 && left <= static_cast<int>(blanks.size()) && left < width_ - count_) {
    count_ += left;
    port_.send(blanks.substr(0, left));
    return;
  }
  // Blanks are counted one by one: taken in runs, the width still ends the line where
  // it is reached.
  for (; left > 0; left -= static_cast<int>(blanks.size())) {
    put(blanks.substr(0, std::min<std::size_t>(left, blanks.size())));
  }
  send();
}

void PrinterChannel::printNumber(int number) {
  NumberField field;
  const std::string_view text = formatNumber(number, field);
  if (text.size() < static_cast<std::size_t>(width_ - count_)) {
    count_ += static_cast<int>(text.size());
    port_.send(text);
    return;
  }
  put(text);
  send();
}

void PrinterChannel::printNumberLine(int number) {
  NumberField field;
  const std::string_view text = formatNumber(number, field);
  if (text.size() < static_cast<std::size_t>(width_ - count_)) {
    // The field has room for the line end behind the digits.
    field.bytes[field.end] = '\r';
    field.bytes[field.end + 1] = '\n';
    count_ = 0;
    port_.send(std::string_view(text.data(), text.size() + LINE_END.size()));
    return;
  }
  put(text);
  putLineEnd();
  send();
}

void PrinterChannel::flush() { port_.flush(); }

void PrinterChannel::put(std::string_view bytes) {
  // Most items are plain text that leaves room on the line: taken whole.
  if (fitsCounted(bytes)) {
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
  out_.append(LINE_END);
  count_ = 0;
}

std::string_view PrinterChannel::formatNumber(int number, NumberField& field) {
  // Up to five digits right-aligned in the five positions, leading blanks; six digits
  // or more as "%" and all the digits.
  constexpr int FIELD_WIDTH = 5;
  char* const bytes = field.bytes.data();
  if (number >= 0 && number <= 99999) {
    std::memset(bytes, ' ', FIELD_WIDTH);
    // Two digits at a time from the right.
    char* at = bytes + FIELD_WIDTH;
    unsigned value = static_cast<unsigned>(number);
    for (; value >= 100; value /= 100) {
      at -= 2;
      std::memcpy(at, DIGIT_PAIRS.data() + 2 * (value % 100), 2);
    }
    if (value >= 10) {
      std::memcpy(at - 2, DIGIT_PAIRS.data() + 2 * value, 2);
    } else {
      at[-1] = static_cast<char>('0' + value);
    }
    field.end = FIELD_WIDTH;
    return {bytes, static_cast<std::size_t>(FIELD_WIDTH)};
  }
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  std::size_t at = 0;
  if (length > FIELD_WIDTH) {
    bytes[at++] = '%';
  } else {
    for (; at < FIELD_WIDTH - length; ++at) bytes[at] = ' ';
  }
  std::memcpy(bytes + at, digits, length);
  field.end = at + length;
  return {bytes, field.end};
}

void PrinterChannel::send() {
  // Sent or not, the operation is over: a step performed again after a fault builds
  // its bytes anew, so the channel never offers them twice.
  const std::string_view bytes = out_;
  try {
    port_.send(bytes);
  } catch (...) {
    out_.clear();
    throw;
  }
  out_.clear();
}

}  // namespace fxref
