#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "refdata/Customisation.h"
#include "refdata/TempFolder.h"

namespace tintrate {
namespace {

using testing::TempFolder;

/// Every setting, in declaration order, so that whole settings can be compared.
std::vector<double> allSettings(const Customisation& s) {
  return {s.orvalleKL,   s.orvalleKC,   s.orvalleKH,   s.orvalleP,          s.orvalleQ,
          s.orvalleR,    s.orvalleS,    s.cgvWet520_1, s.cgvWet520_2,       s.cgvWet540_1,
          s.cgvWet540_2, s.cgvWet560_1, s.cgvWet560_2, s.cgvDry520_1,       s.cgvDry520_2,
          s.cgvDry540_1, s.cgvDry540_2, s.cgvDry560_1, s.cgvDry560_2,       s.ashWet1,
          s.ashWet2,     s.ashDry1,     s.ashDry2,     double(s.ashWetRef), double(s.ashDryRef)};
}

Customisation readText(const std::string& text) {
  TempFolder folder;
  folder.write(kCustomisationFileName, text);
  Customisation settings;
  EXPECT_TRUE(readCustomisation(folder.file(kCustomisationFileName), settings));
  return settings;
}

TEST(Customisation, LineRules) {
  struct Case {
    const char* what;
    const char* text;
    void (*expect)(Customisation&);  // applied to the defaults
  };
  const Case kCases[] = {
      {"blanks around '=' and a comment", "#ASH_WET_REF = 560 ; wet ash at 560 nm\n",
       [](Customisation& s) { s.ashWetRef = 560; }},
      {"blank between '#' and the key", "# ASH_WET_REF = 560 ; wet ash\n", [](Customisation&) {}},
      {"comma ends the number", "#ORVALLE_KL = 1,5\n", [](Customisation& s) { s.orvalleKL = 1.0; }},
      {"no '='", "#ASH_WET_REF 560\n", [](Customisation&) {}},
      {"'=' only after ';'", "#ASH_WET_REF ; = 560\n", [](Customisation&) {}},
      {"line not starting with '#'", " #ASH_WET_REF = 560\nASH_DRY_REF = 560\n\n",
       [](Customisation&) {}},
      {"case-sensitive key", "#ash_wet_ref = 560\n", [](Customisation&) {}},
      {"unknown key", "#ORVALLE_X = 2\n", [](Customisation&) {}},
      {"later lines win", "#ORVALLE_S=70\n#ORVALLE_S = 80\n",
       [](Customisation& s) { s.orvalleS = 80.0; }},
      {"CR LF line ends and tabs", "#CGV_DRY_560_2\t=\t-1.25e1\t\r\n#ASH_DRY_REF=600\r\n",
       [](Customisation& s) {
         s.cgvDry560_2 = -12.5;
         s.ashDryRef = 600;
       }},
      {"not a number stores 0", "#ASH_WET_2 = abc\n#ASH_DRY_REF = x1\n",
       [](Customisation& s) {
         s.ashWet2 = 0.0;
         s.ashDryRef = 0;
       }},
      {"number followed by text", "#ASH_DRY_1 = 0.25mm\n#ASH_WET_REF = 555.9\n",
       [](Customisation& s) {
         s.ashDry1 = 0.25;
         s.ashWetRef = 555;
       }},
      {"empty value stores 0", "#ORVALLE_P =\n", [](Customisation& s) { s.orvalleP = 0.0; }},
      {"key is text before the first '='", "#ORVALLE_Q = 0.5 = 0.7\n",
       [](Customisation& s) { s.orvalleQ = 0.5; }},
      {"last line without line end", "#ORVALLE_R = 0.02",
       [](Customisation& s) { s.orvalleR = 0.02; }},
      // Beyond what a double or an int holds: no infinity or NaN is stored, ints are clamped.
      {"non-finite values keep the setting", "#ORVALLE_KH = 1e999\n#ORVALLE_KC = nan\n",
       [](Customisation&) {}},
      {"int out of range", "#ASH_DRY_REF = 99999999999\n",
       [](Customisation& s) { s.ashDryRef = 2147483647; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Customisation expected;
    c.expect(expected);
    EXPECT_EQ(allSettings(readText(c.text)), allSettings(expected));
  }
}

TEST(Customisation, MissingFileKeepsTheSettings) {
  TempFolder folder;
  Customisation settings;
  settings.orvalleKL = 2.0;
  EXPECT_FALSE(readCustomisation(folder.file(kCustomisationFileName), settings));
  EXPECT_EQ(settings.orvalleKL, 2.0);
  EXPECT_EQ(settings.ashWetRef, 540);
}

TEST(Customisation, LocaleIsTheUserDefaultAfterAKeyLine) {
  // The user's default ("") is C.UTF-8 here; the host has switched to "C".
  const char* previous = std::getenv("LC_ALL");
  const std::string saved = previous ? previous : "";
  ::setenv("LC_ALL", "C.UTF-8", 1);
  const char* userDefault = std::setlocale(LC_ALL, "");
  if (userDefault == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  const std::string expected = userDefault;
  struct Case {
    const char* text;
    const char* afterwards;  // null: the user's default
  };
  const Case kCases[] = {{"#ASH_WET_REF 560\n", "C"},  // no '=': locale untouched
                         {"#UNKNOWN = 1\n", nullptr},  // any key line with '='
                         {"#ORVALLE_KL = 1.5\n", nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::setlocale(LC_ALL, "C");
    readText(c.text);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)),
              c.afterwards ? std::string(c.afterwards) : expected);
  }
  if (previous) {
    ::setenv("LC_ALL", saved.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tintrate
