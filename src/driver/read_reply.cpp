/*
 * Prompts for a console line and parses it into a reply, asking again until a line is accepted or
 * the input ends.
 */
#include "driver/read_reply.h"

namespace fxref {
namespace {

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanksAndTabs(std::string_view rest) {
  for (char c : rest) {
    if (!isBlankOrTab(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> parseReply(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && isBlankOrTab(line[start])) ++start;
  line.remove_prefix(start);

  if (!line.empty() && line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line.substr(1));
    if (!onlyBlanksAndTabs(line.substr(close + 1))) return std::nullopt;
    // The index close counts from the opening quote: "AB" gives close 3 and a reply of length 2.
    return std::string(line.substr(1, close - 1));
  }

  const std::size_t comma = line.find(',');
  std::string_view reply = line.substr(0, comma);
  if (comma != std::string_view::npos) return std::nullopt;  // the comma itself follows the reply
  while (!reply.empty() && reply.back() == ' ') reply.remove_suffix(1);
  return std::string(reply);
}

std::optional<std::string> readReply(Console& console, std::string_view prompt,
                                     std::optional<std::string> typed) {
  for (;;) {
    console.write(prompt);
    std::optional<std::string> line;
    if (typed) {
      line = std::move(typed);
      // A moved-from optional still holds a value, so without the reset the next pass after a
      // refusal would take it again instead of reading the console.
      typed.reset();
      console.write(*line);
      console.lineEnd();
    } else {
      line = console.readLine();
    }
    if (!line) return std::nullopt;
    // An empty line gives an empty string, which counts as a reply; only nullopt repeats the
    // prompt.
    if (auto reply = parseReply(*line)) return reply;
    console.writeLine("?Redo from start");
  }
}

}  // namespace fxref
