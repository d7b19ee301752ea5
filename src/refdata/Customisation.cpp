// Reader of the customisation file: "#KEY = value ; comment" lines, later lines win.
#include "refdata/Customisation.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

/// Applies one key line (without its '#'): the value is converted under the "C" locale, after
/// which the locale is the user's default.
void applyKeyLine(const std::string& text, Customisation& settings) {
  const std::string statement = text.substr(0, text.find(kCommentMark));
  const std::size_t equals = statement.find('=');
  if (equals == std::string::npos) return;
  std::string key = statement.substr(0, equals);
  key.erase(key.find_last_not_of(kBlanks) + 1);  // trailing blanks only: leading ones stay
  std::string value = statement.substr(equals + 1);
  value.erase(value.find_last_not_of(kBlanks) + 1);
  value.erase(0, value.find_first_not_of(kBlanks));

  std::setlocale(LC_ALL, "C");
  for (const DoubleKey& k : kDoubleKeys) {
    if (key != k.key) continue;
    // atof; a value that is not finite ("inf", "nan", 1e999) keeps the previous setting.
    const double number = std::atof(value.c_str());
    if (std::isfinite(number)) settings.*k.field = number;
  }
  for (const IntKey& k : kIntKeys) {
    if (key != k.key) continue;
    // atoi, with numbers beyond the range of int clamped to it instead of undefined.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    settings.*k.field = static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
  }
  std::setlocale(LC_ALL, "");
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
    applyKeyLine(line.substr(1), settings);
  }
  return true;
}

}  // namespace tintrate
