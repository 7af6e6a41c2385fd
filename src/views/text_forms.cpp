/*
 * Turns source bytes, numbers and word indexes into page text. The write functions go through a
 * bare pointer, check no capacity and return the new end, so the caller makes the room first; the
 * append functions wrap them for a std::string. HTML is copied from a table of 256 ready forms
 * filled at static initialization, while JSON is decided byte by byte. Digits are counted on in
 * place, without dividing the number again.
 */
#include "views/text_forms.h"

#include <array>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"

namespace fxref {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Each byte's HTML form, in UTF-8, and its size in the last byte: written whole, eight
// bytes at a time, and the end moved on by the size.
struct Form {
  std::array<char, 8> bytes;
};
static_assert(sizeof(Form) == 8);

std::array<Form, 256> makeForms() {
  std::array<Form, 256> forms{};
  for (int c = 0; c < 256; ++c) {
    std::string form;
    switch (c) {
      case '&':
        form = "&amp;";
        break;
      case '<':
        form = "&lt;";
        break;
      case '>':
        form = "&gt;";
        break;
      case '"':
        form = "&quot;";
        break;
      default:
        appendVisible(form, static_cast<unsigned char>(c));
    }
    // The longest entity, &quot;, takes bytes 0 to 5, which leaves byte 7 free for the size.
    std::memcpy(forms[c].bytes.data(), form.data(), form.size());
    forms[c].bytes[7] = static_cast<char>(form.size());
  }
  return forms;
}

const std::array<Form, 256> FORMS = makeForms();

template <typename Write>
void appendThrough(std::string& out, std::string_view bytes, Write write) {
  const std::size_t at = out.size();
  // Sized for the worst case, then cut back to the end that write returns: A<B in HTML adds 3 * 6
  // + 16 = 34 bytes and keeps 6.
  out.resize(at + MAX_FORM_BYTES * bytes.size() + TextBuffer::SLACK);
  char* end = write(out.data() + at, bytes);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

char* writeHtml(char* out, std::string_view bytes) {
  for (const char byte : bytes) {
    const Form& form = FORMS[static_cast<unsigned char>(byte)];
    // Eight bytes are copied whatever the size; the next form overwrites the surplus, and the last
    // one's runs into the slack.
    std::memcpy(out, form.bytes.data(), sizeof form);
    out += form.bytes[7];
  }
  return out;
}

// A byte from 128 up is split into its top two bits and its low six: 0xE9 gives 0xC3 0xA9.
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

// The longest value, -9223372036854775808, has exactly 20 characters. No terminating zero is
// written.
char* writeNumber(char* out, long long number) { return std::to_chars(out, out + 20, number).ptr; }

void appendHtml(std::string& out, std::string_view bytes) { appendThrough(out, bytes, writeHtml); }
void appendJson(std::string& out, std::string_view bytes) { appendThrough(out, bytes, writeJson); }

void appendNumber(std::string& out, long long number) {
  char digits[20];
  out.append(digits, writeNumber(digits, number));
}

char* writeWordId(char* out, std::size_t index) {
  constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Counted as numbers are, but with no zero: a, ..., Z, aa, ab, ...
  char letters[16];
  char* first = std::end(letters);
  // Index 52 starts with n = 53: 52 % 52 gives a, n becomes 1, which gives a second a, then 0 ends
  // the loop.
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / LETTERS.size()) {
    *--first = LETTERS[(n - 1) % LETTERS.size()];
  }
  return put(out, std::string_view(first, static_cast<std::size_t>(std::end(letters) - first)));
}

void appendWordId(std::string& out, std::size_t index) {
  char id[16];
  out.append(id, writeWordId(id, index));
}

Digits digitsOf(int number) {
  Digits digits{};
  digits.size =
      static_cast<std::uint8_t>(writeNumber(digits.text.data(), number) - digits.text.data());
  return digits;
}

Digits nextDigits(const Digits& digits) {
  Digits next = digits;
  int at = next.size - 1;
  // The carry runs from the right: 4999 becomes 4000 here, then the 4 is raised to give 5000.
  for (; at >= 0 && next.text[static_cast<std::size_t>(at)] == '9'; --at) {
    next.text[static_cast<std::size_t>(at)] = '0';
  }
  if (at >= 0) {
    ++next.text[static_cast<std::size_t>(at)];
  } else {  // all nines: one digit more
    next.text[next.size++] = '0';
    next.text[0] = '1';
  }
  return next;
}

void TextBuffer::append(std::string_view text) {
  char* at = room(text.size());
  std::memcpy(at, text.data(), text.size());
  commit(at + text.size());
}

void TextBuffer::grow(std::size_t size) {
  const std::size_t capacity = std::max(2 * capacity_, size_ + size + 4096);
  std::unique_ptr<char[]> data(new char[capacity]);
  // Only committed bytes move, so a piece still being written is lost, and pointers from an
  // earlier room() no longer hold. A new buffer has no data to copy from.
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace fxref
