// The printer channel: the line model of the line printer on top of a port.
//
// A line end is CR LF. The channel counts the characters of code 32 or more on the
// current line (control characters count nothing, CR sets the count to 0) and, when
// the count reaches the width, sends a line end at once. A text item longer than
// the room left on a non-empty line is preceded by a line end. Blanks printed for
// indentation are n blanks taken modulo the width. Each operation below is one
// send to the port, or goes whole into the port's queue, so a failing operation
// throws PlatformFailure from the port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/printer_port.h"
#include "platform/printer_queue.h"

namespace fxref {

class PrinterChannel {
 public:
  explicit PrinterChannel(PrinterPort& port);

  // Sets the line width (connects the port first: 68 when there is no printer).
  void setWidth(int width);
  // Prints a text item, preceded by a line end when it does not fit on the rest of a
  // non-empty line (its whole length in bytes against the room the count leaves).
  void printText(std::string_view item) {
    // An item that leaves room on the line and holds only counted bytes goes as it is.
    if (item.size() < room() && allCounted(item)) {
      count_ += static_cast<int>(item.size());
      send(item);
      return;
    }
    printTextInRuns(item);
  }
  // printText followed by a line end, as one operation.
  void printLine(std::string_view item) {
    // A line that leaves room on the line needs no look at its bytes: whatever its
    // control bytes do to the count, the count stays below the width, and the line
    // end sets it to 0.
    if (item.size() < room() && queue_ != nullptr && queue_->take(item, LINE_END)) {
      count_ = 0;
      return;
    }
    printLineInRuns(item);
  }
  // Prints a line end alone.
  void lineEnd() {
    count_ = 0;
    send(LINE_END);
  }
  // Prints count blanks, taken modulo the width, without the fit test.
  void printBlanks(int count);
  // Prints a number through the five-position number field "#####": up to five
  // digits right-aligned with leading blanks; six digits or more as "%" followed by
  // all the digits. Not a text item: no fit test, but the width still ends the line.
  void printNumber(int number) {
    if (static_cast<std::uint32_t>(number) <= FIELD_MAX && FIELD_WIDTH < room()) {
      char field[FIELD_WIDTH];
      putField(static_cast<std::uint32_t>(number), field);
      count_ += FIELD_WIDTH;
      send({field, FIELD_WIDTH});
      return;
    }
    printNumberInRuns(number);
  }
  // printNumber followed by a line end, as one operation.
  void printNumberLine(int number);
  // Sends everything the port still queues (throws as the port does).
  void flush();

  int width() const { return width_; }
  // Characters counted on the current printer line.
  int column() const { return count_; }

 private:
  static constexpr std::string_view LINE_END = "\r\n";
  static constexpr std::size_t FIELD_WIDTH = 5;
  static constexpr std::uint32_t FIELD_MAX = 99999;
  static constexpr std::size_t NUMBER_ROOM = 16;  // "%-2147483648" and more

  // The room the count leaves on the line (none when a narrower width was set on a
  // longer line).
  std::size_t room() const {
    return count_ < width_ ? static_cast<std::size_t>(width_ - count_) : 0;
  }
  // True when every byte is counted (code 32 or more).
  static bool allCounted(std::string_view bytes) {
    if (bytes.size() >= 4) return allCountedWords(bytes);
    for (const char byte : bytes) {
      if (static_cast<unsigned char>(byte) < 32) return false;
    }
    return true;
  }
  static bool allCountedWords(std::string_view bytes);
  // The five bytes of the number field of 0 to 99999.
  static void putField(std::uint32_t number, char* field) {
    const std::uint64_t word = fieldWord(number);
    for (std::size_t i = 0; i < FIELD_WIDTH; ++i) field[i] = static_cast<char>(word >> 8 * i);
  }
  // The five bytes of the number field of 0 to 99999, byte i in bits 8i to 8i + 7. Built
  // from digit tables rather than by dividing by 10 five times: the cross-reference
  // page is mostly numbers, and the divisions cost about 8% of the processor time of
  // the whole run (bench/run.sh).
  static constexpr std::uint64_t fieldWord(std::uint32_t number) {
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
  // The number field of any number into field (NUMBER_ROOM bytes).
  static std::string_view formatNumber(int number, char* field);

  // The operations that meet the end of the line, hold control bytes, are numbers
  // beyond the five positions or find no room in the queue: built in out_, then sent
  // as one.
  void printTextInRuns(std::string_view item);
  void printLineInRuns(std::string_view item);
  void printNumberInRuns(int number);
  void put(std::string_view bytes);  // counts, breaks at the width, appends to out_
  void putLineEnd();
  // One operation: into the port's queue when it fits there, otherwise to the port.
  // Inlined by force, and with it the queue's take, so that an operation of a constant
  // size is a few stores where it is printed; left to the compiler, they stay calls,
  // and that costs about 6% of the processor time of the whole run (bench/run.sh).
  [[gnu::always_inline]] void send(std::string_view bytes) {
    if (queue_ == nullptr || !queue_->take(bytes)) port_.send(bytes);
  }
  // The operation built in out_.
  void sendBuilt();

  PrinterPort& port_;
  PrinterQueue* queue_;  // the port's, or null
  int width_ = 80;
  int count_ = 0;
  std::string out_;  // the bytes of the operation being built; reused
};

}  // namespace fxref
