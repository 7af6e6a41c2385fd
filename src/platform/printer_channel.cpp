#include "platform/printer_channel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/byte_words.h"

namespace fxref {
namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view BLANKS =
    "                                                                ";
constexpr int FIELD_WIDTH = 5;
constexpr std::uint32_t FIELD_MAX = 99999;

// True when every byte is counted (code 32 or more). A constant item is decided
// where it is printed; longer items are checked a word at a time.
bool allCountedWords(const char* data, std::size_t size);
constexpr bool allCounted(std::string_view bytes) {
  if (std::is_constant_evaluated() || bytes.size() < 4) {
    for (const char byte : bytes) {
      if (static_cast<unsigned char>(byte) < 32) return false;
    }
    return true;
  }
  return allCountedWords(bytes.data(), bytes.size());
}

// For four bytes or more. The words are read from the front, the last one
// overlapping the one before it; four to seven bytes as two overlapping halves.
bool allCountedWords(const char* data, std::size_t size) {
  using byte_words::below;
  using byte_words::load;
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

// The digits of 0 to 99 and of 0 to 999 as values, the first in the lowest byte.
constexpr std::array<std::uint16_t, 100> PAIR_DIGITS = [] {
  std::array<std::uint16_t, 100> digits{};
  for (int i = 0; i < 100; ++i) digits[i] = static_cast<std::uint16_t>(i / 10 | i % 10 << 8);
  return digits;
}();
constexpr std::array<std::uint32_t, 1000> TRIPLE_DIGITS = [] {
  std::array<std::uint32_t, 1000> digits{};
  for (std::uint32_t i = 0; i < 1000; ++i) digits[i] = i / 100 | i / 10 % 10 << 8 | i % 10 << 16;
  return digits;
}();

// The five bytes of the number field of 0 to 99999, byte i in bits 8i to 8i + 7.
constexpr std::uint64_t fieldWord(std::uint32_t number) {
  // The five digits as values 0 to 9, the first in the lowest byte: the thousands
  // and the rest from their tables.
  const std::uint32_t thousands = number / 1000;
  const std::uint64_t digits =
      PAIR_DIGITS[thousands] | std::uint64_t{TRIPLE_DIGITS[number - thousands * 1000]} << 16;
  // Blanks for the zeros in front of the first digit that is not 0, the last digit
  // always printed: below the lowest bit set, with the last digit's lowest bit set
  // too, lie the leading zero bytes and the low bits of the first digit.
  const std::uint64_t marked = digits | std::uint64_t{1} << 32;
  const std::uint64_t leading = ((marked & (~marked + 1)) - 1) & 0x1010101010;
  // '0' + digit, and for the leading zeros '0' ^ 0x10, a blank.
  return (digits | 0x3030303030) ^ leading;
}

// The number field of a number: up to five digits right-aligned in the five
// positions, leading blanks; six digits or more as "%" and all the digits. Room for
// the longest, "%-2147483648".
using NumberField = std::array<char, 16>;

std::string_view formatNumber(int number, NumberField& field) {
  if (static_cast<std::uint32_t>(number) <= FIELD_MAX) {
    const std::uint64_t word = fieldWord(static_cast<std::uint32_t>(number));
    for (int i = 0; i < FIELD_WIDTH; ++i) field[i] = static_cast<char>(word >> 8 * i);
    return {field.data(), FIELD_WIDTH};
  }
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  std::size_t at = 0;
  if (length > FIELD_WIDTH) {
    field[at++] = '%';
  } else {
    for (; at < FIELD_WIDTH - length; ++at) field[at] = ' ';
  }
  std::memcpy(field.data() + at, digits, length);
  return {field.data(), at + length};
}

}  // namespace

PrinterChannel::PrinterChannel(PrinterPort& port) : port_(port) { out_.reserve(512); }

void PrinterChannel::setWidth(int width) {
  port_.connect();
  width_ = width;
}

void PrinterChannel::printText(std::string_view item) {
  // An item that leaves room on the line and holds only counted bytes goes to the port
  // as it is.
  if (item.size() < room() && allCounted(item)) {
    count_ += static_cast<int>(item.size());
    port_.send(item);
    return;
  }
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  send();
}

void PrinterChannel::printLine(std::string_view item) {
  if (item.size() < room()) {
    // A line that leaves room on the line needs no look at its bytes: whatever its
    // control bytes do to the count, the count stays below the width, and the line
    // end sets it to 0.
    out_.append(item);
  } else {
    if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
    put(item);
  }
  putLineEnd();
  send();
}

void PrinterChannel::lineEnd() {
  count_ = 0;
  port_.send(LINE_END);
}

void PrinterChannel::printBlanks(int count) {
  const int left = count % width_;
  if (left <= 0) {
    port_.send({});
    return;
  }
  // Blanks are counted one by one: taken in runs, the width still ends the line where
  // it is reached.
  if (left <= static_cast<int>(BLANKS.size())) {
    printUnfitted(BLANKS.substr(0, left));
    return;
  }
  for (int rest = left; rest > 0; rest -= static_cast<int>(BLANKS.size())) {
    put(BLANKS.substr(0, std::min<std::size_t>(rest, BLANKS.size())));
  }
  send();
}

void PrinterChannel::printNumber(int number) {
  NumberField field;
  printUnfitted(formatNumber(number, field));
}

void PrinterChannel::printNumberLine(int number) {
  NumberField field;
  put(formatNumber(number, field));
  putLineEnd();
  send();
}

void PrinterChannel::flush() { port_.flush(); }

void PrinterChannel::printUnfitted(std::string_view bytes) {
  if (bytes.size() < room()) {
    count_ += static_cast<int>(bytes.size());
    port_.send(bytes);
    return;
  }
  put(bytes);
  send();
}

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
