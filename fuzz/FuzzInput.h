// A front-to-back reader of fuzz input bytes. Every read succeeds: past the end it yields zeros,
// so that any byte string decodes into some sequence of calls. Numbers are drawn either from a
// small table of values that matter to the library (grid wavelengths, ids, FLT_MIN, FLT_MAX,
// NaN, infinities) or from raw bytes, so that short inputs reach the interesting cases.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tintrate::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool done() const { return m_pos >= m_size; }

  std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

  /// The next sizeof(T) bytes as a T, zeros past the end (as byte() gives them).
  template <typename T>
  T raw() {
    unsigned char bytes[sizeof(T)] = {};
    const std::size_t left = m_pos < m_size ? m_size - m_pos : 0;
    const std::size_t n = left < sizeof(T) ? left : sizeof(T);
    if (n > 0) std::memcpy(bytes, m_data + m_pos, n);
    m_pos += n;
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  bool flag() { return (byte() & 1) != 0; }

  /// An integer: one of the values the library tests for, a small number or raw 32 bits.
  int integer() {
    static constexpr int kInteresting[] = {
        0,     1,     2,     3,       4,       5,           6,           7,      -1,  -2,
        8,     9,     10,    11,      12,      13,          14,          15,     16,  17,
        18,    19,    20,    21,      100,     101,         102,         201,    202, 203,
        401,   402,   502,   503,     504,     505,         300,         301,    359, 360,
        370,   380,   390,   400,     410,     420,         450,         500,    520, 540,
        560,   680,   700,   710,     770,     780,         781,         790,    799, 800,
        942,   999,   1000,  9999,    10000,   10001,       -10000,      -10001, 255, 256,
        65534, 65535, 65536, INT_MAX, INT_MIN, INT_MAX - 5, INT_MIN + 5, -360,   -780};
    constexpr std::uint8_t kCount = sizeof(kInteresting) / sizeof(kInteresting[0]);
    const std::uint8_t selector = byte();
    if (selector < kCount) return kInteresting[selector];
    if (selector < 240) return selector - kCount;  // 0 .. 150 or so
    return raw<std::int32_t>();
  }

  /// An integer in [lo, hi] most of the time, any integer otherwise.
  int inRangeMostly(int lo, int hi) {
    const std::uint8_t selector = byte();
    if (selector < 224) return lo + selector % (hi - lo + 1);
    return integer();
  }

  /// A double: special values, plain numbers on the scales the library uses, or raw bits.
  double real() {
    static const double kInteresting[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        50.0,
        100.0,
        -100.0,
        95.047,
        108.883,
        1.0e-38,
        FLT_MIN,
        FLT_MAX,
        -FLT_MAX,
        DBL_MAX,
        -DBL_MAX,
        DBL_MIN,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1.0e300,
        -1.0e300,
        1.0e-300,
        2147483648.0,
        -2147483649.0,
        1.0e20,
        0.3127,
        0.329,
        1.0e-37,
    };
    constexpr std::uint8_t kCount = sizeof(kInteresting) / sizeof(kInteresting[0]);
    const std::uint8_t selector = byte();
    if (selector < kCount) return kInteresting[selector];
    if (selector < 200) return (selector - kCount) * 0.75;  // 0 .. 127.5
    if (selector < 236) return (selector - 200) * 0.03125 - 0.5;
    return raw<double>();
  }

  float single() { return static_cast<float>(real()); }

  /// A vector length: empty, short, the grid sizes and their neighbours, or longer than 401.
  std::size_t length(std::size_t limit) {
    static constexpr std::size_t kInteresting[] = {0,  1,  2,  3,   4,   5,   6,   21,  31, 42,
                                                   43, 44, 85, 100, 400, 401, 402, 421, 500};
    constexpr std::uint8_t kCount = sizeof(kInteresting) / sizeof(kInteresting[0]);
    const std::uint8_t selector = byte();
    std::size_t n = selector < kCount ? kInteresting[selector] : selector - kCount;
    if (selector == 255) n = raw<std::uint16_t>();
    return n > limit ? limit : n;
  }

  /// A vector of doubles filled in one of several modes, so that long vectors cost few bytes.
  std::vector<double> values(std::size_t limit = 1024) {
    const std::size_t n = length(limit);
    std::vector<double> v(n);
    switch (byte() % 4) {
      case 0: {  // constant
        const double c = real();
        for (double& x : v) x = c;
        break;
      }
      case 1: {  // ramp
        const double start = real(), step = real();
        for (std::size_t i = 0; i < n; ++i) v[i] = start + step * static_cast<double>(i);
        break;
      }
      case 2: {  // constant with a few values poked in
        const double c = real();
        for (double& x : v) x = c;
        const int pokes = byte() % 8;
        for (int p = 0; p < pokes && n > 0; ++p) v[byte() % n] = real();
        break;
      }
      default:  // every value from the input
        for (double& x : v) x = real();
        break;
    }
    return v;
  }

  /// Fills `count` doubles in place (the fixed-size arrays of the host contract): a constant or
  /// a ramp, with a few values poked in.
  void fill(double* out, std::size_t count) {
    const double start = real();
    const double step = flag() ? real() : 0.0;
    for (std::size_t i = 0; i < count; ++i) out[i] = start + step * static_cast<double>(i);
    const int pokes = byte() % 8;
    for (int p = 0; p < pokes && count > 0; ++p) out[byte() % count] = real();
  }

  std::string text(std::size_t limit) {
    std::size_t n = byte();
    if (n == 255) n = raw<std::uint16_t>();
    if (n > limit) n = limit;
    std::string s;
    for (std::size_t i = 0; i < n && !done(); ++i) s.push_back(static_cast<char>(byte()));
    return s;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace tintrate::fuzz
