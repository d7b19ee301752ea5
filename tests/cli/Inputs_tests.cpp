// The tool's input readers, read in process: every grid resampled onto the library's 10 nm
// grid by the documented method, the same specimens from every format and layout, scales,
// text encodings, CGATS structure errors on the right line, CxF3 objects, and a batch larger
// than any table Little CMS would hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Errors.h"
#include "ReadByLines.h"
#include "SpecimenReader.h"
#include "Specimens.h"
#include "TextInput.h"

namespace tintrate::cli {
namespace {

// A smooth reflectance curve in percent.
double smooth(double nm) { return 40.0 + 25.0 * std::sin((nm - 380.0) / 90.0) + 0.02 * (nm - 550.0); }
// A second specimen, darker and bluer.
double other(double nm) { return 0.5 * smooth(nm) + 10.0 * std::cos((nm - 400.0) / 70.0); }

// With no precision given, std::to_chars writes the shortest decimal form that parses back to
// exactly the same double. The tests rely on this when they compare read values bit for bit or to
// 1e-10: the text loses nothing, so a difference comes from the reader or from the arithmetic.
std::string text(double v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  // to_chars adds no terminating NUL, so the end of the string comes from result.ptr.
  return std::string(buffer, result.ptr);
}

// Both ends are included. Each point is computed as first + step * i instead of by repeated
// addition, so rounding does not build up, and the 1e-9 keeps the last point when the product
// lands a hair above it. Example: 350 to 750 in steps of 400/120 gives 121 points, 400 to 700 in
// steps of 10 gives 31.
std::vector<double> uniform(double first, double step, double last) {
  std::vector<double> out;
  for (int i = 0; first + step * i <= last + 1e-9; ++i) out.push_back(first + step * i);
  return out;
}

using Curve = std::function<double(double)>;
// A specimen as a name and a function of wavelength. The text builders below sample the function
// to write a file, and the tests call the same function again for the values they expect.
struct Named {
  std::string name;
  Curve curve;
};
const std::vector<Named> kTwo = {{"Standard", smooth}, {"Batch 1", other}};

std::string csvColumns(const std::vector<double>& nm, const std::vector<Named>& specimens,
                       double scale = 1.0) {
  std::string out = "nm";
  for (const Named& s : specimens) out += "," + s.name;
  out += "\n";
  for (const double w : nm) {
    out += text(w);
    for (const Named& s : specimens) out += "," + text(s.curve(w) * scale);
    out += "\n";
  }
  return out;
}

// The other CSV layout, one row per specimen with the wavelengths in the header. It uses
// semicolons, so both layouts together also exercise two delimiters. An empty specimen name leaves
// the first field of its row empty.
std::string csvRows(const std::vector<double>& nm, const std::vector<Named>& specimens) {
  std::string out = "name";
  for (const double w : nm) out += ";" + text(w);
  out += "\n";
  for (const Named& s : specimens) {
    out += s.name;
    for (const double w : nm) out += ";" + text(s.curve(w));
    out += "\n";
  }
  return out;
}

std::string cgats(const std::vector<double>& nm, const std::vector<Named>& specimens,
                  const std::string& keywords = "", double scale = 1.0) {
  std::string out = "CGATS.17\n" + keywords + "NUMBER_OF_FIELDS " + std::to_string(nm.size() + 1) +
                    "\nBEGIN_DATA_FORMAT\nSAMPLE_NAME";
  // Field names hold whole nanometres only, so a grid of 3.33 nm steps is written as SPEC_350,
  // SPEC_353, SPEC_357, SPEC_360. The exact grid must then come from the SPECTRAL_ keywords that
  // the caller passes in.
  for (const double w : nm) out += " SPEC_" + std::to_string(std::lround(w));
  out += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(specimens.size()) +
         "\nBEGIN_DATA\n";
  for (const Named& s : specimens) {
    // The quotes keep a name with a blank, such as Batch 1, in one field, and they let an empty
    // name still count as a field.
    out += "\"" + s.name + "\"";
    for (const double w : nm) out += "\t" + text(s.curve(w) * scale);
    out += "\n";
  }
  return out + "END_DATA\n";
}

// Builds a CxF3 text with one object per specimen, all sharing the colour specification CS1. The
// spectrum itself states only its start; the increment is found by following the
// ColorSpecification reference to the WavelengthRange. The last wavelength is start + increment *
// (count - 1), so 18 values from 380 in steps of 20 end at 720.
std::string cxf(double start, double increment, std::size_t count,
                const std::vector<Named>& specimens) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n"
      "<cc:Resources>\n<cc:ObjectCollection>\n";
  for (std::size_t k = 0; k < specimens.size(); ++k) {
    out += "<cc:Object ObjectType=\"Standard\" Name=\"" + specimens[k].name + "\" Id=\"o" +
           std::to_string(k) + "\">\n<cc:ColorValues>\n"
           "<cc:ReflectanceSpectrum ColorSpecification=\"CS1\" StartWL=\"" + text(start) + "\">";
    for (std::size_t i = 0; i < count; ++i) {
      // The curves are in percent and this format's values are written as fractions, hence the
      // division by 100. The reader has to multiply it back, which costs a rounding or two, so the
      // exact 10 nm CxF3 case gets a wider tolerance than the CSV ones.
      out += (i == 0 ? "" : " ") + text(specimens[k].curve(start + increment * i) / 100.0);
    }
    out += "</cc:ReflectanceSpectrum>\n</cc:ColorValues>\n</cc:Object>\n";
  }
  out += "</cc:ObjectCollection>\n<cc:ColorSpecificationCollection>\n"
         "<cc:ColorSpecification Id=\"CS1\"><cc:MeasurementSpec>"
         "<cc:MeasurementType>Spectrum_Reflectance</cc:MeasurementType>"
         "<cc:WavelengthRange StartWL=\"" + text(start) + "\" Increment=\"" + text(increment) +
         "\"/></cc:MeasurementSpec></cc:ColorSpecification>\n"
         "</cc:ColorSpecificationCollection>\n</cc:Resources>\n</cc:CxF>\n";
  return out;
}

// Every specimen of a text, as the reader's blocks give them (43 values or X, Y, Z each).
struct Read {
  SpecimenKind kind = SpecimenKind::kSpectrum;
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  std::vector<int> lines;  // of each specimen's data
  // The measured range in nm as the reader reports it once opened, before the first block is read.
  int first = 0, last = 0;
};

// Reads a whole text through the reader's own block loop and collects the specimens of all blocks.
// An InputError from opening or from any block passes through to the caller, and what was read
// until then is lost. A readLimit of 0 sets no limit on the size of a single read; other values
// cut the text into pieces of at most that many bytes.
Read readText(const std::string& name, const std::string& content, ReadOptions options = {},
              ToXyz toXyz = {}, std::size_t readLimit = 0) {
  const auto reader = openSpecimenText(name, content, options, InputFormat::kDetect, readLimit);
  // The conversion is set before the first read, since the blocks already hold converted values.
  // An empty function is not handed over at all.
  if (toXyz) reader->setToXyz(toXyz);
  Read out;
  out.kind = reader->kind();
  out.first = reader->measuredFirstNm();
  out.last = reader->measuredLastNm();
  SpecimenBlock block;
  while (reader->read(block, 7)) {  // an odd block size: blocks end mid-file
    for (std::size_t i = 0; i < block.count; ++i) {
      out.names.push_back(block.names[i]);
      // Copies the values out of the block, because the same block is filled again by the next
      // read.
      out.values.emplace_back(block.valuesOf(i), block.valuesOf(i) + block.stride());
      out.lines.push_back(block.lines[i]);
    }
  }
  return out;
}

// The InputError message of reading a text, or "" when it reads.
std::string errorOf(const std::string& name, const std::string& content, ReadOptions options = {}) {
  // Only InputError is turned into text; any other exception escapes and fails the test. An empty
  // result therefore means that the whole text was read to its end, not merely opened.
  try {
    readText(name, content, options,
             [](ColourData, const double*, double* xyz) { return xyz[0] = xyz[1] = xyz[2] = 1.0, true; });
  } catch (const InputError& e) {
    return e.what();
  }
  return "";
}

// Writes the same two curves in many grids and formats, reads them back, and compares all 43 grid
// points with the curve itself. The tolerances are multiplied by 100 in the comparison, so kExact
// allows 1e-10 in percent.
TEST(SpecimenReader, EveryGridAndFormatGivesTheSpectrumOnTheLibraryGrid) {
  // Decimation takes the measured values; Sprague and the cubic method stay within a
  // thousandth of a percent of this smooth curve; beyond the measured range the end values
  // carry outward.
  constexpr double kExact = 1e-12;
  constexpr double kSmoothCurve = 1e-3;  // % of reflectance
  std::vector<double> uneven = uniform(380.0, 5.0, 730.0);
  // Moves every third inner point up by 1.5 nm, giving 380, 386.5, 390, 395, 401.5 and so on. The
  // shift is smaller than the 5 nm step, so the wavelengths stay in rising order, and the loop
  // bounds leave both end points alone so that the measured range is still 380 to 730.
  for (std::size_t i = 1; i + 1 < uneven.size(); i += 3) uneven[i] += 1.5;
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    double first, last, tolerance;
  };
  // The steps of 1, 2, 5 and 10 nm that hit the 10 nm points can be decimated and are held to
  // kExact. The grids that miss some of those points, because they are offset, coarser or uneven,
  // need interpolation and get kSmoothCurve.
  const Case kCases[] = {
      {"CSV columns, 10 nm", "a.csv", csvColumns(uniform(400, 10, 700), kTwo), 400, 700, kExact},
      {"CSV columns, 1 nm", "a.csv", csvColumns(uniform(360, 1, 780), kTwo), 360, 780, kExact},
      {"CSV columns, 2 nm", "a.csv", csvColumns(uniform(380, 2, 730), kTwo), 380, 730, kExact},
      {"CSV rows, 5 nm", "a.csv", csvRows(uniform(380, 5, 780), kTwo), 380, 780, kExact},
      {"CSV rows, 5 nm off the 10 nm points", "a.csv", csvRows(uniform(382, 5, 727), kTwo), 382,
       727, kSmoothCurve},
      {"CSV columns, 20 nm", "a.csv", csvColumns(uniform(380, 20, 720), kTwo), 380, 720,
       kSmoothCurve},
      {"CSV columns, uneven steps", "a.csv", csvColumns(uneven, kTwo), 380, 730, kSmoothCurve},
      {"CGATS, 5 nm", "a.ti3", cgats(uniform(380, 5, 730), kTwo), 380, 730, kExact},
      {"CGATS, 3.33 nm by its keywords", "a.sp",
       cgats(uniform(350, 400.0 / 120.0, 750), kTwo,
             "SPECTRAL_BANDS \"121\"\nSPECTRAL_START_NM \"350\"\nSPECTRAL_END_NM \"750\"\n"),
       350, 750, kSmoothCurve},
      {"CxF3, 10 nm", "a.cxf", cxf(400, 10, 31, kTwo), 400, 700, 1e-9},
      {"CxF3, 20 nm", "a.mxf", cxf(380, 20, 18, kTwo), 380, 720, kSmoothCurve},
  };
  for (const Case& c : kCases) {
    const Read read = readText(c.name, c.content);
    ASSERT_EQ(read.kind, SpecimenKind::kSpectrum) << c.what;
    ASSERT_EQ(read.names, (std::vector<std::string>{"Standard", "Batch 1"})) << c.what;
    // The reported range is rounded inward to grid points and clipped to 360 to 780 nm. A file
    // from 382 to 727 nm reports 390 and 720; one from 350 to 750 nm reports 360 and 750.
    EXPECT_EQ(read.first, static_cast<int>(std::ceil(std::max(c.first, 360.0) / 10) * 10)) << c.what;
    EXPECT_EQ(read.last, static_cast<int>(std::floor(std::min(c.last, 780.0) / 10) * 10)) << c.what;
    for (std::size_t s = 0; s < kTwo.size(); ++s) {
      ASSERT_EQ(read.values[s].size(), kGridPoints) << c.what;
      for (std::size_t i = 0; i < kGridPoints; ++i) {
        const double nm = 360.0 + 10.0 * static_cast<double>(i);
        // Outside the measured range the expected value is the curve at the nearest measured end,
        // not at the grid point: a file that starts at 400 nm must give the 400 nm value at 360,
        // 370, 380 and 390 nm.
        const double at = std::min(std::max(nm, c.first), c.last);
        // The carried end values are copies of measured ones, so they are held to a tight limit
        // even in the cases whose inner points are interpolated.
        const double tolerance = nm < c.first || nm > c.last ? 1e-9 : c.tolerance;
        EXPECT_NEAR(read.values[s][i], kTwo[s].curve(at), tolerance * 100.0)
            << c.what << ", specimen " << s << ", " << nm << " nm";
      }
    }
  }
}

// Checks names and values for colorimetric data in CSV, CGATS and CxF3. Where a file holds both X,
// Y, Z and L*a*b*, the expected values show that X, Y, Z is the one taken.
TEST(SpecimenReader, ColorimetricDataOfEveryFormat) {
  // X, Y, Z pass unchanged; CIELAB and LCh go through the conversion the command gives.
  const auto fake = [](ColourData from, const double* in, double* xyz) {
    // The 1000 added for LCh marks that the values went through this function and were labelled
    // kLch: L* 50 comes out as 1050. L*a*b* passes through unchanged, so its expected values are
    // those in the file.
    xyz[0] = in[0] + (from == ColourData::kLch ? 1000.0 : 0.0);
    xyz[1] = in[1];
    xyz[2] = in[2];
    return true;
  };
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    std::vector<std::string> names;
    std::vector<double> first;  // the first specimen's three values after conversion
  };
  const Case kCases[] = {
      {"CSV XYZ", "a.csv", "name,X,Y,Z\nred,41.2,21.3,1.9\nblue,18,7.2,95\n", {"red", "blue"},
       {41.2, 21.3, 1.9}},
      {"CSV L*a*b* with a name column after the values", "a.csv",
       "L*,a*,b*,Sample name\n50,10,-20,tan\n60,0,0,grey\n", {"tan", "grey"}, {50, 10, -20}},
      {"CSV L*C*h", "a.csv", "name;L*;C*;h\nx;50;30;120\ny;40;0;0\n", {"x", "y"},
       {1050, 30, 120}},
      {"CGATS XYZ with SAMPLE_LOC names", "a.cie",
       "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_LOC XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
       "NUMBER_OF_SETS 2\nBEGIN_DATA\nA1 41.2 21.3 1.9\nA2 18 7.2 95\nEND_DATA\n",
       {"A1", "A2"}, {41.2, 21.3, 1.9}},
      {"CGATS LAB with SAMPLE_ID names", "a.cie",
       "IT8.7/2\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
       "BEGIN_DATA\n1 50 10 -20\n2 60 0 0\nEND_DATA\n",
       {"1", "2"}, {50, 10, -20}},
      {"CGATS LCH", "a.txt",
       "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME LCH_L LCH_C LCH_H\nEND_DATA_FORMAT\n"
       "BEGIN_DATA\n\"a b\" 50 30 120\nc 1 2 3\nEND_DATA\n",
       {"a b", "c"}, {1050, 30, 120}},
      {"CGATS with both XYZ and LAB: XYZ", "a.cie",
       "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z LAB_L LAB_A LAB_B\n"
       "END_DATA_FORMAT\nBEGIN_DATA\nA 1 2 3 50 0 0\nB 4 5 6 60 0 0\nEND_DATA\n",
       {"A", "B"}, {1, 2, 3}},
      {"CxF3 ColorCIELab", "a.cxf",
       "<cc:CxF xmlns:cc=\"x\"><cc:Resources><cc:ObjectCollection>"
       "<cc:Object Name=\"one\"><cc:ColorValues><cc:ColorCIELab ColorSpecification=\"s\">"
       "<cc:L>50</cc:L><cc:A>10</cc:A><cc:B>-20</cc:B></cc:ColorCIELab></cc:ColorValues>"
       "</cc:Object><cc:Object Name=\"two\"><cc:ColorValues><cc:ColorCIELab "
       "ColorSpecification=\"s\"><cc:L>1</cc:L><cc:A>2</cc:A><cc:B>3</cc:B></cc:ColorCIELab>"
       "</cc:ColorValues></cc:Object></cc:ObjectCollection><cc:ColorSpecificationCollection>"
       "<cc:ColorSpecification Id=\"s\"><cc:TristimulusSpec><cc:Illuminant>D50</cc:Illuminant>"
       "<cc:Observer>2_Degree</cc:Observer></cc:TristimulusSpec></cc:ColorSpecification>"
       "</cc:ColorSpecificationCollection></cc:Resources></cc:CxF>",
       {"one", "two"}, {50, 10, -20}},
  };
  // The kind is kTristimulus for L*a*b* and LCh too, because the blocks hold the converted triple.
  // The values are compared with plain equality, which works because the conversion passes them on
  // unrounded and 1050 is exact in a double.
  for (const Case& c : kCases) {
    const Read read = readText(c.name, c.content, {}, fake);
    EXPECT_EQ(read.kind, SpecimenKind::kTristimulus) << c.what;
    EXPECT_EQ(read.names, c.names) << c.what;
    ASSERT_FALSE(read.values.empty()) << c.what;
    EXPECT_EQ(read.values.front(), c.first) << c.what;
  }
}

// The illuminant and observer stated by the file, in three spellings: keywords of their own,
// WEIGHTING_FUNCTION pairs, and the CxF3 colour specification that the value refers to by its Id.
TEST(SpecimenReader, DeclaredIlluminantAndObserver) {
  struct Case {
    std::string name;
    std::string content;
    std::string illuminant;
    int observer;
  };
  // The part shared by the CGATS cases says nothing about illuminant or observer, so what is
  // declared can come only from the keyword lines put before it.
  const std::string data =
      "BEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n1 1 2 3\n"
      "END_DATA\n";
  // A file that declares neither gives an empty illuminant and an observer of 0. The forms "10
  // degree" and 10_Degree must both come out as the number 10.
  const Case kCases[] = {
      {"a.cie", "CGATS.17\nILLUMINANT \"D50\"\nOBSERVER \"2\"\n" + data, "D50", 2},
      {"a.cie",
       "CGATS.17\nWEIGHTING_FUNCTION \"ILLUMINANT, A\"\nWEIGHTING_FUNCTION \"OBSERVER, 10 "
       "degree\"\n" + data,
       "A", 10},
      {"a.cie", "CGATS.17\n" + data, "", 0},
      {"a.cxf",
       "<CxF><Resources><ObjectCollection><Object Name=\"o\"><ColorValues><ColorCIEXYZ "
       "ColorSpecification=\"t\"><X>1</X><Y>2</Y><Z>3</Z></ColorCIEXYZ></ColorValues></Object>"
       "</ObjectCollection><ColorSpecificationCollection><ColorSpecification Id=\"t\">"
       "<TristimulusSpec><Illuminant>D65</Illuminant><Observer>10_Degree</Observer>"
       "</TristimulusSpec></ColorSpecification></ColorSpecificationCollection></Resources></CxF>",
       "D65", 10},
  };
  for (const Case& c : kCases) {
    // No block is read here: the declaration must be available as soon as the reader is open, so
    // that a caller can choose its conversion from it before the first read.
    const auto reader = openSpecimenText(c.name, c.content, {});
    EXPECT_EQ(reader->declared().illuminant, c.illuminant) << c.content;
    EXPECT_EQ(reader->declared().observer, c.observer) << c.content;
  }
}

// A scale can come from the file's SPECTRAL_NORM or from the fraction option, and it must be
// applied once. The first checks show values that read correctly; the table below holds the
// contradictions and the values outside -5 % to 200 %.
TEST(SpecimenReader, ScalesAreTheFilesOrTheCommandLinesNeverBoth) {
  const std::vector<double> nm = uniform(400, 10, 700);
  const std::vector<Named> one = {{"a", smooth}};
  // Runs from 170 % at 400 nm to 185 % at 700 nm: above 100 but inside the accepted range, so it
  // must read without complaint.
  const std::vector<Named> fluorescent = {{"bright", [](double w) { return 150.0 + w / 20.0; }}};
  // The single value of -6 lies just past the lower limit of -5, so the message has to pick out
  // the one bad wavelength, 550 nm, among good ones.
  const std::vector<Named> negative = {{"n", [](double w) { return w == 550 ? -6.0 : 5.0; }}};
  const std::vector<Named> huge = {{"h", [](double w) { return w == 600 ? 1e30 : 5.0; }}};
  // Two values beyond the range on the library's own grid (read straight into place): the
  // first is named.
  const std::vector<Named> twice = {{"g", [](double w) {
                                       return w == 500 ? 250.0 : w == 600 ? -7.0 : 5.0;
                                     }}};
  // Percent read correctly whatever the file's own statement.
  EXPECT_NEAR(readText("a.ti3", cgats(nm, one, "SPECTRAL_NORM \"1\"\n", 0.01)).values[0][20],
              smooth(560), 1e-9);
  // File and option agree here, and the value must still be multiplied by 100 only once. Index 20
  // of the library grid is 360 + 20 * 10 = 560 nm.
  EXPECT_NEAR(readText("a.ti3", cgats(nm, one, "SPECTRAL_NORM \"1\"\n", 0.01), {true}).values[0][20],
              smooth(560), 1e-9);
  // A CSV states no scale, so here the option alone turns the fractions back into percent.
  EXPECT_NEAR(readText("a.csv", csvColumns(nm, one, 0.01), {true}).values[0][20], smooth(560),
              1e-9);
  // Index 0 is 360 nm, below the measured 400 nm, so it carries the end value 150 + 400 / 20 =
  // 170.
  EXPECT_NEAR(readText("b.csv", csvColumns(nm, fluorescent)).values[0][0], 170.0, 1e-9);
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    bool fraction;
    const char* message;
  };
  const Case kCases[] = {
      {"SPECTRAL_NORM 100 with --fraction", "a.ti3", cgats(nm, one, "SPECTRAL_NORM \"100\"\n"),
       true,
       "a.ti3: the file states its scale (SPECTRAL_NORM \"100\" at line 2), which "
       "--fraction contradicts: drop --fraction"},
      {"percent under --fraction", "a.csv", csvColumns(nm, one), true,
       "a.csv:2: column 2 (a at 400 nm): reflectance 4250.99 % is outside -5 % to 200 %; the "
       "values look "
       "like percent: drop --fraction"},
      {"below -5 %", "n.csv", csvColumns(nm, negative), false,
       "n.csv:17: column 2 (n at 550 nm): reflectance -6.00 % is outside -5 % to 200 %"},
      {"the first of two on the library's grid", "g.csv", csvRows(uniform(360, 10, 780), twice),
       false, "g.csv:2: column 16 (500): reflectance 250.00 % is outside -5 % to 200 %"},
      {"1e30", "h.ti3", cgats(nm, huge), false,
       "h.ti3:8: column 22 (SPEC_600): reflectance 1e+30 % is outside -5 % to 200 %"},
      {"not finite", "i.csv", "nm,a\n400,5\n410,inf\n", false,
       "i.csv:3: column 2 (a): \"inf\" is not a finite number"},
      {"NaN in CGATS", "i.ti3", cgats(nm, {{"n", [](double w) { return w == 410 ? NAN : 5.0; }}}),
       false, "i.ti3:8: column 3 (SPEC_410): \"nan\" is not a finite number"},
      {"fluorescent beyond 200 % on the file's scale", "f.ti3",
       cgats(nm, fluorescent, "SPECTRAL_NORM \"1\"\n", 0.02), false,
       "f.ti3:9: column 2 (SPEC_400): reflectance 340.00 % is outside -5 % to 200 % on the "
       "file's own scale (SPECTRAL_NORM \"1\" at line 2)"},
  };
  for (const Case& c : kCases) {
    // The whole message is compared, so a change of wording, line or column in the reader must be
    // made here as well.
    EXPECT_EQ(errorOf(c.name, c.content, {c.fraction}), c.message) << c.what;
  }
}

// The lines of a text as the definition has them: LF, CR LF or a lone CR ends a line, and what
// follows the last end of line is a line when it is not empty.
std::vector<std::string> linesOf(const std::string& text) {
  // A deliberately simple model to compare the real reader with: it goes byte by byte and knows
  // nothing of blocks or reads.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') {
      line += text[i];
      continue;
    }
    // CR LF counts as one end because the LF is skipped together with its CR. CR CR LF is thus two
    // ends, a lone CR and then CR LF, with an empty line between them; LF CR is two ends as well.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  // A text that ends with an end of line gets no extra empty line after it, while an unfinished
  // last line still counts.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Random texts of short, 64-byte-straddling and very long lines with every end of line (CR CR
// LF too), read line by line, block by block into buffers of their own (three in turn, as the
// tool's pipeline has them) and both ways mixed, whole or in reads of a few bytes: every way
// gives the lines of the definition with their numbers, no block's lines change once it is
// done, and the bytes read add up to the text.
TEST(TextInput, LinesOfEveryEndReadLineByLineOrInBlocks) {
  // The seed is fixed, so a failing round fails again when the test is repeated with the same
  // standard library.
  std::mt19937 random(7);
  // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const char* const kEnds[] = {"\n", "\r\n", "\r", "\r\r\n", "\n\r"};
  // The lengths around 64 put line ends just before, on and after a 64-byte step. The longest one
  // must stay last in the array, because the choice below leaves out the last entry most of the
  // time.
  const std::size_t kLengths[] = {0, 1, 2, 7, 31, 62, 63, 64, 65, 127, 300, 20000};
  // The last two bytes form one UTF-8 character but are picked singly, so the texts also hold
  // broken sequences. The reader must hand back the bytes as they are.
  const std::string kCharacters = "ab,;\t 0123456789#\"\xC3\xA9";
  const std::size_t kReadLimits[] = {0, 1, 2, 3, 7, 64, 1000, 70000};
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const std::size_t lines = 1 + pick(300);
    for (std::size_t l = 0; l < lines; ++l) {
      // The full list is used in about one draw in 20, so a line of 20000 bytes turns up about
      // once in 240 lines. That keeps the texts small while long lines still occur.
      const std::size_t length = kLengths[pick(std::size(kLengths) - (pick(20) == 0 ? 0 : 1))];
      for (std::size_t i = 0; i < length; ++i) text += kCharacters[pick(kCharacters.size())];
      // Every line but the last gets an end; the last one gets it half of the time, so texts with
      // and without a final end of line are both tried.
      if (l + 1 < lines || pick(2) == 0) text += kEnds[pick(std::size(kEnds))];
    }
    const std::vector<std::string> expected = linesOf(text);
    // There are 8 read limits and 3 ways of reading. As 8 and 3 share no factor, the pairs repeat
    // only after 24 rounds, and 60 rounds try each pair at least twice.
    const std::size_t readLimit = kReadLimits[round % std::size(kReadLimits)];
    const int way = round % 3;  // line by line, in blocks, mixed
    SCOPED_TRACE("round " + std::to_string(round) + ", reads of at most " +
                 std::to_string(readLimit) + " bytes, way " + std::to_string(way));
    const auto input = TextInput::fromMemory("t.txt", text, readLimit);
    std::vector<std::string> read;
    std::vector<int> numbers;
    // The buffers are reused in turn, so a block must stay intact while the next two are filled
    // and may be overwritten only when its own turn comes again.
    TextBlock blocks[3];
    std::vector<std::pair<std::size_t, std::size_t>> spans[3];  // the lines of each block
    std::vector<std::string> copies[3];
    for (std::size_t k = 0;; ++k) {
      bool more = true;
      if (way == 0 || (way == 2 && pick(2) == 0)) {
        for (std::size_t n = 1 + pick(5); n > 0 && more; --n) {
          std::string_view line;
          more = input->nextLine(line);
          if (more) {
            // Copied at once, because the view does not own its bytes and the next read may
            // replace them.
            read.emplace_back(line);
            numbers.push_back(input->lineNumber());
          }
        }
      } else {
        TextBlock& block = blocks[k % 3];
        auto& blockSpans = spans[k % 3];
        auto& blockCopies = copies[k % 3];
        // The block is about to be filled again, so the notes on its old lines must go first;
        // otherwise the check further down would compare them with the new content.
        blockSpans.clear();
        blockCopies.clear();
        const std::size_t capacity = 1 + pick(40);
        // Each block is opened with beginBlock, filled by the block form of nextLine, and closed
        // with endBlock, even when the input ends before the capacity is reached.
        input->beginBlock(block, capacity);
        std::size_t begin = 0, end = 0;
        // The capacity is tested before nextLine is called. In the other order a full block would
        // still take a line from the input, and that line would be lost.
        while (blockSpans.size() < capacity && (more = input->nextLine(block, begin, end))) {
          blockSpans.push_back({begin, end});
          read.emplace_back(block.text(begin, end));
          blockCopies.emplace_back(block.text(begin, end));
          numbers.push_back(input->lineNumber());
        }
        input->endBlock(block);
      }
      // The blocks read before are untouched by the reads since.
      for (int b = 0; b < 3; ++b) {
        // Compares all lines of all three blocks again after each turn, through the saved offsets,
        // with copies made when the lines were read. A later read that moved or overwrote an
        // earlier block's bytes shows up here.
        for (std::size_t i = 0; i < spans[b].size(); ++i) {
          ASSERT_EQ(blocks[b].text(spans[b][i].first, spans[b][i].second), copies[b][i]);
        }
      }
      // Leaves the loop only after the check above, so that the turn which meets the end of the
      // input is checked too.
      if (!more) break;
    }
    // Compares the common part first, so that a failure names the first line that differs instead
    // of only a wrong count.
    for (std::size_t i = 0; i < std::min(read.size(), expected.size()); ++i) {
      ASSERT_EQ(read[i], expected[i]) << "line " << i + 1;
      ASSERT_EQ(numbers[i], static_cast<int>(i) + 1);
    }
    ASSERT_EQ(read.size(), expected.size());
    std::string_view after;
    // Once the input has ended, another call must report the end again, and the bytes counted must
    // equal the text's size, line ends included.
    EXPECT_FALSE(input->nextLine(after));
    EXPECT_EQ(input->bytesRead(), text.size());
  }
  // Line ends are searched for 16 KiB at a time from the start of the text or block: a CR LF
  // or a lone CR on either side of every such boundary, read line by line and in a block.
  for (std::size_t at = 16380; at < 16388; ++at) {
    // With 16383 characters before a CR LF, the CR is the last byte of the first 16 KiB and the LF
    // the first byte of the next. Taken apart there, they would give an empty line too many.
    for (const char* end : {"\r\n", "\r", "\n"}) {
      const std::string text = std::string(at, 'x') + end + "y\r\nz";
      const std::vector<std::string> expected = linesOf(text);
      SCOPED_TRACE("the end of line at " + std::to_string(at));
      for (const bool inBlock : {false, true}) {
        const auto input = TextInput::fromMemory("t.txt", text);
        std::vector<std::string> read;
        TextBlock block;
        // The capacity of 10 is more than the three lines of the text, so the block never fills
        // and the loop ends with the input.
        input->beginBlock(block, 10);
        std::size_t begin = 0, end = 0;
        std::string_view line;
        while (inBlock ? input->nextLine(block, begin, end) : input->nextLine(line)) {
          read.emplace_back(inBlock ? block.text(begin, end) : line);
        }
        input->endBlock(block);
        EXPECT_EQ(read, expected) << (inBlock ? "in a block" : "line by line");
      }
    }
  }
}

TEST(SpecimenReader, TextInEveryEncodingReadsAsUtf8) {
  // The substr(5) drops the builder's own header line, nm,x and its newline, so that a header with
  // a degree sign takes its place. The literal is split before the C because a hex escape would
  // otherwise take that letter as another digit.
  const std::string csv = "nm,Probe 20\xC2\xB0" "C\n" + csvColumns(uniform(400, 10, 700), {{"x", smooth}}).substr(5);
  const auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      // Latin-1 text widened to UTF-16 (the ° written as U+00B0).
      unsigned char c = static_cast<unsigned char>(ascii[i]);
      // Drops the UTF-8 lead byte: for U+0080 to U+00BF the byte after 0xC2 equals the code point,
      // so 0xB0 alone widens to U+00B0. Other characters beyond ASCII would not come out right, so
      // the input must not hold them.
      if (c == 0xC2) continue;
      // The braces build a string of exactly two chars, so the NUL byte is kept; a C string would
      // end at it.
      out += bigEndian ? std::string{'\0', static_cast<char>(c)}
                       : std::string{static_cast<char>(c), '\0'};
    }
    return out;
  };
  // In Windows-1252 the single byte 0xB0 is the degree sign and 0x80 the euro sign. Neither is
  // valid UTF-8 in this place, and the name must come out with both converted, the euro sign as
  // three bytes.
  const std::string cp1252 = "nm,Probe 20\xB0" "C \x80\n" + csv.substr(csv.find('\n') + 1);
  struct Case {
    const char* what;
    std::string content;
    std::string name;
  };
  const Case kCases[] = {
      {"UTF-8", csv, "Probe 20\xC2\xB0" "C"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + csv, "Probe 20\xC2\xB0" "C"},
      {"UTF-16 LE with BOM", utf16(csv, false), "Probe 20\xC2\xB0" "C"},
      {"UTF-16 BE with BOM", utf16(csv, true), "Probe 20\xC2\xB0" "C"},
      {"Windows-1252", cp1252, "Probe 20\xC2\xB0" "C \xE2\x82\xAC"},
      {"CR line ends", [&] {
         std::string t = csv;
         for (char& ch : t) if (ch == '\n') ch = '\r';
         return t;
       }(), "Probe 20\xC2\xB0" "C"},
  };
  for (const Case& c : kCases) {
    const Read read = readText("t.csv", c.content);
    ASSERT_EQ(read.names.size(), 1u) << c.what;
    EXPECT_EQ(read.names[0], c.name) << c.what;
    // Index 10 is 360 + 100 = 460 nm. A number is checked as well as the name, so that an encoding
    // which spoils only the rows is noticed.
    EXPECT_NEAR(read.values[0][10], smooth(460), 1e-9) << c.what;
  }
  std::string noBom;
  // A NUL after each byte makes the text look like UTF-16 little-endian without a byte order mark.
  // It is refused with advice instead of being converted.
  for (const char ch : csv.substr(0, 200)) noBom += std::string{ch, '\0'};
  EXPECT_EQ(errorOf("w.csv", noBom), "w.csv: UTF-16 file: save it as UTF-8");
  // The length is given because a plain C string would stop at the first NUL. The 12 bytes are the
  // 11 written ones and the literal's own closing NUL.
  EXPECT_EQ(errorOf("b.csv", std::string("nm,a\n400,\0\x01", 12)),
            "b.csv: not a text file (it holds NUL bytes)");
  // BOMs in the other formats too.
  EXPECT_EQ(readText("a.ti3", "\xEF\xBB\xBF" + cgats(uniform(400, 10, 700), kTwo)).names.size(), 2u);
  EXPECT_EQ(readText("a.cxf", "\xEF\xBB\xBF" + cxf(400, 10, 31, kTwo)).names.size(), 2u);
  // Control characters never reach an output.
  EXPECT_EQ(validUtf8("a\x01" "b\tc"), "a\xEF\xBF\xBD" "b\tc");
  // The three sequences are a UTF-16 surrogate, an overlong form, and a code point above U+10FFFF.
  // All three follow the bit pattern of UTF-8 but are not allowed in it, so the result must have
  // them replaced.
  EXPECT_TRUE(isValidUtf8(validUtf8("\xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80")));
}

TEST(SpecimenReader, StructureErrorsNameTheirLine) {
  const std::string header =
      "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_NAME XYZ_X XYZ_Y\nEND_DATA_FORMAT\n";
  const std::string format3 =
      "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n";
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    const char* message;
  };
  const Case kCases[] = {
      {"data before format", "a.ti3", "CGATS.17\nBEGIN_DATA\n1 2\nEND_DATA\n",
       "a.ti3:2: CGATS syntax error: BEGIN_DATA before BEGIN_DATA_FORMAT"},
      {"fields miscounted", "a.ti3", header + "BEGIN_DATA\nEND_DATA\n",
       "a.ti3:2: CGATS syntax error: NUMBER_OF_FIELDS says 4 but BEGIN_DATA_FORMAT names 3 "
       "fields"},
      {"format never ends", "a.ti3", "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME XYZ_X\n",
       "a.ti3:2: CGATS syntax error: BEGIN_DATA_FORMAT has no END_DATA_FORMAT"},
      {"cut short", "a.ti3", format3 + "BEGIN_DATA\na 1 2 3\nb 1 2 3\n",
       "a.ti3:7: the file ends inside the data section after 2 sets, with no END_DATA: is it cut "
       "short?"},
      {"fewer sets than stated", "a.ti3",
       format3 + "NUMBER_OF_SETS 3\nBEGIN_DATA\na 1 2 3\nb 1 2 3\nEND_DATA\n",
       "a.ti3:9: the data section holds 2 sets but NUMBER_OF_SETS says 3"},
      {"more sets than stated", "a.ti3",
       format3 + "NUMBER_OF_SETS 1\nBEGIN_DATA\na 1 2 3\nb 1 2 3\nEND_DATA\n",
       "a.ti3:8: more sets than NUMBER_OF_SETS (1) says"},
      {"short set", "a.ti3", format3 + "BEGIN_DATA\na 1 2 3\n\nb 1 2\nEND_DATA\n",
       "a.ti3:8: expected 4 fields (as BEGIN_DATA_FORMAT names them), found 3"},
      {"no CGATS at all", "a.ti3", "hello\n", "a.ti3: not a CGATS file: there is no BEGIN_DATA_FORMAT"},
      {"patch numbers for wavelengths", "t.csv", "patch,std,s1\n1,10,11\n2,10,11\n3,10,11\n",
       "t.csv:2: the first column runs 1, 2 … 3: patch numbers, not wavelengths in nm. For one "
       "specimen per row put the wavelengths in the header row (name,400,410,…,700); for one per "
       "column start each row with its wavelength"},
      {"empty CSV", "e.csv", "# nothing\n\n", "e.csv: the file holds no data"},
      {"empty file", "e.csv", "", "e.csv: the file holds no data"},
      {"malformed XML", "x.cxf", "<cc:CxF>\n<cc:Resources>\n</cc:CxF>\n",
       "x.cxf:3: not well-formed XML: Start-end tags mismatch"},
      {"XML that is not CxF3", "x.cxf", "<?xml version=\"1.0\"?>\n<svg/>\n",
       "x.cxf:2: not a CxF3 file: the root element is <svg>, not <CxF>"},
      {"CxF3 spectrum without its grid", "x.cxf",
       "<CxF><Resources><ObjectCollection><Object Name=\"a\"><ColorValues>"
       "<ReflectanceSpectrum>0.1 0.2</ReflectanceSpectrum></ColorValues></Object>"
       "</ObjectCollection></Resources></CxF>",
       "x.cxf:1: the spectrum's wavelengths are not stated: it needs a StartWL and a "
       "ColorSpecification whose WavelengthRange gives the Increment"},
      {"CxF3 without colour values", "x.cxf",
       "<CxF><Resources><ObjectCollection><Object Name=\"a\"/></ObjectCollection></Resources>"
       "</CxF>",
       "x.cxf:1: no object holds a ReflectanceSpectrum, ColorCIEXYZ, ColorCIELab or ColorCIELCh"},
  };
  for (const Case& c : kCases) EXPECT_EQ(errorOf(c.name, c.content), c.message) << c.what;
}

// The same text as compare's reading thread and workers take it (hostsupport::readRowsByLines),
// in blocks of 7; with `readLimit` > 0 the text is read in pieces of at most that many bytes.
std::string readByLines(const std::string& name, const std::string& content, Read& out,
                        std::size_t readLimit = 0) {
  try {
    const auto reader = openSpecimenText(name, content, {}, InputFormat::kDetect, readLimit);
    // Returned as if it were an error message, so that a reader which cannot hand out lines fails
    // the comparison in the caller instead of passing with nothing read.
    if (!reader->streamsLines()) return "does not stream lines";
    out.kind = reader->kind();
    out.first = reader->measuredFirstNm();
    out.last = reader->measuredLastNm();
    // The callback collects the same things as readText, so the two results can be compared field
    // by field. Copies are needed here, since the block is only lent for the call.
    hostsupport::readRowsByLines(*reader, 7, [&](const SpecimenBlock& block) {
      for (std::size_t i = 0; i < block.count; ++i) {
        out.names.push_back(block.names[i]);
        out.values.emplace_back(block.valuesOf(i), block.valuesOf(i) + block.stride());
        out.lines.push_back(block.lines[i]);
      }
    });
  } catch (const InputError& e) {
    return e.what();
  }
  return "";
}

// Rows of X, Y, Z in every form a CSV row may take: plain rows read by the quick row reader
// sit beside rows it must leave to the general splitter (quotes, blanks, CR, number forms
// beyond plain decimals, empty fields at the end), and rows that are errors. Columns in
// another order than X, Y, Z, and columns holding no value before, between and after the
// values, show that each value lands in its place while the row is scanned once.
TEST(SpecimenReader, CsvRowsOfEveryFormReadTheirFieldsAndValues) {
  struct Case {
    const char* what;
    std::string rows;  // after the header (with the case's delimiter)
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    const char* error;  // "" when the rows read
    const char* header = "name,X,Y,Z";
  };
  const Case kCases[] = {
      {"plain", "a,1,2.5,-3\n", {"a"}, {{1, 2.5, -3}}, ""},
      {"quoted name holding the delimiter", "\"a,b\",1,2,3\n", {"a,b"}, {{1, 2, 3}}, ""},
      {"quoted name with a doubled quote", "\"a\"\"b\",1,2,3\n", {"a\"b"}, {{1, 2, 3}}, ""},
      {"quoted number", "a,\"4\",2,3\n", {"a"}, {{4, 2, 3}}, ""},
      {"blanks around fields", " a , 1,\t2 ,3\n", {"a"}, {{1, 2, 3}}, ""},
      {"CR LF line ends", "a,1,2,3\r\nb,4,5,6\r\n", {"a", "b"}, {{1, 2, 3}, {4, 5, 6}}, ""},
      {"empty fields at the end", "a,1,2,3,,\nb,4,5,6,\n", {"a", "b"}, {{1, 2, 3}, {4, 5, 6}}, ""},
      {"number forms beyond plain decimals",
       "a,1e1,+2,.5\nb,5.,0.1234567890123456789,-0\n",
       {"a", "b"},
       {{10, 2, 0.5}, {5, 0.1234567890123456789, -0.0}},
       ""},
      {"empty name", ",1,2,3\n", {"row 1"}, {{1, 2, 3}}, ""},
      {"a field more",
       "a,1,2,3,4\n",
       {},
       {},
       "t.csv:2: expected 4 fields (as in the header at line 1), found 5"},
      {"a field short",
       "a,1,2\n",
       {},
       {},
       "t.csv:2: expected 4 fields (as in the header at line 1), found 3"},
      {"a quote not closed", "\"a,1,2,3\n", {}, {}, "t.csv:2: a quoted field is not closed"},
      {"an empty value", "a,1,,3\n", {}, {}, "t.csv:2: column 3 (Y): the value is missing"},
      {"columns in another order, one holding no value",
       "3,a,2,note,1\n-6.25,b,5,,4\n",
       {"a", "b"},
       {{1, 2, 3}, {4, 5, -6.25}},
       "",
       "Z,name,Y,extra,X"},
      {"the name after the values",
       "1,2,3,a\n4,5,6,\n",
       {"a", "row 2"},
       {{1, 2, 3}, {4, 5, 6}},
       "",
       "X,Y,Z,name"},
      {"blanks in a column holding no value",
       "a, n ,1,2,3\nb,\"q\",4,5,6\n",
       {"a", "b"},
       {{1, 2, 3}, {4, 5, 6}},
       "",
       "name,note,X,Y,Z"},
      {"digits beyond the quick reader's 15",
       "a,1234567890.123456,0.0000000000000001,3\n",
       {"a"},
       {{1234567890.123456, 0.0000000000000001, 3}},
       ""},
      {"a number running into other text",
       "a,1.5x,2,3\n",
       {},
       {},
       "t.csv:2: column 2 (X): \"1.5x\" is not a number"},
      {"a sign without digits",
       "a,1,-,3\n",
       {},
       {},
       "t.csv:2: column 3 (Y): \"-\" is not a number"},
      {"two points", "a,1,2,1.2.3\n", {}, {}, "t.csv:2: column 4 (Z): \"1.2.3\" is not a number"},
      {"a field more in a column holding no value",
       "3,a,2,note,1,x\n",
       {},
       {},
       "t.csv:2: expected 5 fields (as in the header at line 1), found 6",
       "Z,name,Y,extra,X"},
  };
  // Each case is written with commas and run with three delimiters; the expected names, values and
  // messages must be the same for all of them.
  for (const char delimiter : {',', ';', '\t'}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + ", delimiter " +
                   (delimiter == '\t' ? "tab" : std::string(1, delimiter)));
      std::string content = std::string(c.header) + "\n" + c.rows;
      if (delimiter != ',') {
        // The row's own delimiters change; a comma inside quotes stays a comma of the name.
        bool quoted = false;
        for (char& ch : content) {
          // A tab that stood for a blank becomes a space before a comma may become a tab in the
          // same pass. Done the other way round, the new delimiters would be turned into blanks.
          if (ch == '\t') ch = ' ';  // a blank of the comma rows
          // A doubled quote inside a name flips the state twice and so leaves it as it was, which
          // is right because the name goes on.
          if (ch == '"') quoted = !quoted;
          if (ch == ',' && !quoted) ch = delimiter;
        }
      }
      std::string error;
      Read read;
      try {
        read = readText("t.csv", content);
      } catch (const InputError& e) {
        error = e.what();
      }
      EXPECT_EQ(error, c.error);
      // Error cases are done once the message matches; their rows hold no expected names or values
      // to compare.
      if (!error.empty()) continue;
      EXPECT_EQ(read.names, c.names);
      ASSERT_EQ(read.values.size(), c.values.size());
      for (std::size_t i = 0; i < c.values.size(); ++i) {
        EXPECT_EQ(read.values[i], c.values[i]) << i;  // bit for bit
        // The comparison above takes -0.0 and 0.0 as equal, so the sign is checked separately. Z
        // is the column in which one case writes -0.
        EXPECT_EQ(std::signbit(read.values[i][2]), std::signbit(c.values[i][2])) << i;
      }
    }
  }
}

// Reads each text by the reader's own blocks and by lines parsed apart from the reading, and
// demands the same specimens or the same error. Both are compared with one plain read of the whole
// text.
TEST(SpecimenReader, LinesParsedByWorkersReadAsTheReaderReadsThem) {
  const std::vector<Named> many = [] {
    std::vector<Named> v;
    // With blocks of 7, the 23 specimens need more than three blocks, the last holding 2. Every
    // fifth one has no name, so the numbering of unnamed rows has to go on correctly across
    // blocks, and the 0.1 * i makes each curve different so that swapped rows are noticed.
    for (int i = 0; i < 23; ++i) {
      v.push_back({i % 5 == 0 ? "" : "s" + std::to_string(i),
                   [i](double nm) { return (i % 2 == 0 ? smooth(nm) : other(nm)) + 0.1 * i; }});
    }
    return v;
  }();
  const std::string xyz = "CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n";
  const std::string format3 =
      "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n";
  std::string xyzSets = xyz + "BEGIN_DATA\n";
  for (int i = 0; i < 30; ++i) {
    // Every fourth set has a quoted empty name, which still takes up its field, so the values stay
    // in their columns.
    xyzSets += (i % 4 == 0 ? "\"\"" : std::to_string(i)) + " " + text(i * 0.37) + " 50 " +
               text(1.0 + i % 7) + "\n";
  }
  xyzSets += "END_DATA\n";
  std::string spoilt = cgats(uniform(400, 10, 700), many);
  // Finds the set named s8, goes to the first tab after it, and overwrites the first two
  // characters of its first value with x1. The number of fields stays the same, so the fault is a
  // bad number and not a short set. As the ninth set it falls in the second block of 7.
  spoilt.replace(spoilt.find("\t", spoilt.find("\"s8\"")) + 1, 2, "x1");
  struct Case {
    const char* what;
    std::string name;
    std::string content;
  };
  const Case kCases[] = {
      {"CSV rows, 10 nm, names missing in some rows", "a.csv",
       csvRows(uniform(400, 10, 700), many)},
      {"CSV rows, 5 nm decimated", "a.csv", csvRows(uniform(380, 5, 730), many)},
      {"CSV rows, 4 nm through Sprague", "a.csv", csvRows(uniform(380, 4, 740), many)},
      {"CSV rows of X, Y, Z", "a.csv", "name,X,Y,Z\na,1,2,3\n,4,5,6\n# note\n\nc,7,8,9\n"},
      {"CGATS spectra on their own scale", "a.ti3",
       cgats(uniform(400, 10, 700), many, "SPECTRAL_NORM 1.0\n", 0.01)},
      {"CGATS X, Y, Z with unnamed sets", "a.ti3", xyzSets},
      {"CGATS cut short", "a.ti3", format3 + "BEGIN_DATA\na 1 2 3\nb 1 2 3\n"},
      {"CGATS with fewer sets than stated", "a.ti3",
       format3 + "NUMBER_OF_SETS 3\nBEGIN_DATA\na 1 2 3\nb 1 2 3\nEND_DATA\n"},
      {"CGATS with more sets than stated", "a.ti3",
       format3 + "NUMBER_OF_SETS 1\nBEGIN_DATA\na 1 2 3\nb 1 2 3\nEND_DATA\n"},
      {"CGATS set too short before more than stated", "a.ti3",
       format3 + "NUMBER_OF_SETS 1\nBEGIN_DATA\na 1 2 3\nb 1 2\nEND_DATA\n"},
      {"a bad cell, then the file cut short", "a.ti3",
       format3 + "BEGIN_DATA\na 1 2 3\nb 1 x 3\nc 1 2 3\n"},
      {"a bad cell in a later range than an earlier bad cell", "a.ti3", spoilt},
      {"reflectance out of range", "a.csv", "name,400,500,600,700\na,1,2,3,4\nb,1,2,300,4\n"},
      {"a CSV row short of fields", "a.csv", "name,X,Y,Z\na,1,2,3\nb,1,2\n"},
      {"fraction-looking spectra among others", "a.csv",
       "name,400,500,600,700\na,1,1,1,1\nb,10,20,30,40\n"},
      {"every end of line, blank and comment lines between rows, no LF at the end", "a.csv",
       "name,X,Y,Z\r\na,1,2,3\r\n\r\nb,4,5,6\rc,7,8,9\n# note\r\n  \n\n\rd,1,1,1\r\r\ne,2,2,2\n"
       "f,3,3,3\ng,4,4,4\nh,5,5,5\ni,6,6,6\n\nj,7,7,7\nk,8,8,8"},
      {"CGATS with CR LF, comments in the data and a second table after END_DATA", "a.ti3",
       "CTI3\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\r\nEND_DATA_FORMAT\r\n"
       "NUMBER_OF_SETS 9\r\nBEGIN_DATA\r\n1 1 2 3\r\n# a comment\r\n2 4 5 6\r\n\r\n3 7 8 9\r\n"
       "4 1 1 1\r\n5 2 2 2\r\n6 3 3 3\r\n  # indented\r\n7 4 4 4\r\n8 5 5 5\r\n9 6 6 6\r\n"
       "END_DATA\r\nCTI3\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID\r\n"},
      {"CGATS cut short in its last set", "a.ti3", format3 + "BEGIN_DATA\na 1 2 3\nb 1 2 3\nc 1 2"},
      {"a CSV row cut short at the end", "a.csv", "name,X,Y,Z\na,1,2,3\nb,4,5"},
  };
  // Whole, and read in pieces so small that CR LF and every line are split between reads.
  const std::size_t kReadLimits[] = {0, 1, 2, 3, 5, 8, 64, 4096};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Read expected;
    std::string expectedError;
    try {
      // The reference: its error, if there is one, must be repeated word for word by both ways of
      // reading at each read limit.
      expected = readText(c.name, c.content);
    } catch (const InputError& e) {
      expectedError = e.what();
    }
    for (const std::size_t readLimit : kReadLimits) {
      SCOPED_TRACE("reads of at most " + std::to_string(readLimit) + " bytes");
      Read serial;
      std::string serialError;
      try {
        serial = readText(c.name, c.content, {}, {}, readLimit);
      } catch (const InputError& e) {
        serialError = e.what();
      }
      Read byLines;
      const std::string error = readByLines(c.name, c.content, byLines, readLimit);
      EXPECT_EQ(error, expectedError);
      EXPECT_EQ(serialError, expectedError);
      // After an error there is nothing more to compare, since the specimens read before it are
      // not part of what is promised.
      if (!expectedError.empty()) continue;
      for (const Read* read : {&byLines, &serial}) {
        EXPECT_EQ(read->kind, expected.kind);
        EXPECT_EQ(read->names, expected.names);
        EXPECT_EQ(read->values, expected.values);  // bit for bit
        EXPECT_EQ(read->lines, expected.lines);
      }
    }
  }
}

// However many lines a block may take, it stops once its lines fill TextBlock::kBlockBytes, so
// that long lines do not make the reading thread's buffers grow with the block size; the
// lines left over come in the next block.
TEST(SpecimenReader, BlocksOfLongLinesStopAtTheirByteLimit) {
  // The names make up nearly all of the roughly 6 MB of each text, so a few thousand rows are
  // enough to reach the byte limit.
  const std::string name(1000, 'n');
  constexpr std::size_t kRows = 6000;
  std::string csv = "name,X,Y,Z\n";
  std::string cgats =
      "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < kRows; ++i) {
    csv += name + "," + std::to_string(i) + ",2,3\n";
    cgats += name + " " + std::to_string(i) + " 2 3\n";
  }
  cgats += "END_DATA\n";
  // The last element is the line of the first row: 2 after the CSV header, 6 after the five
  // opening lines of the CGATS text.
  for (const auto& [file, content, firstLine] :
       {std::tuple{"long.csv", csv, 2}, std::tuple{"long.ti3", cgats, 6}}) {
    SCOPED_TRACE(file);
    const auto reader = openSpecimenText(file, content, {});
    RawLines raw;
    SpecimenBlock block;
    // The kind must be set before stride() is used to size the values below, since a specimen
    // takes 43 values as a spectrum and 3 as X, Y, Z.
    block.kind = reader->kind();
    std::size_t rows = 0, blocks = 0;
    // Room for a million rows is far more than the 6000 in the text, so only the byte limit or the
    // end of the data can end a block.
    while (reader->readLines(raw, 1000000)) {
      ASSERT_FALSE(raw.error);
      std::size_t bytes = 0;
      for (std::size_t i = 0; i < raw.count; ++i) bytes += raw.line(i).size() + 1;
      // A block may go over the limit by its last line, as it stops after the line that fills it.
      // Without that line, counting one byte for each line end, it must still be below the limit.
      EXPECT_LT(bytes - raw.line(raw.count - 1).size() - 1, TextBlock::kBlockBytes);
      block.count = raw.count;
      // parseLines gets a block whose names, lines and values already have room for the rows it is
      // to fill, so they are sized here from the number of lines.
      block.names.resize(raw.count);
      block.lines.resize(raw.count);
      block.values.resize(raw.count * block.stride());
      ParseTally tally;
      reader->parseLines(raw, 0, raw.count, block, 0, tally);
      for (std::size_t i = 0; i < raw.count; ++i, ++rows) {
        // X holds the row number, which counts on across blocks, so a row lost, repeated or
        // misplaced where one block ends and the next begins fails here.
        ASSERT_EQ(block.valuesOf(i)[0], static_cast<double>(rows));
        ASSERT_EQ(block.lines[i], static_cast<int>(rows) + firstLine);
      }
      ++blocks;
    }
    EXPECT_EQ(rows, kRows);
    // Two blocks show that the limit took effect and that the rest came in the next one. The
    // number depends on kRows, the length of the name and kBlockBytes, so a change to any of them
    // may call for a new value.
    EXPECT_EQ(blocks, 2u);
  }
}

TEST(SpecimenReader, CgatsBatchesOfAnySizeStreamInBlocks) {
  // 100 001 sets: beyond the 32 766 of Little CMS's IT8 tables. Blocks of 4096 specimens keep
  // the file order and every value.
  constexpr std::size_t kSets = 100001;
  std::string content =
      "CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
      std::to_string(kSets) + "\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < kSets; ++i) {
    // The shortest form written by text reads back as the same double, so the values can be
    // compared below with plain equality against the same expression.
    content += std::to_string(i + 1) + " " + text(i * 0.001) + " 50 " + text(1.0 + i % 7) + "\n";
  }
  content += "END_DATA\n";
  const auto reader = openSpecimenText("big.ti3", content, {});
  SpecimenBlock block;
  std::size_t seen = 0;
  // 100001 sets are 24 blocks of 4096 and 1697 over, so the last block is only partly filled. The
  // test asks that no block be larger, not that each be full.
  while (reader->read(block, 4096)) {
    ASSERT_LE(block.count, 4096u);
    for (std::size_t i = 0; i < block.count; ++i, ++seen) {
      ASSERT_EQ(block.names[i], std::to_string(seen + 1));
      ASSERT_EQ(block.lines[i], static_cast<int>(seen) + 7);
      ASSERT_EQ(block.valuesOf(i)[0], seen * 0.001);
      ASSERT_EQ(block.valuesOf(i)[2], 1.0 + seen % 7);
    }
  }
  // Catches a stream that ends early, which the checks inside the loop would not notice.
  EXPECT_EQ(seen, kSets);
}

}  // namespace
}  // namespace tintrate::cli
