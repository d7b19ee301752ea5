// Tests of the pictures and the HTML report: the tolerance region drawn is the one the verdict
// applies, the large-batch data stay bounded, every SVG the tool writes is well-formed XML
// (parsed with pugixml) whatever the specimen names, and the HTML page is self-contained.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <pugixml.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Comparison.h"
#include "DemoData.h"
#include "Html.h"
#include "PlotCriterion.h"
#include "PlotData.h"
#include "PlotMarkup.h"
#include "PlotReport.h"
#include "Svg.h"
#include "tintrate/TintrateControl.h"

namespace {

namespace fs = std::filesystem;
using tintrate::kInvalidValue;
using namespace tintrate::cli;

constexpr double kOnBoundary = 1e-6;  // ΔE of a traced boundary point from the limit
constexpr double kSameValue = 1e-9;   // the picture's ΔE against the report's
// Shared ceiling for the 100000-sample picture and the pictures of up to 2500 samples written by
// the tool. With one element per sample the larger picture would have 10 bytes for each, so it can
// only pass if samples are aggregated.
constexpr std::size_t kMaxSvgBytes = 1000000;

// Stands for a colour that could not be computed: all three components hold the library's invalid
// marker, not NaN.
const Lab kNoLab{kInvalidValue, kInvalidValue, kInvalidValue};

// Builds a region directly, without a report or a tolerance option. CMC takes two weights, so its
// callers pass 0 in the third place, as in {2, 1, 0}. The placeholder name matters only to callers
// that print it, and those overwrite it.
ToleranceRegion region(DeltaEFormula formula, double limit, std::array<float, 3> factors = {1, 1, 1}) {
  ToleranceRegion r;
  r.formula = formula;
  r.factors = factors;
  r.limit = limit;
  r.name = "test";
  return r;
}

// ---- Geometry of the tolerance region -------------------------------------------------------

TEST(PlotCriterionTest, TracedBoundaryAndComponentReachAreAtTheLimitForEveryFormula) {
  struct Case {
    const char* what;
    ToleranceRegion region;
    Lab standard;
  };
  // The standards cover different branches of the formulas: low and high chroma, a blue where the
  // CIEDE2000 rotation term acts, and an exact neutral with C = 0, which takes the special path in
  // the loop below.
  const Case cases[] = {
      {"ΔE*ab tan", region(DeltaEFormula::kCie76, 1.0), {61.15, 8.59, 13.39}},
      {"CMC(2:1) tan", region(DeltaEFormula::kCmc, 1.0, {2, 1, 0}), {61.15, 8.59, 13.39}},
      {"CMC(1:1) saturated blue", region(DeltaEFormula::kCmc, 0.8, {1, 1, 0}), {40.0, -20.0, -45.0}},
      {"CIE94 near neutral", region(DeltaEFormula::kCie94, 1.5), {80.0, 1.0, -1.5}},
      {"CIE94 textile factors", region(DeltaEFormula::kCie94, 1.0, {2, 1, 1}), {50.0, 30.0, 20.0}},
      {"CIEDE2000 tan", region(DeltaEFormula::kCiede2000, 0.8), {61.15, 8.59, 13.39}},
      {"CIEDE2000 blue (hue rotation term)", region(DeltaEFormula::kCiede2000, 1.0), {35.0, 10.0, -50.0}},
      {"CIEDE2000 neutral", region(DeltaEFormula::kCiede2000, 2.0), {50.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto boundary = traceRegion(c.region, c.standard, 72);
    // The count must be fatal: an empty boundary would skip the point loop and let the case pass
    // without checking anything.
    ASSERT_EQ(boundary.size(), 72u);
    for (const auto& p : boundary) {
      // A traced point holds only a* and b*, so the standard's own L* is put back. The region is
      // therefore the slice of the tolerance volume at the standard's lightness.
      EXPECT_NEAR(regionDeltaE(c.region, c.standard, {c.standard[0], p[0], p[1]}), c.region.limit,
                  kOnBoundary);
    }
    // A colour that differs in one component only, by the reach, is on the boundary too.
    const auto reach = componentReach(c.region, c.standard);
    // Chroma and hue angle of the standard, the angle in radians as the trigonometry below needs
    // it.
    const double C = std::hypot(c.standard[1], c.standard[2]);
    const double h = std::atan2(c.standard[2], c.standard[1]);
    // k runs over lightness, chroma and hue; side 0 is the reach towards lower values and side 1
    // towards higher ones. The two are stored apart because a formula need not be symmetric.
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t side = 0; side < 2; ++side) {
        if (C == 0.0 && (k == 2 || (k == 1 && side == 0))) {
          // A neutral has no hue and no lower chroma.
          EXPECT_EQ(reach[k][side], kInvalidValue);
          // Besides having no meaning, the hue step would divide by 2C = 0 below. The upward
          // chroma reach of a neutral is still checked: atan2(0, 0) is 0, so the colour moves
          // along +a*.
          continue;
        }
        ASSERT_NE(reach[k][side], kInvalidValue) << k;
        // Reaches are stored as magnitudes, so the side supplies the sign.
        const double d = (side == 0 ? -1.0 : 1.0) * reach[k][side];
        Lab at = c.standard;
        if (k == 0) at[0] += d;
        // Chroma changes along the standard's own hue direction, which leaves the hue angle and L*
        // untouched.
        if (k == 1) at = {c.standard[0], (C + d) * std::cos(h), (C + d) * std::sin(h)};
        if (k == 2) {
          // A hue difference is a chord and not an arc: at equal chroma ΔH = 2C sin(Δh/2), solved
          // here for the angle. For the tan standard C is about 15.91, so ΔH = 1 turns the colour
          // by 2 asin(1/31.82), about 0.063 rad or 3.6°.
          const double turn = 2.0 * std::asin(d / (2.0 * C));
          at = {c.standard[0], C * std::cos(h + turn), C * std::sin(h + turn)};
        }
        EXPECT_NEAR(regionDeltaE(c.region, c.standard, at), c.region.limit, kOnBoundary) << k;
        const auto dLCh = differenceLCh(c.standard, at);
        // Confirms that the constructed colour really differs in component k alone, by the signed
        // reach, and that the other two differences stay at zero. Otherwise the ΔE check above
        // could pass for a mixed difference.
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(dLCh[j], j == k ? d : 0.0, 1e-6) << k << j;
      }
    }
  }
}

TEST(PlotCriterionTest, RegionShapesFollowTheirFormulas) {
  const Lab tan{61.15, 8.59, 13.39};
  // ΔE*ab: a circle of the limit's radius.
  for (const auto& p : traceRegion(region(DeltaEFormula::kCie76, 1.3), tan, 36)) {
    // At constant L* the ΔE*ab formula reduces to the plain distance in the a*b* plane, so each
    // traced point lies 1.3 from the standard.
    EXPECT_NEAR(std::hypot(p[0] - tan[1], p[1] - tan[2]), 1.3, 1e-9);
  }
  // CMC: the ellipse of cmcEllipse, reached along the chroma and the hue directions.
  double chromaAxis = 0, hueAxis = 0;
  // The hue angle is in degrees here because cmcEllipse takes it so, unlike the radians of the
  // test above.
  const double C = std::hypot(tan[1], tan[2]), h = std::atan2(tan[2], tan[1]) * 180 / std::numbers::pi;
  ASSERT_TRUE(cmcEllipse({tan[0], C, h}, 2.0, 1.0, 1.0, chromaAxis, hueAxis));
  // The limit is 1, so the reach can be compared with the ellipse's semi-axes without scaling. The
  // weights 2 and 1 must match those passed to cmcEllipse.
  const auto reach = componentReach(region(DeltaEFormula::kCmc, 1.0, {2, 1, 0}), tan);
  EXPECT_NEAR(reach[1][1], chromaAxis, 1e-6);
  EXPECT_NEAR(reach[2][1], hueAxis, 1e-6);
  // CIEDE2000 is not symmetric in lightness: its SL depends on the mean L*.
  const auto reach00 = componentReach(region(DeltaEFormula::kCiede2000, 1.0), {30.0, 5.0, 5.0});
  // The standard's L* of 30 matters. SL is smallest at a mean L* of 50 and grows away from it, so
  // a step down from 30 is weighted less than a step up and reaches further. At L* 50 both sides
  // would be equal and this check would fail.
  EXPECT_GT(std::fabs(reach00[0][0] - reach00[0][1]), 1e-4);
}

TEST(PlotCriterionTest, UncomputableInputsGiveNoBoundaryAndInvalidValues) {
  struct Case {
    const char* what;
    ToleranceRegion region;
    Lab standard;
  };
  // A finite limit that no pair of colours can reach: a search for the boundary has to give up
  // here instead of widening forever or overflowing.
  const double huge = std::numeric_limits<double>::max();
  const Case cases[] = {
      {"invalid standard", region(DeltaEFormula::kCmc, 1.0, {2, 1, 0}), kNoLab},
      {"NaN in the standard", region(DeltaEFormula::kCie76, 1.0), {50, std::nan(""), 0}},
      {"zero limit", region(DeltaEFormula::kCiede2000, 0.0), {50, 10, 10}},
      {"negative limit", region(DeltaEFormula::kCie94, -1.0), {50, 10, 10}},
      {"limit beyond any colour", region(DeltaEFormula::kCiede2000, huge), {50, 10, 10}},
      {"infinite limit", region(DeltaEFormula::kCmc, std::numeric_limits<double>::infinity(), {2, 1, 0}),
       {50, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike the component reaches below, the boundary has a single permitted answer for unusable
    // input: no points at all.
    EXPECT_TRUE(traceRegion(c.region, c.standard, 36).empty());
    for (const auto& sides : componentReach(c.region, c.standard)) {
      for (const double r : sides) {
        // A reach may be either the invalid marker or a finite, non-negative number, so a zero
        // limit may give 0. NaN fails both halves of the condition, as does an infinity unless it
        // is the marker.
        EXPECT_TRUE(r == kInvalidValue || (std::isfinite(r) && r >= 0.0)) << r;
      }
    }
  }
  // An invalid operand must give the marker whether it is the standard, as here, or the sample, as
  // in the next check.
  EXPECT_EQ(regionDeltaE(region(DeltaEFormula::kCmc, 1.0, {2, 1, 0}), kNoLab, {50, 1, 1}), kInvalidValue);
  EXPECT_EQ(differenceLCh({50, 1, 1}, kNoLab)[0], kInvalidValue);
  EXPECT_EQ(displayColour(kNoLab), "");
  EXPECT_EQ(displayColour({100.0, 0.0, 0.0}), "#fefefe");  // white at the library's 254 top
}

// The picture's ΔE of every sample is the report's value of the same item: the region drawn
// is the criterion applied.
TEST(PlotCriterionTest, PictureFormulaGivesTheReportValues) {
  TintrateControl& control = *TintrateControl::getTintrateControl();
  const Catalogue catalogue(control);
  RunSetup setup;
  setup.conditions.observer = 10;
  for (const char* name : {"D65", "A"}) setup.conditions.illuminants.push_back(resolveIlluminant(control, name));
  // Four ΔE items for the first condition, then the same four for the second. The index 4 * c + r
  // further down relies on this order: condition index 1 and region 2 give 6, which is item
  // -26002.
  setup.items = {-16000, -16001, -16002, -16003, -26000, -26001, -26002, -26003};
  // Each item gets a tolerance because the regions are made from tolerances, and four per
  // condition are expected below. The limit's size does not matter here, since only ΔE values are
  // compared.
  for (const int id : setup.items) setup.tolerances.push_back({id, 0.5});
  std::vector<Specimen> specimens;
  for (const DemoSpecimen& d : kDemoSpecimens) {
    specimens.push_back({d.name, "demo", Spectrum{kDemoStart, kDemoEnd, {d.percent.begin(), d.percent.end()}},
                         std::nullopt});
  }
  // The first demo specimen serves as the standard and the others as samples.
  const std::vector<Specimen> samples(specimens.begin() + 1, specimens.end());
  const Report report = runComparison(control, catalogue, setup, specimens.front(), samples);
  DeltaEFactors factors;
  // The weighting factors are read from the same control that computed the report. Other factors
  // in the sink would make the regions disagree with the report for CIE94 and CIEDE2000.
  control.getDeltaE94(factors.cie94[0], factors.cie94[1], factors.cie94[2]);
  control.getDeltaE00(factors.ciede2000[0], factors.ciede2000[1], factors.ciede2000[2]);
  PlotSink sink(factors);
  // Feeds the finished report through the sink, which collects the plot data from it. The data are
  // optional, so their presence is asserted before they are dereferenced.
  replay(report, {&sink});
  ASSERT_TRUE(sink.data());
  const PlotData& plot = *sink.data();
  ASSERT_EQ(plot.setup().conditions.size(), 2u);
  // Equal sizes show that this batch is small enough for each sample to be kept in detail, so
  // index s means the same sample in the plot and in the report.
  ASSERT_EQ(plot.detailed().size(), report.samples.size());
  for (std::size_t c = 0; c < 2; ++c) {
    const PlotCondition& condition = plot.setup().conditions[c];
    ASSERT_EQ(condition.regions.size(), 4u);
    for (std::size_t r = 0; r < 4; ++r) {
      const std::size_t item = 4 * c + r;
      for (std::size_t s = 0; s < report.samples.size(); ++s) {
        const Lab& lab = plot.detailed()[s].sample.lab[c];
        EXPECT_NEAR(regionDeltaE(condition.regions[r], condition.standard, lab),
                    report.samples[s].values[item], kSameValue)
            << condition.regions[r].name << " under condition " << c + 1 << ", sample " << s;
      }
    }
  }
}

// ---- Bounded data of large batches ----------------------------------------------------------

TEST(DensityTest, GridsKeepEveryPointAsTheyGrowAndRefuseAbsurdOnes) {
  // Both start with an extent of 1, so several of the points below lie outside and force them to
  // grow.
  DensityGrid grid(1.0);
  DensityLine line(1.0);
  struct Point {
    double u, v;
    bool counted;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The first five points count, even the one at 1e8. A finite but absurd 1e300, an infinity and a
  // NaN are refused, and add reports that by returning false.
  const Point points[] = {{0.1, 0.1, true},   {-0.9, 0.95, true}, {3.0, -2.0, true},
                          {-250.0, 4.0, true}, {1e8, 0.0, true},   {1e300, 0.0, false},
                          {inf, 0.0, false},   {0.0, std::nan(""), false}};
  std::uint64_t counted = 0;
  for (const Point& p : points) {
    EXPECT_EQ(grid.add(p.u, p.v, 0), p.counted) << p.u << ", " << p.v;
    // The line takes one coordinate: v, or u where v is 0. That way the infinite u and the NaN v
    // both reach it; NaN compares unequal to 0, so v is passed on. The line uses series 1 and the
    // grid series 0, matching the counts read back below.
    EXPECT_EQ(line.add(p.v == 0.0 ? p.u : p.v, 1), p.counted) << p.u;
    if (p.counted) ++counted;
  }
  std::uint64_t total = 0;
  for (int row = 0; row < DensityGrid::kCells; ++row) {
    for (int column = 0; column < DensityGrid::kCells; ++column) total += grid.count(0, column, row);
  }
  // Equality shows two things at once: growing merges cells without losing or doubling a point,
  // and refused points leave no trace. Both totals should be 5.
  EXPECT_EQ(total, counted);
  std::uint64_t lineTotal = 0;
  for (int bin = 0; bin < DensityLine::kBins; ++bin) lineTotal += line.count(1, bin);
  EXPECT_EQ(lineTotal, counted);
  EXPECT_GT(grid.halfWidth(), 1e8);
  // The first point is still in the cell that holds the origin's neighbourhood.
  const double cell = 2.0 * grid.halfWidth() / DensityGrid::kCells;
  // Cell index of the coordinate 0.1, counted from the lower edge at minus the half width. The
  // first point has u = v = 0.1, so the same index serves as column and row.
  const int c = static_cast<int>(std::floor((0.1 + grid.halfWidth()) / cell));
  EXPECT_GE(grid.count(0, c, c), 1u);
}

// The smallest setup with something in each part of the picture: one condition, one region and a
// standard spectrum.
PlotSetup oneConditionSetup() {
  PlotSetup setup;
  setup.title = "large";
  setup.standardName = "std";
  PlotCondition condition;
  condition.label = "D65/10\xC2\xB0";
  condition.standard = {60.0, 10.0, 15.0};
  ToleranceRegion r = region(DeltaEFormula::kCiede2000, 1.0);
  // The literal is split because a hex escape takes as many hex digits as follow, and the E and
  // zeros of E00 would be read as part of it. The same split appears in other strings of these
  // tests.
  r.name = "\xCE\x94" "E00";
  condition.regions.push_back(r);
  setup.conditions.push_back(condition);
  // 43 values are 360 to 780 nm in steps of 10 nm, both ends included: 420 / 10 + 1.
  std::vector<double> percent(43);
  for (std::size_t i = 0; i < percent.size(); ++i) percent[i] = 20.0 + static_cast<double>(i) * 0.5;
  setup.standardSpectrum = Spectrum{360, 780, percent};
  return setup;
}

TEST(PlotDataTest, HundredThousandSamplesKeepBoundedDataTheWorstSamplesAndASmallPicture) {
  const std::size_t count = 100000;
  PlotData data(oneConditionSetup());
  const Spectrum& standard = *data.setup().standardSpectrum;
  for (std::size_t i = 0; i < count; ++i) {
    PlotSample s;
    s.number = i + 1;
    s.name = "Lot " + std::to_string(i + 1);
    const double t = static_cast<double>(i);
    // Incommensurate frequencies scatter the samples around the standard without a random
    // generator, so each run sees the same data.
    s.lab = {{60.0 + 0.6 * std::sin(t), 10.0 + 0.5 * std::cos(1.3 * t), 15.0 + 0.5 * std::sin(0.7 * t)}};
    // Every 1000th sample fails, and the severity grows with the number: the last twelve of
    // them are the worst.
    s.pass = i % 1000 != 999;
    // One flag per condition; the setup has a single condition, so it equals the overall verdict.
    s.failsUnder = {!s.pass};
    // Failures run from about 1.01 at sample 1000 up to 1.99999 at sample 100000, all distinct and
    // all above the 0.5 of a pass. The ranking checked below therefore has no ties.
    s.severity = s.pass ? 0.5 : 1.0 + t / count;
    s.spectrum = standard;
    for (double& v : s.spectrum->percent) v *= 1.0 + 0.01 * std::sin(t);
    data.add(s);
  }
  EXPECT_EQ(data.count(), count);
  EXPECT_TRUE(data.large());
  // Full detail stops at a fixed number of samples, while count() still covers the whole batch.
  // The outliers are kept separately, as the worst ones here arrive last.
  EXPECT_EQ(data.detailed().size(), kDetailedSamples);
  const auto worst = data.outliers();
  ASSERT_EQ(worst.size(), kOutlierSamples);
  for (std::size_t k = 0; k < worst.size(); ++k) {
    // The worst comes first: number 100000, then 99000, 98000 and so on.
    EXPECT_EQ(worst[k]->sample.number, count - 1000 * k) << k;
  }
  const std::string svg = renderSvgDocument(data);
  EXPECT_LT(svg.size(), kMaxSvgBytes);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(svg.c_str())) << "not XML";
  // The class names and ids are the handles by which these tests find parts of the picture, so
  // renaming them in the markup needs the same change here.
  EXPECT_TRUE(doc.select_node("//*[@class='density']/*[@class='density-pass']"));
  EXPECT_TRUE(doc.select_node("//*[@class='density']/*[@class='density-fail']"));
  EXPECT_TRUE(doc.select_node("//*[@class='envelope']"));
  // The worst sample is marked and numbered in the a*b* plane.
  EXPECT_TRUE(doc.select_node("//*[@id='condition-1']//*[@class='label' and text()='100000']"));
  // A non-finite coordinate would be printed as one of these words and still be well-formed XML.
  // The search covers the whole text, so no title, label or style name in this picture may contain
  // them either.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

// ---- Markup ---------------------------------------------------------------------------------

TEST(MarkupTest, XmlTextMakesWellFormedTextOfAnyBytes) {
  struct Case {
    std::string in;
    std::string text;  // as an XML parser reads it back
  };
  // UTF-8 of the replacement character U+FFFD.
  const std::string r = "\xEF\xBF\xBD";
  // Each undecodable byte is replaced singly: two for the overlong form, three for the surrogate,
  // two for the cut sequence. Control characters that XML 1.0 forbids even as references are
  // replaced as well. The string with a NUL needs its explicit length of 5, otherwise it would end
  // after "nul".
  const Case cases[] = {
      {"Lot <1> & \"2\" 'x'", "Lot <1> & \"2\" 'x'"},
      {"\xCE\x94" "E00 \xE2\x89\xA4 1", "\xCE\x94" "E00 \xE2\x89\xA4 1"},
      {"bell\x07" "and\x1B" "escape", "bell" + r + "and" + r + "escape"},
      {std::string("nul\0x", 5), "nul" + r + "x"},
      {"latin-1 \xE9t\xE9", "latin-1 " + r + "t" + r},
      {"overlong \xC0\xAF", "overlong " + r + r},
      {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
      {"cut \xE2\x89", "cut " + r + r},
      {"four bytes \xF0\x9F\x8E\xA8", "four bytes \xF0\x9F\x8E\xA8"},
  };
  for (const Case& c : cases) {
    // The same text goes into an attribute and into an element, because the attribute also needs
    // its double quotes escaped.
    const std::string document = "<t a=\"" + xmlText(c.in) + "\">" + xmlText(c.in) + "</t>";
    pugi::xml_document doc;
    // c_str() ends at the first NUL, so a NUL left in the text would cut the document short and
    // fail the parse.
    ASSERT_TRUE(doc.load_string(document.c_str())) << document;
    EXPECT_EQ(doc.child("t").text().as_string(), c.text);
    EXPECT_EQ(doc.child("t").attribute("a").as_string(), c.text);
  }
  EXPECT_EQ(fileNameOf("lots/2026/lot42.csv"), "lot42.csv");
  EXPECT_EQ(fileNameOf("lot42.csv"), "lot42.csv");
  // Coordinates always become plain decimal numbers: huge ones are clamped to a million and NaN
  // becomes zero, so neither exponents nor words get into the markup.
  EXPECT_EQ(coord(1e300), "1000000.0");
  EXPECT_EQ(coord(std::nan("")), "0.0");
}

// ---- Files the tool writes ------------------------------------------------------------------

std::string readFile(const fs::path& path) {
  // A file that does not exist reads as an empty string, without an error. Check the tool's exit
  // status before relying on the absence of some text in the result.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Inside single quotes the shell takes all characters literally except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A CSV of a standard and `samples` samples whose names need escaping in XML.
std::string awkwardBatch(std::size_t samples) {
  // The first name is the standard's; the samples take turns with the other three. None contains a
  // semicolon, which separates the columns and is not quoted here.
  const char* const awkward[] = {"Std <&> 'single'", "bell\x07", "latin-1 \xE9", "\xCE\x94 <b>"};
  std::vector<std::string> names{awkward[0]};
  for (std::size_t s = 1; s <= samples; ++s) {
    // Sample 1 takes index 2, the Latin-1 name, sample 2 index 3 and sample 3 index 1. The number
    // appended keeps the names distinct.
    names.push_back(std::string(awkward[1 + s % 3]) + " " + std::to_string(s));
  }
  std::string csv = "nm";
  for (const std::string& n : names) csv += ";" + n;
  csv += "\n";
  for (int nm = 400; nm <= 700; nm += 10) {
    csv += std::to_string(nm);
    for (std::size_t s = 0; s < names.size(); ++s) {
      const double k = static_cast<double>(s);
      // A smooth step from about 18 % to 42 % centred at 560 nm. The samples scale it by up to 2 %
      // and add a ripple of at most 0.8, all computed from the sample number and hence repeatable.
      const double base = 18.0 + 24.0 / (1.0 + std::exp(-(nm - 560) / 25.0));
      const double value = s == 0 ? base : base * (1.0 + 0.02 * std::sin(1.7 * k)) + 0.8 * std::cos(2.3 * k) * std::sin(nm / 40.0);
      csv += ";" + std::to_string(value);
    }
    csv += "\n";
  }
  return csv;
}

// Gives each test a new temporary directory, runs the real command-line program in it and removes
// it afterwards, so tests cannot see each other's output.
class ReportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tintrate-report-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // The space in the folder name exercises quoting, and the folder gives the title check
    // something that must not show up.
    fs::create_directories(m_dir / "lots" / "week 52");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Runs the tool from the test directory, so relative output names land there. Standard output is
  // dropped and standard error goes to stderr.txt, overwritten by each run. Returns the exit
  // status, or -1 if the process did not exit normally.
  int run(const std::vector<std::string>& args) const {
    std::string command = "cd " + shellQuoted(m_dir.string()) + " && " + shellQuoted(TINTRATE_CLI_PATH);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += " >/dev/null 2>" + shellQuoted((m_dir / "stderr.txt").string());
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path m_dir;
};

// Every <svg> element of an HTML page, as text.
std::vector<std::string> svgFragments(const std::string& html) {
  // Each fragment ends at the first closing tag after its start, so this only works while the
  // page's pictures are not nested in one another. The 6 is the length of the closing tag.
  std::vector<std::string> out;
  for (std::size_t at = html.find("<svg "); at != std::string::npos; at = html.find("<svg ", at + 1)) {
    const std::size_t end = html.find("</svg>", at);
    if (end == std::string::npos) break;
    out.push_back(html.substr(at, end + 6 - at));
  }
  return out;
}

TEST_F(ReportFilesTest, SvgAndHtmlAreWellFormedSelfContainedAndShowTheCriterionApplied) {
  struct Case {
    std::size_t samples;
    std::vector<std::string> tolerances;
    std::vector<std::size_t> regionsPerCondition;  // D65, A
    const char* regionTitle;
    const char* note;  // said under the a*b* plane of condition 1
  };
  // A suffix such as @1 or @2 limits a tolerance to that condition, which explains the counts:
  // dE*ab@2 gives {0, 1}. Hunter ΔE and ΔL* are judged but add no region. Without a tolerance
  // option the tool applies CMC(2:1) under the first condition only, giving {1, 0}.
  const Case cases[] = {
      {3, {}, {1, 0}, "E CMC(2:1) = 1.00", nullptr},
      {30, {"dE00=0.8", "dE Hunter@1=2"}, {1, 1}, "E00 = 0.80", "also judged, not drawn: \xCE\x94" "E Hunter"},
      {300, {"dE*ab@2=1.5", "dL*=0.6"}, {0, 1}, "E*ab = 1.50", "no tolerance region under this condition"},
      {2500, {"dE94=1.2"}, {1, 1}, "E94 = 1.20", "density of 2500 samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples");
    // The path is absolute and has spaces in the folder and in the file name; the title checked
    // below must keep only the last part.
    const fs::path input = m_dir / "lots" / "week 52" / ("lot " + std::to_string(c.samples) + ".csv");
    std::ofstream(input, std::ios::binary) << awkwardBatch(c.samples);
    std::vector<std::string> args{"compare", input.string(), "-i", "D65", "-i", "A", "--svg", "out.svg",
                                  "--html", "out.html"};
    for (const std::string& t : c.tolerances) {
      args.push_back("--tolerance");
      args.push_back(t);
    }
    ASSERT_EQ(run(args), 0) << readFile(m_dir / "stderr.txt");
    const std::string svg = readFile(m_dir / "out.svg");
    const std::string html = readFile(m_dir / "out.html");
    EXPECT_LT(svg.size(), kMaxSvgBytes);

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(svg.c_str());
    ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
    // The title names the file, not its folder.
    const std::string title = doc.child("svg").child("title").text().as_string();
    EXPECT_NE(title.find("lot " + std::to_string(c.samples) + ".csv"), std::string::npos) << title;
    EXPECT_EQ(title.find("week 52"), std::string::npos) << title;
    EXPECT_NE(title.find("Std <&> 'single'"), std::string::npos) << title;
    for (std::size_t condition = 0; condition < 2; ++condition) {
      const std::string panel = "condition-" + std::to_string(condition + 1);
      const auto regions = doc.select_nodes(("//*[@id='" + panel + "']//*[@class='region']").c_str());
      EXPECT_EQ(regions.size(), c.regionsPerCondition[condition]) << panel;
      for (const auto& r : regions) {
        EXPECT_NE(std::string(r.node().child("title").text().as_string()).find(c.regionTitle), std::string::npos);
      }
    }
    if (c.note != nullptr) {
      // The note may sit in any text element of the panel, so the loop collects whether one of
      // them contains it.
      bool said = false;
      for (const auto& t : doc.select_nodes("//*[@id='condition-1']//*[local-name()='text']")) {
        said = said || std::string(t.node().text().as_string()).find(c.note) != std::string::npos;
      }
      EXPECT_TRUE(said) << c.note;
    }
    // A lightness tolerance is marked on the ΔL* strip of its condition.
    if (c.samples == 300) {
      EXPECT_TRUE(doc.select_node("//*[@id='condition-1-differences']//*[@class='limit']"));
    }

    // The page: self-contained, its pictures well-formed, every listed sample's row present.
    EXPECT_TRUE(std::regex_search(html, std::regex("^<!DOCTYPE html>")));
    // Any double slash counts as an outside reference except the one in the SVG namespace, so even
    // a script comment or a path in the page would fail here. A url() is accepted only when it
    // points to an id within the page.
    const std::regex external(R"((https?:)?//(?!www\.w3\.org/2000/svg")|<link|<img|<iframe|\bsrc=|@import|url\((?!#))");
    EXPECT_FALSE(std::regex_search(html, external)) << "a reference out of the page";
    const std::vector<std::string> fragments = svgFragments(html);
    // Keeps the loop below from passing on a page without pictures.
    EXPECT_GE(fragments.size(), 3u);
    for (const std::string& fragment : fragments) {
      pugi::xml_document part;
      EXPECT_TRUE(part.load_string(fragment.c_str())) << fragment.substr(0, 80);
    }
    // The tables stop at kHtmlTableRows. Rows are numbered from 1, so the last listed row must
    // exist and a row numbered one past the batch must not.
    const std::size_t listed = std::min<std::size_t>(c.samples, kHtmlTableRows);
    EXPECT_NE(html.find("data-sample=\"" + std::to_string(listed) + "\""), std::string::npos);
    EXPECT_EQ(html.find("data-sample=\"" + std::to_string(c.samples + 1) + "\""), std::string::npos);
    if (c.samples > kHtmlTableRows) {
      EXPECT_NE(html.find("The tables list the first"), std::string::npos);
    }
  }
}

TEST_F(ReportFilesTest, DemoWritesBothFilesAndFailingValuesAreMarked) {
  // The exit status is 0 although the demo's verdict is FAIL: a sample out of tolerance is a
  // result and not an error of the tool.
  ASSERT_EQ(run({"demo", "--svg", "demo.svg", "--html", "demo.html"}), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(readFile(m_dir / "demo.svg").c_str()));
  const std::string html = readFile(m_dir / "demo.html");
  // Batch 3 fails ΔE CMC under D65 with 1.33: its cell is marked, and only that one.
  EXPECT_NE(html.find("<td class=\"fail\"><span aria-hidden=\"true\">\xE2\x9C\x97 </span><span "
                      "class=\"visually-hidden\">fails: </span>1.33</td>"),
            std::string::npos);
  // Counts the marked cells in the whole page, so a failing value repeated in a second table would
  // raise the count too.
  std::size_t marked = 0;
  for (std::size_t at = html.find("<td class=\"fail\">"); at != std::string::npos;
       at = html.find("<td class=\"fail\">", at + 1)) {
    ++marked;
  }
  EXPECT_EQ(marked, 1u);
  EXPECT_NE(html.find("<strong>FAIL</strong>: 2 of 3 samples pass"), std::string::npos);
  // The standard has no differences: those cells are empty, not "n/a".
  const std::size_t standardRows = html.find("<tbody class=\"standard\">");
  ASSERT_NE(standardRows, std::string::npos);
  // Cuts out the standard's own table body, so an "n/a" elsewhere in the page does not affect the
  // check.
  const std::string standardRow = html.substr(standardRows, html.find("</tbody>", standardRows) - standardRows);
  EXPECT_EQ(standardRow.find("n/a"), std::string::npos) << standardRow;
}

}  // namespace
