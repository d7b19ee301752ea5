// A colour-QC comparison run through the facade: one standard, a batch of samples, a list of
// item ids under up to three conditions, tolerances, and a summary from the library's
// statistics.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ReportModel.h"
#include "Specimens.h"
#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

/// Parses "ITEM=VALUE" (ITEM as for resolveItems). Throws InputError.
std::vector<Tolerance> parseTolerance(const Catalogue& catalogue, const std::string& text,
                                      int conditionCount);

struct RunSetup {
  Conditions conditions;
  std::vector<int> items;  ///< item ids, in report order
  std::vector<Tolerance> tolerances;
  float cmcL = 2.0f;  ///< CMC(l:c) factors of ΔE CMC and of the tolerance ellipse
  float cmcC = 1.0f;
};

/// The item ids of the default report: L*, a*, b*, C*, h, ΔL*, Δa*, Δb*, ΔC*, ΔH*, ΔE*ab,
/// ΔE CMC and ΔE00 under every condition, then the metamerism index of conditions 2 and 3.
std::vector<int> defaultItems(int conditionCount);

struct SpecimenResult {
  std::string name;
  std::vector<double> values;   ///< one per RunSetup::items (kInvalidValue where none)
  std::array<double, 3> lab{};  ///< L*, a*, b* under condition 1, for the picture
  std::array<double, 3> lch{};  ///< L*, C*, h under condition 1
  std::vector<std::array<double, 3>> labs;  ///< L*, a*, b* under each condition
  bool pass = true;
  std::vector<int> failed;  ///< ids of the tolerances not met
};

struct Report {
  std::string title;
  RunSetup setup;
  std::vector<ItemColumn> columns;  ///< one per RunSetup::items
  SpecimenResult standard;
  std::vector<SpecimenResult> samples;
  std::vector<SummaryRow> summary;  ///< one per RunSetup::items
  int passed = 0;
  std::vector<const Specimen*> specimens;  ///< standard first, for the picture
};

/// Runs the comparison. All specimens must be of one kind and grid (checkSameGrid); tristimulus
/// values are entered under condition 1.
Report runComparison(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                     const Specimen& standard, const std::vector<Specimen>& samples);

}  // namespace tintrate::cli
