/*
 * Draws a judged batch as SVG text: reflectance curves, for each condition an a*b* plane with ΔL*,
 * ΔC* and ΔH* strips beside it, and a key to numbered samples. renderSvg replays a report into a
 * PlotSink; renderSvgDocument then stacks the panels that renderPanels builds and panelElement
 * wraps. Markup is appended in painting order, so whatever is appended later lies on top. Picture
 * y grows downwards, so every upward axis is flipped when mapped. A large batch is drawn as
 * density with its worst samples marked, a smaller one sample by sample, and the helpers that
 * choose and name samples are shared so that pictures and key agree.
 */
#include "Svg.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "Numbers.h"
#include "PlotMarkup.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::cli {

namespace {

constexpr double kWidth = 1000.0;
// Reflectance panel.
constexpr double kCurvesHeight = 330.0;
constexpr double kCurveLeft = 64.0;
constexpr double kCurveTop = 44.0;
constexpr double kCurveWidth = 600.0;
// The plot ends at y = 44 + 236 = 280; tick numbers sit 16 below that and the axis title 34 below,
// at 314, which still fits the panel height of 330.
constexpr double kCurvePlotHeight = 236.0;
// End labels start at 64 + 600 + 6 = 670, which leaves them 70 units before the key. A name cut to
// nine characters needs about 9 × 6.4 = 58, so a longer cut or a key further left would make the
// two collide.
constexpr double kCurveKeyLeft = 740.0;
constexpr std::size_t kKeyChars = 30;  // characters of a name in the curves' key
// Condition panel: a*b* plane and the ΔL*, ΔC*, ΔH* strips.
constexpr double kConditionHeight = 560.0;
// The plane ends at y = 434, its caption stands at 490 and the notes at 507, 524 and 541. A fourth
// at 558 would touch the panel's lower edge at 560, so kConditionHeight has to grow along with
// this number.
constexpr std::size_t kNoteLines = 3;  // notes under the a*b* plane
constexpr double kPlaneLeft = 64.0;
constexpr double kPlaneTop = 44.0;
constexpr double kPlaneSize = 390.0;
// Two of these make up kWidth, so the plane and its strips fill one row of the document exactly.
constexpr double kHalfWidth = 500.0;  // the a*b* plane and the strips, each a panel
constexpr double kStripLeft = 70.0;
constexpr double kStripWidth = 400.0;
constexpr double kStripTop = 64.0;
constexpr double kStripHeight = 86.0;
// The gap holds the tick numbers of one strip (16 below it) and the captions of the next (6 above
// it). The strips start at y = 64, 194 and 324, and the last one ends at 410.
constexpr double kStripGap = 44.0;

constexpr int kRegionDirections = 180;  // rays traced around the standard
constexpr std::size_t kCurveSamples = 30;  // up to this many samples, one curve each
constexpr std::size_t kOutlierCurves = 5;
constexpr std::size_t kKeyRows = 12;
constexpr std::size_t kKeyColumns = 3;
constexpr double kFrameCap = 8.0;  // the view reaches at most this many times the region
constexpr int kMaxTicks = 40;
// Lies below 2^53 (about 9.0e15), up to which a double holds every integer, and well within long
// long, so the casts in ticks are defined.
constexpr double kMaxTickIndex = 1e15;  // tick numbers stay exact integers in a double
constexpr int kDensityLevels = 6;
// No font is measured here, so label boxes and the key's column room rest on this estimate. Too
// small a value lets labels overlap; too large a value leaves labels out that would have fitted.
constexpr double kCharWidth = 6.4;  // average advance of 11 px sans-serif text, generous
constexpr double kLabelHeight = 13.0;
constexpr double kMarker = 4.5;

std::string num(double value) { return coord(value); }

// `y` is the text's baseline, not its top. `content` is escaped here, while `anchor` and `extra`
// go in as they are: `extra` must be ready markup that begins with a space.
std::string text(double x, double y, const std::string& content, const char* anchor = "middle",
                 const std::string& extra = "") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\"" +
         extra + ">" + xmlText(content) + "</text>\n";
}

// `style` is inserted unescaped as attributes. It needs no leading space, unlike the `extra` of
// text().
std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" " + style + "/>\n";
}

std::string rect(double x, double y, double w, double h, const std::string& style) {
  return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
         num(h) + "\" " + style + "/>\n";
}

// A step of 1, 2 or 5 × 10^n giving about `count` intervals over `span`; 0 when there is none.
double niceStep(double span, int count) {
  // Rounding the raw step up keeps the number of intervals at or below `count`. A span of 85 in 5
  // gives raw 17 and magnitude 10; 1 × 10 is too small, so the step is 20.
  const double raw = span / count;
  // Written as a negated comparison so that NaN is refused together with zero and negative spans;
  // log10 below needs a positive finite number.
  if (!(raw > 0.0) || !std::isfinite(raw)) return 0.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (raw <= m * magnitude) return m * magnitude;
  }
  // Reached when raw lies above 5 × magnitude: raw 7 gives a step of 10.
  return 10.0 * magnitude;
}

// Multiples of `step` within [lo, hi], counted in integers so that no step can be too small
// to move a loop; empty when there would be more than kMaxTicks or the numbers are unusable.
std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> out;
  // The negated test also refuses NaN and the 0 that niceStep returns for an unusable span, so
  // callers can pass its result on unchecked.
  if (!(step > 0.0) || !std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return out;
  // The small slack keeps ticks that fall on an end of the range. 0.3 / 0.1 comes out just below 3
  // in floating point, and a bare floor would lose the tick at 0.3.
  const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
  if (!(std::fabs(first) < kMaxTickIndex) || !(std::fabs(last) < kMaxTickIndex) ||
      last - first > kMaxTicks) {
    return out;
  }
  // The bounds tested above come first because converting a double beyond the range of long long
  // is undefined.
  for (long long k = static_cast<long long>(first); k <= static_cast<long long>(last); ++k) {
    // Each tick is computed from its index instead of by adding steps, so rounding errors don't
    // pile up along the axis.
    out.push_back(static_cast<double>(k) * step);
  }
  return out;
}

std::string tickText(double value, double step) {
  // Gives just enough decimals to tell neighbouring ticks apart: step 0.05 has -log10 = 1.30,
  // rounded up to 2 decimals, and step 0.2 has 0.70, giving 1. The 1e-9 stops a step of 0.1 from
  // getting a second decimal through rounding; beyond six decimals the text is cut off.
  const int decimals = step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  return formatFixed(value, decimals);
}

std::string valueText(double value, int decimals = 2) {
  // kInvalidValue is a marker for a missing number and is compared exactly; it must be caught
  // before formatting or it would be printed as a measurement.
  return value == kInvalidValue ? "n/a" : formatFixed(value, decimals);
}

// `text` cut to at most `chars` characters (UTF-8), with an ellipsis when cut.
std::string shortened(const std::string& text, std::size_t chars) {
  // Below two characters there is no room for a letter and the ellipsis, so the text is then
  // returned whole.
  if (displayWidth(text) <= chars || chars < 2) return text;
  std::size_t cut = 0;
  for (std::size_t n = 0; cut < text.size() && n < chars - 1; ++n) {
    // Steps over one lead byte; the loop after it takes the continuation bytes (binary 10xxxxxx),
    // so a character is never split. With `chars` = 9, eight characters are kept and the ellipsis
    // is the ninth.
    ++cut;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  }
  return text.substr(0, cut) + "\xE2\x80\xA6";
}

// ---- Markers and labels ---------------------------------------------------------------------

std::string marker(double x, double y, bool pass, const std::string& fill, bool hollow,
                   const std::string& title) {
  // The outline carries the verdict and the inside may carry the sample's own colour. Shape
  // repeats the verdict, circle for pass and triangle for fail, so the picture can be read without
  // telling the colours apart.
  const std::string stroke = pass ? kPassColour : kFailColour;
  // `hollow` wins over `fill`; an empty `fill` means the verdict's colour.
  const std::string paint =
      hollow ? "fill=\"#ffffff\"" : "fill=\"" + (fill.empty() ? stroke : fill) + "\"";
  const std::string style = paint + " stroke=\"" + stroke + "\" stroke-width=\"1.6\"";
  const std::string cls = std::string(" class=\"sample ") + (pass ? "pass" : "fail") + "\"";
  // A title element as a child is what browsers show as the tooltip of a shape.
  const std::string tip = title.empty() ? "" : "<title>" + xmlText(title) + "</title>";
  if (pass) {
    return "<circle" + cls + " cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(kMarker) +
           "\" " + style + ">" + tip + "</circle>\n";
  }
  // The triangle reaches a little further than the circle's radius so that both look equally
  // heavy: s = 5.7 gives an area of about 58 against about 64 for the circle.
  const double s = kMarker + 1.2;
  return "<path" + cls + " d=\"M" + num(x) + " " + num(y - s) + "L" + num(x + s) + " " +
         num(y + 0.8 * s) + "L" + num(x - s) + " " + num(y + 0.8 * s) + "Z\" " + style + ">" +
         tip + "</path>\n";
}

// A rectangle in picture units with y0 as the upper edge; x0 ≤ x1 and y0 ≤ y1 are expected, or the
// overlap test means nothing.
struct Box {
  double x0, y0, x1, y1;
  // Strict comparisons, so boxes that merely touch don't count as overlapping.
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Places text labels next to points without overlapping each other, the markers or the
// panel's edge: eight positions are tried around each point, nearest first.
class LabelPlacer {
 public:
  explicit LabelPlacer(Box frame) : m_frame(frame) {}
  // Only boxes registered before a call of place() are avoided by it. Block the markers first,
  // then place labels in order of importance, since the earlier label keeps its spot.
  void block(const Box& box) { m_taken.push_back(box); }
  void blockPoint(double x, double y, double r) { block({x - r, y - r, x + r, y + r}); }
  // The label's SVG, or "" when it fits nowhere.
  std::string place(double x, double y, const std::string& label, const std::string& extra,
                    double gap = kMarker + 3.0) {
    const double w = static_cast<double>(displayWidth(label)) * kCharWidth + 2.0;
    const double h = kLabelHeight;
    struct Spot {
      double dx, dy;
      const char* anchor;
    };
    // Offsets of the text's baseline point from the marked point, paired with the side at which
    // the text is anchored. The order is the preference: beside the point first, then straight
    // above or below, then further up at the sides.
    const Spot spots[] = {{gap, -gap / 2, "start"}, {-gap, -gap / 2, "end"},
                          {gap, gap + h / 2, "start"}, {-gap, gap + h / 2, "end"},
                          {0, -gap - 2, "middle"},   {0, gap + h, "middle"},
                          {gap, -gap - 4, "start"},  {-gap, -gap - 4, "end"}};
    for (const Spot& s : spots) {
      const double tx = x + s.dx, ty = y + s.dy;  // text baseline point
      // The first letter of the anchor is enough to tell start, end and middle apart. It gives the
      // left edge of the text, as SVG counts x from the anchor.
      const double left = s.anchor[0] == 's' ? tx : s.anchor[0] == 'e' ? tx - w : tx - w / 2;
      // The baseline is inside the box, not at its bottom: the box runs from 11 above it to 3
      // below it, which leaves room for descenders of the 11 px text.
      const Box box{left, ty - h + 2, left + w, ty + 3};
      if (box.x0 < m_frame.x0 || box.x1 > m_frame.x1 || box.y0 < m_frame.y0 ||
          box.y1 > m_frame.y1) {
        continue;
      }
      if (std::any_of(m_taken.begin(), m_taken.end(), [&](const Box& b) { return b.overlaps(box); })) {
        continue;
      }
      // Recorded only for the spot that is used, so that later labels keep clear of this one.
      m_taken.push_back(box);
      return text(tx, ty, label, s.anchor, " class=\"label\" font-size=\"11\"" + extra);
    }
    return "";
  }

 private:
  Box m_frame;
  std::vector<Box> m_taken;
};

// How samples are identified in the pictures.
enum class Naming { kNames, kNumbers };

// labelledSamples, labelOf and keyPanel all ask here, which keeps the numbers in the pictures and
// the rows of the key in step.
Naming namingOf(const PlotData& data) {
  return data.count() <= kNamedSamples ? Naming::kNames : Naming::kNumbers;
}

// The samples drawn one by one: all of a small batch, the worst of a large one.
std::vector<const KeptSample*> drawnSamples(const PlotData& data) {
  // The result points at samples held by `data`, so `data` must outlive it. planeView matches
  // samples by address between two calls, which needs them to stay where they are.
  if (data.large()) return data.outliers();
  std::vector<const KeptSample*> out;
  for (const KeptSample& k : data.detailed()) out.push_back(&k);
  return out;
}

// Samples that get a label: every sample when names are used, else the failing ones (worst
// first), and in a large batch the outliers.
std::vector<const KeptSample*> labelledSamples(const PlotData& data) {
  std::vector<const KeptSample*> drawn = drawnSamples(data);
  if (namingOf(data) == Naming::kNames) return drawn;
  std::vector<const KeptSample*> out;
  for (const KeptSample* k : drawn) {
    // Passing samples of a batch that is numbered but not large stay unlabelled; the outliers of a
    // large batch are labelled whatever their verdict.
    if (!k->sample.pass || data.large()) out.push_back(k);
  }
  // Worst first matters twice: place() gives room to the first comers, and keyPanel cuts off the
  // end of the list. Samples of equal severity keep their order.
  std::stable_sort(out.begin(), out.end(), [](const KeptSample* a, const KeptSample* b) {
    return a->sample.severity > b->sample.severity;
  });
  return out;
}

std::string labelOf(const PlotData& data, const KeptSample& k) {
  return namingOf(data) == Naming::kNames ? k.sample.name : std::to_string(k.sample.number);
}

std::string tooltip(const KeptSample& k, std::size_t condition) {
  std::string t = "#" + std::to_string(k.sample.number) + " " + k.sample.name + ": " +
                  (k.sample.pass ? "pass" : "FAIL");
  // A sample without differences for this condition gets its number, name and verdict only.
  if (condition < k.dLCh.size()) {
    const auto& d = k.dLCh[condition];
    // The literal is split before the C because a hex escape takes as many hex digits as follow,
    // and C is one. L and H aren't, so their literals can stay whole.
    t += ", \xCE\x94L* " + valueText(d[0]) + ", \xCE\x94" "C* " + valueText(d[1]) +
         ", \xCE\x94H* " + valueText(d[2]);
  }
  return t;
}

// ---- Reflectance curves --------------------------------------------------------------------

std::string polyline(const Spectrum& grid, const std::vector<double>& values,
                     const std::function<double(double)>& x, const std::function<double(double)>& y) {
  std::string points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The wavelength comes from the index: with a start of 400 nm, value 3 belongs to 430 nm. The
    // curves are all drawn on the standard's grid, so their values must share its range, the
    // condition that checkSameGrid tests.
    points += (i == 0 ? "" : " ") + num(x(grid.start + 10.0 * static_cast<double>(i))) + "," +
              num(y(values[i]));
  }
  return points;
}

// Spreads label positions `ys` (sorted) at least `gap` apart within [lo, hi].
std::vector<double> spread(std::vector<double> ys, double gap, double lo, double hi) {
  // First pass, downwards: each label is pushed at least `gap` below the one before. With a gap of
  // 13, 100, 104 and 106 become 100, 113 and 126.
  for (std::size_t i = 1; i < ys.size(); ++i) ys[i] = std::max(ys[i], ys[i - 1] + gap);
  if (!ys.empty() && ys.back() > hi) {
    // When the last label went too far, it is set to `hi` and the others are pushed back up: with
    // hi = 120 the example becomes 94, 107 and 120.
    ys.back() = hi;
    for (std::size_t i = ys.size() - 1; i-- > 0;) ys[i] = std::min(ys[i], ys[i + 1] - gap);
  }
  // Labels pushed past the upper end are put at `lo`, so the gap holds only while the range has
  // room for them all.
  for (double& y : ys) y = std::max(y, lo);
  return ys;
}

SvgPanel curvesPanel(const PlotData& data) {
  SvgPanel panel{"curves", "Reflectance curves of the standard and the samples", kWidth,
                 kCurvesHeight, "", false};
  // A reference into the panel, so whatever is appended is already in place at each return.
  std::string& svg = panel.body;
  const double left = kCurveLeft, top = kCurveTop, width = kCurveWidth, height = kCurvePlotHeight;
  svg += text(left, 22, "Reflectance (%)", "start", " font-weight=\"bold\" font-size=\"14\"");
  const PlotSetup& setup = data.setup();
  // Tristimulus input still gets a panel, with an empty frame and a note, so that the curves panel
  // comes first in every document.
  if (!setup.standardSpectrum) {
    svg += rect(left, top, width, height, "fill=\"none\" stroke=\"#888\"");
    svg += text(left + width / 2, top + height / 2, "no spectral data (tristimulus input)");
    return panel;
  }
  const Spectrum& standard = *setup.standardSpectrum;
  const SpectralEnvelope& envelope = data.envelope();
  const bool each = data.count() <= kCurveSamples;
  // The axis covers at least 360 to 780 nm, so pictures of different runs can be compared; a
  // shorter measured range leaves its sides empty.
  const double nmMin = std::min(360, standard.start);
  const double nmMax = std::max(780, standard.end);
  // Starting at 10 % keeps the scale of a very dark batch from blowing up its noise, and
  // guarantees a positive yStep and yMax for the divisions below. A NaN fails the comparison
  // inside std::max and is passed over.
  double highest = 10.0;
  for (const double v : standard.percent) highest = std::max(highest, v);
  if (envelope.count > 0) {
    for (const double v : envelope.max) highest = std::max(highest, v);
  }
  // Cuts off absurd or infinite readings, which would otherwise flatten the other curves or leave
  // niceStep without a step.
  highest = std::min(highest, 1000.0);
  // A highest value of 87 gives raw 17.4, a step of 20 and, rounded up to a whole step, an axis up
  // to 100.
  const double yStep = niceStep(highest, 5);
  const double yMax = std::ceil(highest / yStep) * yStep;
  const auto x = [&](double nm) { return left + (nm - nmMin) / (nmMax - nmMin) * width; };
  // A value that isn't finite is drawn at 0, since it would make the list of points unreadable;
  // values beyond the axis run along its edge.
  const auto y = [&](double r) {
    return top + height - std::clamp(std::isfinite(r) ? r : 0.0, 0.0, yMax) / yMax * height;
  };
  // Ticks are multiples of 50, not steps from the left edge: 360 to 780 nm gets 400, 450 and so on
  // to 750.
  for (const double nm : ticks(nmMin, nmMax, 50.0)) {
    svg += line(x(nm), top, x(nm), top + height, "stroke=\"#e4e4e4\"");
    svg += text(x(nm), top + height + 16, formatFixed(nm, 0));
  }
  for (const double r : ticks(0.0, yMax, yStep)) {
    svg += line(left, y(r), left + width, y(r), "stroke=\"#e4e4e4\"");
    svg += text(left - 6, y(r) + 4, tickText(r, yStep), "end");
  }
  svg += rect(left, top, width, height, "fill=\"none\" stroke=\"#444\"");
  svg += text(left + width / 2, top + height + 34, "wavelength (nm)");

  // Key: a line sample and its meaning per row.
  double ky = top + 8;
  // Each call writes at `ky` and moves it down, so the rows of the key appear in the order of the
  // calls.
  const auto keyRow = [&](const std::string& style, const std::string& meaning) {
    svg += line(kCurveKeyLeft, ky - 4, kCurveKeyLeft + 26, ky - 4, style);
    svg += text(kCurveKeyLeft + 34, ky, meaning, "start");
    ky += 18;
  };
  keyRow("stroke=\"#000\" stroke-width=\"2.5\"", "standard: " + shortened(setup.standardName, kKeyChars));
  struct EndLabel {
    double y;
    std::string label;
  };
  std::vector<EndLabel> ends;
  // A small batch shows a curve for each sample with a spectrum. Failing curves are dashed as well
  // as coloured, so they can be told apart in black and white.
  if (each) {
    keyRow("stroke=\"" + std::string(kPassColour) + "\" stroke-width=\"1.4\"", "passing sample");
    keyRow("stroke=\"" + std::string(kFailColour) + "\" stroke-width=\"1.4\" stroke-dasharray=\"6,3\"",
           "failing sample (dashed)");
    for (const KeptSample& k : data.detailed()) {
      if (!k.sample.spectrum) continue;
      const bool pass = k.sample.pass;
      svg += "<polyline class=\"curve\" fill=\"none\" stroke=\"" +
             std::string(pass ? kPassColour : kFailColour) + "\" stroke-width=\"1.4\"" +
             (pass ? "" : " stroke-dasharray=\"6,3\"") + " points=\"" +
             polyline(standard, k.sample.spectrum->percent, x, y) + "\"><title>" +
             xmlText(k.sample.name) + "</title></polyline>\n";
      // With more samples than this, names at the curve ends would crowd one another; the title
      // inside each polyline still names it.
      if (data.count() <= kNamedSamples) {
        ends.push_back({y(k.sample.spectrum->percent.back()), shortened(k.sample.name, 9)});
      }
    }
  } else if (envelope.count > 0) {
    // The envelope holds sums per wavelength, so the mean needs no stored samples. The branch is
    // entered only with a count above zero, which the division needs.
    std::vector<double> mean(envelope.sum.size());
    for (std::size_t i = 0; i < mean.size(); ++i) {
      mean[i] = envelope.sum[i] / static_cast<double>(envelope.count);
    }
    // The band is one polygon: along the maxima from left to right, then back along the minima
    // from right to left. Without the reversal its outline would cross itself.
    std::vector<double> lower = envelope.min;
    std::reverse(lower.begin(), lower.end());
    std::string band = polyline(standard, envelope.max, x, y);
    Spectrum reversed = standard;
    std::string back;
    for (std::size_t i = 0; i < lower.size(); ++i) {
      // Wavelengths run backwards to match the reversed minima: with 31 values from 400 nm, i = 0
      // gives 400 + 10 × 30 = 700 nm.
      const double nm = standard.start + 10.0 * static_cast<double>(lower.size() - 1 - i);
      back += " " + num(x(nm)) + "," + num(y(lower[i]));
    }
    svg += "<polygon class=\"envelope\" fill=\"" + std::string(kPassColour) +
           "\" fill-opacity=\"0.18\" stroke=\"none\" points=\"" + band + back + "\"/>\n";
    svg += "<polyline class=\"mean\" fill=\"none\" stroke=\"" + std::string(kPassColour) +
           "\" stroke-width=\"1.6\" stroke-dasharray=\"2,2\" points=\"" +
           polyline(standard, mean, x, y) + "\"/>\n";
    svg += rect(kCurveKeyLeft, ky - 12, 26, 10,
                "fill=\"" + std::string(kPassColour) + "\" fill-opacity=\"0.18\"");
    svg += text(kCurveKeyLeft + 34, ky, "range of all " + std::to_string(envelope.count) + " samples",
                "start");
    // The band's row is drawn as a rectangle and not through keyRow, so `ky` has to be moved on by
    // hand.
    ky += 18;
    keyRow("stroke=\"" + std::string(kPassColour) + "\" stroke-width=\"1.6\" stroke-dasharray=\"2,2\"",
           "mean of the samples");
    std::size_t shown = 0;
    for (const KeptSample* k : data.outliers()) {
      // A sample without a spectrum doesn't use up one of the places, and `shown` ends as the
      // number the key states.
      if (shown == kOutlierCurves || !k->sample.spectrum) continue;
      ++shown;
      svg += "<polyline class=\"curve outlier\" fill=\"none\" stroke=\"" +
             std::string(k->sample.pass ? kPassColour : kFailColour) +
             "\" stroke-width=\"1.2\" points=\"" + polyline(standard, k->sample.spectrum->percent, x, y) +
             "\"><title>" + xmlText(tooltip(*k, 0)) + "</title></polyline>\n";
      ends.push_back({y(k->sample.spectrum->percent.back()), std::to_string(k->sample.number)});
    }
    if (shown > 0) {
      keyRow("stroke=\"" + std::string(kFailColour) + "\" stroke-width=\"1.2\"",
             "the " + std::to_string(shown) + " worst samples (numbered)");
    }
  }
  // Appended after the samples so that the standard's curve isn't hidden beneath them.
  svg += "<polyline class=\"curve standard\" fill=\"none\" stroke=\"#000\" stroke-width=\"2.5\" points=\"" +
         polyline(standard, standard.percent, x, y) + "\"><title>" + xmlText(setup.standardName) +
         "</title></polyline>\n";
  // Names at the right end of the curves, spread apart.
  std::sort(ends.begin(), ends.end(), [](const EndLabel& a, const EndLabel& b) { return a.y < b.y; });
  std::vector<double> ys;
  // The labels were sorted by height just before, as spread() requires, and `ys` keeps the same
  // order, so index i means the same label below. The 4 lowers the baseline to centre the text on
  // the curve's end.
  for (const EndLabel& e : ends) ys.push_back(e.y + 4);
  // The 226 units between the limits take 18 labels 13 apart (17 gaps make 221).
  ys = spread(ys, kLabelHeight, top + 10, top + height);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    svg += text(left + width + 6, ys[i], ends[i].label, "start", " class=\"label\" font-size=\"11\"");
  }
  return panel;
}

// ---- a*b* plane ----------------------------------------------------------------------------

struct Frame {
  double a0, b0, reach;  // centre and half-width in ΔE units
  double left, top, size;
  // With a0 = 10, reach = 5, left = 64 and size = 390, an a of 12 lies 7/10 across, at x = 337.
  // The same scale serves both axes, so shapes aren't distorted; `reach` must be above zero.
  double x(double a) const { return left + (a - (a0 - reach)) / (2 * reach) * size; }
  double y(double b) const { return top + ((b0 + reach) - b) / (2 * reach) * size; }
  bool inside(double a, double b) const {
    return std::fabs(a - a0) <= reach && std::fabs(b - b0) <= reach;
  }
};

// Callers skip empty contours, because without points the result would be a lone closing command.
std::string regionPath(const std::vector<std::array<double, 2>>& points, const Frame& f) {
  std::string d;
  for (std::size_t i = 0; i < points.size(); ++i) {
    d += (i == 0 ? "M" : "L") + num(f.x(points[i][0])) + " " + num(f.y(points[i][1]));
  }
  return d + "Z";
}

// Largest offset of a non-empty cell of the grid from its centre.
double occupiedReach(const DensityGrid& grid) {
  const double cell = 2.0 * grid.halfWidth() / DensityGrid::kCells;
  double reach = 0.0;
  for (int row = 0; row < DensityGrid::kCells; ++row) {
    for (int column = 0; column < DensityGrid::kCells; ++column) {
      // Passing and failing samples are held in separate layers; a cell counts as occupied when
      // either has one.
      if (grid.count(0, column, row) + grid.count(1, column, row) == 0) continue;
      // Takes the outer edge of the cell, so that the whole cell comes into view: a column from -3
      // to -2 counts as 3.
      const double u = std::max(std::fabs(-grid.halfWidth() + column * cell),
                                std::fabs(-grid.halfWidth() + (column + 1) * cell));
      const double v = std::max(std::fabs(-grid.halfWidth() + row * cell),
                                std::fabs(-grid.halfWidth() + (row + 1) * cell));
      reach = std::max({reach, u, v});
    }
  }
  return reach;
}

// The density of a large batch: cells shaded in a few levels of opacity (logarithmic in the
// count), one path per layer and level so that the size stays small.
std::string densityCells(const DensityGrid& grid, const Frame& f) {
  const std::uint32_t most = grid.maxCount();
  // Besides saving an empty group, this keeps the logarithm of the highest count, a divisor below,
  // from being zero.
  if (most == 0) return "";
  const double cell = 2.0 * grid.halfWidth() / DensityGrid::kCells;
  std::string svg = "<g class=\"density\">\n";
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<std::string> paths(kDensityLevels);
    for (int row = 0; row < DensityGrid::kCells; ++row) {
      for (int column = 0; column < DensityGrid::kCells; ++column) {
        const std::uint32_t n = grid.count(layer, column, row);
        if (n == 0) continue;
        // The grid is centred on the standard, so its offsets are added to the frame's centre.
        // This is the lower corner of the cell in a* and b*.
        const double a = f.a0 - grid.halfWidth() + column * cell;
        const double b = f.b0 - grid.halfWidth() + row * cell;
        // Skips cells wholly outside the view; those that straddle its edge are kept and cut by
        // the clip path of planeView.
        if (a > f.a0 + f.reach || a + cell < f.a0 - f.reach || b > f.b0 + f.reach ||
            b + cell < f.b0 - f.reach) {
          continue;
        }
        // The logarithm keeps sparse cells visible beside crowded ones. With a highest count of
        // 1000, a cell of 1 has share 0.10 and level 0, one of 30 has 0.50 and level 2, and the
        // fullest has level 5. The clamp catches rounding at both ends.
        const double share = std::log1p(static_cast<double>(n)) / std::log1p(static_cast<double>(most));
        const int level = std::clamp(static_cast<int>(std::ceil(share * kDensityLevels)) - 1, 0,
                                     kDensityLevels - 1);
        // Picture y runs downwards, so the upper corner belongs to the larger b*. The width also
        // serves as the height, as both axes share one scale.
        const double x0 = f.x(a), y0 = f.y(b + cell);
        const double w = f.x(a + cell) - x0;
        paths[static_cast<std::size_t>(level)] +=
            "M" + num(x0) + " " + num(y0) + "h" + num(w) + "v" + num(w) + "h" + num(-w) + "z";
      }
    }
    for (int level = 0; level < kDensityLevels; ++level) {
      if (paths[static_cast<std::size_t>(level)].empty()) continue;
      // Opacity rises evenly from 0.275 at level 0 to 0.90 at level 5, so even the faintest cell
      // shows and the grid beneath the fullest isn't quite lost.
      const double opacity = 0.15 + 0.75 * (level + 1) / kDensityLevels;
      svg += "<path class=\"density-" + std::string(layer == 0 ? "pass" : "fail") + "\" fill=\"" +
             (layer == 0 ? kPassColour : kFailColour) + "\" fill-opacity=\"" +
             formatFixed(opacity, 2) + "\" d=\"" + paths[static_cast<std::size_t>(level)] + "\"/>\n";
    }
  }
  return svg + "</g>\n";
}

// Fixes the view first, since everything else is placed through it, then paints grid, regions,
// density, standard and samples, and last the labels, which must know where the markers are. `id`
// names the clip path and so must be unique within the document.
std::string planeView(const PlotData& data, std::size_t c, const std::string& id) {
  const PlotCondition& condition = data.setup().conditions[c];
  const double left = kPlaneLeft, top = kPlaneTop, size = kPlaneSize;
  std::string svg;
  svg += text(left, 22, "a*b* under " + condition.label, "start", " font-weight=\"bold\" font-size=\"14\"");
  svg += rect(left, top, size, size, "fill=\"none\" stroke=\"#444\"");
  const Lab& standard = condition.standard;
  // The view is centred on the standard, so nothing can be placed without its a*b*.
  if (!validLab(standard)) {
    svg += text(left + size / 2, top + size / 2, "the standard's a*b* is not available");
    return svg;
  }
  // Kept in the order of condition.regions, empty contours included, because the outlines and the
  // caption look up both lists by the same index.
  std::vector<std::vector<std::array<double, 2>>> contours;
  double regionReach = 0.0;
  for (const ToleranceRegion& region : condition.regions) {
    contours.push_back(traceRegion(region, standard, kRegionDirections));
    for (const auto& p : contours.back()) {
      regionReach = std::max({regionReach, std::fabs(p[0] - standard[1]), std::fabs(p[1] - standard[2])});
    }
  }
  const std::vector<const KeptSample*> drawn = drawnSamples(data);
  double dataReach = 0.0;
  for (const KeptSample* k : drawn) {
    const Lab& lab = k->sample.lab[c];
    if (validLab(lab)) {
      dataReach = std::max({dataReach, std::fabs(lab[1] - standard[1]), std::fabs(lab[2] - standard[2])});
    }
  }
  // Only the worst samples of a large batch are in `drawn`; the occupied cells stand for the rest.
  if (data.large()) dataReach = std::max(dataReach, occupiedReach(data.density(c).plane));
  // A region reaching 2 and data reaching 5 give max(2.4, 5.5, 0.5) = 5.5. The 0.5 keeps the view
  // open when the samples coincide with the standard and there is no region.
  double reach = std::max({1.2 * regionReach, 1.1 * dataReach, 0.5});
  // Keeps one far-off sample from shrinking the region to a dot: with a region reaching 2, data
  // reaching 40 are cut to a view of 16 here, and samples beyond the final view are drawn on its
  // edge.
  if (regionReach > 0.0) reach = std::min(reach, kFrameCap * regionReach);
  const double step = niceStep(2 * reach, 6);
  // Rounds the half-width up to a whole step: 5.5 has step 2 and becomes 6.
  if (step > 0.0) reach = std::ceil(reach / step) * step;
  const Frame f{standard[1], standard[2], reach, left, top, size};

  for (const double a : ticks(f.a0 - reach, f.a0 + reach, step)) {
    svg += line(f.x(a), top, f.x(a), top + size, "stroke=\"#e4e4e4\"");
    svg += text(f.x(a), top + size + 16, tickText(a, step));
  }
  for (const double b : ticks(f.b0 - reach, f.b0 + reach, step)) {
    svg += line(left, f.y(b), left + size, f.y(b), "stroke=\"#e4e4e4\"");
    svg += text(left - 6, f.y(b) + 4, tickText(b, step), "end");
  }
  svg += text(left + size / 2, top + size + 34, "a*");
  svg += text(left - 44, top + size / 2, "b*");
  svg += "<clipPath id=\"" + id + "-clip\">" + rect(left, top, size, size, "") + "</clipPath>\n";
  // Contours and cells may run past the square, and this group cuts them at its edge. The labels
  // are appended after the group closes and are kept inside by their placer instead.
  svg += "<g clip-path=\"url(#" + id + "-clip)\">\n";

  LabelPlacer labels({left + 2, top + 2, left + size - 2, top + size - 2});
  // Directions of +ΔC* (away from the neutral axis) and +ΔH* through the standard.
  const double h = std::atan2(standard[2], standard[1]);
  // Stopping at 0.8 of the half-width leaves room for the names at the ends. The hue angle h is
  // that of the standard: a* = 3, b* = 4 gives 53.1° for +ΔC* and 143.1° for +ΔH*, while a* = b* =
  // 0 gives 0°, pointing right.
  const double arm = 0.8 * reach;
  const struct {
    double angle;
    const char* name;
  } axes[] = {{h, "+\xCE\x94" "C*"}, {h + std::numbers::pi / 2, "+\xCE\x94H*"}};
  // Collected now, so that the two direction names claim their spots before any other label, but
  // written later, so that the regions and markers don't cover them.
  std::string axisLabels;
  for (const auto& axis : axes) {
    const double ea = f.a0 + arm * std::cos(axis.angle), eb = f.b0 + arm * std::sin(axis.angle);
    svg += line(f.x(f.a0 - arm * std::cos(axis.angle)), f.y(f.b0 - arm * std::sin(axis.angle)), f.x(ea),
                f.y(eb), "class=\"direction\" stroke=\"#9a9a9a\" stroke-dasharray=\"3,3\"");
    axisLabels += labels.place(f.x(ea), f.y(eb), axis.name, " fill=\"#555\"");
  }
  // Tolerance regions: shaded under the samples, outlined over the density.
  std::string outlines;
  for (std::size_t r = 0; r < contours.size(); ++r) {
    if (contours[r].empty()) continue;
    const std::string d = regionPath(contours[r], f);
    // Only the first region is shaded; the further ones get a dashed outline, as overlapping
    // shades would read as a density.
    if (r == 0) svg += "<path class=\"region-fill\" d=\"" + d + "\" fill=\"#000000\" fill-opacity=\"0.07\"/>\n";
    outlines += "<path class=\"region\" d=\"" + d + "\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.6\"" +
                (r == 0 ? "" : " stroke-dasharray=\"6,3\"") + "><title>" +
                xmlText(condition.regions[r].name + " = " + formatFixed(condition.regions[r].limit, 2)) +
                "</title></path>\n";
  }
  // The density comes between the shading and the outlines, so a region's boundary stays visible
  // across crowded cells.
  if (data.large()) svg += densityCells(data.density(c).plane, f);
  svg += outlines;

  // Standard: a cross open in the middle, so a sample on it stays visible.
  const double sx = f.x(f.a0), sy = f.y(f.b0);
  svg += "<g class=\"standard\" stroke=\"#000\" stroke-width=\"2\">" + line(sx - 11, sy, sx - 3, sy, "") +
         line(sx + 3, sy, sx + 11, sy, "") + line(sx, sy - 11, sx, sy - 3, "") +
         line(sx, sy + 3, sx, sy + 11, "") + "<title>standard " + xmlText(data.setup().standardName) +
         "</title></g>\n";
  // Covers the full length of the cross's arms, which is why the standard's own label is placed
  // with a gap of 13 further down.
  labels.blockPoint(sx, sy, 11);

  // Samples: inside the frame as they are, beyond it hollow on its edge.
  std::size_t beyond = 0;
  // Remembers where each marker was actually drawn, which for a sample beyond the frame is the
  // edge and not its a*b*.
  struct Placed {
    const KeptSample* k;
    double x, y;
  };
  std::vector<Placed> placed;
  const bool fill = data.count() <= kColourFilledSamples;
  for (const KeptSample* k : drawn) {
    const Lab& lab = k->sample.lab[c];
    if (!validLab(lab)) continue;
    // Beyond the frame, the clamped position shows only the direction: with the standard at a* =
    // 10 and a reach of 6, a sample at a* = 20 is drawn hollow at 16.
    const bool in = f.inside(lab[1], lab[2]);
    if (!in) ++beyond;
    const double a = std::clamp(lab[1], f.a0 - reach, f.a0 + reach);
    const double b = std::clamp(lab[2], f.b0 - reach, f.b0 + reach);
    const double px = f.x(a), py = f.y(b);
    // The marker shows the verdict under this condition alone, while the tooltip states the
    // overall one, so a sample may look passed here and still read FAIL.
    const bool failsHere = c < k->sample.failsUnder.size() && k->sample.failsUnder[c];
    svg += marker(px, py, !failsHere, fill ? displayColour(lab) : "", !in, tooltip(*k, c));
    labels.blockPoint(px, py, kMarker + 1);
    placed.push_back({k, px, py});
  }
  svg += "</g>\n";
  svg += axisLabels;
  // Placed once all markers are blocked and before the samples' labels, so the standard keeps its
  // name even in a crowded picture.
  svg += labels.place(sx, sy, "standard", " font-style=\"italic\"", 13.0);
  std::size_t unlabelled = 0;
  for (const KeptSample* k : labelledSamples(data)) {
    const auto at = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.k == k; });
    // Samples without a valid a*b* have no marker and so get no label; they aren't counted as left
    // out for want of room.
    if (at == placed.end()) continue;
    const std::string label = labels.place(at->x, at->y, labelOf(data, *k), "");
    if (label.empty()) ++unlabelled;
    svg += label;
  }
  // Caption under the plane: what the region is and what is not drawn.
  double cy = top + size + 56;
  std::string region;
  for (std::size_t r = 0; r < condition.regions.size(); ++r) {
    // The word solid is written only when a second region follows, as with one region there is
    // nothing to tell apart. Two regions named P and Q with limits 1 and 2 read: P = 1.00 (solid);
    // Q = 2.00 (dashed). An empty contour is explained by its limit: zero is a point, a positive
    // one was not reached.
    region += (r == 0 ? "" : r == 1 ? " (solid); " : "; ") + condition.regions[r].name + " = " +
              formatFixed(condition.regions[r].limit, 2) + (!contours[r].empty()                 ? ""
               : condition.regions[r].limit > 0.0 ? " (boundary not reached in the plane)"
                                                  : " (a single point)") +
              (r > 0 ? " (dashed)" : "");
  }
  svg += text(left, cy, region.empty() ? "no tolerance region under this condition"
                                       : "region: " + region + " at L* " + formatFixed(standard[0], 2),
              "start");
  // The order of these notes is their priority: only the first kNoteLines are printed, so the
  // criteria that aren't drawn are the first to be dropped.
  std::vector<std::string> parts;
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (data.large()) {
    parts.push_back("density of " + std::to_string(data.count()) + " samples; the " +
                    std::to_string(drawn.size()) + " worst marked");
  }
  if (beyond > 0) parts.push_back(count(beyond, "sample", "samples") + " beyond the frame, hollow on its edge");
  if (unlabelled > 0) parts.push_back(count(unlabelled, "label", "labels") + " left out (no room)");
  if (data.density(c).unplaced > 0) {
    parts.push_back(count(data.density(c).unplaced, "sample", "samples") + " without a*b*");
  }
  for (const std::string& other : condition.otherCriteria) parts.push_back("also judged, not drawn: " + other);
  // One note a line, as many as the panel holds.
  for (std::size_t k = 0; k < parts.size() && k < kNoteLines; ++k) {
    svg += text(left, cy + 17.0 * static_cast<double>(k + 1), parts[k], "start", " fill=\"#444\"");
  }
  return svg;
}

// ---- ΔL*, ΔC*, ΔH* strips ------------------------------------------------------------------

std::string differenceStrips(const PlotData& data, std::size_t c) {
  const PlotCondition& condition = data.setup().conditions[c];
  const auto& reach = data.reach(c);
  std::string svg;
  const double left = kStripLeft, width = kStripWidth;
  svg += text(left, 22, "\xCE\x94L*, \xCE\x94" "C*, \xCE\x94H* under " + condition.label, "start",
              " font-weight=\"bold\" font-size=\"14\"");
  const char* const names[3] = {"\xCE\x94L*", "\xCE\x94" "C*", "\xCE\x94H*"};
  const std::vector<const KeptSample*> drawn = drawnSamples(data);
  const std::string regionName = condition.regions.empty() ? "" : condition.regions.front().name;
  for (std::size_t k = 0; k < 3; ++k) {
    const double top = kStripTop + static_cast<double>(k) * (kStripHeight + kStripGap);
    const double mid = top + kStripHeight / 2;
    // The larger of the two directions' reaches; it stays 0 when neither is known, and then no
    // band is drawn.
    double band = 0.0;
    for (const double r : reach[k]) {
      if (r != kInvalidValue) band = std::max(band, r);
    }
    std::vector<double> limits;
    // Component 0, 1 and 2 stand for ΔL*, ΔC* and ΔH*, the order of `names` and of dLCh.
    for (const ComponentLimit& l : condition.componentLimits) {
      if (l.component == static_cast<int>(k)) limits.push_back(l.limit);
    }
    double widest = band;
    for (const double l : limits) widest = std::max(widest, l);
    double dataReach = 0.0;
    for (const KeptSample* s : drawn) {
      const double d = s->dLCh[c][k];
      if (d != kInvalidValue) dataReach = std::max(dataReach, std::fabs(d));
    }
    if (data.large()) {
      const DensityLine& line = data.density(c).differences[k];
      const double bin = 2.0 * line.halfWidth() / DensityLine::kBins;
      for (int b = 0; b < DensityLine::kBins; ++b) {
        if (line.count(0, b) + line.count(1, b) == 0) continue;
        // Outer edges of the occupied bins count, as in occupiedReach, so that no bar is cut in
        // half by the view.
        dataReach = std::max({dataReach, std::fabs(-line.halfWidth() + b * bin),
                              std::fabs(-line.halfWidth() + (b + 1) * bin)});
      }
    }
    // Works like the reach of the plane: a widest tolerance of 2 and data reaching 3 give 3.3,
    // whose step is 2, so the strip shows -4 to +4.
    double span = std::max({1.25 * widest, 1.1 * dataReach, 0.5});
    if (widest > 0.0) span = std::min(span, kFrameCap * widest);
    const double step = niceStep(2 * span, 6);
    if (step > 0.0) span = std::ceil(span / step) * step;
    // Zero lies in the middle and values beyond the span land on the strip's edge. With a span of
    // 4, a difference of 1 is at 70 + 5/8 × 400 = 320.
    const auto x = [&](double d) { return left + (std::clamp(d, -span, span) + span) / (2 * span) * width; };

    svg += text(left - 8, mid + 4, names[k], "end", " font-weight=\"bold\"");
    if (band > 0.0) {
      // Each direction has its own reach, stored without sign, so the band needn't be symmetric.
      // Where one is missing, the band runs to the edge of the view.
      const double lo = reach[k][0] == kInvalidValue ? -span : -reach[k][0];
      const double hi = reach[k][1] == kInvalidValue ? span : reach[k][1];
      svg += rect(x(lo), top, x(hi) - x(lo), kStripHeight,
                  "class=\"band\" fill=\"#000000\" fill-opacity=\"0.07\" stroke=\"#222\" stroke-dasharray=\"4,3\"");
      svg += text(left + width, top - 6,
                  regionName + " alone: " + formatFixed(lo, 2) + " to +" + formatFixed(hi, 2), "end",
                  " font-size=\"11\" fill=\"#333\"");
    }
    for (const double l : limits) {
      // A component limit holds in both directions, hence a mark on either side of zero.
      for (const double side : {-l, l}) {
        svg += line(x(side), top - 2, x(side), top + kStripHeight + 2,
                    "class=\"limit\" stroke=\"#000\" stroke-width=\"2\"");
      }
      svg += text(left, top - 6, names[k] + std::string(" limit \xC2\xB1") + formatFixed(l, 2), "start",
                  " font-size=\"11\" fill=\"#333\"");
    }
    svg += rect(left, top, width, kStripHeight, "fill=\"none\" stroke=\"#444\"");
    svg += line(x(0), top, x(0), top + kStripHeight, "stroke=\"#999\"");
    for (const double t : ticks(-span, span, step)) {
      svg += line(x(t), top + kStripHeight, x(t), top + kStripHeight + 4, "stroke=\"#444\"");
      svg += text(x(t), top + kStripHeight + 16, tickText(t, step), "middle", " font-size=\"11\"");
    }
    if (data.large()) {
      // Histogram: passing samples from the bottom, failing ones stacked on them.
      const DensityLine& hist = data.density(c).differences[k];
      // When the histogram is empty this is 0; the condition of the loop below then skips the bars
      // and with them the division.
      const std::uint32_t most = hist.maxCount();
      const double bin = 2.0 * hist.halfWidth() / DensityLine::kBins;
      std::string paths[2];
      for (int b = 0; b < DensityLine::kBins && most > 0; ++b) {
        const double u0 = -hist.halfWidth() + b * bin;
        // Leaves out bins wholly outside the view, which x() would squash onto the edge; bins
        // partly outside are cut there.
        if (u0 + bin < -span || u0 > span) continue;
        double base = top + kStripHeight;
        for (int layer = 0; layer < 2; ++layer) {
          // Heights are shares of the fullest count, with 4 units kept free at the top: 50 of 200
          // gives 82 × 50 / 200 = 20.5.
          const double hgt = (kStripHeight - 4) * hist.count(layer, b) / static_cast<double>(most);
          if (hgt <= 0.0) continue;
          paths[layer] += "M" + num(x(u0)) + " " + num(base) + "H" + num(x(u0 + bin)) + "V" +
                          num(base - hgt) + "H" + num(x(u0)) + "z";
          // Raises the foot of the next layer, so failing samples stand on the passing ones
          // instead of covering them.
          base -= hgt;
        }
      }
      for (int layer = 0; layer < 2; ++layer) {
        if (paths[layer].empty()) continue;
        svg += "<path class=\"histogram\" fill=\"" + std::string(layer == 0 ? kPassColour : kFailColour) +
               "\" fill-opacity=\"0.8\" d=\"" + paths[layer] + "\"/>\n";
      }
    }
    // Markers in rows so that none hides another (a dot plot).
    std::vector<std::vector<double>> rows(7);
    const bool fill = data.count() <= kColourFilledSamples;
    for (const KeptSample* s : drawn) {
      const double d = s->dLCh[c][k];
      if (d == kInvalidValue) continue;
      const double px = x(d);
      // Takes the first row in which no marker lies within 11 units (two radii and 2 between).
      // When all seven rows are crowded, the wrap-around below leads back to row 0, and markers
      // may then overlap.
      std::size_t row = 0;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (std::none_of(rows[r].begin(), rows[r].end(),
                         [&](double other) { return std::fabs(other - px) < 2 * kMarker + 2; })) {
          row = r;
          break;
        }
        row = (r + 1) % rows.size();
      }
      rows[row].push_back(px);
      // Rows alternate around the middle: 0, -11, +11, -22, +22, -33, +33. The outermost markers
      // reach about 39 from the middle, within the strip's half height of 43.
      const double offset = (row % 2 == 0 ? 1.0 : -1.0) * static_cast<double>((row + 1) / 2) * 11.0;
      const bool failsHere = c < s->sample.failsUnder.size() && s->sample.failsUnder[c];
      const bool in = std::fabs(d) <= span;
      svg += marker(px, mid + offset, !failsHere, fill ? displayColour(s->sample.lab[c]) : "", !in,
                    tooltip(*s, c));
    }
  }
  // Comes to y = 446, 36 below the last strip, which clears its tick numbers.
  const double bottom = kStripTop + 3 * (kStripHeight + kStripGap) - kStripGap + 36;
  svg += text(left, bottom, "Shaded: how far the difference alone may go before the tolerance", "start",
              " font-size=\"11\" fill=\"#333\"");
  svg += text(left, bottom + 15, "is reached; a marker outside it fails on that difference.", "start",
              " font-size=\"11\" fill=\"#333\"");
  return svg;
}

// The a*b* plane of a condition and, beside it, its ΔL*, ΔC*, ΔH* strips.
std::array<SvgPanel, 2> conditionPanels(const PlotData& data, std::size_t c) {
  const PlotCondition& condition = data.setup().conditions[c];
  // Numbered from 1 and unique per condition; the ids of the strips, both titles and the clip path
  // are built from it.
  const std::string id = "condition-" + std::to_string(c + 1);
  std::string region;
  for (const ToleranceRegion& r : condition.regions) {
    region += (region.empty() ? " with the region " : " and ") + r.name + " \xE2\x89\xA4 " + formatFixed(r.limit, 2);
  }
  SvgPanel plane{id, "a*b* plane of the samples under " + condition.label + region, kHalfWidth,
                 kConditionHeight, planeView(data, c, id), false};
  // The last field marks the panel as standing beside the one before it, so it must directly
  // follow its plane in the list.
  SvgPanel strips{id + "-differences",
                  "\xCE\x94L*, \xCE\x94" "C*, \xCE\x94H* of the samples under " + condition.label +
                      " with the tolerance marked",
                  kHalfWidth, kConditionHeight, differenceStrips(data, c), true};
  return {plane, strips};
}

// The numbers of the labelled samples with their names.
SvgPanel keyPanel(const PlotData& data) {
  const std::vector<const KeptSample*> labelled = labelledSamples(data);
  SvgPanel panel{"key", "Numbered samples", kWidth, 0.0, "", false};
  // A height of 0 says there is no key, and renderPanels then leaves the panel out. Returning here
  // also keeps `rows` above zero for the division below.
  if (namingOf(data) == Naming::kNames || labelled.empty()) return panel;
  const std::size_t shown = std::min(labelled.size(), kKeyRows * kKeyColumns);
  // Rounds up: 14 samples in 3 columns need 5 rows. The columns are filled downwards, so index 7
  // lands in the second column, third row.
  const std::size_t rows = (shown + kKeyColumns - 1) / kKeyColumns;
  // Title and margin take 40, each row 16, and the closing line about further samples 18 when
  // there is one.
  panel.height = 40.0 + 16.0 * static_cast<double>(rows) + (labelled.size() > shown ? 18.0 : 0.0);
  std::string& svg = panel.body;
  svg += text(kPlaneLeft, 20,
              data.large() ? "The worst samples, as numbered in the pictures"
                           : "Failing samples, as numbered in the pictures",
              "start", " font-weight=\"bold\"");
  const double columnWidth = (kWidth - kPlaneLeft) / kKeyColumns;
  for (std::size_t i = 0; i < shown; ++i) {
    const KeptSample& k = *labelled[i];
    const double x = kPlaneLeft + columnWidth * static_cast<double>(i / rows);
    const double y = 40.0 + 16.0 * static_cast<double>(i % rows);
    // A column is 312 wide, about 48 characters. Fourteen are held back for the number, the spaces
    // and the verdict, which leaves 34 for the name.
    const std::size_t room = static_cast<std::size_t>(columnWidth / kCharWidth) - 14;
    const std::string name = shortened(k.sample.name, room);
    svg += text(x, y, std::to_string(k.sample.number) + "  " + name + (k.sample.pass ? "  pass" : "  FAIL"),
                "start", " font-size=\"11\"");
  }
  if (labelled.size() > shown) {
    svg += text(kPlaneLeft, panel.height - 8,
                "and " + std::to_string(labelled.size() - shown) + " more (see the report's tables)", "start",
                " font-size=\"11\"");
  }
  return panel;
}

}  // namespace

// Finds the half-axes of the CMC ellipse around `lch` by asking the library for the terms of a
// unit chroma and a unit hue difference, so the weighting formula isn't repeated here. On failure
// it returns false and leaves both outputs untouched.
bool cmcEllipse(const std::array<double, 3>& lch, double l, double c, double tolerance,
                double& chromaAxis, double& hueAxis) {
  CalculateRoutine routine;
  double target[3] = {lch[0], lch[1], lch[2]};
  double unitChroma[3] = {0.0, 1.0, 0.0};
  double unitHue[3] = {0.0, 0.0, 1.0};
  const float lc[2] = {static_cast<float>(l), static_cast<float>(c)};
  double dE = 0.0;
  double chromaTerms[3] = {0.0, 0.0, 0.0};
  double hueTerms[3] = {0.0, 0.0, 0.0};
  if (routine.Cal_CMC(target, unitChroma, lc, &dE, chromaTerms) == 0) return false;
  if (routine.Cal_CMC(target, unitHue, lc, &dE, hueTerms) == 0) return false;
  // A unit ΔC* (ΔH*) gives the term 1/(c·SC) (1/SH): the ellipse reaches tolerance·c·SC along
  // the chroma direction and tolerance·SH along the hue direction.
  if (!(chromaTerms[1] > 0.0) || !(hueTerms[2] > 0.0) || !std::isfinite(chromaTerms[1]) ||
      !std::isfinite(hueTerms[2])) {
    return false;
  }
  // CMC combines its terms as a root of squares, so along one axis the colour difference grows in
  // proportion: a term of 0.5 per unit reaches a tolerance of 1 at 2 units. The checks above rule
  // out a zero divisor.
  chromaAxis = tolerance / chromaTerms[1];
  hueAxis = tolerance / hueTerms[2];
  return true;
}

// Fixes the order of the panels: curves, then plane and strips for each condition, then the key if
// it has any rows. The layout in renderSvgDocument depends on each pair staying together.
std::vector<SvgPanel> renderPanels(const PlotData& data) {
  std::vector<SvgPanel> panels;
  panels.push_back(curvesPanel(data));
  for (std::size_t c = 0; c < data.setup().conditions.size(); ++c) {
    for (SvgPanel& panel : conditionPanels(data, c)) panels.push_back(std::move(panel));
  }
  SvgPanel key = keyPanel(data);
  if (key.height > 0.0) panels.push_back(std::move(key));
  return panels;
}

// `fluid` gives a picture that fills its container and declares the SVG namespace itself;
// otherwise it has a fixed size and relies on the enclosing document for the namespace. The title
// is escaped here, but the body is already markup and goes in unchanged, as does the id.
std::string panelElement(const SvgPanel& panel, bool fluid) {
  const std::string w = formatFixed(panel.width, 0), h = formatFixed(panel.height, 0);
  std::string svg = "<svg id=\"" + panel.id + "\" class=\"panel\" role=\"img\" aria-labelledby=\"" +
                    panel.id + "-title\" viewBox=\"0 0 " + w + " " + h + "\" ";
  svg += fluid ? "width=\"100%\" preserveAspectRatio=\"xMinYMin meet\" xmlns=\"http://www.w3.org/2000/svg\""
               : "width=\"" + w + "\" height=\"" + h + "\"";
  svg += " font-family=\"sans-serif\" font-size=\"12\" fill=\"" + std::string(kInkColour) + "\">\n";
  svg += "<title id=\"" + panel.id + "-title\">" + xmlText(panel.title) + "</title>\n";
  return svg + panel.body + "</svg>\n";
}

std::string renderSvgDocument(const PlotData& data) {
  const std::vector<SvgPanel> panels = renderPanels(data);
  // Room for the title at y = 26, the summary at 46 and the marker key around 60.
  const double header = 70.0;
  // Rows of panels: a panel marked `beside` goes to the right of the one before it.
  struct Place {
    double x, y;
  };
  std::vector<Place> places;
  double height = header, rowTop = header, x = 0.0;
  for (const SvgPanel& p : panels) {
    // A new row starts at the lowest point reached so far. The curves (330 high) sit at y = 70, so
    // the first plane goes to (0, 400), its strips to (500, 400) and the next row to y = 960. A
    // panel marked `beside` with none before it simply starts a row.
    if (!p.beside || places.empty()) {
      rowTop = height;
      x = 0.0;
    }
    // One entry per panel in the same order; the loop that writes the panels relies on matching
    // indices.
    places.push_back({x, rowTop});
    x += p.width;
    height = std::max(height, rowTop + p.height);
  }
  const std::string w = formatFixed(kWidth, 0), h = formatFixed(height, 0);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  const PlotSetup& setup = data.setup();
  svg += "<title>" + xmlText(setup.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += text(kWidth / 2, 26, setup.title, "middle", " font-size=\"16\" font-weight=\"bold\"");
  const std::size_t failed = data.count() - data.passed();
  std::string summary = std::to_string(data.count()) + " samples: " + std::to_string(data.passed()) +
                        " pass, " + std::to_string(failed) + " fail";
  if (!setup.criterion.empty()) summary += " \xE2\x80\x94 " + setup.criterion;
  svg += text(kWidth / 2, 46, summary, "middle");
  // Marker key.
  svg += marker(kWidth / 2 - 150, 60, true, "", false, "") + text(kWidth / 2 - 140, 64, "pass", "start");
  svg += marker(kWidth / 2 - 90, 60, false, "", false, "") + text(kWidth / 2 - 80, 64, "fail", "start");
  svg += text(kWidth / 2 - 40, 64,
              data.count() <= kColourFilledSamples ? "(filled with the sample's colour)" : "", "start",
              " fill=\"#444\"");
  for (std::size_t i = 0; i < panels.size(); ++i) {
    svg += "<g transform=\"translate(" + num(places[i].x) + "," + num(places[i].y) + ")\">\n" +
           panelElement(panels[i], false) + "</g>\n";
  }
  return svg + "</svg>\n";
}

// Feeds the report through the same sink interface that collects plot data, then draws what was
// collected. If the sink ends up with no data, the result is an empty string, not an empty
// picture, and callers have to expect that.
std::string renderSvg(const Report& report, const DeltaEFactors& factors) {
  PlotSink sink(factors);
  replay(report, {&sink});
  return sink.data() ? renderSvgDocument(*sink.data()) : std::string();
}

}  // namespace tintrate::cli
