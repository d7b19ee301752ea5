// Reader of the customisation file: "#KEY = value ; comment" lines, later lines win.
#include "refdata/Customisation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace tintrate {

namespace {

constexpr char kKeyLineMark = '#';
constexpr char kCommentMark = ';';
constexpr const char* kBlanks = " \t";

struct DoubleKey {
  const char* key;
  double Customisation::*field;
};

struct IntKey {
  const char* key;
  int Customisation::*field;
};

constexpr DoubleKey kDoubleKeys[] = {
    {"ORVALLE_KL", &Customisation::orvalleKL},      {"ORVALLE_KC", &Customisation::orvalleKC},
    {"ORVALLE_KH", &Customisation::orvalleKH},      {"ORVALLE_P", &Customisation::orvalleP},
    {"ORVALLE_Q", &Customisation::orvalleQ},        {"ORVALLE_R", &Customisation::orvalleR},
    {"ORVALLE_S", &Customisation::orvalleS},        {"CGV_WET_520_1", &Customisation::cgvWet520_1},
    {"CGV_WET_520_2", &Customisation::cgvWet520_2}, {"CGV_WET_540_1", &Customisation::cgvWet540_1},
    {"CGV_WET_540_2", &Customisation::cgvWet540_2}, {"CGV_WET_560_1", &Customisation::cgvWet560_1},
    {"CGV_WET_560_2", &Customisation::cgvWet560_2}, {"CGV_DRY_520_1", &Customisation::cgvDry520_1},
    {"CGV_DRY_520_2", &Customisation::cgvDry520_2}, {"CGV_DRY_540_1", &Customisation::cgvDry540_1},
    {"CGV_DRY_540_2", &Customisation::cgvDry540_2}, {"CGV_DRY_560_1", &Customisation::cgvDry560_1},
    {"CGV_DRY_560_2", &Customisation::cgvDry560_2}, {"ASH_WET_1", &Customisation::ashWet1},
    {"ASH_WET_2", &Customisation::ashWet2},         {"ASH_DRY_1", &Customisation::ashDry1},
    {"ASH_DRY_2", &Customisation::ashDry2},
};

constexpr IntKey kIntKeys[] = {
    {"ASH_WET_REF", &Customisation::ashWetRef},
    {"ASH_DRY_REF", &Customisation::ashDryRef},
};

// The blanks that the C library's number conversions skip in the "C" locale.
constexpr std::string_view kConversionBlanks = " \t\n\v\f\r";

/// Removes the leading blanks and the sign of a number; true for a minus. std::from_chars reads
/// no '+' and no blanks, which atof and atoi accept.
bool takeSign(std::string_view& text) {
  text.remove_prefix(std::min(text.find_first_not_of(kConversionBlanks), text.size()));
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return negative;
}

/// True when `text` starts with "0x" or "0X" followed by a hexadecimal digit or a point and one.
bool isHexPrefix(std::string_view text) {
  const auto hex = [&](std::size_t i) {
    return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
  };
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
         (hex(2) || (text[2] == '.' && hex(3)));
}

/// The number at the start of `text` as atof reads it in the "C" locale: blanks, a sign, then a
/// decimal or hexadecimal ("0x") number, "inf" or "nan"; the text after it is ignored. An
/// underflow gives 0 and an overflow infinity, as atof does. Nothing when no number starts the
/// text. The process locale is neither read nor changed.
std::optional<double> leadingDouble(std::string_view text) {
  const bool negative = takeSign(text);
  if (text.empty() || text.front() == '-') return std::nullopt;  // "--1" is no number
  std::chars_format format = std::chars_format::general;
  if (isHexPrefix(text)) {
    text.remove_prefix(2);
    format = std::chars_format::hex;
  }
  const char* const first = text.data();
  const char* const last = first + text.size();
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(first, last, value, format);
  if (read.ec == std::errc::invalid_argument) return std::nullopt;
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the range of double: read it in the wider type to tell an overflow from an
    // underflow; beyond that too, the sign of the exponent tells.
    long double wide = 0.0L;
    const std::from_chars_result again = std::from_chars(first, last, wide, format);
    bool overflow = false;
    if (again.ec == std::errc{}) {
      overflow = std::fabs(wide) > 1.0L;
    } else {
      const std::string_view number(first, static_cast<std::size_t>(read.ptr - first));
      const std::size_t exponent =
          number.find_last_of(format == std::chars_format::hex ? "pP" : "eE");
      overflow = exponent == std::string_view::npos || exponent + 1 >= number.size() ||
                 number[exponent + 1] != '-';
    }
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

/// The integer at the start of `text` as atoi reads it in the "C" locale (blanks, a sign,
/// decimal digits), clamped to the range of int; nothing when no number starts the text.
std::optional<int> leadingInt(std::string_view text) {
  const bool negative = takeSign(text);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  unsigned long long magnitude = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), magnitude);
  constexpr unsigned long long kMaxMagnitude = static_cast<unsigned long long>(INT_MAX) + 1;
  if (read.ec == std::errc::result_out_of_range || magnitude > kMaxMagnitude) {
    magnitude = kMaxMagnitude;
  }
  const long long number =
      negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

/// Applies one key line (without its '#'). A value that does not start with a number, or whose
/// number is not finite, keeps the previous setting.
void applyKeyLine(std::string_view text, Customisation& settings) {
  const std::string_view statement = text.substr(0, text.find(kCommentMark));
  const std::size_t equals = statement.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view key = statement.substr(0, equals);
  key = key.substr(0, key.find_last_not_of(kBlanks) + 1);  // trailing blanks only: leading stay
  std::string_view value = statement.substr(equals + 1);
  value = value.substr(0, value.find_last_not_of(kBlanks) + 1);
  value.remove_prefix(std::min(value.find_first_not_of(kBlanks), value.size()));

  for (const DoubleKey& k : kDoubleKeys) {
    if (key != k.key) continue;
    const std::optional<double> number = leadingDouble(value);
    if (number && std::isfinite(*number)) settings.*k.field = *number;
  }
  for (const IntKey& k : kIntKeys) {
    if (key != k.key) continue;
    if (const std::optional<int> number = leadingInt(value)) settings.*k.field = *number;
  }
}

/// Reads one line (without its LF) into `line`; false at the end of the file or on a read error
/// when nothing was read, as std::getline does.
bool readLine(std::FILE* file, std::string& line) {
  line.clear();
  int ch;
  while ((ch = std::getc(file)) != EOF) {
    if (ch == '\n') return true;
    line.push_back(static_cast<char>(ch));
  }
  return !line.empty();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool readCustomisation(const std::string& path, Customisation& settings) {
  // fopen and not an input stream: a missing file, the usual case, then costs one failed open
  // rather than the construction of a stream and its locale.
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) return false;
  std::string line;
  while (readLine(file.get(), line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF line ends
    if (line.empty() || line.front() != kKeyLineMark) continue;
    applyKeyLine(std::string_view(line).substr(1), settings);
  }
  return true;
}

}  // namespace tintrate
