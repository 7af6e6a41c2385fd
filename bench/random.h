// The random numbers of the source generators: splitmix64, fully specified, so that
// the text is the same on every machine (the standard library's distributions are
// not).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fxref::bench {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool percent(int p) { return below(100) < p; }
  // 0 to n - 1, the front far more often than the back, as names are used in code:
  // a few loop indices and accumulators everywhere, most names a few times.
  int skewed(int n) {
    const double u = unit();
    return std::min(n - 1, static_cast<int>(n * u * u * u));
  }
  template <typename T>
  const T& pick(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(below(static_cast<int>(choices.size())))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace fxref::bench
