// The forms in which the views write the bytes of a source program, which can be any
// bytes at all, and the buffer they are written into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace fxref {

// The most bytes one source byte becomes in any of the forms below.
inline constexpr std::size_t MAX_FORM_BYTES = 6;

// HTML text: &, <, > and " as character references; the bytes that are not
// printable ASCII (0 to 31 and 127 to 255) as the code page 437 glyphs the console
// shows for them, in UTF-8; never a byte as it stands. Writes at out (room for
// MAX_FORM_BYTES bytes for each byte, and TextBuffer::SLACK more) and returns the end.
char* writeHtml(char* out, std::string_view bytes);

// The body of a JSON string (without its quotes), valid UTF-8 for any bytes: the quote
// and the backslash escaped, the control codes 0 to 31 and 127 as \u00XX, the bytes
// 128 to 255 as the characters U+0080 to U+00FF, so that the string encoded as Latin-1
// gives the bytes back.
char* writeJson(char* out, std::string_view bytes);

// The number in decimal (room for 20 bytes).
char* writeNumber(char* out, long long number);

// The same, appended to a string.
void appendHtml(std::string& out, std::string_view bytes);
void appendJson(std::string& out, std::string_view bytes);
void appendNumber(std::string& out, long long number);

// The fragment identifier of the row of a unit's index-th word (counted from 0 in the
// order the unit met them): letters only, one for the first 52 words and two for
// the next 2,704, so that it can never be mistaken for a statement's, which is its
// number.
void appendWordId(std::string& out, std::size_t index);
// The same, written at out (room for 16 bytes); returns the end.
char* writeWordId(char* out, std::size_t index);

// A number's decimal digits, made once and copied wherever the number stands again:
// a page writes each statement's number many times over.
struct Digits {
  std::array<char, 15> text;
  std::uint8_t size;
};
Digits digitsOf(int number);
// The digits of the number after a number of zero or more.
Digits nextDigits(const Digits& digits);

// Text being built, written through a pointer: room is made once for a piece of a
// known greatest size, then the piece is written without a test per byte.
class TextBuffer {
 public:
  // Every room has this many bytes more than asked for, so that a piece may be
  // written in whole words (put(Digits), writeHtml) past its end.
  static constexpr std::size_t SLACK = 16;

  TextBuffer() = default;
  TextBuffer(TextBuffer&& other) noexcept { swap(other); }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    TextBuffer(std::move(other)).swap(*this);
    return *this;
  }

  // Room for at least size more bytes after the end; returns where they go.
  char* room(std::size_t size) {
    if (capacity_ - size_ < size + SLACK) grow(size + SLACK);
    return data_.get() + size_;
  }
  // The text now ends at end (within the room made last).
  void commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void append(std::string_view text);

  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  // Room for size bytes in all, made now.
  void reserve(std::size_t size) {
    if (capacity_ < size + SLACK) grow(size + SLACK - size_);
  }
  void swap(TextBuffer& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void grow(std::size_t size);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes a piece into room made for it.
inline char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes the digits; as room for them counts sizeof(Digits), all of which is written.
inline char* put(char* out, const Digits& digits) {
  std::memcpy(out, &digits, sizeof digits);
  return out + digits.size;
}

}  // namespace fxref
