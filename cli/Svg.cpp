#include "Svg.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "Numbers.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::cli {

namespace {

constexpr double kWidth = 980.0;
constexpr double kHeight = 500.0;
constexpr double kTop = 60.0;
constexpr double kPlotSize = 360.0;
// Reflectance panel.
constexpr double kCurveLeft = 70.0;
constexpr double kCurveWidth = 440.0;
// a*b* panel.
constexpr double kPlaneLeft = 590.0;
constexpr double kDefaultTolerance = 1.0;  // ΔE CMC of the ellipse when no tolerance is given
constexpr int kEllipsePoints = 120;
constexpr std::size_t kMaxCurves = 60;  // sample curves drawn; all samples appear in a*b*
constexpr std::size_t kMaxLabels = 12;
constexpr std::size_t kMaxLegend = 8;
constexpr int kCmcCode = -6001;

const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

std::string colourOf(std::size_t sample) {
  return kPalette[sample % (sizeof kPalette / sizeof kPalette[0])];
}

std::string num(double value) { return formatFixed(value, 2); }

std::string escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A step of 1, 2 or 5 × 10^n giving about `count` intervals over `span`.
double niceStep(double span, int count) {
  const double raw = span / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= m * magnitude) return m * magnitude;
  }
  return 10.0 * magnitude;
}

// Grid positions first, first + step, ... up to `last`; at most kMaxGridLines of them and none
// that repeats the previous one (a step below the spacing of doubles near `first`).
constexpr int kMaxGridLines = 64;
std::vector<double> gridPositions(double first, double last, double step) {
  std::vector<double> positions;
  for (int k = 0; k < kMaxGridLines; ++k) {
    const double at = first + k * step;
    if (!(at <= last)) break;
    if (!positions.empty() && at == positions.back()) break;
    positions.push_back(at);
  }
  return positions;
}

bool valid(const std::array<double, 3>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return x != kInvalidValue; });
}

double toleranceOfEllipse(const Report& report) {
  for (const Tolerance& t : report.setup.tolerances) {
    if (t.id == -(10000 + std::abs(kCmcCode))) return t.limit;
  }
  return kDefaultTolerance;
}

std::string text(double x, double y, const std::string& content, const char* anchor = "middle",
                 const char* extra = "") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\"" + extra +
         ">" + escape(content) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const char* style) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" " + style + "/>\n";
}

std::string curvesPanel(const Report& report) {
  std::string svg = "<g id=\"reflectance\">\n";
  const double left = kCurveLeft, top = kTop, width = kCurveWidth, height = kPlotSize;
  svg += text(left + width / 2, top - 14, "Reflectance (%)", "middle", " font-weight=\"bold\"");
  const Specimen* first = report.specimens.empty() ? nullptr : report.specimens.front();
  if (first == nullptr || !first->spectrum) {
    svg += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) +
           "\" height=\"" + num(height) + "\" fill=\"none\" stroke=\"#888\"/>\n";
    svg += text(left + width / 2, top + height / 2, "no spectral data (tristimulus input)");
    return svg + "</g>\n";
  }
  const double nmMin = std::min(360, first->spectrum->start);
  const double nmMax = std::max(780, first->spectrum->end);
  double highest = 10.0;
  for (std::size_t s = 0; s < report.specimens.size() && s <= kMaxCurves; ++s) {
    for (const double v : report.specimens[s]->spectrum->percent) highest = std::max(highest, v);
  }
  const double yStep = niceStep(highest, 6);
  const double yMax = std::ceil(highest / yStep) * yStep;
  const auto x = [&](double nm) { return left + (nm - nmMin) / (nmMax - nmMin) * width; };
  const auto y = [&](double r) { return top + height - std::clamp(r, 0.0, yMax) / yMax * height; };

  for (double nm = std::ceil(nmMin / 50) * 50; nm <= nmMax; nm += 50) {
    svg += line(x(nm), top, x(nm), top + height, "stroke=\"#e4e4e4\"");
    svg += text(x(nm), top + height + 16, formatFixed(nm, 0));
  }
  for (const double r : gridPositions(0.0, yMax + 1e-9, yStep)) {
    svg += line(left, y(r), left + width, y(r), "stroke=\"#e4e4e4\"");
    svg += text(left - 6, y(r) + 4, formatShortest(roundTo(r, 3)), "end");
  }
  svg += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) +
         "\" height=\"" + num(height) + "\" fill=\"none\" stroke=\"#444\"/>\n";
  svg += text(left + width / 2, top + height + 36, "wavelength (nm)");

  // Samples first, the standard on top.
  for (std::size_t s = report.specimens.size(); s-- > 0;) {
    if (s > kMaxCurves) continue;
    const Spectrum& spectrum = *report.specimens[s]->spectrum;
    std::string points;
    for (std::size_t i = 0; i < spectrum.percent.size(); ++i) {
      points += (i == 0 ? "" : " ") + num(x(spectrum.start + 10.0 * static_cast<double>(i))) + "," +
                num(y(spectrum.percent[i]));
    }
    const std::string colour = s == 0 ? "#000000" : colourOf(s - 1);
    svg += "<polyline class=\"curve\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
           (s == 0 ? "2.5" : "1.5") + "\" points=\"" + points + "\"><title>" +
           escape(report.specimens[s]->name) + "</title></polyline>\n";
  }
  // Legend.
  double ly = top + 14;
  for (std::size_t s = 0; s < report.specimens.size() && s <= kMaxLegend; ++s) {
    const std::string colour = s == 0 ? "#000000" : colourOf(s - 1);
    svg += line(
        left + 10, ly - 4, left + 30, ly - 4,
        ("stroke=\"" + colour + "\" stroke-width=\"" + (s == 0 ? "2.5" : "1.5") + "\"").c_str());
    svg += text(left + 36, ly, report.specimens[s]->name, "start");
    ly += 16;
  }
  if (report.specimens.size() > kMaxLegend + 1) {
    svg +=
        text(left + 36, ly,
             "and " + std::to_string(report.specimens.size() - kMaxLegend - 1) + " more", "start");
  }
  if (report.specimens.size() > kMaxCurves + 1) {
    svg += text(left + 36, ly + 16,
                "(curves of the first " + std::to_string(kMaxCurves) + " samples)", "start");
  }
  return svg + "</g>\n";
}

std::string planePanel(const Report& report) {
  std::string svg = "<g id=\"ab-plane\">\n";
  const double left = kPlaneLeft, top = kTop, size = kPlotSize;
  svg += text(left + size / 2, top - 14, "a*b* under " + report.setup.conditions.label(1), "middle",
              " font-weight=\"bold\"");
  svg += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(size) +
         "\" height=\"" + num(size) + "\" fill=\"none\" stroke=\"#444\"/>\n";
  if (!valid(report.standard.lab) || !valid(report.standard.lch)) {
    svg += text(left + size / 2, top + size / 2, "a*b* not available");
    return svg + "</g>\n";
  }
  const double a0 = report.standard.lab[1], b0 = report.standard.lab[2];
  const double tolerance = toleranceOfEllipse(report);
  double chromaAxis = 0.0, hueAxis = 0.0;
  const bool ellipse = cmcEllipse(report.standard.lch, report.setup.cmcL, report.setup.cmcC,
                                  tolerance, chromaAxis, hueAxis);
  double reach = ellipse ? 1.4 * std::max(chromaAxis, hueAxis) : 1.0;
  for (const SpecimenResult& s : report.samples) {
    if (valid(s.lab)) reach = std::max(reach, 1.15 * std::hypot(s.lab[1] - a0, s.lab[2] - b0));
  }
  const double step = niceStep(2 * reach, 6);
  reach = std::ceil(reach / step) * step;
  const double aMin = a0 - reach, bMax = b0 + reach;
  const auto x = [&](double a) { return left + (a - aMin) / (2 * reach) * size; };
  const auto y = [&](double b) { return top + (bMax - b) / (2 * reach) * size; };

  for (const double a : gridPositions(std::ceil(aMin / step) * step, a0 + reach + 1e-9, step)) {
    svg += line(x(a), top, x(a), top + size, "stroke=\"#e4e4e4\"");
    svg += text(x(a), top + size + 16, formatShortest(roundTo(a, 3)));
  }
  for (const double b : gridPositions(std::ceil((b0 - reach) / step) * step, bMax + 1e-9, step)) {
    svg += line(left, y(b), left + size, y(b), "stroke=\"#e4e4e4\"");
    svg += text(left - 6, y(b) + 4, formatShortest(roundTo(b, 3)), "end");
  }
  svg += text(left + size / 2, top + size + 36, "a*");
  svg += text(left - 40, top + size / 2, "b*");

  // The chroma direction through the standard (away from the neutral axis).
  const double h = report.standard.lch[2] * std::numbers::pi / 180.0;
  svg += "<clipPath id=\"plane-clip\"><rect x=\"" + num(left) + "\" y=\"" + num(top) +
         "\" width=\"" + num(size) + "\" height=\"" + num(size) + "\"/></clipPath>\n";
  svg += "<g clip-path=\"url(#plane-clip)\">\n";
  svg += line(x(a0 - 2 * reach * std::cos(h)), y(b0 - 2 * reach * std::sin(h)),
              x(a0 + 2 * reach * std::cos(h)), y(b0 + 2 * reach * std::sin(h)),
              "stroke=\"#999\" stroke-dasharray=\"5,4\"");
  if (ellipse) {
    std::string points;
    for (int k = 0; k < kEllipsePoints; ++k) {
      const double t = 2 * std::numbers::pi * k / kEllipsePoints;
      const double u = chromaAxis * std::cos(t), v = hueAxis * std::sin(t);
      const double a = a0 + u * std::cos(h) - v * std::sin(h);
      const double b = b0 + u * std::sin(h) + v * std::cos(h);
      points += (k == 0 ? "" : " ") + num(x(a)) + "," + num(y(b));
    }
    svg += "<polygon id=\"cmc-ellipse\" points=\"" + points +
           "\" fill=\"#808080\" fill-opacity=\"0.15\" stroke=\"#555555\" stroke-width=\"1.5\"/>\n";
  }
  for (std::size_t s = 0; s < report.samples.size(); ++s) {
    const SpecimenResult& sample = report.samples[s];
    if (!valid(sample.lab)) continue;
    const double sx = x(sample.lab[1]), sy = y(sample.lab[2]);
    svg += "<circle class=\"sample\" cx=\"" + num(sx) + "\" cy=\"" + num(sy) +
           "\" r=\"4.5\" fill=\"" + colourOf(s) + "\"" +
           (sample.pass ? "" : " stroke=\"#000\" stroke-width=\"1.5\"") + "><title>" +
           escape(sample.name) + "</title></circle>\n";
    if (report.samples.size() <= kMaxLabels) {
      // Labels point away from the standard.
      const bool left = sample.lab[1] < a0;
      svg += text(left ? sx - 7 : sx + 7, sy - 6, sample.name + (sample.pass ? "" : " (fail)"),
                  left ? "end" : "start", " font-size=\"11\"");
    }
  }
  svg += "</g>\n";
  const double sx = x(a0), sy = y(b0);
  svg += "<g id=\"standard\">" +
         line(sx - 7, sy, sx + 7, sy, "stroke=\"#000\" stroke-width=\"2\"") +
         line(sx, sy - 7, sx, sy + 7, "stroke=\"#000\" stroke-width=\"2\"") + "</g>\n";
  svg += text(sx + 8, sy + 16, report.standard.name, "start", " font-size=\"11\"");
  const std::string caption = ellipse ? "ellipse: \xCE\x94"
                                        "E CMC(" +
                                            formatShortest(report.setup.cmcL) + ":" +
                                            formatShortest(report.setup.cmcC) +
                                            ") = " + formatFixed(tolerance, 2)
                                      : "tolerance ellipse not available";
  svg += text(left + size / 2, top + size + 56, caption);
  return svg + "</g>\n";
}

}  // namespace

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
  chromaAxis = tolerance / chromaTerms[1];
  hueAxis = tolerance / hueTerms[2];
  return true;
}

std::string renderSvg(const Report& report) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + formatFixed(kWidth, 0) +
         "\" height=\"" + formatFixed(kHeight, 0) + "\" viewBox=\"0 0 " + formatFixed(kWidth, 0) +
         " " + formatFixed(kHeight, 0) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + escape(report.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += text(kWidth / 2, 24, report.title, "middle", " font-size=\"15\" font-weight=\"bold\"");
  svg += curvesPanel(report);
  svg += planePanel(report);
  return svg + "</svg>\n";
}

}  // namespace tintrate::cli
