#include "base/byte_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace fxref::byte_words {
namespace {

// The bits a byte-by-byte look at the sixteen bytes gives.
template <typename Passes>
std::uint32_t expectedBits(const std::array<char, 16>& bytes, Passes passes) {
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (passes(static_cast<unsigned char>(bytes[k]))) bits |= 1U << k;
  }
  return bits;
}

// Bytes next to the ones tested for, and at the edges where a carry or a borrow
// between bytes, or a signed compare, would go wrong.
constexpr std::array<unsigned char, 16> AWKWARD = {0x00, 0x01, 0x1F, 0x20, 0x21, 0x25, 0x26, 0x27,
                                                   0x2D, 0x2E, 0x7F, 0x80, 0x81, 0xA0, 0xA6, 0xFF};

TEST(ByteWords, BlocksMarkExactlyTheBytesThatPass) {
  std::mt19937 random(16);
  std::uniform_int_distribution<int> pick(0, 2 * static_cast<int>(AWKWARD.size()) - 1);
  for (int n = 0; n < 20000; ++n) {
    std::array<char, 16> bytes;
    for (char& byte : bytes) {
      const int choice = pick(random);
      byte = static_cast<char>(choice < static_cast<int>(AWKWARD.size())
                                   ? AWKWARD[choice]
                                   : static_cast<unsigned char>(random()));
    }
    const WordBlock words(bytes.data());
    const Block block(bytes.data());
    for (const unsigned char sought : {0x00, 0x20, 0x27, 0x2F, 0x3D, 0x7F, 0x80, 0xFF}) {
      const std::uint32_t expected =
          expectedBits(bytes, [sought](unsigned char byte) { return byte == sought; });
      ASSERT_EQ(words.equal(static_cast<char>(sought)), expected) << "equal " << int{sought};
      ASSERT_EQ(block.equal(static_cast<char>(sought)), expected) << "equal " << int{sought};
    }
    for (const auto& [first, last] :
         {std::pair{'&', '-'}, std::pair{'\0', '\x7E'}, std::pair{'A', 'A'}}) {
      // Copied, since not every compiler captures a structured binding.
      const std::uint32_t expected =
          expectedBits(bytes, [first = first, last = last](unsigned char byte) {
            return byte >= static_cast<unsigned char>(first) &&
                   byte <= static_cast<unsigned char>(last);
          });
      ASSERT_EQ(words.within(first, last), expected) << "within " << int{first} << " " << int{last};
      ASSERT_EQ(block.within(first, last), expected) << "within " << int{first} << " " << int{last};
    }
  }
}

TEST(ByteWords, WordTestsMarkTheFirstPassingByte) {
  // A byte that passes, after others that do not, is the first marked however the
  // bytes around it borrow.
  for (int at = 0; at < 8; ++at) {
    for (const unsigned char other : AWKWARD) {
      if (other < 27 || other == 0x20) continue;
      std::array<char, 8> bytes;
      bytes.fill(static_cast<char>(other));
      bytes[static_cast<std::size_t>(at)] = ' ';
      EXPECT_EQ(first(equal(load(bytes.data()), ' ')), static_cast<std::size_t>(at));
      bytes[static_cast<std::size_t>(at)] = '\r';
      EXPECT_EQ(first(below(load(bytes.data()), 27)), static_cast<std::size_t>(at));
      EXPECT_EQ(pack(below(load(bytes.data()), 27)), 1U << at);
    }
  }
}

}  // namespace
}  // namespace fxref::byte_words
