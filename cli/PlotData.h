// What the pictures of a comparison are drawn from, gathered one sample at a time in bounded
// memory: the first samples in full, the worst samples (outliers), and, for every condition,
// density grids of the samples' a*b* positions and ΔL*, ΔC*, ΔH* relative to the standard,
// plus the envelope of the reflectance curves. A batch of any size takes the same memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlotCriterion.h"
#include "Specimens.h"

namespace tintrate::cli {

/// Samples kept in full (drawn one by one); larger batches are drawn as densities.
inline constexpr std::size_t kDetailedSamples = 200;
/// Worst samples kept for labelling in large batches.
inline constexpr std::size_t kOutlierSamples = 12;

/// A limit on a single component difference (ΔL*, ΔC* or ΔH*) under one condition.
struct ComponentLimit {
  int component = 0;  ///< 0 ΔL*, 1 ΔC*, 2 ΔH*
  double limit = 0.0;
  std::string name;
};

struct PlotCondition {
  std::string label;  ///< "D65/10°"
  Lab standard{};     ///< the standard's L*, a*, b* under the condition
  std::vector<ToleranceRegion> regions;
  std::vector<ComponentLimit> componentLimits;
  std::vector<std::string> otherCriteria;  ///< judged items drawn neither way: "ΔE Hunter ≤ 1.00"
};

struct PlotSetup {
  std::string title;
  std::string standardName;
  std::string criterion;  ///< the verdict's rule as text: "ΔE CMC(2:1) D65 ≤ 1.00"
  std::vector<PlotCondition> conditions;
  std::optional<Spectrum> standardSpectrum;
};

/// One sample as the pictures need it.
struct PlotSample {
  std::size_t number = 0;  ///< 1-based position in the batch
  std::string name;
  std::vector<Lab> lab;             ///< per condition
  std::vector<bool> failsUnder;     ///< per condition: a tolerance of that condition not met
  bool pass = true;                 ///< every tolerance met
  double severity = 0.0;            ///< largest |value| / limit over the tolerances
  std::optional<Spectrum> spectrum;
};

/// Counts on a square grid centred on the standard; its half-width doubles (merging 2 × 2
/// cells) whenever a point falls outside, so the grid covers every point in fixed memory.
class DensityGrid {
 public:
  static constexpr int kCells = 64;  ///< per side, a multiple of 4
  explicit DensityGrid(double halfWidth = 1.0);
  /// Adds a point (offsets from the centre) to layer 0 (passing) or 1 (failing); false when it
  /// is not finite or beyond any grid this one may grow to.
  bool add(double u, double v, int layer);
  double halfWidth() const { return m_halfWidth; }
  std::uint32_t count(int layer, int column, int row) const {
    return m_counts[layer][static_cast<std::size_t>(row * kCells + column)];
  }
  std::uint32_t maxCount() const;

 private:
  void grow();
  double m_halfWidth;
  std::array<std::vector<std::uint32_t>, 2> m_counts;
};

/// The one-dimensional version, for the distribution of one component difference.
class DensityLine {
 public:
  static constexpr int kBins = 64;
  explicit DensityLine(double halfWidth = 1.0);
  bool add(double u, int layer);
  double halfWidth() const { return m_halfWidth; }
  std::uint32_t count(int layer, int bin) const {
    return m_counts[layer][static_cast<std::size_t>(bin)];
  }
  std::uint32_t maxCount() const;

 private:
  double m_halfWidth;
  std::array<std::vector<std::uint32_t>, 2> m_counts;
};

/// Per condition: densities of a*b* offsets and of ΔL*, ΔC*, ΔH*, and the samples that could
/// not be placed (no L*a*b*).
struct ConditionDensity {
  DensityGrid plane;
  std::array<DensityLine, 3> differences;
  std::size_t unplaced = 0;
};

/// Minimum, maximum and sum of the samples' reflectance per wavelength.
struct SpectralEnvelope {
  std::vector<double> min, max, sum;
  std::size_t count = 0;
};

/// A sample kept in full, with its (ΔL*, ΔC*, ΔH*) per condition.
struct KeptSample {
  PlotSample sample;
  std::vector<std::array<double, 3>> dLCh;
};

class PlotData {
 public:
  explicit PlotData(PlotSetup setup);
  void add(const PlotSample& sample);

  const PlotSetup& setup() const { return m_setup; }
  std::size_t count() const { return m_count; }
  std::size_t passed() const { return m_passed; }
  bool large() const { return m_count > kDetailedSamples; }
  const std::vector<KeptSample>& detailed() const { return m_detailed; }
  /// The worst samples, worst first (failing before passing).
  std::vector<const KeptSample*> outliers() const;
  const ConditionDensity& density(std::size_t condition) const { return m_density[condition]; }
  const SpectralEnvelope& envelope() const { return m_envelope; }
  /// Reach of ΔL*, ΔC*, ΔH* of the condition's first region (componentReach), computed once.
  const std::array<std::array<double, 2>, 3>& reach(std::size_t condition) const {
    return m_reach[condition];
  }

 private:
  KeptSample keep(const PlotSample& sample) const;
  PlotSetup m_setup;
  std::size_t m_count = 0;
  std::size_t m_passed = 0;
  std::vector<KeptSample> m_detailed;
  std::vector<KeptSample> m_outliers;  // at most kOutlierSamples, unordered
  std::vector<ConditionDensity> m_density;
  std::vector<std::array<std::array<double, 2>, 3>> m_reach;
  SpectralEnvelope m_envelope;
};

}  // namespace tintrate::cli
