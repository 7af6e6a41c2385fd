// The lines a printer was sent, each without its CR LF; a page that does not end with a
// line end fails the test that reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fxref::test_support {

inline std::vector<std::string> printedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(text.substr(from, end - from));
  }
  EXPECT_EQ(from, text.size()) << "the page does not end with a line end";
  return lines;
}

}  // namespace fxref::test_support
