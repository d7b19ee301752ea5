// Locale-independent number text: the library sets the process locale to the user's, so every
// number the tool reads or writes goes through std::from_chars / std::to_chars.
#pragma once

#include <string>
#include <string_view>

#include "DecimalText.h"  // parsePlainDecimal

namespace tintrate::cli {

/// `value` with exactly `decimals` digits after the point ("-0.00" is written "0.00").
std::string formatFixed(double value, int decimals);
/// The same text appended to `out`, without a temporary string.
void appendFixed(std::string& out, double value, int decimals);
/// The shortest text that reads back as `value`.
std::string formatShortest(double value);
/// `value` rounded to `decimals` places, as the nearest double.
double roundTo(double value, int decimals);
/// Parses a whole field (surrounding blanks allowed, a leading '+' allowed) as a finite number.
bool parseDouble(std::string_view text, double& value);
/// Parses a whole field as a decimal integer.
bool parseInt(std::string_view text, int& value);
/// `text` without leading and trailing blanks (spaces, tabs, CR, LF).
std::string_view trim(std::string_view text);
/// Number of characters of UTF-8 text, for aligning columns.
std::size_t displayWidth(std::string_view text);

}  // namespace tintrate::cli
