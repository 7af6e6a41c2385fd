#include "platform/printer_channel.h"

#include <charconv>

namespace fxref {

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
  for (char byte : bytes) {
    out_.push_back(byte);
    const auto code = static_cast<unsigned char>(byte);
    if (code == '\r') {
      count_ = 0;
    } else if (code >= 32 && ++count_ >= width_) {
      putLineEnd();
    }
  }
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
