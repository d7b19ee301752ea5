#include "Numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace tintrate::cli {

namespace {

// Room for any double in fixed notation with up to 17 decimals (1.8e308 has 309 digits).
constexpr std::size_t kLongestFixed = 330;
constexpr std::size_t kShortFixed = 48;
constexpr int kMaxDecimals = 17;

// A negative zero after rounding ("-0.00") is written without its sign.
bool isNegativeZeroText(const char* first, const char* last) {
  if (first == last || *first != '-') return false;
  for (const char* p = first + 1; p != last; ++p) {
    if (*p != '0' && *p != '.') return false;
  }
  return true;
}

// The largest |value| * 10^decimals written through the integer nearest to it.
constexpr double kLargestScaled = 4503599627370496.0;  // 2^52
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                   1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
static_assert(std::size(kPowersOfTen) == kMaxDecimals + 1);

// The integer nearest to y, ties to even, for |y| < 2^52: adding and taking away 2^52 rounds
// away the fraction in the default rounding mode (nearbyint without the library call).
double nearestInteger(double y) {
  return y >= 0.0 ? (y + kLargestScaled) - kLargestScaled : (y - kLargestScaled) + kLargestScaled;
}

// The fixed notation of a value whose scaled magnitude |value| * 10^decimals is below 2^52,
// from the integer nearest to the exact product: y = fl(value * 10^decimals) and its exact
// error e = fma(value, 10^decimals, -y) give value * 10^decimals = y + e. With n the integer
// nearest to y (ties to even), y - n is exact and, unless it is ±1/2, at least ulp(y) short of
// ±1/2 while |e| <= ulp(y) / 2, so n is the integer nearest to the exact product; at ±1/2 the
// sign of e decides, and an exact tie goes to the even neighbour, as the correctly rounded
// decimal does. False (nothing written) otherwise.
bool appendScaledFixed(std::string& out, double value, int decimals) {
  const double scale = kPowersOfTen[decimals];
  const double y = value * scale;
  if (!(std::fabs(y) < kLargestScaled)) return false;
  double n = nearestInteger(y);
  const double half = y - n;
  if (half == 0.5 || half == -0.5) {
    const double e = std::fma(value, scale, -y);
    if (half == 0.5 && e > 0.0) n += 1.0;
    if (half == -0.5 && e < 0.0) n -= 1.0;
  }
  auto digits = static_cast<std::uint64_t>(std::fabs(n));
  char text[24];  // 16 digits, a point, a leading zero and a sign at most
  char* p = text + sizeof text;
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
  out.append(p, static_cast<std::size_t>(text + sizeof text - p));
  return true;
}

}  // namespace

void appendFixed(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += formatShortest(value);
    return;
  }
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (appendScaledFixed(out, value, decimals)) return;
  char buffer[kShortFixed];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec == std::errc()) {
    const char* first = buffer;
    if (isNegativeZeroText(first, result.ptr)) ++first;
    out.append(first, static_cast<std::size_t>(result.ptr - first));
    return;
  }
  std::array<char, kLongestFixed> wide;
  result = std::to_chars(wide.data(), wide.data() + wide.size(), value, std::chars_format::fixed,
                         decimals);
  if (result.ec != std::errc()) {
    out += formatShortest(value);
    return;
  }
  const char* first = wide.data();
  if (isNegativeZeroText(first, result.ptr)) ++first;
  out.append(first, static_cast<std::size_t>(result.ptr - first));
}

std::string formatFixed(double value, int decimals) {
  std::string text;
  appendFixed(text, value, decimals);
  return text;
}

std::string formatShortest(double value) {
  std::array<char, 64> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

double roundTo(double value, int decimals) {
  double rounded = value;
  parseDouble(formatFixed(value, decimals), rounded);
  return rounded;
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool parseDouble(std::string_view text, double& value) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Clinger's fast path (W. D. Clinger, "How to read floating point numbers accurately", PLDI
// 1990): with at most 15 significant digits the digits form an integer m < 2^53 and, with
// k <= 22 decimals, 10^k is a double too; both exact, the quotient m / 10^k is IEEE 754's
// correctly rounded division, i.e. the double nearest to the decimal, which std::from_chars
// returns as well.
bool parsePlainDecimal(std::string_view text, double& value) {
  constexpr int kMaxDigits = 15;
  constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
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
  const double magnitude = static_cast<double>(m) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

bool parseInt(std::string_view text, int& value) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

}  // namespace tintrate::cli
