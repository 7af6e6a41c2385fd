// The printer channel: the line model of the line printer on top of a port.
//
// A line end is CR LF. The channel counts the characters of code 32 or more on the
// current line (control characters count nothing, CR sets the count to 0) and, when
// the count reaches the width, sends a line end at once. A text item longer than
// the room left on a non-empty line is preceded by a line end. Blanks printed for
// indentation are n blanks taken modulo the width. Each operation below is one
// send to the port, so a failing operation throws PlatformFailure from the port.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace fxref {

class PrinterChannel {
 public:
  explicit PrinterChannel(PrinterPort& port);

  // Sets the line width (connects the port first: 68 when there is no printer).
  void setWidth(int width);
  // Prints a text item, preceded by a line end when it does not fit on the rest of a
  // non-empty line (its whole length in bytes against the room the count leaves).
  void printText(std::string_view item);
  // printText followed by a line end, as one operation.
  void printLine(std::string_view item);
  // Prints a line end alone.
  void lineEnd();
  // Prints count blanks, taken modulo the width, without the fit test.
  void printBlanks(int count);
  // Prints a number through the five-position number field "#####": up to five
  // digits right-aligned with leading blanks; six digits or more as "%" followed by
  // all the digits. Not a text item: no fit test, but the width still ends the line.
  void printNumber(int number);
  // printNumber followed by a line end, as one operation.
  void printNumberLine(int number);
  // Sends everything the port still queues (throws as the port does).
  void flush();

  int width() const { return width_; }
  // Characters counted on the current printer line.
  int column() const { return count_; }

 private:
  // The room the count leaves on the line (none when a narrower width was set on a
  // longer line).
  std::size_t room() const { return count_ < width_ ? static_cast<std::size_t>(width_ - count_) : 0; }
  // Bytes that are all counted, without the fit test: sent as they are when they
  // leave room on the line, otherwise in runs.
  void printUnfitted(std::string_view bytes);
  void put(std::string_view bytes);  // counts, breaks at the width, appends to out_
  void putLineEnd();
  // Sends the operation built in out_.
  void send();

  PrinterPort& port_;
  int width_ = 80;
  int count_ = 0;
  std::string out_;  // the bytes of the operation being built; reused
};

}  // namespace fxref
