// Decimal text of doubles, exact and fast for the common short cases: the tool's readers and
// writers and the benchmarks of their floor share them. Each gives what std::from_chars /
// std::to_chars give, bit for bit, and declines (returns false) outside its range.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

namespace tintrate::cli {

namespace detail {

// The largest |value| * 10^decimals written through the integer nearest to it.
inline constexpr double kLargestScaled = 4503599627370496.0;  // 2^52
inline constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                          1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// The integer nearest to y, ties to even, for |y| < 2^52: adding and taking away 2^52 with the
// sign of y rounds away the fraction in the default rounding mode (nearbyint without the
// library call, and without a branch on the sign).
inline double nearestInteger(double y) {
  const double shift = std::copysign(kLargestScaled, y);
  return (y + shift) - shift;
}

// 10^k as integers, k = 0 .. 19, computed when compiled.
inline constexpr std::array<std::uint64_t, 20> kIntegerPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;  // wraps (unsigned) after the last
  }
  return powers;
}();

// "00", "01" ... "99": two digits at a time, computed when compiled.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The number of decimal digits of u < 2^63 (0 for 0): floor(log10(2^b)) from the bit width b,
// which is the digit count or one short of it, then one comparison, taken from the sign of a
// difference so that it stays without a branch.
inline int decimalDigits(std::uint64_t u) {
  const int bits = std::bit_width(u | 1u);
  const int guess = (bits * 1233) >> 12;  // 1233 / 4096 is log10(2) closely enough up to b = 63
  return guess + static_cast<int>((kIntegerPowersOfTen[guess] - 1 - u) >> 63);
}

// Two digits of x < 100 as they lie in memory, the first in the lowest byte.
inline std::uint32_t digitPair(std::uint64_t x) {
  std::uint16_t pair = 0;
  std::memcpy(&pair, kDigitPairs.data() + 2 * x, 2);
  return pair;
}

}  // namespace detail

// The fixed notation of a value whose scaled magnitude |value| * 10^decimals is below 2^52,
// from the integer nearest to the exact product: y = fl(value * 10^decimals) and its exact
// error e = fma(value, 10^decimals, -y) give value * 10^decimals = y + e. With n the integer
// nearest to y (ties to even), y - n is exact and, unless it is ±1/2, at least ulp(y) short of
// ±1/2 while |e| <= ulp(y) / 2, so n is the integer nearest to the exact product; at ±1/2 the
// sign of e decides, and an exact tie goes to the even neighbour, as the correctly rounded
// decimal does. The digits of n / 10^decimals and of n mod 10^decimals are then written in
// order. Written at out, which has room for kScaledFixedRoom characters (the text is at most
// 20 of them; characters after it may be overwritten); returns the end of the text, or
// nullptr (nothing written) otherwise. Decimals from 0 to 17, as an int or, where a caller
// knows them in advance, as a constant (std::integral_constant), which turns the divisions by
// 10^decimals into multiplications and unrolls the digits after the point.
inline constexpr std::size_t kScaledFixedRoom = 24;
inline constexpr int kMaxScaledDecimals = 17;
static_assert(std::size(detail::kPowersOfTen) == kMaxScaledDecimals + 1);
template <class Decimals>
inline char* writeScaledFixed(char* out, double value, Decimals decimals) {
  const double scale = detail::kPowersOfTen[decimals];
  const double y = value * scale;
  if (!(std::fabs(y) < detail::kLargestScaled)) return nullptr;
  double n = detail::nearestInteger(y);
  const double half = y - n;
  if (std::fabs(half) == 0.5) {
    const double e = std::fma(value, scale, -y);
    if (half == 0.5 && e > 0.0) n += 1.0;
    if (half == -0.5 && e < 0.0) n -= 1.0;
  }
  const auto digits = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::fabs(n)));
  const std::uint64_t unit = detail::kIntegerPowersOfTen[decimals];
  std::uint64_t whole = digits / unit;
  std::uint64_t fraction = digits - whole * unit;
  char* p = out;
  *p = '-';
  p += n < 0.0 ? 1 : 0;  // a value rounding to zero has no sign
  // At least one digit stands before the point: whole | 1 has the digits of whole, or one.
  const int length = detail::decimalDigits(whole | 1u);
  bool written = false;
  if constexpr (std::endian::native == std::endian::little) {
    if (whole < 10000) {
      // Four digits with their leading zeros, shifted out, in one store; the characters past
      // the text are overwritten next or lie beyond its end, in the room.
      const std::uint32_t four =
          (detail::digitPair(whole / 100) | (detail::digitPair(whole % 100) << 16)) >>
          (8 * (4 - length));
      std::memcpy(p, &four, sizeof four);
      written = true;
    }
  }
  if (!written) {
    // Two digits at a time from the last.
    char* q = p + length;
    for (; whole >= 100; whole /= 100) {
      q -= 2;
      std::memcpy(q, detail::kDigitPairs.data() + 2 * (whole % 100), 2);
    }
    if (whole >= 10) {
      std::memcpy(q - 2, detail::kDigitPairs.data() + 2 * whole, 2);
    } else {
      q[-1] = static_cast<char>('0' + whole);
    }
  }
  p += length;
  if (decimals > 0) {
    *p++ = '.';
    char* q = p + decimals;
    int d = decimals;
    for (; d >= 2; d -= 2) {
      q -= 2;
      std::memcpy(q, detail::kDigitPairs.data() + 2 * (fraction % 100), 2);
      fraction /= 100;
    }
    if (d == 1) q[-1] = static_cast<char>('0' + fraction);
    p += decimals;
  }
  return p;
}

// f(std::integral_constant<int, d>()) for a number of decimals d from 0 to 4, the common
// counts, and f(decimals) for any other.
template <class F>
inline decltype(auto) withDecimals(int decimals, F&& f) {
  switch (decimals) {
    case 0:
      return f(std::integral_constant<int, 0>());
    case 1:
      return f(std::integral_constant<int, 1>());
    case 2:
      return f(std::integral_constant<int, 2>());
    case 3:
      return f(std::integral_constant<int, 3>());
    case 4:
      return f(std::integral_constant<int, 4>());
    default:
      return f(decimals);
  }
}

// The same for a number of decimals known only at run time: the common counts as constants.
inline char* writeScaledFixed(char* out, double value, int decimals) {
  return withDecimals(decimals, [&](auto count) {
    return writeScaledFixed<decltype(count)>(out, value, count);  // the template, for an int too
  });
}

// writeScaledFixed appended to a string; false (nothing appended) where it declines.
inline bool appendScaledFixed(std::string& out, double value, int decimals) {
  char text[kScaledFixedRoom];
  const char* const end = writeScaledFixed(text, value, decimals);
  if (end == nullptr) return false;
  out.append(text, static_cast<std::size_t>(end - text));
  return true;
}

namespace detail {

// Eight characters at p as an integer, the first in the lowest byte.
inline std::uint64_t loadEight(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The digits of eight characters (first in the lowest byte) as 0 .. 9 per byte, other bytes
// as 10 or more: '0' .. '9' are 0x30 .. 0x39.
inline std::uint64_t digitBytes(std::uint64_t w) { return w ^ 0x3030303030303030u; }

// The high bit of each byte of digitBytes() that is not a digit (10 or more), without carries
// between bytes ((t & 0x7F) + 0x76 stays below 0x100).
inline std::uint64_t nonDigits(std::uint64_t t) {
  return (((t & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | t) & 0x8080808080808080u;
}

// How many of the eight bytes of digitBytes() at the start are digits (0 .. 8).
inline int leadingDigits(std::uint64_t t) {
  const std::uint64_t high = nonDigits(t);
  return high == 0 ? 8 : std::countr_zero(high) / 8;
}

// The value of eight digits 0 .. 9, one per byte, the first in the lowest: combined in pairs,
// fours and eights by three multiplications, the eight-digit form within a 64-bit word of
// D. Lemire, "Number parsing at a gigabyte per second", Software: Practice and Experience 51
// (2021).
inline std::uint64_t eightDigitsValue(std::uint64_t v) {
  v = v * 10 + (v >> 8);  // pairs: 10 d0 + d1 in every other byte
  v = (((v & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
       (((v >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
      32;
  return v & 0xFFFFFFFFu;
}

// The value of the first k (1 .. 8) digits of digitBytes(): shifted so that they end in the
// highest byte, with zeros before them.
inline std::uint64_t digitsValue(std::uint64_t t, int k) {
  return eightDigitsValue(t << (8 * (8 - k)));
}

}  // namespace detail

// Clinger's fast path (W. D. Clinger, "How to read floating point numbers accurately", PLDI
// 1990): with at most 15 significant digits the digits form an integer m < 2^53 and, with
// k <= 22 decimals, 10^k is a double too; both exact, the quotient m / 10^k is IEEE 754's
// correctly rounded division, i.e. the double nearest to the decimal, which std::from_chars
// returns as well (a sign changes nothing: rounding to nearest is symmetric, so -m / 10^k is
// -(m / 10^k), and -0 stays -0).
//
// readPlainDecimalParts reads an optional '-', digits, and an optional '.' with digits after
// it, from `first` up to the first character that cannot continue the number (or `last`):
// `mantissa` gets ±m (exact) and `decimals` gets k, and the value is mantissa / 10^k. It
// returns where it stopped, or nullptr (outputs untouched) when the text there is not such a
// number of at most 15 digits; the caller decides what may follow the number. Where eight
// characters remain and the number ends within them, it is read from those eight at once: the
// digits after the point are closed up over it and converted together. Where 16 remain, runs
// of up to seven digits before and after the point are converted eight characters at a time.
// Both give the same m and k as reading a character at a time, which longer runs and the end
// of the text get.
inline const char* readPlainDecimalParts(const char* first, const char* last, double& mantissa,
                                         int& decimals) {
  constexpr int kMaxDigits = 15;
  constexpr std::ptrdiff_t kWideRoom = 16;  // a run of 7, the point and 8 more characters
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint64_t m = 0;
  int k = 0;
  bool read = false;
  if constexpr (std::endian::native == std::endian::little) {
    if (last - p >= 8) {
      const std::uint64_t t = detail::digitBytes(detail::loadEight(p));
      const std::uint64_t high = detail::nonDigits(t);
      if (high != 0) {
        // Bit positions (8 × the index) of the first non-digit and of the one after it.
        const auto point = static_cast<unsigned>(std::countr_zero(high)) & 56u;
        if (point == 0) return nullptr;
        constexpr std::uint64_t kPointByte = '.' ^ '0';
        if (((t >> point) & 0xFFu) != kPointByte) {
          m = detail::eightDigitsValue(t << (64 - point));
          p += point >> 3;
          read = true;
        } else if (const std::uint64_t after = high & (high - 1); after != 0) {
          const auto stop = static_cast<unsigned>(std::countr_zero(after)) & 56u;
          if (stop == point + 8) return nullptr;  // a point without digits after it
          // The digits before the point, then those after it, one byte lower: stop / 8 - 1
          // digits, shifted to end in the highest byte.
          const std::uint64_t joined =
              (t & ((std::uint64_t{1} << point) - 1)) | ((t >> (point + 8)) << point);
          m = detail::eightDigitsValue(joined << (72 - stop));
          k = static_cast<int>((stop - point) >> 3) - 1;
          p += stop >> 3;
          read = true;
        }
      }
    }
    if (!read && last - p >= kWideRoom) {
      const std::uint64_t whole = detail::digitBytes(detail::loadEight(p));
      const int w = detail::leadingDigits(whole);
      if (w == 0) return nullptr;
      if (w < 8) {
        const char* q = p + w;
        m = detail::digitsValue(whole, w);
        if (*q != '.') {
          read = true;
        } else {
          const std::uint64_t fraction = detail::digitBytes(detail::loadEight(q + 1));
          const int f = detail::leadingDigits(fraction);
          if (f == 0) return nullptr;
          if (f < 8) {
            m = m * detail::kIntegerPowersOfTen[f] + detail::digitsValue(fraction, f);
            k = f;
            q += 1 + f;
            read = true;
          }
        }
        if (read) p = q;  // at most 14 digits
      }
    }
  }
  if (!read) {
    m = 0;
    const char* const digits = p;
    for (; p != last && static_cast<unsigned char>(*p - '0') < 10; ++p) m = 10 * m + (*p - '0');
    if (p == digits) return nullptr;
    if (p != last && *p == '.') {
      const char* const point = ++p;
      for (; p != last && static_cast<unsigned char>(*p - '0') < 10; ++p) m = 10 * m + (*p - '0');
      k = static_cast<int>(p - point);
      if (k == 0) return nullptr;
    }
    if (p - digits - (k > 0 ? 1 : 0) > kMaxDigits) return nullptr;
  }
  const auto magnitude = static_cast<double>(static_cast<std::int64_t>(m));  // m < 10^15
  mantissa = negative ? -magnitude : magnitude;
  decimals = k;
  return p;
}

// The number readPlainDecimalParts reads, as a double; nullptr (value untouched) likewise.
inline const char* readPlainDecimal(const char* first, const char* last, double& value) {
  double mantissa = 0.0;
  int decimals = 0;
  const char* const end = readPlainDecimalParts(first, last, mantissa, decimals);
  if (end != nullptr) value = mantissa / detail::kPowersOfTen[decimals];
  return end;
}

// A whole text as readPlainDecimal reads it: an optional '-', at most 15 significant digits,
// and an optional '.' with digits on both sides; false (value untouched) for any other text.
inline bool parsePlainDecimal(std::string_view text, double& value) {
  const char* const last = text.data() + text.size();
  double read = 0.0;
  const char* const end = readPlainDecimal(text.data(), last, read);
  if (end == nullptr || end != last) return false;
  value = read;
  return true;
}

}  // namespace tintrate::cli
