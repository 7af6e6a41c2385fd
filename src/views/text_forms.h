// The forms in which the views write the bytes of a source program, which can be any
// bytes at all, and the buffer they are written into.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace fxref {

// The most bytes one source byte becomes in any of the forms below.
inline constexpr std::size_t MAX_FORM_BYTES = 6;

// HTML text: &, <, > and " as character references; the bytes that are not
// printable ASCII (0 to 31 and 127 to 255) as the code page 437 glyphs the console
// shows for them, in UTF-8; never a byte as it stands. Writes at out (room for
// MAX_FORM_BYTES bytes for each byte) and returns the end.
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

// The fragment identifier of a name's row in a unit's table: "n-" and the name with
// its letters and digits as they are and every other byte as "_" and two upper-case
// hexadecimal digits. Distinct names give distinct identifiers, and an identifier
// needs no quotes or escapes in HTML or in a URL.
void appendAnchor(std::string& out, std::string_view name);

// Text being built, written through a pointer: room is made once for a piece of a
// known greatest size, then the piece is written without a test per byte.
class TextBuffer {
 public:
  // Room for at least size more bytes after the end; returns where they go.
  char* room(std::size_t size) {
    if (capacity_ - size_ < size) grow(size);
    return data_.get() + size_;
  }
  // The text now ends at end (within the room made last).
  void commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void append(std::string_view text);

  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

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

}  // namespace fxref
