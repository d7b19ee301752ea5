/*
 * Formats doubles as fixed or shortest text, parses number fields and measures text. Fixed
 * formatting tries appendScaledFixed first, then a short stack buffer, then a long one. Rounding
 * formats a value and parses that text again, so a rounded value matches its printed form. No
 * state is kept between calls.
 */
#include "Numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include "DecimalText.h"

namespace tintrate::cli {

namespace {

// Room for any double in fixed notation with up to 17 decimals (1.8e308 has 309 digits).
constexpr std::size_t kLongestFixed = 330;
// With 17 decimals, a sign and the point, 29 digits still fit before the point; longer numbers
// take the wide buffer.
constexpr std::size_t kShortFixed = 48;
constexpr int kMaxDecimals = 17;
// One entry for each count of decimals from 0 to 17: raising the limit without extending the table
// stops the build.
static_assert(std::size(detail::kPowersOfTen) == kMaxDecimals + 1);

// A negative zero after rounding ("-0.00") is written without its sign.
bool isNegativeZeroText(const char* first, const char* last) {
  if (first == last || *first != '-') return false;
  for (const char* p = first + 1; p != last; ++p) {
    // A nonzero digit keeps the sign: "-0.01" stays negative, "-0.00" does not.
    if (*p != '0' && *p != '.') return false;
  }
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
  // The shortest form of a double needs at most 24 characters, so the result's error code is not
  // checked.
  std::array<char, 64> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

double roundTo(double value, int decimals) {
  double rounded = value;
  // 0.126 at 2 decimals becomes "0.13", then 0.13. For infinity or NaN the parse fails and leaves
  // the value as it came.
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
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  // std::from_chars also reads "inf" and "nan".
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool parseInt(std::string_view text, int& value) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // "3.0" stops at the point and is refused, as is a number outside int; `value` then keeps its
  // old content.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "ΔE" has three bytes but
    // counts as 2.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

}  // namespace tintrate::cli
