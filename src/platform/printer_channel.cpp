#include "platform/printer_channel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace fxref {
namespace {

constexpr std::string_view BLANKS =
    "                                                                ";

}  // namespace

PrinterChannel::PrinterChannel(PrinterPort& port) : port_(port) { out_.reserve(512); }

void PrinterChannel::setWidth(int width) {
  port_.connect();
  width_ = width;
}

void PrinterChannel::printTextInRuns(std::string_view item) {
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  send();
}

void PrinterChannel::printLineInRuns(std::string_view item) {
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  putLineEnd();
  send();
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

void PrinterChannel::printNumberInRuns(int number) {
  NumberField field;
  put(formatNumber(number, field));
  send();
}

void PrinterChannel::printNumberLineInRuns(int number) {
  NumberField field;
  put(formatNumber(number, field));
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
  char* const bytes = field.bytes.data();
  if (static_cast<std::uint32_t>(number) <= FIELD_MAX) {
    const std::uint64_t word = fieldWord(static_cast<std::uint32_t>(number));
    for (int i = 0; i < FIELD_WIDTH; ++i) bytes[i] = static_cast<char>(word >> 8 * i);
    field.end = FIELD_WIDTH;
    return {bytes, field.end};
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
