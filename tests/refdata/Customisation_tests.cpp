/*
 * Checks how readCustomisation() turns the lines of a text file into settings, and what it leaves
 * alone. The line rules and the locale test go through readText(), which writes the text to a file
 * and reads it over default settings; allSettings() then flattens the result for a comparison with
 * the expected values. The locale is state of the whole process, so that test sets it back to "C"
 * and tries the decimal-comma locale in a forked child.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "refdata/ChildProcess.h"
#include "refdata/Customisation.h"
#include "refdata/TempFolder.h"

namespace tintrate {
namespace {

using testing::TempFolder;

/// Every setting, in declaration order, so that whole settings can be compared.
std::vector<double> allSettings(const Customisation& s) {
  // The int settings are widened to double, which holds a 32-bit int exactly, so one comparison
  // covers both kinds. A stored NaN would show as well, because NaN is unequal even to itself.
  return {s.orvalleKL,   s.orvalleKC,   s.orvalleKH,   s.orvalleP,          s.orvalleQ,
          s.orvalleR,    s.orvalleS,    s.cgvWet520_1, s.cgvWet520_2,       s.cgvWet540_1,
          s.cgvWet540_2, s.cgvWet560_1, s.cgvWet560_2, s.cgvDry520_1,       s.cgvDry520_2,
          s.cgvDry540_1, s.cgvDry540_2, s.cgvDry560_1, s.cgvDry560_2,       s.ashWet1,
          s.ashWet2,     s.ashDry1,     s.ashDry2,     double(s.ashWetRef), double(s.ashDryRef)};
}

// Starts from default settings, so a field the text does not set keeps its default. The reader
// must return true even when no line of the file applies, as for an unknown key.
Customisation readText(const std::string& text) {
  TempFolder folder;
  folder.write(kCustomisationFileName, text);
  Customisation settings;
  EXPECT_TRUE(readCustomisation(folder.file(kCustomisationFileName), settings));
  return settings;
}

// Each case edits a default Customisation into the expected result, and the settings are compared
// as a whole. A line that changes the wrong field therefore fails just like one that is ignored.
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
         // -1.25e1 is -12.5; neither the tab nor the CR left before the line feed may spoil the
         // number.
         s.cgvDry560_2 = -12.5;
         s.ashDryRef = 600;
       }},
      {"not a number keeps the setting",
       "#ASH_WET_2 = abc\n#ASH_DRY_REF = x1\n#ORVALLE_S = --2\n#ASH_WET_REF = +-3\n",
       [](Customisation&) {}},
      {"number followed by text", "#ASH_DRY_1 = 0.25mm\n#ASH_WET_REF = 555.9\n",
       [](Customisation& s) {
         s.ashDry1 = 0.25;
         // An int setting stops at the decimal point, so 555.9 becomes 555 and is not rounded to
         // 556.
         s.ashWetRef = 555;
       }},
      {"empty value keeps the setting", "#ORVALLE_P =\n#ASH_DRY_REF = \n", [](Customisation&) {}},
      // The forms atof and atoi read besides plain decimals.
      {"signs, hexadecimal and points at either end",
       "#ORVALLE_P = +0.5\n#ORVALLE_Q = 0x1.8p1\n#ORVALLE_R = .25\n#ORVALLE_S = 5.\n"
       "#ASH_WET_REF = +560\n#ASH_DRY_REF = -7\n#ASH_WET_1 = 0x\n",
       [](Customisation& s) {
         s.orvalleP = 0.5;
         // Hexadecimal 1.8 is 1.5, and p1 multiplies it by 2, which gives 3.
         s.orvalleQ = 3.0;
         s.orvalleR = 0.25;
         s.orvalleS = 5.0;
         s.ashWetRef = 560;
         // A negative value is stored as it stands; the reader applies no range of its own to it.
         s.ashDryRef = -7;
         s.ashWet1 = 0.0;  // "0x" without digits is the number 0
       }},
      {"underflow gives zero, as atof", "#ORVALLE_P = 1e-400\n#ORVALLE_Q = -1e-99999\n",
       [](Customisation& s) {
         s.orvalleP = 0.0;
         // -0.0 == 0.0 holds in the comparison, so a zero of either sign matches.
         s.orvalleQ = -0.0;
       }},
      {"key is text before the first '='", "#ORVALLE_Q = 0.5 = 0.7\n",
       [](Customisation& s) { s.orvalleQ = 0.5; }},
      {"last line without line end", "#ORVALLE_R = 0.02",
       [](Customisation& s) { s.orvalleR = 0.02; }},
      // Beyond what a double or an int holds: no infinity or NaN is stored, ints are clamped.
      {"non-finite values keep the setting",
       "#ORVALLE_KH = 1e999\n#ORVALLE_KC = nan\n#ORVALLE_KL = -inf\n#ORVALLE_S = 1e99999\n",
       [](Customisation&) {}},
      {"int out of range", "#ASH_DRY_REF = 99999999999\n#ASH_WET_REF = -99999999999999999999999\n",
       [](Customisation& s) {
         s.ashDryRef = 2147483647;
         // The smallest int is written as a difference because 2147483648 does not fit an int, so
         // negating that literal would not give an int.
         s.ashWetRef = -2147483647 - 1;
       }},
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
  // A value other than the default shows that a failed read leaves the caller's settings as they
  // were instead of resetting them.
  settings.orvalleKL = 2.0;
  EXPECT_FALSE(readCustomisation(folder.file(kCustomisationFileName), settings));
  EXPECT_EQ(settings.orvalleKL, 2.0);
  EXPECT_EQ(settings.ashWetRef, 540);
}

// The reader neither reads nor changes the process locale: the host's locale is the same
// afterwards, and a point is the decimal mark whatever the host's locale says.
TEST(Customisation, ProcessLocaleIsLeftAlone) {
  const char* const kHostLocales[] = {"C", "C.UTF-8"};  // one of them is not the user's default
  for (const char* locale : kHostLocales) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    // Copied into a string, since a later setlocale() call may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const Customisation read = readText("#ORVALLE_KL = 1.5\n#ASH_WET_REF = 560\n");
    EXPECT_EQ(read.orvalleKL, 1.5);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
  }
  // Later tests in this process start from the "C" locale again, also when this one is skipped
  // below.
  std::setlocale(LC_ALL, "C");

  // A host whose locale writes a decimal comma (made with localedef, in a child process so that
  // the locale path reaches nobody else).
  TempFolder locales;
  const std::string make =
      "localedef -i de_DE -f UTF-8 '" + locales.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    GTEST_SKIP() << "no decimal-comma locale could be made (localedef with the de_DE source of "
                    "the Debian locales package is needed)";
  }
  // A failed assertion in the body makes the child exit with 1, and runInChild() returns that as
  // text; an empty string means the child passed.
  const std::string ended = testing::runInChild([&] {
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Proves that the comma locale is really in force; without it the checks below would pass
    // under any locale.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    const Customisation read = readText("#ORVALLE_KL = 1.5\n#ORVALLE_KC = 2,5\n");
    EXPECT_EQ(read.orvalleKL, 1.5);
    // The comma ends the number, leaving 2. A reader that followed the locale would give 2.5 here
    // and 1 for the "1.5" above.
    EXPECT_EQ(read.orvalleKC, 2.0);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "de_DE.UTF-8");
  });
  EXPECT_EQ(ended, "");
}

}  // namespace
}  // namespace tintrate
