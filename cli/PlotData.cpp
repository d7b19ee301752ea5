/*
 * Sorts each incoming sample into stores of limited size that the pictures read later. The
 * constructor prepares one ConditionDensity and one reach per condition, in the order of
 * setup.conditions, so the same index serves all three. PlotData::add then works out the sample's
 * differences, counts it in the grids, widens the spectral envelope and decides whether to keep a
 * full copy. Grids that are too narrow double their range and merge counts instead of gaining
 * cells.
 */
#include "PlotData.h"

#include <algorithm>
#include <cmath>

#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

namespace {

// A density grid stops growing at this half-width (ΔE units): a point farther away is not
// counted (it is an input error, not a colour).
constexpr double kMaxHalfWidth = 1e9;
// Initial half-width of the grids relative to the largest reach of the tolerance region.
constexpr double kInitialSpan = 2.0;
constexpr double kFallbackHalfWidth = 2.0;

// Grows `halfWidth` by doublings until |u| fits; false when it would pass kMaxHalfWidth.
bool fits(double u, double& halfWidth, int& doublings) {
  doublings = 0;
  if (!std::isfinite(u) || std::fabs(u) >= kMaxHalfWidth) return false;
  // Only the number of doublings is handed back; halfWidth stays as it was, because the caller
  // must merge its counts at each step. From 2.0, u = 9 passes 2, 4 and 8 and gives 3. A value
  // equal to the width also asks for more room.
  for (double w = halfWidth; std::fabs(u) >= w; w *= 2.0) ++doublings;
  return true;
}

bool before(const KeptSample& a, const KeptSample& b) {
  if (a.sample.pass != b.sample.pass) return !a.sample.pass;
  return a.sample.severity > b.sample.severity;
}

}  // namespace

DensityGrid::DensityGrid(double halfWidth) : m_halfWidth(halfWidth) {
  for (auto& layer : m_counts) layer.assign(static_cast<std::size_t>(kCells * kCells), 0);
}

void DensityGrid::grow() {
  for (auto& layer : m_counts) {
    std::vector<std::uint32_t> merged(layer.size(), 0);
    for (int row = 0; row < kCells; ++row) {
      for (int column = 0; column < kCells; ++column) {
        // Two neighbouring cells become one in the middle half of the grid, so 0..63 lands in
        // 16..47 and the centre stays put. At half-width 4, column 10 starts at -2.75; at 8 it is
        // part of column 21, which starts there too.
        const int to = (kCells / 4 + row / 2) * kCells + kCells / 4 + column / 2;
        merged[static_cast<std::size_t>(to)] += layer[static_cast<std::size_t>(row * kCells + column)];
      }
    }
    layer.swap(merged);
  }
  m_halfWidth *= 2.0;
}

bool DensityGrid::add(double u, double v, int layer) {
  int du = 0, dv = 0;
  // Both offsets are checked before anything changes, so a rejected point leaves the grid as it
  // was. The larger need decides for both axes, which keeps the grid square.
  if (!fits(u, m_halfWidth, du) || !fits(v, m_halfWidth, dv)) return false;
  for (int k = std::max(du, dv); k > 0; --k) grow();
  const auto cell = [&](double x) {
    // With half-width 4, x = 1 gives 5 / 8 * 64 = cell 40. The clamp catches an x just under the
    // edge that rounds up to 64.
    return std::clamp(static_cast<int>(std::floor((x + m_halfWidth) / (2.0 * m_halfWidth) * kCells)),
                      0, kCells - 1);
  };
  ++m_counts[layer][static_cast<std::size_t>(cell(v) * kCells + cell(u))];
  return true;
}

std::uint32_t DensityGrid::maxCount() const {
  std::uint32_t most = 0;
  for (std::size_t i = 0; i < m_counts[0].size(); ++i) {
    most = std::max(most, m_counts[0][i] + m_counts[1][i]);
  }
  return most;
}

DensityLine::DensityLine(double halfWidth) : m_halfWidth(halfWidth) {
  for (auto& layer : m_counts) layer.assign(kBins, 0);
}

bool DensityLine::add(double u, int layer) {
  int doublings = 0;
  if (!fits(u, m_halfWidth, doublings)) return false;
  for (; doublings > 0; --doublings) {
    for (auto& counts : m_counts) {
      std::vector<std::uint32_t> merged(counts.size(), 0);
      for (int bin = 0; bin < kBins; ++bin) {
        merged[static_cast<std::size_t>(kBins / 4 + bin / 2)] += counts[static_cast<std::size_t>(bin)];
      }
      counts.swap(merged);
    }
    m_halfWidth *= 2.0;
  }
  const int bin = std::clamp(
      static_cast<int>(std::floor((u + m_halfWidth) / (2.0 * m_halfWidth) * kBins)), 0, kBins - 1);
  ++m_counts[layer][static_cast<std::size_t>(bin)];
  return true;
}

std::uint32_t DensityLine::maxCount() const {
  std::uint32_t most = 0;
  for (int bin = 0; bin < kBins; ++bin) most = std::max(most, count(0, bin) + count(1, bin));
  return most;
}

PlotData::PlotData(PlotSetup setup) : m_setup(std::move(setup)) {
  for (const PlotCondition& condition : m_setup.conditions) {
    std::array<std::array<double, 2>, 3> reach{};
    for (auto& r : reach) r = {kInvalidValue, kInvalidValue};
    if (!condition.regions.empty()) reach = componentReach(condition.regions.front(), condition.standard);
    m_reach.push_back(reach);
    double widest = 0.0;
    for (const auto& r : reach) {
      for (const double v : r) {
        if (v != kInvalidValue) widest = std::max(widest, v);
      }
    }
    for (const ComponentLimit& limit : condition.componentLimits) widest = std::max(widest, limit.limit);
    // A widest reach or limit of 1.5 starts the grids at ±3, so the tolerance takes up the middle
    // half.
    const double half = widest > 0.0 && std::isfinite(widest) && widest < kMaxHalfWidth
                            ? kInitialSpan * widest
                            : kFallbackHalfWidth;
    ConditionDensity density{DensityGrid(half), {DensityLine(half), DensityLine(half), DensityLine(half)}, 0};
    m_density.push_back(std::move(density));
  }
  if (m_setup.standardSpectrum) {
    const std::size_t n = m_setup.standardSpectrum->percent.size();
    // Starting values that the first curve replaces, provided its values lie between the two.
    m_envelope.min.assign(n, kInvalidValue);
    m_envelope.max.assign(n, -kInvalidValue);
    m_envelope.sum.assign(n, 0.0);
  }
}

KeptSample PlotData::keep(const PlotSample& sample) const {
  KeptSample kept{sample, {}};
  for (std::size_t c = 0; c < m_setup.conditions.size(); ++c) {
    const Lab lab = c < sample.lab.size() ? sample.lab[c] : Lab{kInvalidValue, kInvalidValue, kInvalidValue};
    kept.dLCh.push_back(differenceLCh(m_setup.conditions[c].standard, lab));
  }
  return kept;
}

void PlotData::add(const PlotSample& sample) {
  ++m_count;
  if (sample.pass) ++m_passed;
  const KeptSample kept = keep(sample);
  for (std::size_t c = 0; c < m_setup.conditions.size(); ++c) {
    const Lab& standard = m_setup.conditions[c].standard;
    // The layer follows this condition's own verdict, not sample.pass: a sample failing only under
    // the second condition counts as passing in the first.
    const bool fails = c < sample.failsUnder.size() && sample.failsUnder[c];
    const int layer = fails ? 1 : 0;
    ConditionDensity& density = m_density[c];
    const Lab lab = c < sample.lab.size() ? sample.lab[c] : Lab{kInvalidValue, kInvalidValue, kInvalidValue};
    // The point is added inside the test, so one the grid refuses is counted as unplaced too, and
    // its component differences are then left out.
    if (!validLab(lab) || !validLab(standard) ||
        !density.plane.add(lab[1] - standard[1], lab[2] - standard[2], layer)) {
      ++density.unplaced;
      continue;
    }
    for (std::size_t k = 0; k < 3; ++k) {
      if (kept.dLCh[c][k] != kInvalidValue) density.differences[k].add(kept.dLCh[c][k], layer);
    }
  }
  // Curves are joined index by index, so one with another number of points is skipped; count rises
  // only for joined curves, which makes sum / count their mean.
  if (sample.spectrum && m_setup.standardSpectrum &&
      sample.spectrum->percent.size() == m_envelope.sum.size()) {
    const std::vector<double>& r = sample.spectrum->percent;
    for (std::size_t i = 0; i < r.size(); ++i) {
      m_envelope.min[i] = std::min(m_envelope.min[i], r[i]);
      m_envelope.max[i] = std::max(m_envelope.max[i], r[i]);
      m_envelope.sum[i] += r[i];
    }
    ++m_envelope.count;
  }
  if (m_detailed.size() < kDetailedSamples) m_detailed.push_back(kept);
  if (m_outliers.size() < kOutlierSamples) {
    m_outliers.push_back(kept);
  } else {
    // The swapped comparison makes min_element find the kept sample that ranks last. A new one
    // replaces it only when strictly worse, so a tie keeps the older.
    auto least = std::min_element(m_outliers.begin(), m_outliers.end(),
                                  [](const KeptSample& a, const KeptSample& b) { return before(b, a); });
    if (before(kept, *least)) *least = kept;
  }
}

std::vector<const KeptSample*> PlotData::outliers() const {
  // The pointers lead into m_outliers, so they hold only until the next add, which may move or
  // overwrite the samples.
  std::vector<const KeptSample*> out;
  for (const KeptSample& k : m_outliers) out.push_back(&k);
  std::stable_sort(out.begin(), out.end(),
                   [](const KeptSample* a, const KeptSample* b) { return before(*a, *b); });
  return out;
}

}  // namespace tintrate::cli
