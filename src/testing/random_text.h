// Random statement texts for property tests: up to maxPieces pieces drawn from a
// biased alphabet, one in sixteen of them replaced by a random byte.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace fxref::test_support {

inline std::string randomText(std::mt19937& random, const std::vector<std::string>& pieces,
                              int maxPieces) {
  std::string text;
  const int count = std::uniform_int_distribution<int>(0, maxPieces)(random);
  for (int i = 0; i < count; ++i) {
    if (random() % 16 == 0) {
      text += static_cast<char>(random() % 256);
    } else {
      text += pieces[random() % pieces.size()];
    }
  }
  return text;
}

}  // namespace fxref::test_support
