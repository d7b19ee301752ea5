// Spectra to tristimulus values and CIELAB (CIE 15: weighting tables of 43 values at 10 nm,
// 360-780 nm), and the weighting tables and white points of the built-in illuminants.
#include <pybind11/pybind11.h>

#include <cstring>

#include "ArrayArgs.h"
#include "Parallel.h"
#include "tintrate/ArrayRoutines.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::python {
namespace {

constexpr std::size_t kPoints = CalculateRoutine::MAX_REFL_INDEX;
struct Weighting {
  double table[3 * kPoints];
  double white[3];
};

Weighting weightingFor(int observer, int illuminant) {
  if (observer != 2 && observer != 10) throw py::value_error("observer must be 2 or 10");
  Weighting w{};
  if (!weightingTable(observer, illuminant, w.table, w.white)) {
    throw py::value_error("no weighting table for illuminant id " + std::to_string(illuminant));
  }
  return w;
}

/// Spectra (n × 43, percent) → XYZ, or L*a*b* when `lab` is set.
Array spectraTo(const Array& spectra, int observer, int illuminant, bool lab, int threads) {
  const std::size_t n = rowsOf(spectra, kPoints, "reflectance");
  const Weighting w = weightingFor(observer, illuminant);
  Array out = newRows(n, 3);
  const double* in = spectra.data();
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
      if (lab) {
        spectraToLab(in + kPoints * begin, end - begin, w.table, w.white, o + 3 * begin);
      } else {
        spectraToXYZ(in + kPoints * begin, end - begin, w.table, o + 3 * begin);
      }
      for (std::size_t i = 3 * begin; i < 3 * end; ++i) o[i] = toPython(o[i]);
    });
  }
  return out;
}

Array whitePoint(int observer, int illuminant) {
  const Weighting w = weightingFor(observer, illuminant);
  Array out = newValues(3);
  std::memcpy(out.mutable_data(), w.white, sizeof w.white);
  return out;
}

Array weightingTable(int observer, int illuminant) {
  const Weighting w = weightingFor(observer, illuminant);
  Array out = newRows(3, kPoints);  // rows X, Y, Z
  std::memcpy(out.mutable_data(), w.table, sizeof w.table);
  return out;
}

}  // namespace

void registerSpectra(py::module_& m) {
  m.def(
      "sd_to_XYZ",
      [](const Array& s, int observer, int illuminant, int threads) {
        return spectraTo(s, observer, illuminant, false, threads);
      },
      py::arg("reflectance"), py::arg("observer"), py::arg("illuminant"), py::arg("threads"));
  m.def(
      "sd_to_Lab",
      [](const Array& s, int observer, int illuminant, int threads) {
        return spectraTo(s, observer, illuminant, true, threads);
      },
      py::arg("reflectance"), py::arg("observer"), py::arg("illuminant"), py::arg("threads"));
  m.def("white_point", &whitePoint, py::arg("observer"), py::arg("illuminant"));
  m.def("weighting_table", &weightingTable, py::arg("observer"), py::arg("illuminant"));
  m.attr("SPECTRUM_POINTS") = kPoints;
  // A copy: the constant has no out-of-class definition to bind a reference to.
  m.attr("FIRST_WAVELENGTH") = int{CalculateRoutine::MIN_WAVELENGTH};
}

}  // namespace tintrate::python
