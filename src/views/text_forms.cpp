#include "views/text_forms.h"

#include <array>
#include <charconv>
#include <cstring>

#include "platform/cp437.h"

namespace fxref {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Printable ASCII other than the characters of HTML markup.
constexpr std::array<bool, 256> STANDS_FOR_ITSELF = [] {
  std::array<bool, 256> table{};
  for (int c = 32; c < 127; ++c) table[c] = c != '&' && c != '<' && c != '>' && c != '"';
  return table;
}();

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename Write>
void appendThrough(std::string& out, std::string_view bytes, Write write) {
  const std::size_t at = out.size();
  out.resize(at + MAX_FORM_BYTES * bytes.size() + 20);
  char* end = write(out.data() + at, bytes);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

char* writeHtml(char* out, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (STANDS_FOR_ITSELF[c]) [[likely]] {
      *out++ = byte;
      continue;
    }
    switch (c) {
      case '&':
        out = put(out, "&amp;");
        break;
      case '<':
        out = put(out, "&lt;");
        break;
      case '>':
        out = put(out, "&gt;");
        break;
      case '"':
        out = put(out, "&quot;");
        break;
      default: {
        std::string glyph;
        appendVisible(glyph, c);
        out = put(out, glyph);
      }
    }
  }
  return out;
}

char* writeJson(char* out, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = byte;
    } else if (c < 32 || c == 127) {
      out = put(out, "\\u00");
      *out++ = HEX[c >> 4];
      *out++ = HEX[c & 15];
    } else if (c < 128) {
      *out++ = byte;
    } else {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

char* writeNumber(char* out, long long number) { return std::to_chars(out, out + 20, number).ptr; }

void appendHtml(std::string& out, std::string_view bytes) { appendThrough(out, bytes, writeHtml); }
void appendJson(std::string& out, std::string_view bytes) { appendThrough(out, bytes, writeJson); }

void appendNumber(std::string& out, long long number) {
  char digits[20];
  out.append(digits, writeNumber(digits, number));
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

void TextBuffer::append(std::string_view text) {
  char* at = room(text.size());
  std::memcpy(at, text.data(), text.size());
  commit(at + text.size());
}

void TextBuffer::grow(std::size_t size) {
  const std::size_t capacity = std::max(2 * capacity_, size_ + size + 4096);
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace fxref
