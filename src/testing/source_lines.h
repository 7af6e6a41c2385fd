// Reads every line left in an open source file, for tests that compare them whole.
#pragma once

#include <string>
#include <vector>

#include "platform/source_file.h"

namespace fxref::test_support {

inline std::vector<std::string> readAllLines(SourceFile& file) {
  std::vector<std::string> lines;
  std::string line;
  while (!file.atEnd()) {
    file.readLine(line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace fxref::test_support
