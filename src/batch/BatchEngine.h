// One worker's engine state for batch comparisons: its own CalculateManager configured with the
// batch's settings, the standard last entered as the target, and the buffers of one sample.
// When every item is one the fused path computes (FusedPath.h), the samples go through that
// path; otherwise each sample is entered into the engine and its items asked as the facade does.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "batch/BatchReference.h"
#include "engine/CalculateManager.h"
#include "engine/Dispatcher.h"
#include "tintrate/BatchComparison.h"

namespace tintrate::batch {

/// Kind of specimen data a block holds.
enum class InputKind { kSpectrum, kTristimulus };

/// Values per specimen of a kind.
constexpr std::size_t pointsOf(InputKind kind) {
  return kind == InputKind::kSpectrum ? BatchComparison::kSpectrumPoints
                                      : BatchComparison::kTristimulusPoints;
}

class FusedPath;

class BatchEngine {
 public:
  /// Builds the engine on the shared reference data and applies the settings; reads no file
  /// and changes no process-wide state.
  BatchEngine(const BatchSettings& settings, const BatchReference& reference);
  ~BatchEngine();
  BatchEngine(const BatchEngine&) = delete;
  BatchEngine& operator=(const BatchEngine&) = delete;

  /// The samples go through the fused path.
  bool fused() const { return m_fused != nullptr; }

  /// Enters `standard` as the target unless it is the one entered last.
  void enterStandard(InputKind kind, const double* standard);
  /// The target side's values of the items (the standard must be entered).
  void standardValues(double* results);
  /// Enters each sample of [first, first + count) and writes its row of item values.
  void compare(InputKind kind, const double* samples, std::size_t count, double* results);

 private:
  void enter(bool target, InputKind kind, const double* values);
  void ask(bool target, double* results);

  std::unique_ptr<CalculateManager> m_manager;
  std::vector<int> m_items;
  // Per item: its id decoded once, or the plan of an id that names nothing where the facade does
  // not pass the id on.
  std::vector<engine::PlannedItem> m_plan;
  int m_observer = 0;
  int m_firstIlluminant = 0;
  InputKind m_standardKind = InputKind::kSpectrum;
  std::vector<double> m_standard;      // the values entered as the target, empty: none
  std::vector<double> m_buffer;        // one specimen's values as the engine takes them
  std::unique_ptr<FusedPath> m_fused;  // null: the samples go through the engine
};

}  // namespace tintrate::batch
