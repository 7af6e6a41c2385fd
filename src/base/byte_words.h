// Tests on eight bytes of text at a time. A word holds its bytes in text order (byte k
// in bits 8k to 8k + 7, whatever the machine's byte order), and each test leaves the
// high bit of every byte that passes it, exactly: no carry or borrow crosses from one
// byte into the next, so the lowest marked byte is the first in the text that passes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fxref::byte_words {

inline constexpr std::uint64_t ONES = 0x0101010101010101;
inline constexpr std::uint64_t LOWS = 0x7F7F7F7F7F7F7F7F;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080;

// The eight bytes from at.
inline std::uint64_t load(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The bytes that are not zero.
constexpr std::uint64_t nonzero(std::uint64_t word) {
  return (((word & LOWS) + LOWS) | word) & HIGHS;
}

// The bytes equal to byte.
constexpr std::uint64_t equal(std::uint64_t word, unsigned char byte) {
  return ~nonzero(word ^ (ONES * byte)) & HIGHS;
}

// The bytes below limit (at most 128).
constexpr std::uint64_t below(std::uint64_t word, unsigned char limit) {
  return ~(((word & LOWS) + ONES * (0x80 - limit)) | word) & HIGHS;
}

// The offset of the first marked byte; 8 when none is.
constexpr std::size_t first(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// The marks as eight bits, byte k's in bit k.
constexpr std::uint64_t pack(std::uint64_t marks) {
  // Every bit of the product lands in a place of its own, so nothing carries: the top
  // byte collects the marks.
  return ((marks >> 7) * 0x0102040810204080) >> 56;
}

// Sixteen bytes of text at a time, each test giving a bit a byte: byte k's in bit k.
// Block is VectorBlock where the machine has vector compares (SSE2, on every x86-64),
// otherwise WordBlock, made of the word tests above; both give the same bits.
class WordBlock {
 public:
  static constexpr std::size_t SIZE = 16;

  explicit WordBlock(const char* at) : low_(load(at)), high_(load(at + 8)) {}

  // The bytes equal to byte.
  std::uint32_t equal(char byte) const {
    const auto code = static_cast<unsigned char>(byte);
    return combine(byte_words::equal(low_, code), byte_words::equal(high_, code));
  }
  // The bytes from first to last, last below 127.
  std::uint32_t within(char first, char last) const {
    const auto passes = [first, last](std::uint64_t word) {
      return below(word, static_cast<unsigned char>(last + 1)) &
             ~below(word, static_cast<unsigned char>(first));
    };
    return combine(passes(low_), passes(high_));
  }

 private:
  static std::uint32_t combine(std::uint64_t low, std::uint64_t high) {
    return static_cast<std::uint32_t>(pack(low) | pack(high) << 8);
  }

  std::uint64_t low_;
  std::uint64_t high_;
};

#if defined(__SSE2__)
class VectorBlock {
 public:
  static constexpr std::size_t SIZE = 16;

  explicit VectorBlock(const char* at)
      : bytes_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) {}

  std::uint32_t equal(char byte) const { return bits(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(byte))); }
  std::uint32_t within(char first, char last) const {
    // As signed bytes: those of 128 and more are negative, so below first.
    const __m128i fromFirst = _mm_cmpgt_epi8(bytes_, _mm_set1_epi8(static_cast<char>(first - 1)));
    const __m128i toLast = _mm_cmplt_epi8(bytes_, _mm_set1_epi8(static_cast<char>(last + 1)));
    return bits(_mm_and_si128(fromFirst, toLast));
  }

 private:
  static std::uint32_t bits(__m128i marks) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(marks));
  }

  __m128i bytes_;
};
using Block = VectorBlock;
#else
using Block = WordBlock;
#endif

}  // namespace fxref::byte_words
