// Safe display of any byte: code page 437 glyphs for the control codes and for
// 127 to 255, so that no byte of a source file reaches a terminal as a control code.
#pragma once

#include <string>
#include <string_view>

namespace fxref {

// The Unicode code point that shows the byte.
char32_t cp437Glyph(unsigned char byte);
// Appends the byte as UTF-8 text that a terminal shows and never obeys.
void appendVisible(std::string& out, unsigned char byte);
// A name (of a file, a directory, a command) as the transcript shows it, every byte by
// appendVisible: what fxref says of a file on standard error can then never retitle or
// clear the terminal, however the file is named.
std::string visibleName(std::string_view name);

// True for a byte that a terminal would obey rather than show: ESC, the C1 controls
// (128 to 159, which also ends a control encoded in UTF-8) and the C0 controls other
// than tab, line feed, form feed and carriage return.
constexpr bool controlsTerminal(unsigned char byte) {
  if (byte < 32) return byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r';
  return byte >= 128 && byte < 160;
}
// Appends bytes for a terminal: every byte as it is, but those that would control the
// terminal as appendVisible shows them. For a terminal that reads UTF-8 (utf8), a
// well-formed UTF-8 sequence is text and goes whole (its continuation bytes may lie in
// 128 to 159), except the encoding of a C1 control (U+0080 to U+009F), which is shown
// byte by byte; any other terminal may obey a byte from 128 to 159 wherever it stands.
void appendTerminalSafe(std::string& out, std::string_view bytes, bool utf8);
// Whether the terminal of this process reads UTF-8, as the locale of the environment
// says (LC_ALL, LC_CTYPE, LANG, the first that is set).
bool terminalTakesUtf8();
// True when some byte of bytes would control a terminal.
bool anyControlsTerminal(std::string_view bytes);

}  // namespace fxref
