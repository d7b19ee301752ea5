// Munsell notation from CIELAB and correlated colour temperature (CIE 15, Robertson's method in
// the CIE 1960 UCS) of arrays, through the library's formula class.
#include <pybind11/pybind11.h>

#include "ArrayArgs.h"
#include "Parallel.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::python {
namespace {

/// L*a*b* (n × 3) → Munsell (H, V, C) (n × 3); illuminantC selects the C lattice, else D65.
Array labToMunsell(const Array& lab, bool illuminantC, int threads) {
  const std::size_t n = rowsOf(lab, 3, "Lab");
  Array out = newRows(n, 3);
  const double* in = lab.data();
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
      CalculateRoutine f;
      for (std::size_t i = begin; i < end; ++i) {
        double lch[3];
        double hvc[3] = {0.0, 0.0, 0.0};
        f.Cal_LCH(in + 3 * i, lch);
        if (f.Cal_Munsell(lch, hvc, illuminantC ? 1 : 0) == 0) {
          fillNaN(o + 3 * i, 3);
        } else {
          for (int c = 0; c < 3; ++c) o[3 * i + c] = toPython(hvc[c]);
        }
      }
    });
  }
  return out;
}

/// XYZ (n × 3) → (CCT in K, Duv) (n × 2); NaN outside 2300..20000 K or |Duv| ≥ 0.1.
Array xyzToCCT(const Array& xyz, int threads) {
  const std::size_t n = rowsOf(xyz, 3, "XYZ");
  Array out = newRows(n, 2);
  const double* in = xyz.data();
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
      CalculateRoutine f;
      for (std::size_t i = begin; i < end; ++i) {
        double yxy[3];
        double t[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
        if (f.Cal_Yxy(in + 3 * i, yxy) == 0 || f.Cal_Tduv(yxy, t) == 0) {
          fillNaN(o + 2 * i, 2);
        } else {
          o[2 * i] = toPython(t[0]);
          o[2 * i + 1] = toPython(t[1]);
        }
      }
    });
  }
  return out;
}

}  // namespace

void registerIndices(py::module_& m) {
  m.def("Lab_to_munsell", &labToMunsell, py::arg("Lab"), py::arg("illuminant_C"),
        py::arg("threads"));
  m.def("XYZ_to_CCT", &xyzToCCT, py::arg("XYZ"), py::arg("threads"));
}

}  // namespace tintrate::python
