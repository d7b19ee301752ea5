// Measurements read from the user's files: reflectance spectra or tristimulus values, from CSV
// or CGATS.17 text files.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintrate::cli {

/// A reflectance spectrum in percent on a 10 nm grid from `start` to `end` (both in nm).
struct Spectrum {
  int start = 0;
  int end = 0;
  std::vector<double> percent;
};

/// One measured specimen: a spectrum or X, Y, Z (perfect white Y = 100).
struct Specimen {
  std::string name;
  std::string origin;  ///< "FILE:LINE" of the specimen's data, for messages
  std::optional<Spectrum> spectrum;
  std::optional<std::array<double, 3>> xyz;
};

struct ReadOptions {
  bool fraction = false;  ///< reflectance given as fractions of 1 rather than percent
};

/// Every specimen of a CSV or CGATS file. CSV: a wavelength column in nm and one column per
/// specimen, or a name column with X, Y, Z columns. CGATS: spectral fields SPEC_nnn,
/// SPECTRAL_nnn, SPECTRAL_NM_nnn, nmnnn or R_nnn, or XYZ_X, XYZ_Y, XYZ_Z. Spectra must lie on a
/// 10 nm grid of wavelengths divisible by 10. Throws InputError naming the file and line.
std::vector<Specimen> readSpecimens(const std::string& path, const ReadOptions& options);

/// The 85 relative spectral power values at 5 nm from 360 to 780 nm of the first specimen of a
/// CSV or CGATS file (wavelengths outside that range are ignored). Throws InputError.
std::vector<double> readIlluminantSpd(const std::string& path);

/// Throws InputError unless every specimen is of the same kind and spectra share one grid.
void checkSameGrid(const std::vector<Specimen>& specimens);

}  // namespace tintrate::cli
