// Measurements read whole from the user's files (for commands that need every specimen at
// once), the choice of observer and illuminant for colorimetric input, and user-illuminant
// spectra. The streaming reader underneath is SpecimenReader.h.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "SpecimenReader.h"

namespace tintrate::cli {

/// A reflectance spectrum in percent on the 10 nm grid from `start` to `end` (both in nm,
/// within 360–780 nm): the measured part of the grid, after resampling.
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

/// Every specimen of an open reader, in file order.
std::vector<Specimen> readAllSpecimens(SpecimenReader& reader);

/// Every specimen of a file (CSV, CGATS or CxF3). CIELAB and LCh data need `toXyz`. Throws
/// InputError naming the file and line.
std::vector<Specimen> readSpecimens(const std::string& path, const ReadOptions& options,
                                    const ToXyz& toXyz = {});

/// The 85 relative spectral power values at 5 nm from 360 to 780 nm of the first specimen of a
/// file, resampled as spectra are (a note on standard error says how). Throws InputError.
std::vector<double> readIlluminantSpd(const std::string& path);

/// Moves the specimen called `name` among the first `inFirstFile` specimens to the front (the
/// others keep their order). Throws InputError when the first file has none or several.
void moveStandardFirst(std::vector<Specimen>& specimens, std::size_t inFirstFile,
                       const std::string& name);

/// Throws InputError unless every specimen is of the same kind and spectra share one measured
/// range.
void checkSameGrid(const std::vector<Specimen>& specimens);

/// The observer and illuminants of a run: those of the command line (`observer` empty and
/// `illuminants` empty when not given), else those the colorimetric files declare, else 10° and
/// D65. Throws InputError when a file's declaration disagrees with the command line or with
/// another file, and when colorimetric data meet more than one illuminant.
Conditions chooseConditions(TintrateControl& control,
                            const std::vector<std::unique_ptr<SpecimenReader>>& readers,
                            const std::string& observer,
                            const std::vector<std::string>& illuminants);

/// CIELAB and LCh to X, Y, Z with the library's inverse conversions under one observer and
/// illuminant (the facade's scratch white point).
ToXyz libraryToXyz(TintrateControl& control, int observer, int illuminant);

}  // namespace tintrate::cli
