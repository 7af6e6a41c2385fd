/*
 * Turns raw bytes into text that a terminal can show. Two tables give cp437Glyph its code points,
 * and appendVisible encodes them as UTF-8. visibleName sends a whole name through appendVisible,
 * while appendTerminalSafe uses it only for controlling bytes that textSequence has not accepted
 * as part of a UTF-8 character. No state is kept between calls, and output is appended to what the
 * string already holds.
 */
#include "platform/cp437.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace fxref {
namespace {

// clang-format off
constexpr std::array<char32_t, 32> LOW = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte - 128, so the order matters: byte 0x9B reads entry 27, U+00A2. No entry is below
// U+00A0, so a glyph is never itself a C1 control.
constexpr std::array<char32_t, 128> HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// clang-format on

}  // namespace

char32_t cp437Glyph(unsigned char byte) {
  if (byte < 32) return LOW[byte];
  if (byte == 127) return 0x2302;
  if (byte > 127) return HIGH[byte - 128];
  return byte;
}

void appendVisible(std::string& out, unsigned char byte) {
  if (byte >= 32 && byte < 127) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  const char32_t cp = cp437Glyph(byte);
  // Only NUL comes this way, as its glyph is the blank; every other glyph looked up here is U+00A0
  // or above.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Three bytes are enough because every glyph is below U+10000. ESC, for example, has U+2190,
    // which becomes E2 86 90.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string visibleName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (char byte : name) appendVisible(shown, static_cast<unsigned char>(byte));
  return shown;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of bytes that encodes no
// C1 control, or 0.
std::size_t textSequence(std::string_view bytes) {
  // The cast keeps bytes from 128 up from comparing as negative where char is signed. bytes must
  // not be empty, since the lead is read unchecked.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length;
  // These bounds apply to the second byte alone; later ones may be anything from 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // C2 80 to C2 9F: the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off at the end is refused without reading past it.
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void appendTerminalSafe(std::string& out, std::string_view bytes, bool utf8) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto code = static_cast<unsigned char>(bytes[i]);
    if (utf8 && code >= 0xC2) {
      if (const std::size_t length = textSequence(bytes.substr(i)); length > 0) {
        out.append(bytes.substr(i, length));
        i += length;
        continue;
      }
    }
    // After a refused sequence only one byte is consumed, and the next is judged afresh: in a cut
    // E2 82, E2 passes unchanged and 82 becomes a glyph.
    if (controlsTerminal(code)) {
      appendVisible(out, code);
    } else {
      out.push_back(static_cast<char>(code));
    }
    ++i;
  }
}

bool terminalTakesUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name;
    for (const char* c = value; *c != '\0'; ++c) {
      // Dropping dashes and case lets "en_US.UTF-8" and "en_US.utf8" both match.
      if (*c != '-') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    }
    // The first non-empty variable decides, even against a later one: LC_ALL=C with
    // LANG=en_US.UTF-8 gives false.
    return name.find("utf8") != std::string::npos;
  }
  return false;
}

// Takes no account of UTF-8, so the well-formed E2 82 AC also gives true, because of its 82.
bool anyControlsTerminal(std::string_view bytes) {
  for (char byte : bytes) {
    if (controlsTerminal(static_cast<unsigned char>(byte))) return true;
  }
  return false;
}

}  // namespace fxref
