// The fused per-sample path of a batch comparison: for a batch whose every item is a
// colour-space value or difference of XYZ, Yxy, L*a*b*, L*C*h, L*u*v*, L*u'v', Hunter Lab or
// DIN99, the colour assessments, ΔE*ab, ΔE CMC(l:c), ΔE94, ΔE00, Hunter ΔE, ΔE99, FMC-2, the NBS
// difference or the metamerism index, a sample does not go through the engine's item loop and
// cache. Its spectrum (or tristimulus values) goes straight to XYZ, L*a*b*, L*C*h (and the other
// spaces asked for) under each condition and is compared with the standard's values of that
// condition, read from the engine once when the standard is entered; the CMC terms of the standard
// are kept as well.
//
// Every value is the engine's, bit for bit: the path calls the CalculateRoutine members the
// engine's computations call, with the same arguments, and applies the same validity rules
// (a specimen the engine does not take, a condition without an illuminant, a space or a
// difference that cannot be computed, a result that is not finite: the invalid value). The
// CMC standard's terms come from the same inline functions as Cal_CMC (routines/CmcTerms.h).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "batch/BatchEngine.h"
#include "engine/CalculateManager.h"
#include "engine/Dispatcher.h"
#include "routines/CmcTerms.h"

namespace tintrate::batch {

class FusedPath {
 public:
  /// The fused path of the planned items on the engine's settings (which must not change
  /// afterwards), or null when an item is not one it computes.
  static std::unique_ptr<FusedPath> build(const std::vector<engine::PlannedItem>& plan,
                                          CalculateManager& engine, int tristimulusObserver,
                                          int tristimulusIlluminant);

  /// Takes the standard's values from the engine, where the standard has just been entered as
  /// the target.
  void takeStandard(CalculateManager& engine);
  /// Writes the rows of `count` samples of `kind`.
  void compare(InputKind kind, const double* samples, std::size_t count, double* results);

  /// One colour space of one specimen under one condition: valid, or the invalid value.
  struct Space {
    bool valid = false;
    double v[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  };
  /// The spaces of one specimen under one condition, in the order of FusedPath.cpp's space
  /// table.
  static constexpr int kSpaceCount = 9;
  struct Spaces {
    Space space[kSpaceCount];
  };

 private:
  FusedPath(CalculateManager& engine, int tristimulusObserver, int tristimulusIlluminant);

  /// The row of one sample: the values of every condition at the places planned.
  void sampleRow(InputKind kind, const double* sample, double* values);
  /// One condition of a sample whose XYZ are in its spaces (valid or not).
  void conditionValues(int c, bool usable, Spaces& spaces, double* values);

  CalculateRoutine& m_f;
  const engine::Settings& m_settings;
  /// Tristimulus values are entered with this observer and condition 1's illuminant.
  bool m_tristimulusMatches = false;

  /// Per result column, its place in the row of values (0: the invalid value), for spectra and
  /// for tristimulus values.
  std::vector<int> m_places[2];
  /// Per condition, the groups of values its columns need (FusedPath.cpp).
  unsigned m_needs[engine::kConditionCount] = {};

  // The standard, per condition.
  bool m_standardUsable[engine::kConditionCount] = {};
  Spaces m_standard[engine::kConditionCount];
  kernels::CmcStandard m_cmc[engine::kConditionCount];

  std::vector<double> m_values;  ///< one sample's row of values
};

}  // namespace tintrate::batch
