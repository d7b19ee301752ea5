// BatchComparison: many samples compared with one standard in a single call, on several threads.
//
// The facade TintrateControl answers one specimen pair at a time on the host's thread. A
// BatchComparison is configured once (observer, up to three illuminants, the parametric factors
// of CMC(l:c), CIE94 and CIEDE2000, and the item ids wanted) and then takes a standard and a
// block of samples as contiguous arrays and writes one row of values per sample:
//
//   tintrate::BatchSettings settings;
//   settings.observer = 10;
//   settings.illuminants = {4, 1, 10};          // D65, A, F11: conditions 1, 2, 3
//   settings.items = {11101, -16000, -16003};   // L*, ΔE*ab, ΔE00 under condition 1
//   tintrate::BatchComparison batch(settings);
//   std::vector<double> results(count * batch.itemCount());
//   batch.compareSpectra(standard43, samples43, count, results.data());
//
// Values are those the facade gives for the same specimens, settings and items, bit for bit:
// each worker thread runs its own copy of the calculation engine. An item that cannot be
// computed, and an id that names no item, give tintrate::kInvalidValue (FLT_MAX), never NaN or
// infinity.
//
// Inputs:
// - spectra: 43 reflectances in percent at 360, 370, ..., 780 nm per specimen; the samples of a
//   block follow each other (sample s starts at samples[43 * s]);
// - tristimulus values: X, Y, Z per specimen (perfect white Y = 100), measured under
//   condition 1's observer and illuminant; only items of condition 1 (and those without a
//   condition) can then be computed, as with the facade.
//
// Reference data: the constructor reads the customisation file and takes a copy of the three
// user illuminants (those the facade holds when it exists, else those of the folder's
// user-illuminant file); later changes to either do not reach the comparison. Build
// comparisons as the facade is used, from one thread at a time and not while the facade
// changes user illuminants: reading the customisation file sets the process locale as the
// facade's start-up does.
//
// Threads: `threads` = 0 uses defaultThreadCount(). The threads take runs of 32 consecutive
// samples in turn until the block is done (a block of fewer runs than threads uses one thread
// per run). The calling thread is one of them; the others are started by the first call that
// needs them and wait between calls until the comparison is destroyed (a process made by fork()
// starts its own). Each worker owns its engine state; the reference data are shared read-only,
// and no worker touches process-wide state. One BatchComparison is used by one caller at a time;
// the compare calls of separate BatchComparison objects may run on separate threads at once. No
// member throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tintrate/TintrateControl.h"
#include "tintrate/export.h"

namespace tintrate {

/// What a BatchComparison computes; read once by its constructor.
struct BatchSettings {
  /// 2 (CIE 1931 2°) or 10 (CIE 1964 10°).
  int observer = 10;
  /// Illuminant ids of conditions 1, 2, 3 (1 A, 2 C, 3 D50, 4 D65, 5 F2 ... 16 ID65; 17, 18,
  /// 19 the user illuminants). Ids after the third are ignored; a condition whose illuminant has
  /// no table is not set, and its items are invalid.
  std::vector<int> illuminants;
  /// CMC(l:c) factors (ΔE CMC, items x6001 and x6151..x6153).
  float cmcL = 1.0f;
  float cmcC = 1.0f;
  /// CIE94 factors kL, kC, kH (items x6002, x6201..x6203).
  float deltaE94[3] = {1.0f, 1.0f, 1.0f};
  /// CIEDE2000 factors kL, kC, kH (items x6003, x6251..x6253).
  float deltaE00[3] = {1.0f, 1.0f, 1.0f};
  /// Item ids of the result columns, in order (the numbering of TintrateControl::tintrate).
  std::vector<int> items;
  /// Folder (ending in '/') of the customisation file and the user-illuminant file; empty: the
  /// host executable's folder, as for the facade.
  std::string folder;
};

class TINTRATE_API BatchComparison {
 public:
  /// Values per spectrum: 360 to 780 nm in 10 nm steps.
  static constexpr std::size_t kSpectrumPoints = 43;
  /// Values per set of tristimulus values.
  static constexpr std::size_t kTristimulusPoints = 3;

  explicit BatchComparison(const BatchSettings& settings);
  ~BatchComparison();
  BatchComparison(const BatchComparison&) = delete;
  BatchComparison& operator=(const BatchComparison&) = delete;

  /// The processors the process may run on (at least 1): on Linux its CPU affinity, as
  /// `taskset` or a container's cpuset restricts it; elsewhere the machine's hardware threads.
  static unsigned defaultThreadCount();

  /// Number of result columns (the size of BatchSettings::items).
  std::size_t itemCount() const;
  /// The item ids of the result columns.
  const std::vector<int>& items() const;

  /// Compares `count` spectra (count × 43 values) with the standard's spectrum (43 values) and
  /// writes count × itemCount() values, row by row in sample order, to `results`.
  void compareSpectra(const double* standard, const double* samples, std::size_t count,
                      double* results, unsigned threads = 0);
  /// The same for tristimulus values: the standard's X, Y, Z and count × 3 sample values.
  void compareTristimulus(const double* standard, const double* samples, std::size_t count,
                          double* results, unsigned threads = 0);

  /// The standard's own values of the items (the target side): itemCount() values. Differences
  /// and other items that exist only for a sample are invalid here.
  void standardSpectrumValues(const double* standard, double* results);
  void standardTristimulusValues(const double* standard, double* results);

 private:
  struct Engines;
  std::unique_ptr<Engines> m_engines;
};

}  // namespace tintrate
