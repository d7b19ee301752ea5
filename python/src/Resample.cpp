// Spectra measured on any wavelength grid brought onto the library's 43-point grid (10 nm, 360 to
// 780 nm) by the library's resampling: decimation, Sprague interpolation (CIE 167:2005) or cubic
// Lagrange interpolation, with the end values carried outward.
#include <pybind11/pybind11.h>

#include "ArrayArgs.h"
#include "Parallel.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/Resampling.h"

namespace tintrate::python {
namespace {

constexpr std::size_t kPoints = CalculateRoutine::MAX_REFL_INDEX;
constexpr double kFirst = CalculateRoutine::MIN_WAVELENGTH;
constexpr double kStep = 10.0;

/// values (n × m) at wavelengths (m,) → (n × 43 values, the method's name). NaN rows where a
/// spectrum cannot be resampled (a value that is not finite).
py::tuple resample(const Array& wavelengths, const Array& values, int threads) {
  if (wavelengths.ndim() != 1) throw py::value_error("wavelengths must be one-dimensional");
  const std::size_t m = static_cast<std::size_t>(wavelengths.shape(0));
  const std::size_t n = rowsOf(values, m, "spectra");
  const SpectralGrid grid = describeSpectralGrid(wavelengths.data(), m);
  if (!grid.valid) {
    throw py::value_error("wavelengths must be at least two finite values, strictly rising");
  }
  const ResamplingMethod method = chooseResamplingMethod(grid, kFirst, kStep, kPoints);
  Array out = newRows(n, kPoints);
  const double* w = wavelengths.data();
  const double* in = values.data();
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        resampleSpectrum(w, in + m * i, m, kFirst, kStep, kPoints, o + kPoints * i);
        for (std::size_t j = kPoints * i; j < kPoints * (i + 1); ++j) o[j] = toPython(o[j]);
      }
    });
  }
  return py::make_tuple(out, resamplingMethodName(method));
}

py::dict describe(const Array& wavelengths) {
  if (wavelengths.ndim() != 1) throw py::value_error("wavelengths must be one-dimensional");
  const SpectralGrid g =
      describeSpectralGrid(wavelengths.data(), static_cast<std::size_t>(wavelengths.shape(0)));
  py::dict d;
  d["valid"] = g.valid;
  d["uniform"] = g.uniform;
  d["first"] = g.first;
  d["last"] = g.last;
  d["pitch"] = g.pitch;
  d["count"] = g.count;
  return d;
}

}  // namespace

void registerResampling(py::module_& m) {
  m.def("resample", &resample, py::arg("wavelengths"), py::arg("values"), py::arg("threads"));
  m.def("describe_grid", &describe, py::arg("wavelengths"));
}

}  // namespace tintrate::python
