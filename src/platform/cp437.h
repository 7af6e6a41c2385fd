// Safe display of any byte: code page 437 glyphs for the control codes and for
// 127 to 255, so that no byte of a source file reaches a terminal as a control code.
#pragma once

#include <string>

namespace fxref {

// The Unicode code point that shows the byte.
char32_t cp437Glyph(unsigned char byte);
// Appends the byte as UTF-8 text that a terminal shows and never obeys.
void appendVisible(std::string& out, unsigned char byte);

}  // namespace fxref
