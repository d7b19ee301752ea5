// Colour differences of arrays of L*a*b* pairs through the library's array routines: CIE 1976
// ΔE*ab, CIE 116-1995 ΔE94, CIE 142-2001 ΔE00, CMC(l:c) (BS 6923 / ISO 105-J03) and DIN 6176
// ΔE99. Colour 1 is the reference (the target), colour 2 the sample.
#include <pybind11/pybind11.h>

#include <string>

#include "ArrayArgs.h"
#include "Parallel.h"
#include "tintrate/ArrayRoutines.h"

namespace tintrate::python {
namespace {

/// ΔE of `count` pairs with up to three parametric factors k.
using Difference = void (*)(const double* lab1, const double* lab2, std::size_t count,
                            const double* k, double* dE);

struct Method {
  const char* name;
  Difference difference;
};

const Method kMethods[] = {
    {"CIE 1976",
     [](const double* a, const double* b, std::size_t n, const double*, double* dE) {
       deltaEab(a, b, n, dE);
     }},
    {"CIE 1994",
     [](const double* a, const double* b, std::size_t n, const double* k, double* dE) {
       deltaE94(a, b, n, k[0], k[1], k[2], dE);
     }},
    {"CIE 2000",
     [](const double* a, const double* b, std::size_t n, const double* k, double* dE) {
       deltaE2000(a, b, n, k[0], k[1], k[2], dE);
     }},
    {"CMC",
     [](const double* a, const double* b, std::size_t n, const double* k, double* dE) {
       deltaECMC(a, b, n, k[0], k[1], dE);
     }},
    {"DIN99",
     [](const double* a, const double* b, std::size_t n, const double* k, double* dE) {
       deltaE99(a, b, n, k[0], k[1], dE);
     }},
};

Difference findMethod(const std::string& name) {
  for (const Method& m : kMethods) {
    if (name == m.name) return m.difference;
  }
  throw py::value_error("unknown colour-difference method '" + name + "'");
}

/// ΔE of each pair of rows of lab1 and lab2 (n × 3 each) → (n,).
Array deltaE(const std::string& method, const Array& lab1, const Array& lab2,
             const Array& factors, int threads) {
  const Difference difference = findMethod(method);
  const std::size_t n = rowsOf(lab1, 3, "Lab1");
  if (rowsOf(lab2, 3, "Lab2") != n) throw py::value_error("Lab1 and Lab2 differ in length");
  if (factors.ndim() != 1 || factors.shape(0) != 3) {
    throw py::value_error("factors must hold three values");
  }
  Array out = newValues(n);
  const double* a = lab1.data();
  const double* b = lab2.data();
  const double* k = factors.data();
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
      difference(a + 3 * begin, b + 3 * begin, end - begin, k, o + begin);
      for (std::size_t i = begin; i < end; ++i) o[i] = toPython(o[i]);
    });
  }
  return out;
}

}  // namespace

void registerDifferences(py::module_& m) {
  m.def("delta_E", &deltaE, py::arg("method"), py::arg("Lab1"), py::arg("Lab2"),
        py::arg("factors"), py::arg("threads"),
        "Colour difference of sample Lab2 from reference Lab1, row by row.");
  py::list names;
  for (const Method& method : kMethods) names.append(method.name);
  m.attr("delta_E_methods") = names;
}

}  // namespace tintrate::python
