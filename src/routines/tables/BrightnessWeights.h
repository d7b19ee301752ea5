// Weighting functions of the blue-reflectance (brightness) factors, 10 nm from 360 to 760 nm.
//
// Entry k belongs to 360 + 10·k nm; wavelengths outside the standards' tables weigh 0. The weights
// are relative: the brightness is the weighted mean of the reflectance, so only their ratios matter.
// - kIso: ISO 2470 diffuse blue reflectance factor (effective wavelength 457 nm), relative weights
//   with 100 at 460 nm; sum 468.5.
// - kTappi: TAPPI T 452 directional (45°/0°) brightness, with its small negative end weights at
//   390 and 520 nm; sum 937.4.
#pragma once

namespace tintrate::brightness {

inline constexpr int kCount = 41;  ///< weights per table, 360 … 760 nm

// clang-format off
inline constexpr double kIso[kCount] = {
    0.0, 0.0, 0.0,  // 360 … 380
    0.0,        // 390
    1.0,        // 400
    6.7,        // 410
    18.2,       // 420
    34.5,       // 430
    57.6,       // 440
    82.5,       // 450
    100.0,      // 460
    88.7,       // 470
    53.1,       // 480
    20.3,       // 490
    5.6,        // 500
    0.3,        // 510
    0.0,        // 520
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,  // 530 … 640
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,  // 650 … 760
};

inline constexpr double kTappi[kCount] = {
    0.0, 0.0, 0.0,  // 360 … 380
    -0.18125,   // 390
    1.875,      // 400
    13.525,     // 410
    36.53125,   // 420
    69.1375,    // 430
    114.7375,   // 440
    165.79375,  // 450
    199.88125,  // 460
    177.33125,  // 470
    106.10625,  // 480
    41.0,       // 490
    10.95625,   // 500
    0.84375,    // 510
    -0.1375,    // 520
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,  // 530 … 640
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,  // 650 … 760
};

// clang-format on

}  // namespace tintrate::brightness
