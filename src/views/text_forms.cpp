#include "views/text_forms.h"

#include <charconv>

#include "platform/cp437.h"

namespace fxref {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void appendHtml(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c >= 32 && c < 127) {
          out.push_back(byte);
        } else {
          appendVisible(out, c);
        }
    }
  }
}

void appendJson(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(byte);
    } else if (c < 32 || c == 127) {
      out += "\\u00";
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 15]);
    } else if (c < 128) {
      out.push_back(byte);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

void appendAnchor(std::string& out, std::string_view name) {
  out += "n-";
  for (const char byte : name) {
    const auto c = static_cast<unsigned char>(byte);
    if (isAsciiAlnum(c)) {
      out.push_back(byte);
    } else {
      out.push_back('_');
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 15]);
    }
  }
}

void appendNumber(std::string& out, long long number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, result.ptr);
}

}  // namespace fxref
