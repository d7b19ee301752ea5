// Spectral items computed by the engine itself: packed RGB, Gross, Y ratio, gamut areas, dominant
// wavelength and purity, K/S and absorbance, correlated colour temperature. Each value is compared
// with the CalculateRoutine member applied to the values the item takes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/EngineTestSupport.h"

namespace {

using enginetest::Direct;
using enginetest::Engine;
using enginetest::item;
using enginetest::qcSetup;
using enginetest::qcSpectrum;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

// Compares items that the engine derives itself with Direct and CalculateRoutine applied to the
// same input. Spectra are built in percent by flat and band, displays are entered as XYZ from
// xyzOf, and expectValue covers both computed and invalid expectations. Several items take values
// from more than one record and find them by tag: 101 or 102 for Gross, 502 for the Y reference,
// 503 to 505 for the primaries. Record number, tag and record count therefore have to fit
// together. Most items also need their condition set by select, whereas Gross, K/S and absorbance
// answer whatever condition the id names.
constexpr double kTolerance = 1e-9;
// These numbers go to select, to Direct and to tristimulus entries. select assigns them to
// conditions in order, so {kIlluminantD65, kIlluminantA} makes D65 condition 1.
constexpr int kIlluminantA = 1;
constexpr int kIlluminantC = 2;
constexpr int kIlluminantD65 = 4;

// A flat spectrum in percent with one value changed at `nm`.
std::vector<double> flat(double percent, int nm = 0, double atNm = 0.0) {
  // The 43 values stand for 360 to 780 nm in steps of 10, so nm = 510 changes v[15]. An nm of 0
  // changes nothing; any other has to be a grid wavelength.
  std::vector<double> v(43, percent);
  if (nm != 0) v[(nm - 360) / 10] = atNm;
  return v;
}

// A display primary: a 40 nm wide band of 80 % around `nm` on 5 %.
std::vector<double> band(int nm) {
  std::vector<double> v(43, 5.0);
  for (int k = 0; k < 43; ++k) {
    // For nm = 460 this raises the five points from 440 to 480.
    if (std::abs(360 + 10 * k - nm) <= 20) v[k] = 80.0;
  }
  return v;
}

// Brings percent to the scale of the data store, where 50 % is 50000, because Cal_Gross is applied
// to stored values.
std::vector<double> stored(const std::vector<double>& percent) {
  std::vector<double> r;
  for (double p : percent) r.push_back(p * 1000.0);
  return r;
}

// A spectrum that the data store marks not valid.
std::vector<double> notValid() {
  std::vector<double> v = flat(20.0);
  v[0] = kInvalidValue;
  return v;
}

// XYZ of a chromaticity with luminance Y.
std::vector<double> xyzOf(double Y, double x, double y) {
  // Solves x = X / (X + Y + Z) and y = Y / (X + Y + Z) for X and Z, so y must not be 0. Y = 100
  // with x = 0.3127 and y = 0.3290 gives X of about 95.05 and Z of about 108.91.
  return {x * Y / y, Y, (1.0 - x - y) * Y / y};
}

void expectValue(double actual, double expected, const char* name) {
  // The invalid value is a marker and is compared exactly. For a computed value the extra
  // EXPECT_NE below tells an item that was not computed from one that is merely off.
  if (expected == kInvalidValue) {
    EXPECT_EQ(actual, kInvalidValue) << name;
  } else {
    EXPECT_NE(actual, kInvalidValue) << name;
    EXPECT_NEAR(actual, expected, kTolerance) << name;
  }
}

// ---- Packed RGB
// ----------------------------------------------------------------------------------

TEST(SpectralItemsTest, PackedRgbIsTheSidesXyzConverted) {
  Engine m;
  qcSetup(*m);
  for (int c : {0, 1}) {
    Direct d(*m, 2, c == 0 ? kIlluminantD65 : kIlluminantA);
    // c counts from 0 and conditions from 1, so c = 1 gives 22110.
    const int id = 10000 * (c + 1) + 2110;
    for (int r = 0; r < 2; ++r) {
      unsigned long target = 0;
      unsigned long sample = 0;
      d.f.convertXYZtoRGB(d.xyz(qcSpectrum(true, r)).data(), &target);
      d.f.convertXYZtoRGB(d.xyz(qcSpectrum(false, r)).data(), &sample);
      // Packed colours are whole numbers and have to match exactly, so no tolerance is given.
      EXPECT_EQ(item(*m, true, r, id), static_cast<double>(target)) << id << " " << r;
      EXPECT_EQ(item(*m, false, r, id), static_cast<double>(sample)) << id << " " << r;
      // 2111 is the target's colour on either side.
      EXPECT_EQ(item(*m, false, r, id + 1), static_cast<double>(target)) << id << " " << r;
    }
  }
  EXPECT_NE(item(*m, false, 0, 32110), kInvalidValue);  // condition 3 (C) is set
  select(*m, 2, {4});
  // Condition 2 was read as a valid colour above, so this also shows that a kept value is not
  // handed out once its condition is gone.
  EXPECT_EQ(item(*m, false, 0, 22110), kInvalidValue);  // condition 2 no longer set
}

// ---- Gross
// ---------------------------------------------------------------------------------------

TEST(SpectralItemsTest, GrossOfTwoTaggedMeasurements) {
  struct Case {
    const char* name;
    int tag0, tag1;
    std::vector<double> first, second;
    bool secondNotValid;  // record 1 re-entered as a failed measurement
    // Whether a value is expected at all. If so, it comes from Cal_Gross and not from the table.
    bool computed;
  };
  const std::vector<double> a = spectrum();
  const std::vector<double> b = spectrum(0.0, 0.9);
  const Case kCases[] = {
      {"tags 101 and 102", 101, 102, a, b, false, true},
      {"tag 101 alone suffices", 101, 7, a, b, false, true},
      {"tag 102 alone suffices", 7, 102, a, b, false, true},
      {"negative sum clamps to 0", 101, 102, b, a, false, true},
      {"neither tag", 7, 7, a, b, false, false},
      {"second record not valid", 101, 102, a, b, true, false},
  };
  for (const Case& c : kCases) {
    // Observer 10 and D65 are set on purpose: a Gross worked out with the condition's own table
    // would not match the expectation, which uses C/2°.
    Engine m;
    select(*m, 10, {kIlluminantD65});
    m->addSampleData(0, 1, 10, 360, 780, c.tag0, c.first);
    m->addSampleData(1, 1, 10, 360, 780, c.tag1, c.second);
    // Record 1 is first entered properly, so two records are held and tagged. Entered only as a
    // failed measurement it would not be counted, and the item would be refused for the number of
    // records instead of the record's validity.
    if (c.secondNotValid) m->addSampleData(1, 1, 10, 360, 780, c.tag1, notValid());
    double expected = kInvalidValue;
    if (c.computed) {
      Direct d(*m, 2, kIlluminantC);  // always C/2°, whatever the conditions
      d.f.Cal_Gross(d.table, stored(c.first).data(), stored(c.second).data(), &expected);
    }
    // Both records answer with the one value made from the pair. 32120 does so as well, although
    // condition 3 is not set.
    for (int r = 0; r < 2; ++r) {
      expectValue(item(*m, false, r, 12120), expected, c.name);
      expectValue(item(*m, false, r, 32120), expected, c.name);  // kept under the first condition
    }
    EXPECT_EQ(item(*m, true, 0, 12120), kInvalidValue) << c.name;  // the target holds nothing
  }
}

TEST(SpectralItemsTest, GrossNeedsExactlyTwoSpectra) {
  Engine m;
  select(*m, 2, {kIlluminantD65});
  m->addTargetData(0, 1, 10, 360, 780, 101, spectrum());
  EXPECT_EQ(item(*m, true, 0, 12120), kInvalidValue);
  m->addTargetData(1, 1, 10, 360, 780, 102, spectrum(0.0, 0.9));
  EXPECT_NE(item(*m, true, 0, 12120), kInvalidValue);
  // The tags of records 0 and 1 still fit, so the third record alone makes the item invalid.
  m->addTargetData(2, 1, 10, 360, 780, 0, spectrum());
  EXPECT_EQ(item(*m, true, 0, 12120), kInvalidValue);
  m->clearTargetData();
  EXPECT_EQ(item(*m, true, 0, 12120), kInvalidValue);
}

// ---- Y ratio
// -------------------------------------------------------------------------------------

TEST(SpectralItemsTest, YRatioToTheReferenceRecord) {
  struct Case {
    const char* name;
    int tag1;
    int records;
    bool computed;
  };
  const Case kCases[] = {
      {"reference tagged 502", 502, 2, true},
      {"reference not tagged", 7, 2, false},
      {"a single record", 502, 1, false},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {kIlluminantD65, kIlluminantA});
    const std::vector<double> r0 = spectrum(10.0, 0.8);
    const std::vector<double> r1 = spectrum();
    m->addSampleData(0, 1, 10, 360, 780, 0, r0);
    // Record 1 is the reference and its tag decides. With a single record there is nothing to
    // divide by.
    if (c.records > 1) m->addSampleData(1, 1, 10, 360, 780, c.tag1, r1);
    Direct d(*m, 2, kIlluminantA);
    const double y0 = d.xyz(r0)[1];
    const double y1 = d.xyz(r1)[1];
    // Condition 2 has illuminant A, hence the id 22150 and the Y values taken from d.
    expectValue(item(*m, false, 0, 22150), c.computed ? y0 / y1 : kInvalidValue, c.name);
    // The reference is divided by its own Y, which gives 1.
    expectValue(item(*m, false, 1, 22150), c.computed ? 1.0 : kInvalidValue, c.name);
    EXPECT_EQ(item(*m, true, 0, 22150), kInvalidValue) << c.name;
  }
}

// ---- Gamut areas
// ---------------------------------------------------------------------------------

struct Primaries {
  // x[i] and y[i] belong to the same primary, in the order of the tags given to enterDisplay.
  double x[3], y[3];
};
// Red, green and blue in this order, to go with tags 503, 504 and 505. Item 2155 takes this
// triangle as 100 %.
const Primaries kNtsc = {{0.67, 0.21, 0.14}, {0.33, 0.71, 0.08}};

// Enters a display as tristimulus values under condition 1: `records` records (3 or 5) whose last
// three are the primaries with `tags`.
void enterDisplay(CalculateManager& m, bool target, int records, const Primaries& p,
                  const int (&tags)[3]) {
  // The count has to cover all the records before the items are read, since the primaries sit in
  // the last three and a record outside the count reads invalid.
  m.updateColorSpaceList(BANK_DEFAULT, records);
  // Five records leave 0 and 1 for white and put the primaries at 2, 3 and 4. Three records begin
  // with the primaries at 0.
  const int first = records - 3;
  for (int r = 0; r < first; ++r) {
    const std::vector<double> white = xyzOf(100.0, 0.3127, 0.3290);
    target ? m.addTargetData(r, 1, 2, kIlluminantD65, 0, white)
           : m.addSampleData(r, 1, 2, kIlluminantD65, 0, white);
  }
  for (int i = 0; i < 3; ++i) {
    const std::vector<double> xyz = xyzOf(100.0, p.x[i], p.y[i]);
    target ? m.addTargetData(first + i, 1, 2, kIlluminantD65, tags[i], xyz)
           : m.addSampleData(first + i, 1, 2, kIlluminantD65, tags[i], xyz);
  }
}

double triangle(const Primaries& p) {
  CalculateRoutine f;
  double a[3][3];
  for (int i = 0; i < 3; ++i) {
    // The triples are Yxy with the same Y of 100 that enterDisplay uses, so Cal_Square receives
    // what the entered XYZ amount to.
    a[i][0] = 100.0;
    a[i][1] = p.x[i];
    a[i][2] = p.y[i];
  }
  double area = kInvalidValue;
  f.Cal_Square(a[0], a[1], a[2], &area);
  return area;
}

TEST(SpectralItemsTest, GamutAreaRelativeToNtsc) {
  struct Case {
    const char* name;
    int records;
    Primaries primaries;
    int tags[3];
    double expected;  // kInvalidValue, or 0 for "the routine's area ratio"
  };
  const Primaries smaller = {{0.64, 0.30, 0.15}, {0.33, 0.60, 0.06}};
  // Three points on the line x = y enclose no area, and the item reports that as invalid, not as 0
  // %.
  const Primaries collinear = {{0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}};
  const Case kCases[] = {
      {"five records, NTSC primaries", 5, kNtsc, {503, 504, 505}, 100.0},
      {"three records, NTSC primaries", 3, kNtsc, {503, 504, 505}, 100.0},
      {"a smaller gamut", 5, smaller, {503, 504, 505}, 0.0},
      {"tags out of order", 5, kNtsc, {503, 505, 504}, kInvalidValue},
      {"collinear primaries", 5, collinear, {503, 504, 505}, kInvalidValue},
      {"four records", 4, kNtsc, {503, 504, 505}, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {kIlluminantD65});
    enterDisplay(*m, false, c.records, c.primaries, c.tags);
    // 0 is free to serve as a marker because the collinear case expects the invalid value and not
    // 0. By plane geometry the smaller triangle has an area of 0.11205 against 0.1582 for NTSC, so
    // the expected value is about 70.8.
    const double expected =
        c.expected == 0.0 ? triangle(c.primaries) / triangle(kNtsc) * 100.0 : c.expected;
    // Every record of the display answers with the same area, the white records too.
    for (int r = 0; r < c.records; ++r) expectValue(item(*m, false, r, 12155), expected, c.name);
  }
}

TEST(SpectralItemsTest, GamutAreaWithAPrimaryNotValid) {
  Engine m;
  select(*m, 2, {kIlluminantD65});
  enterDisplay(*m, false, 5, kNtsc, {503, 504, 505});
  // Record 3 is the middle primary of five records. It keeps the tag 504, so the item fails
  // because of the invalid Z and not because of the tag order.
  m->addSampleData(3, 1, 2, kIlluminantD65, 504, {95.0, 100.0, kInvalidValue});
  EXPECT_EQ(item(*m, false, 0, 12155), kInvalidValue);
}

TEST(SpectralItemsTest, SampleGamutRelativeToTargetGamut) {
  struct Case {
    const char* name;
    int sampleRecords, targetRecords;
    int sampleTags[3];
    double expected;  // kInvalidValue, or 0 for "the routine's area ratio"
  };
  const Primaries smaller = {{0.64, 0.30, 0.15}, {0.33, 0.60, 0.06}};
  const Case kCases[] = {
      {"five records each", 5, 5, {503, 504, 505}, 0.0},
      {"three records each", 3, 3, {503, 504, 505}, 0.0},
      {"sample tags out of order", 5, 5, {505, 504, 503}, kInvalidValue},
      {"four records each", 4, 4, {503, 504, 505}, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {kIlluminantD65});
    enterDisplay(*m, true, c.targetRecords, kNtsc, {503, 504, 505});
    enterDisplay(*m, false, c.sampleRecords, smaller, c.sampleTags);
    // The divisor is now the target's own area. As the target is entered with the NTSC primaries,
    // the result is again about 70.8.
    const double expected =
        c.expected == 0.0 ? triangle(smaller) / triangle(kNtsc) * 100.0 : c.expected;
    expectValue(item(*m, false, 0, 12156), expected, c.name);
    EXPECT_EQ(item(*m, true, 0, 12156), kInvalidValue) << c.name;  // sample only
  }
}

// ---- The condition rule
// --------------------------------------------------------------------------

// Five spectral records per specimen: record 1 is the Y reference, records 2-4 the primaries.
void enterTaggedSpectra(CalculateManager& m) {
  m.updateColorSpaceList(BANK_DEFAULT, 5);
  const int tags[5] = {0, 502, 503, 504, 505};
  const std::vector<double> spectra[5] = {spectrum(), spectrum(5.0), band(620), band(530),
                                          band(460)};
  for (int r = 0; r < 5; ++r) {
    m.addTargetData(r, 1, 10, 360, 780, tags[r], spectra[r]);
    // Only record 0 differs between the sides. The Y reference and the primaries are shared, so
    // every item in the test below has usable input on both sides.
    m.addSampleData(r, 1, 10, 360, 780, tags[r], r == 0 ? spectrum(8.0) : spectra[r]);
  }
}

TEST(SpectralItemsTest, ItemsUnderAConditionNotSetAreInvalid) {
  struct Case {
    const char* name;
    bool target;
    int code;
  };
  const Case kCases[] = {
      {"Y ratio", false, 2150},
      {"gamut area", true, 2155},
      {"gamut ratio", false, 2156},
      {"dominant wavelength", false, 3051},
      {"purity", true, 3052},
      {"dominant wavelength difference", false, -3051},
      {"purity difference", true, -3052},
      {"RGB", false, 2110},
      {"Tcp", true, 2161},
  };
  Engine m;
  select(*m, 2, {kIlluminantD65, kIlluminantA, kIlluminantC});
  enterTaggedSpectra(*m);
  for (const Case& c : kCases) {
    // The condition has to be added with the sign of the code: -3051 under condition 3 is -33051,
    // while adding 30000 would give 26949.
    const int id3 = c.code < 0 ? -30000 + c.code : 30000 + c.code;
    // Shows that the data suit each item under condition 3, so the invalid values later can only
    // come from unsetting the condition.
    EXPECT_NE(item(*m, c.target, 0, id3), kInvalidValue) << c.name << " under a set condition";
  }
  select(*m, 2, {kIlluminantD65, kIlluminantA});  // condition 3 is no longer set
  for (const Case& c : kCases) {
    const int id1 = c.code < 0 ? -10000 + c.code : 10000 + c.code;
    const int id3 = c.code < 0 ? -30000 + c.code : 30000 + c.code;
    // Condition 1 was not touched by the second select, so its items must go on answering.
    EXPECT_NE(item(*m, c.target, 0, id1), kInvalidValue) << c.name;
    EXPECT_EQ(item(*m, c.target, 0, id3), kInvalidValue) << c.name << " after unsetting";
  }
}

// ---- Dominant wavelength and purity
// --------------------------------------------------------------

// Dominant wavelength (output 0) or purity (output 1) of a Yxy against the white of a table.
double dominant(Direct& d, int observer, const std::vector<double>& yxy, int output) {
  CalculateRoutine::Chromaticity* locus = nullptr;
  // The locus has to belong to the same observer as the white in d: index 0 for 2°, index 1 for
  // 10°.
  d.f.Get_Batei_data(observer == 2 ? 0 : 1, &locus);
  double white[3];
  // The white's Yxy comes first because the angles of the locus are taken about it, and Cal_domi
  // then needs both the angles and the white.
  d.f.Cal_Yxy(d.white, white);
  long angles[69];
  if (d.f.Cal_batei_degree(locus, white, angles) == 0) return kInvalidValue;
  double specimen[3] = {yxy[0], yxy[1], yxy[2]};
  double out[3];
  // A return of 0 from either routine means that there is no result, which the engine reports as
  // the invalid value.
  if (d.f.Cal_domi(locus, angles, specimen, white, out) == 0) return kInvalidValue;
  return out[output];
}

TEST(SpectralItemsTest, DominantWavelengthAndPurityUnderEachCondition) {
  for (int observer : {2, 10}) {
    Engine m;
    select(*m, observer, {kIlluminantD65, kIlluminantA});
    m->addTargetData(0, 1, 10, 360, 780, 0, band(600));
    m->addTargetData(1, 1, 10, 360, 780, 0, band(480));
    m->addSampleData(0, 1, 10, 360, 780, 0, band(590));
    m->addSampleData(1, 1, 10, 360, 780, 0, band(500));
    for (int c : {0, 1}) {
      Direct d(*m, observer, c == 0 ? kIlluminantD65 : kIlluminantA);
      for (int output : {0, 1}) {
        // Output 0 leads to 3051, the wavelength, and output 1 to 3052, the purity. Under the
        // second condition the ids are 23051 and 23052.
        const int code = 3051 + output;
        const int id = 10000 * (c + 1) + code;
        for (int r = 0; r < 2; ++r) {
          const double t =
              dominant(d, observer, d.yxy(d.xyz(r == 0 ? band(600) : band(480))), output);
          const double s =
              dominant(d, observer, d.yxy(d.xyz(r == 0 ? band(590) : band(500))), output);
          // If the helper failed for one of the bands, s - t would be formed from a marker, so the
          // test stops here.
          ASSERT_NE(t, kInvalidValue);
          ASSERT_NE(s, kInvalidValue);
          EXPECT_NEAR(item(*m, true, r, id), t, kTolerance) << id << " record " << r;
          EXPECT_NEAR(item(*m, false, r, id), s, kTolerance) << id << " record " << r;
          // The difference, read on either side.
          EXPECT_NEAR(item(*m, false, r, -id), s - t, kTolerance) << -id << " record " << r;
          EXPECT_NEAR(item(*m, true, r, -id), s - t, kTolerance) << -id << " record " << r;
        }
      }
    }
  }
}

TEST(SpectralItemsTest, DominantWavelengthAtTheWhitePointIsInvalid) {
  Engine m;
  select(*m, 2, {kIlluminantD65});
  Direct d(*m, 2, kIlluminantD65);
  // Uses the table's own white as a specimen. Its chromaticity falls on the white point, so no
  // direction leads from there to the locus.
  const std::vector<double> white(d.white, d.white + 3);
  m->updateColorSpaceList(BANK_DEFAULT, 2);
  m->addSampleData(0, 1, 2, kIlluminantD65, 0, white);
  m->addSampleData(1, 1, 2, kIlluminantD65, 0, xyzOf(40.0, 0.45, 0.40));
  // The target of record 0 is a proper colour, so the differences of that record fail through the
  // sample alone.
  m->addTargetData(0, 1, 2, kIlluminantD65, 0, xyzOf(40.0, 0.45, 0.40));
  m->addTargetData(1, 1, 2, kIlluminantD65, 0, xyzOf(40.0, 0.45, 0.40));
  for (int id : {13051, 13052, -13051, -13052}) {
    EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
    EXPECT_NE(item(*m, false, 1, id), kInvalidValue) << id;  // the other record is computed
  }
}

// ---- K/S and absorbance
// --------------------------------------------------------------------------

TEST(SpectralItemsTest, KubelkaMunkAndAbsorbanceAtOneWavelength) {
  struct Case {
    const char* name;
    double target510, sample510;  // percent at 510 nm
    bool target;                  // side asked
    // The last two digits count grid points: 815 is K/S at 360 + 15 × 10 = 510 nm and 842 is K/S
    // at 780 nm. The nine hundreds are absorbance in the same way.
    int id;
    double expected;  // kInvalidValue, or a reflectance factor R: K/S or absorbance of R
  };
  // R is a factor and not a percentage: 25 % gives 0.75² / 0.5 = 1.125 and 40 % gives 0.6² / 0.8 =
  // 0.45.
  auto ks = [](double R) { return (1.0 - R) * (1.0 - R) / (2.0 * R); };
  // 25 % gives about 0.602.
  auto absorbance = [](double R) { return -std::log10(R); };
  const double kNone = kInvalidValue;
  // The K/S difference is sample minus target, 1.125 - 0.45 = 0.675. Reflectances of 0 or less
  // expect the invalid value, because K/S divides by R and absorbance takes its logarithm.
  const Case kCases[] = {
      {"K/S of the target", 40.0, 25.0, true, 815, ks(0.40)},
      {"K/S of the sample", 40.0, 25.0, false, 815, ks(0.25)},
      {"the condition number has no effect", 40.0, 25.0, false, 10815, ks(0.25)},
      {"and the condition need not be set", 40.0, 25.0, false, 30815, ks(0.25)},
      {"absorbance", 40.0, 25.0, false, 915, absorbance(0.25)},
      {"K/S difference", 40.0, 25.0, false, -815, ks(0.25) - ks(0.40)},
      {"absorbance difference", 40.0, 25.0, false, -20915, absorbance(0.25) - absorbance(0.40)},
      {"difference on the target side", 40.0, 25.0, true, -815, kNone},
      {"K/S at 780 nm reads the last value", 40.0, 25.0, false, 842, ks(0.30)},
      {"zero reflectance", 40.0, 0.0, false, 815, kNone},
      {"zero reflectance, absorbance", 40.0, 0.0, false, 915, kNone},
      {"negative reflectance", 40.0, -1.0, false, 815, kNone},
      {"difference with a zero target", 0.0, 25.0, false, -815, kNone},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {kIlluminantD65});
    std::vector<double> t = flat(50.0, 510, c.target510);
    std::vector<double> s = flat(50.0, 510, c.sample510);
    // Gives 780 nm a reflectance unlike the 50 % around it, so code 842 shows that it reads index
    // 42.
    s[42] = 30.0;
    m->addTargetData(0, 1, 10, 360, 780, 0, t);
    m->addSampleData(0, 1, 10, 360, 780, 0, s);
    const double v = item(*m, c.target, 0, c.id);
    if (c.expected == kInvalidValue) {
      EXPECT_EQ(v, kInvalidValue) << c.name;
    } else {
      EXPECT_NEAR(v, c.expected, kTolerance) << c.name;
    }
  }
}

TEST(SpectralItemsTest, KubelkaMunkOfAbsentOrNotValidRecords) {
  Engine m;
  select(*m, 2, {kIlluminantD65});
  m->addSampleData(0, 1, 10, 360, 780, 0, flat(40.0));
  m->addSampleData(1, 1, 10, 360, 780, 0, notValid());
  EXPECT_NE(item(*m, false, 0, 815), kInvalidValue);
  EXPECT_EQ(item(*m, false, 1, 815), kInvalidValue) << "record not valid";
  EXPECT_EQ(item(*m, false, 2, 815), kInvalidValue) << "record outside the record count";
  EXPECT_EQ(item(*m, true, 0, 815), kInvalidValue) << "the target holds nothing";
  // The value of record 0 was computed above, so this checks that clearing withdraws a kept value
  // as well.
  m->clearSampleData();
  EXPECT_EQ(item(*m, false, 0, 815), kInvalidValue) << "after clearSampleData";
  // XYZ values hold no reflectance at a wavelength, so K/S has nothing to read although a sample
  // is present.
  m->addSampleData(0, 1, 2, kIlluminantD65, 0, {40.0, 42.0, 45.0});
  EXPECT_EQ(item(*m, false, 0, 815), kInvalidValue) << "tristimulus values only";
}

TEST(SpectralItemsTest, NewSampleDataRecomputeTheKeptValues) {
  Engine m;
  select(*m, 2, {kIlluminantD65});
  m->addTargetData(0, 1, 10, 360, 780, 0, flat(50.0));
  m->addSampleData(0, 1, 10, 360, 780, 0, flat(40.0));
  // The read makes the engine compute and keep the difference for the 40 % sample, 0.45 - 0.25 =
  // 0.2, before the sample is replaced.
  const double before = item(*m, false, 0, -815);
  m->addSampleData(0, 1, 10, 360, 780, 0, flat(25.0));
  // With the new sample K/S is 1.125 against 0.25 for the target, so the difference becomes 0.875.
  const double ks25 = 0.75 * 0.75 / 0.5;
  const double ks50 = 0.5 * 0.5 / 1.0;
  EXPECT_NEAR(item(*m, false, 0, 815), ks25, kTolerance);
  EXPECT_NEAR(item(*m, false, 0, -815), ks25 - ks50, kTolerance);
  EXPECT_NE(before, item(*m, false, 0, -815));
}

// ---- Correlated colour temperature
// ---------------------------------------------------------------

TEST(SpectralItemsTest, CorrelatedColourTemperatureFromYxy) {
  Engine m;
  select(*m, 2, {kIlluminantD65, kIlluminantA});
  m->addSampleData(0, 1, 10, 360, 780, 0, flat(50.0));
  m->addSampleData(1, 1, 10, 360, 780, 0, band(640));  // far from the Planckian locus
  for (int c : {0, 1}) {
    Direct d(*m, 2, c == 0 ? kIlluminantD65 : kIlluminantA);
    double grey[3];
    double red[3];
    // The return value tells whether a temperature exists. It is 1 for the grey and 0 for the band
    // at 640 nm, and the item turns the latter into the invalid value.
    ASSERT_EQ(d.f.Cal_Tduv(d.yxy(d.xyz(flat(50.0))).data(), grey), 1);
    ASSERT_EQ(d.f.Cal_Tduv(d.yxy(d.xyz(band(640))).data(), red), 0);
    const int id = 10000 * (c + 1) + 2161;
    EXPECT_NEAR(item(*m, false, 0, id), grey[0], kTolerance) << id;
    // The second output, Δuv, is the item that follows Tcp: 2162 after 2161.
    EXPECT_NEAR(item(*m, false, 0, id + 1), grey[1], kTolerance) << id + 1;
    EXPECT_EQ(item(*m, false, 1, id), kInvalidValue) << id;
    EXPECT_EQ(item(*m, false, 1, id + 1), kInvalidValue) << id + 1;
  }
  // Only Tcp and Δuv are items; 2163 and the differences name nothing.
  EXPECT_EQ(item(*m, false, 0, 12163), kUnsetValue);
  // kUnsetValue answers an id that names no item, whereas kInvalidValue means that an existing
  // item could not be computed.
  EXPECT_EQ(item(*m, false, 0, -12161), kUnsetValue);
}

TEST(SpectralItemsTest, CorrelatedColourTemperatureNeeds2DegreesAndASetCondition) {
  Engine m;
  select(*m, 10, {kIlluminantD65});
  // The same flat spectrum gives a temperature under D65 and 2° in the test above, so the invalid
  // values here are due to the 10° observer.
  m->addSampleData(0, 1, 10, 360, 780, 0, flat(50.0));
  EXPECT_EQ(item(*m, false, 0, 12161), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, 12162), kInvalidValue);
  select(*m, 2, {kIlluminantD65});
  EXPECT_EQ(item(*m, false, 0, 22161), kInvalidValue);  // condition 2 not set
}

}  // namespace
