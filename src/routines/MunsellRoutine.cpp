// Munsell notation from CIELAB (CIE 15 L*, C*, h) by inverse interpolation in a lattice of
// Munsell renotation colours (Newhall, Nickerson and Judd, 1943).
//
// Lattice: for each value level, 40 hue columns (Munsell hue 2.5·c from 10RP) by n chroma rows
// (row r is chroma r for r <= 4, 2·r - 4 above). Each node holds C*·100 and the hue code
// h·50 + 10000 (360° = 18000 codes). Codes increase along a row; a node is valid when its hue
// code is at least 1, and the markers of invalid nodes count the invalid run ahead (hue table)
// and behind (chroma table).
//
// Steps: value V from L* by linear interpolation in the lightness table; neutral below C* 0.095;
// an initial cell from the hue code and a row scan of the lower level; a walk of at most 8 cell
// tests steered by their result codes, then the 3 × 3 neighbourhood of the last cell; inside the
// cell found, the fractions (s along the rows, t along the columns) that invert the bilinear
// interpolation of its four corners give the chroma and the hue.
#include "routines/MunsellRoutine.h"

#include <cmath>
#include <cstdint>

#include "routines/tables/MunsellLattice.h"

namespace {

using tintrate::munsell::kColumnCount;
using tintrate::munsell::kLightness;
using tintrate::munsell::Level;

constexpr int kLightnessTop = 13;        // last index of the lightness table (value 9)
constexpr int kHueCodeOffset = 10000;    // hue code of 0°
constexpr int kHueCodeCircle = 18000;    // hue codes in 360°
constexpr int kHueCodesPerColumn = 450;  // initial column guess: 18000 codes / 40 columns
constexpr int kWrapLimit = 14767;        // wrapped above column 39: codes from here on end a scan
constexpr int kEndOfRowCode = 32767;     // hue code of a wrapped node that ends a scan
constexpr int kNeutralChroma100 = 10;    // C*·100 below which a colour is neutral
constexpr int kFractionScale = 10000;    // value fraction in ten-thousandths
constexpr int kMaxWalkSteps = 8;
constexpr int kMaxBracketFailures = 4;
constexpr double kInitialDistance = 99999999.0;
constexpr double kMaxInput = 327.67;    // 16-bit limit of L*·100 and C*·100
constexpr double kMaxHueInput = 1.0e7;  // |h| in degrees accepted before reduction

struct Node {
  bool valid;
  std::int64_t chroma;  // C*·100 at the specimen's value
  std::int64_t hue;     // hue code at the specimen's value
};

// Working state of one conversion (kept per call, so conversions may run at the same time).
struct Search {
  const Level* upper = nullptr;
  const Level* lower = nullptr;
  int row = 0;
  int column = 0;
  int fraction = 0;  // value fraction f in ten-thousandths
  int l100 = 0;
  int c100 = 0;
  int target = 0;  // hue code T
  int rowsUpper = 0;
  int rowsLower = 0;
  int rows = 0;  // R, the smaller row count
  double bestDistance = kInitialDistance;
  double recordedRow = 0.0;
  double recordedColumn = 0.0;
};

int wrapColumn(int c) { return ((c % kColumnCount) + kColumnCount) % kColumnCount; }

// Hue code of a node; columns beyond 39 or below 0 continue the circle by ±18000 codes.
int hueAt(const Level& k, int r, int c) {
  int e = k.hue[r * kColumnCount + wrapColumn(c)];
  if (e > 0) {
    if (c >= kColumnCount) {
      e = e < kWrapLimit ? e + kHueCodeCircle : kEndOfRowCode;
    } else if (c < 0) {
      e = e <= kHueCodeCircle ? 1 : e - kHueCodeCircle;
    }
  }
  return e;
}

// C*·100 of a node (0 in row 0); for an invalid node its backward run marker.
int chromaAt(const Level& k, int r, int c) {
  return r == 0 ? 0 : k.chroma[(r - 1) * kColumnCount + wrapColumn(c)];
}

// Node interpolated between the lower and the upper level at the value fraction.
Node nodeAt(const Search& s, int r, int c) {
  const std::int64_t hueUpper = hueAt(*s.upper, r, c);
  const std::int64_t hueLower = hueAt(*s.lower, r, c);
  if (hueUpper < 1 || hueLower < 1) return {false, 0, 0};
  const std::int64_t chromaUpper = chromaAt(*s.upper, r, c);
  const std::int64_t chromaLower = chromaAt(*s.lower, r, c);
  return {true, chromaLower + (chromaUpper - chromaLower) * s.fraction / kFractionScale,
          hueLower + (hueUpper - hueLower) * s.fraction / kFractionScale};
}

// Moves s.column to the left column of the bracket of the target hue in row r of the lower
// level. -1: no bracket (an invalid neighbour, a node beyond the target chroma, or nothing found
// within one turn of the row); 1: the colour sits exactly on the node; 0 otherwise.
int hueBracket(Search& s, int r) {
  const Level& k = *s.lower;
  const int start = s.column;
  const int T = s.target;
  int c = start;
  int h = hueAt(k, r, c);
  int p = T;
  while (T > h) {
    if (h < 0) c -= h;  // skip the marked run of invalid nodes
    ++c;
    if (c - start > kColumnCount) return -1;
    p = h;
    h = hueAt(k, r, c);
  }
  while (T < h) {
    --c;
    p = h;
    h = hueAt(k, r, c);
    while (h <= 0) {
      c += chromaAt(k, r, c);  // back to the first node of the invalid run
      --c;
      if (start - c > kColumnCount) return -1;
      p = h;
      h = hueAt(k, r, c);
    }
    if (start - c > kColumnCount) return -1;
  }
  s.column = c;
  if (T == h) p = h;
  if (p <= 0 || chromaAt(k, r, c) > s.c100) return -1;
  if (s.fraction == 0 && h == T && chromaAt(k, r, c) == s.c100) return 1;
  return 0;
}

// Tests whether cell (r, c) holds the target. 1: found (position recorded); otherwise a negative
// code whose units digit steers the column (1: +1, 2: -1) and tens digit the row (1: +1, 2: -1).
int cellTest(Search& s, int r, int c) {
  if (r < 0) return -10;
  if (r >= s.rows) return -20;
  const Node e0 = nodeAt(s, r, c);
  const Node e1 = nodeAt(s, r, c + 1);
  Node e2 = nodeAt(s, r + 1, c);
  Node e3 = nodeAt(s, r + 1, c + 1);
  if (!e0.valid && !e1.valid) return -420;
  if (!e0.valid) return -101;
  if (!e1.valid) return -202;
  if (!e2.valid && !e3.valid) return -320;
  if (!e2.valid) {
    e2 = {true, e0.chroma + e3.chroma - e1.chroma, e0.hue + e3.hue - e1.hue};
  } else if (!e3.valid) {
    e3 = {true, e1.chroma + e2.chroma - e0.chroma, e1.hue + e2.hue - e0.hue};
  }
  if (e1.hue < e0.hue || e3.hue < e2.hue || e2.chroma < e0.chroma || e3.chroma < e1.chroma) {
    return -420;
  }

  // Inverse bilinear interpolation: e0 + s·dR + t·dC + s·t·X = (C100, T), index 0 chroma, 1 hue.
  // The products are formed in 64-bit integers, the discriminant in extended precision.
  const std::int64_t dR0 = e2.chroma - e0.chroma, dR1 = e2.hue - e0.hue;
  const std::int64_t dC0 = e1.chroma - e0.chroma, dC1 = e1.hue - e0.hue;
  const std::int64_t X0 = e3.chroma - e2.chroma - e1.chroma + e0.chroma;
  const std::int64_t X1 = e3.hue - e2.hue - e1.hue + e0.hue;
  const std::int64_t d0 = e0.chroma - s.c100, d1 = e0.hue - s.target;
  const std::int64_t a = 2 * (X0 * dR1 - X1 * dR0);
  const std::int64_t b = (d1 * X0 - d0 * X1) - dC1 * dR0 + dC0 * dR1;
  const std::int64_t q = dC0 * d1 - dC1 * d0;
  double sRow = 0.0;
  if (a == 0) {
    if (b == 0) return -620;
    sRow = -static_cast<double>(q) / static_cast<double>(b);
  } else {
    const long double disc = static_cast<long double>(b) * static_cast<long double>(b) -
                             2.0L * static_cast<long double>(q) * static_cast<long double>(a);
    if (disc < 0) return -520;
    sRow =
        -(static_cast<double>(std::sqrt(disc)) + static_cast<double>(b)) / static_cast<double>(a);
  }
  const double den = static_cast<double>(X1) * sRow + static_cast<double>(dC1);
  if (den == 0.0) return -720;
  const double tColumn = -(static_cast<double>(dR1) * sRow + static_cast<double>(d1)) / den;

  int code = 0;
  if (tColumn > 1.0) {
    code = -1;
  } else if (tColumn < 0.0) {
    code = -2;
  }
  if (sRow > 1.0) {
    code -= 10;
  } else if (sRow < 0.0) {
    code -= 20;
  }
  if (code == 0) {
    s.bestDistance = 0.0;
    s.recordedRow = r + sRow;
    s.recordedColumn = c + tColumn;
    return 1;
  }
  const double delta = (sRow - 0.5) * (sRow - 0.5) + (tColumn - 0.5) * (tColumn - 0.5);
  if (delta >= s.bestDistance) return code - 800;
  s.bestDistance = delta;
  s.recordedRow = r + sRow;
  s.recordedColumn = c + tColumn;
  return code;
}

// Munsell hue H in (0, 10] and chroma from a lattice position.
void format(double row, double column, double value, double* out) {
  double H = column / 4.0;
  if (H <= 0.0) {
    H += 10.0;
  } else if (H > 10.0) {
    H -= 10.0;
  }
  out[0] = H;
  out[1] = value;
  out[2] = row < 4.0 ? row : 2.0 * row - 4.0;
}

short fail(double* out) {
  out[0] = out[1] = out[2] = 0.0;
  return 0;
}

// Targets, each rounded by truncation toward zero after adding 0.5; false for an input outside
// the accepted range.
bool setTargets(const double* lch, Search& s) {
  const double L = lch[0], C = lch[1], h = lch[2];
  if (!std::isfinite(L) || !std::isfinite(C) || !std::isfinite(h) || std::fabs(L) > kMaxInput ||
      std::fabs(C) > kMaxInput || std::fabs(h) > kMaxHueInput) {
    return false;
  }
  s.l100 = static_cast<int>(L * 100.0 + 0.5);
  s.c100 = static_cast<int>(C * 100.0 + 0.5);
  const long long code = static_cast<long long>(h * 100.0 * 0.5 + 0.5);
  s.target = static_cast<int>(((code + 2 * kHueCodeCircle) % kHueCodeCircle + kHueCodeCircle) %
                              kHueCodeCircle) +
             kHueCodeOffset;
  return true;
}

// Value: linear in L* between the lightness-table levels, extrapolated below the first level
// of the set and above value 9. Sets the two lattice levels around it and returns V.
double setValueLevels(Search& s, bool setC) {
  int i = setC ? 2 : 6;
  while (s.l100 >= kLightness[i] && i < kLightnessTop) ++i;
  const int lo = i - 1;
  const double phi = static_cast<double>(s.l100 - kLightness[lo]) /
                     static_cast<double>(kLightness[i] - kLightness[lo]);
  s.fraction = static_cast<int>(phi * kFractionScale);
  const Level* levels = setC ? tintrate::munsell::kCLevels : tintrate::munsell::kD65Levels;
  const int first = setC ? 1 : 5;  // lightness-table index of level 1
  s.lower = &levels[lo - first];
  s.upper = &levels[i - first];
  s.rowsLower = s.lower->rows;
  s.rowsUpper = s.upper->rows;
  s.rows = s.rowsLower < s.rowsUpper ? s.rowsLower : s.rowsUpper;
  return (setC && lo < 5) ? (lo + phi) * 0.2 : (lo - 4) + phi;
}

// Initial guess: the column from the hue code, bracketed in row 0; the first row whose chroma
// exceeds the target; then the highest row near it whose bracket holds. True when that bracket
// is a node of the lattice (result code 1); `bestRow` and `bestColumn` receive the guess.
bool initialGuess(Search& s, int& bestRow, int& bestColumn) {
  s.column = (s.target - kHueCodeOffset) / kHueCodesPerColumn;
  s.row = 0;
  hueBracket(s, 0);
  int r = 0;
  while (r <= s.rowsLower) {
    const int chroma = chromaAt(*s.lower, r, s.column);
    if (chroma < 1 && hueAt(*s.lower, r, s.column) < 1) break;
    if (chroma > s.c100) break;
    ++r;
  }
  const int start = r - 2 > 0 ? r - 2 : 0;
  int c0 = s.column;
  int result = -1;
  bestRow = start;
  int failures = 0;
  for (r = start; r <= s.rowsLower; ++r) {
    s.column = c0;
    const int b = hueBracket(s, r);
    if (b < 0) {
      if (++failures == kMaxBracketFailures) break;
      continue;
    }
    c0 = s.column;
    result = b;
    bestRow = r;
    failures = 0;
    if (b == 1) break;
  }
  bestColumn = c0;
  return result == 1;
}

// Walk from the guess, steered by the result codes; the number of steps taken when a cell holds
// the target, or 0 with the last cell tested in (lastRow, lastColumn).
int walk(Search& s, int& lastRow, int& lastColumn) {
  for (int step = 0; step < kMaxWalkSteps; ++step) {
    lastRow = s.row;
    lastColumn = s.column;
    const int res = cellTest(s, s.row, s.column);
    if (res > 0) return step + 1;
    const int m = (-res) % 100;
    if (m % 10 == 1) {
      ++s.column;
    } else if (m % 10 == 2) {
      --s.column;
    }
    if (m / 10 == 1) {
      ++s.row;
    } else if (m / 10 == 2) {
      --s.row;
    }
  }
  return 0;
}

// The 3 × 3 neighbourhood of the last cell tested: true with the cell in (row, column) when one
// holds the target.
bool searchNeighbourhood(Search& s, int lastRow, int lastColumn, int& row, int& column) {
  for (int c = lastColumn - 1; c <= lastColumn + 1; ++c) {
    for (int rr = lastRow - 1; rr <= lastRow + 1; ++rr) {
      if (cellTest(s, rr, c) > 0) {
        row = rr;
        column = c;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

short MunsellRoutine::convert(const double* lch, double* out, int flag) const {
  tintrate::munsell::SearchTrace trace;
  return convert(lch, out, flag, trace);
}

short MunsellRoutine::convert(const double* lch, double* out, int flag,
                              tintrate::munsell::SearchTrace& trace) const {
  using tintrate::munsell::SearchStage;
  trace = tintrate::munsell::SearchTrace{};
  out[0] = out[1] = out[2] = 0.0;
  Search s;
  if (!setTargets(lch, s)) return fail(out);

  const double V = setValueLevels(s, flag != 0);
  if (V <= 0.0) return fail(out);
  out[1] = V;
  if (s.c100 < kNeutralChroma100) {
    trace.stage = SearchStage::kNeutral;
    return 1;
  }

  int bestRow = 0;
  int bestColumn = 0;
  if (initialGuess(s, bestRow, bestColumn)) {
    trace = {SearchStage::kNode, 0, bestRow, bestColumn};
    format(bestRow, bestColumn, V, out);
    return 1;
  }

  s.row = bestRow;
  s.column = bestColumn;
  int lastRow = s.row;
  int lastColumn = s.column;
  if (const int steps = walk(s, lastRow, lastColumn); steps > 0) {
    trace = {SearchStage::kWalk, steps, s.row, s.column};
    format(s.recordedRow, s.recordedColumn, V, out);
    return 1;
  }

  int row = 0;
  int column = 0;
  if (searchNeighbourhood(s, lastRow, lastColumn, row, column)) {
    trace = {SearchStage::kNeighbourhood, kMaxWalkSteps, row, column};
    format(s.recordedRow, s.recordedColumn, V, out);
    return 1;
  }
  return fail(out);
}
