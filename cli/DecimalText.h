// Decimal text of doubles, exact and fast for the common short cases: the tool's readers and
// writers and the benchmarks of their floor share them. Each gives what std::from_chars /
// std::to_chars give, bit for bit, and declines (returns false) outside its range.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace tintrate::cli {

namespace detail {

// The largest |value| * 10^decimals written through the integer nearest to it.
inline constexpr double kLargestScaled = 4503599627370496.0;  // 2^52
inline constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                          1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// The integer nearest to y, ties to even, for |y| < 2^52: adding and taking away 2^52 rounds
// away the fraction in the default rounding mode (nearbyint without the library call).
inline double nearestInteger(double y) {
  return y >= 0.0 ? (y + kLargestScaled) - kLargestScaled : (y - kLargestScaled) + kLargestScaled;
}

}  // namespace detail

// The fixed notation of a value whose scaled magnitude |value| * 10^decimals is below 2^52,
// from the integer nearest to the exact product: y = fl(value * 10^decimals) and its exact
// error e = fma(value, 10^decimals, -y) give value * 10^decimals = y + e. With n the integer
// nearest to y (ties to even), y - n is exact and, unless it is ±1/2, at least ulp(y) short of
// ±1/2 while |e| <= ulp(y) / 2, so n is the integer nearest to the exact product; at ±1/2 the
// sign of e decides, and an exact tie goes to the even neighbour, as the correctly rounded
// decimal does. Written at out, which has room for kScaledFixedRoom characters (the text is
// at most 20 of them); returns the end of the text, or nullptr (nothing written) otherwise;
// decimals from 0 to 17.
inline constexpr std::size_t kScaledFixedRoom = 24;
inline constexpr int kMaxScaledDecimals = 17;
static_assert(std::size(detail::kPowersOfTen) == kMaxScaledDecimals + 1);
inline char* writeScaledFixed(char* out, double value, int decimals) {
  const double scale = detail::kPowersOfTen[decimals];
  const double y = value * scale;
  if (!(std::fabs(y) < detail::kLargestScaled)) return nullptr;
  double n = detail::nearestInteger(y);
  const double half = y - n;
  if (half == 0.5 || half == -0.5) {
    const double e = std::fma(value, scale, -y);
    if (half == 0.5 && e > 0.0) n += 1.0;
    if (half == -0.5 && e < 0.0) n -= 1.0;
  }
  auto digits = static_cast<std::uint64_t>(std::fabs(n));
  // Written backwards to the middle of a buffer of twice the room, then copied as a whole
  // room's width (a copy of fixed size needs no library call); only the text's length counts.
  char text[2 * kScaledFixedRoom] = {};
  char* const last = text + kScaledFixedRoom;
  char* p = last;
  for (int d = 0; d < decimals; ++d) {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits != 0);
  if (n < 0.0) *--p = '-';  // a value rounding to zero has no sign
  std::memcpy(out, p, kScaledFixedRoom);
  return out + (last - p);
}

// writeScaledFixed appended to a string; false (nothing appended) where it declines.
inline bool appendScaledFixed(std::string& out, double value, int decimals) {
  char text[kScaledFixedRoom];
  const char* const end = writeScaledFixed(text, value, decimals);
  if (end == nullptr) return false;
  out.append(text, static_cast<std::size_t>(end - text));
  return true;
}

// Clinger's fast path (W. D. Clinger, "How to read floating point numbers accurately", PLDI
// 1990): with at most 15 significant digits the digits form an integer m < 2^53 and, with
// k <= 22 decimals, 10^k is a double too; both exact, the quotient m / 10^k is IEEE 754's
// correctly rounded division, i.e. the double nearest to the decimal, which std::from_chars
// returns as well. Accepts an optional '-', at most 15 significant digits, and an optional '.'
// with digits on both sides; false (value untouched) for any other text.
inline bool parsePlainDecimal(std::string_view text, double& value) {
  constexpr int kMaxDigits = 15;
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t m = 0;
  int digits = 0;
  int decimals = 0;
  const char* const first = p;
  for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) m = 10 * m + (*p - '0');
  if (p == first) return false;
  if (p != end) {
    if (*p != '.') return false;
    const char* const point = ++p;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) m = 10 * m + (*p - '0');
    decimals = static_cast<int>(p - point);
    if (p != end || decimals == 0) return false;
  }
  if (digits > kMaxDigits) return false;
  const double magnitude = static_cast<double>(m) / detail::kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace tintrate::cli
