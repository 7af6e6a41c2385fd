#include "platform/printer_channel.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace fxref {
namespace {

// True when every byte is counted (code 32 or more): whole words are checked eight
// bytes at a time.
bool allCounted(std::string_view bytes) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGHS = 0x8080808080808080;
  std::size_t i = 0;
  for (; bytes.size() - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (((word - ONES * 32) & ~word & HIGHS) != 0) return false;  // a byte below 32
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 32) return false;
  }
  return true;
}

}  // namespace

PrinterChannel::PrinterChannel(PrinterPort& port) : port_(port) { out_.reserve(512); }

void PrinterChannel::setWidth(int width) {
  port_.connect();
  width_ = width;
}

void PrinterChannel::printText(std::string_view item) {
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  send();
}

void PrinterChannel::printLine(std::string_view item) {
  if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) putLineEnd();
  put(item);
  putLineEnd();
  send();
}

void PrinterChannel::lineEnd() {
  putLineEnd();
  send();
}

void PrinterChannel::printBlanks(int count) {
  for (int i = count % width_; i > 0; --i) put(" ");
  send();
}

void PrinterChannel::printNumber(int number) {
  putNumber(number);
  send();
}

void PrinterChannel::printNumberLine(int number) {
  putNumber(number);
  putLineEnd();
  send();
}

void PrinterChannel::flush() { port_.flush(); }

void PrinterChannel::put(std::string_view bytes) {
  // Most items are plain text that leaves room on the line: taken whole.
  if (bytes.size() < static_cast<std::size_t>(width_ - count_) && allCounted(bytes)) {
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
  out_.append("\r\n");
  count_ = 0;
}

void PrinterChannel::putNumber(int number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::string_view text(digits, end - digits);
  if (text.size() > 5) {
    put("%");
  } else {
    for (auto pad = 5 - text.size(); pad > 0; --pad) put(" ");
  }
  put(text);
}

void PrinterChannel::send() {
  // The port takes the bytes into its queue even when sending them fails, so the
  // operation's bytes are never offered twice by the channel itself.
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
