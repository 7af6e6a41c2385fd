// A plain model of the rules by which the source file is read into lines, each rule a
// pass of its own, written to be obviously right rather than fast.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fxref::fuzz {

inline constexpr std::size_t MODEL_LINE_LIMIT = 255;

// The lines that a file of these bytes holds, in order.
inline std::vector<std::string> modelLines(std::string_view bytes) {
  // NUL is dropped before any other rule looks at the bytes.
  std::string kept;
  for (char c : bytes) {
    if (c != '\0') kept.push_back(c);
  }
  // Ctrl-Z ends the file: neither it nor anything after it is read.
  if (const std::size_t stop = kept.find('\x1a'); stop != std::string::npos) kept.resize(stop);

  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < kept.size()) {  // a line is begun whenever a character is left
    std::string line;
    while (at < kept.size() && line.size() < MODEL_LINE_LIMIT) {
      const char c = kept[at++];
      if (c == '\r') {
        // One line feed right after the carriage return belongs to it.
        if (at < kept.size() && kept[at] == '\n') ++at;
        break;
      }
      if (c == '\n') break;  // a line feed alone ends a line too
      line.push_back(c);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace fxref::fuzz
