// The printer channel: the line model of the line printer on top of a port.
//
// A line end is CR LF. The channel counts the characters of code 32 or more on the
// current line (control characters count nothing, CR sets the count to 0) and, when
// the count reaches the width, sends a line end at once. A text item longer than
// the room left on a non-empty line is preceded by a line end. Blanks printed for
// indentation are n blanks taken modulo the width. Each operation below is one
// send to the port, so a failing operation throws PlatformFailure from the port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/byte_words.h"
#include "platform/printer_port.h"

namespace fxref {

class PrinterChannel {
 public:
  explicit PrinterChannel(PrinterPort& port);

  // Sets the line width (connects the port first: 68 when there is no printer).
  void setWidth(int width);
  // Prints a text item, preceded by a line end when it does not fit on the rest of a
  // non-empty line (its whole length in bytes against the room the count leaves).
  [[gnu::always_inline]] void printText(std::string_view item) {
    // An item that leaves room on the line and holds only counted bytes goes to the
    // port as it is.
    if (fitsCounted(item)) [[likely]] {
      count_ += static_cast<int>(item.size());
      port_.send(item);
      return;
    }
    printTextInRuns(item);
  }
  // printText followed by a line end, as one operation.
  [[gnu::always_inline]] void printLine(std::string_view item) {
    // A line that leaves room on the line goes with its line end straight into the
    // port's room. Its bytes need no look: whatever its control bytes do to the count,
    // the count stays below the width, and the line end sets it to 0.
    if (item.size() < static_cast<std::size_t>(width_ - count_) &&
        port_.takesAtOnce(item.size() + LINE_END.size())) [[likely]] {
      port_.send(item);
      port_.send(LINE_END);
      count_ = 0;
      return;
    }
    printLineInRuns(item);
  }
  // Prints a line end alone.
  [[gnu::always_inline]] void lineEnd() {
    count_ = 0;
    port_.send(LINE_END);
  }
  // Prints count blanks, taken modulo the width, without the fit test.
  void printBlanks(int count);
  // Prints a number through the five-position number field "#####": up to five
  // digits right-aligned with leading blanks; six digits or more as "%" followed by
  // all the digits. Not a text item: no fit test, but the width still ends the line.
  [[gnu::always_inline]] void printNumber(int number) {
    if (fieldFits(number)) [[likely]] {
      count_ += FIELD_WIDTH;
      port_.sendWord(fieldWord(static_cast<std::uint32_t>(number)), FIELD_WIDTH);
      return;
    }
    printNumberInRuns(number);
  }
  // printNumber followed by a line end, as one operation.
  [[gnu::always_inline]] void printNumberLine(int number) {
    if (fieldFits(number)) [[likely]] {
      count_ = 0;
      port_.sendWord(
          fieldWord(static_cast<std::uint32_t>(number)) | LINE_END_WORD << 8 * FIELD_WIDTH,
          FIELD_WIDTH + LINE_END.size());
      return;
    }
    printNumberLineInRuns(number);
  }
  // Sends everything the port still queues (throws as the port does).
  void flush();

  int width() const { return width_; }
  // Characters counted on the current printer line.
  int column() const { return count_; }

 private:
  static constexpr std::string_view LINE_END = "\r\n";
  static constexpr std::uint64_t LINE_END_WORD = '\r' | '\n' << 8;
  static constexpr int FIELD_WIDTH = 5;
  static constexpr std::uint32_t FIELD_MAX = 99999;

  // The operations where an item meets the end of the line, holds control bytes or is
  // a number beyond the five positions: built in out_, then sent as one. Kept out of
  // the callers, whose common case they would only crowd.
  [[gnu::noinline]] void printTextInRuns(std::string_view item);
  [[gnu::noinline]] void printLineInRuns(std::string_view item);
  [[gnu::noinline]] void printNumberInRuns(int number);
  [[gnu::noinline]] void printNumberLineInRuns(int number);

  void put(std::string_view bytes);  // counts, breaks at the width, appends to out_
  void putLineEnd();
  // The number field's bytes, with room for a line end behind them.
  struct NumberField {
    std::array<char, 16> bytes;
    std::size_t end = 0;
  };
  static std::string_view formatNumber(int number, NumberField& field);

  // A number of up to five digits whose field leaves room on the line.
  [[gnu::always_inline]] bool fieldFits(int number) const {
    return static_cast<std::uint32_t>(number) <= FIELD_MAX && FIELD_WIDTH < width_ - count_;
  }
  // The five bytes of the number field of 0 to 99999, byte i in bits 8i to 8i + 7.
  [[gnu::always_inline]] static constexpr std::uint64_t fieldWord(std::uint32_t number) {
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
  // The digits of 0 to 99 and of 0 to 999 as values, the first in the lowest byte.
  static constexpr std::array<std::uint16_t, 100> PAIR_DIGITS = [] {
    std::array<std::uint16_t, 100> digits{};
    for (int i = 0; i < 100; ++i) digits[i] = static_cast<std::uint16_t>(i / 10 | i % 10 << 8);
    return digits;
  }();
  static constexpr std::array<std::uint32_t, 1000> TRIPLE_DIGITS = [] {
    std::array<std::uint32_t, 1000> digits{};
    for (std::uint32_t i = 0; i < 1000; ++i) digits[i] = i / 100 | i / 10 % 10 << 8 | i % 10 << 16;
    return digits;
  }();

  // The item leaves room on the line and holds only counted bytes.
  [[gnu::always_inline]] bool fitsCounted(std::string_view item) const {
    return item.size() < static_cast<std::size_t>(width_ - count_) && allCounted(item);
  }
  // True when every byte is counted (code 32 or more). Items of four bytes and more
  // are checked a word at a time.
  [[gnu::always_inline]] static constexpr bool allCounted(std::string_view bytes) {
    if (bytes.size() < 4) {
      for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) < 32) return false;
      }
      return true;
    }
    return allCountedWords(bytes.data(), bytes.size());
  }
  // For four bytes or more. The words are read from the front, the last one
  // overlapping the one before it; four to seven bytes as two overlapping halves.
  [[gnu::always_inline]] static bool allCountedWords(const char* data, std::size_t size) {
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
  void send();

  PrinterPort& port_;
  int width_ = 80;
  int count_ = 0;
  std::string out_;  // the bytes of the operation being built; reused
};

}  // namespace fxref
