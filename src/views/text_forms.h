// The forms in which the views write the bytes of a source program, which can be any
// bytes at all.
#pragma once

#include <string>
#include <string_view>

namespace fxref {

// HTML text: &, <, > and " as character references; the bytes that are not
// printable ASCII (0 to 31 and 127 to 255) as the code page 437 glyphs the console
// shows for them, in UTF-8; never a byte as it stands.
void appendHtml(std::string& out, std::string_view bytes);

// The body of a JSON string (without its quotes), valid UTF-8 for any bytes: the quote
// and the backslash escaped, the control codes 0 to 31 and 127 as \u00XX, the bytes
// 128 to 255 as the characters U+0080 to U+00FF, so that the string encoded as Latin-1
// gives the bytes back.
void appendJson(std::string& out, std::string_view bytes);

// The fragment identifier of a name's row in a unit's table: "n-" and the name with
// its letters and digits as they are and every other byte as "_" and two upper-case
// hexadecimal digits. Distinct names give distinct identifiers, and an identifier
// needs no escaping in HTML or in a URL.
void appendAnchor(std::string& out, std::string_view name);

// The number in decimal.
void appendNumber(std::string& out, long long number);

}  // namespace fxref
