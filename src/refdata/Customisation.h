// Formula constants read from the customisation file Kestrin.ctm (defaults as built in).
#pragma once

#include <string>

namespace tintrate {

/// The customisation settings: Orvalle A factors, CGV and ash grade coefficients.
struct Customisation {
  double orvalleKL = 1.589;
  double orvalleKC = 1.252;
  double orvalleKH = 1.0;
  double orvalleP = 0.018;
  double orvalleQ = 0.045;
  double orvalleR = 0.015;
  double orvalleS = 75.0;
  double cgvWet520_1 = -0.675;
  double cgvWet520_2 = 46.475;
  double cgvWet540_1 = -0.713;
  double cgvWet540_2 = 50.439;
  double cgvWet560_1 = -0.725;
  double cgvWet560_2 = 52.979;
  double cgvDry520_1 = -0.859;
  double cgvDry520_2 = 72.653;
  double cgvDry540_1 = -0.926;
  double cgvDry540_2 = 79.614;
  double cgvDry560_1 = -0.992;
  double cgvDry560_2 = 86.545;
  double ashWet1 = -0.043;
  double ashWet2 = 3.57;
  double ashDry1 = -0.043;
  double ashDry2 = 5.9;
  int ashWetRef = 540;
  int ashDryRef = 540;
};

/// Name of the customisation file in the host folder.
inline constexpr const char* kCustomisationFileName = "Kestrin.ctm";

/// Reads the file at `path` into `settings` (keys not in the file keep their values). Key lines
/// start with '#': "#KEY = value ; comment"; the key is the text before the first '=' without
/// trailing blanks, the value is trimmed and its leading number read as atof/atoi read it in the
/// "C" locale (a point is the decimal mark; "1,5" gives 1), without reading or changing the
/// process locale. A value that does not start with a number, or whose number is not finite,
/// keeps the previous setting. Later lines win; unknown keys and lines without '=' are ignored.
/// Returns false when the file cannot be opened.
bool readCustomisation(const std::string& path, Customisation& settings);

}  // namespace tintrate
