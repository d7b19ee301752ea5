// Sizes and small types shared by the engine's units.
#pragma once

namespace tintrate::engine {

/// Data records per specimen (and parameter records per setting).
inline constexpr int kMaxRecords = 5;
/// Observer/illuminant conditions; indices 0, 1, 2 inside the engine, numbers 1, 2, 3 outside.
inline constexpr int kConditionCount = 3;
/// Reflectance grid: 43 values from 360 to 780 nm in 10 nm steps.
inline constexpr int kGridPoints = 43;
inline constexpr int kGridFirstWavelength = 360;
inline constexpr int kGridLastWavelength = 780;
inline constexpr int kGridPitch = 10;
/// Values of a data-kind-3 spectrum (1 nm from 380 to 780 nm).
inline constexpr int kSpectrumPoints = 401;
/// Reflectance is stored in units of 0.001 % (the host's percent × 1000).
inline constexpr double kReflectanceScale = 1000.0;

/// The three slots kept side by side for every space and item: the target's values, the sample's
/// values and their difference. Also indexes the computed flags of a cache entry.
enum Side : int { kTarget = 0, kSample = 1, kDifference = 2 };

/// Data kinds of a specimen.
enum DataKind : int { kNoData = 0, kReflectance = 1, kTristimulus = 2, kSpectrum401 = 3 };

}  // namespace tintrate::engine
