// Colour-space conversions of arrays of triples (CIE 15 CIELAB, CIELUV, Yxy, L*C*h; Hunter Lab;
// DIN 6176 DIN99): the library's array routines where it has them, else each element through
// its formula class.
#include <pybind11/pybind11.h>

#include <string>

#include "ArrayArgs.h"
#include "Parallel.h"
#include "tintrate/ArrayRoutines.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::python {
namespace {

/// One conversion: reads a triple (and the white point where it takes one), writes a triple,
/// returns the routine's status.
using Convert = short (*)(CalculateRoutine& f, const double* in, const double* white,
                          const double* factors, double* out);

/// An array routine of the library: `count` triples in, `count` triples out.
using ConvertArray = void (*)(const double* in, std::size_t count, const double* white,
                              double* out);

struct Conversion {
  const char* name;
  bool takesWhite;
  ConvertArray array;  // the array routine, or null: element by element with `convert`
  Convert convert;
};

const Conversion kConversions[] = {
    {"XYZ_to_Lab", true, xyzToLab, nullptr},
    {"Lab_to_XYZ", true, labToXYZ, nullptr},
    {"Lab_to_LCHab", false,
     [](const double* in, std::size_t n, const double*, double* out) { labToLCh(in, n, out); },
     nullptr},
    {"LCHab_to_Lab", false,
     [](const double* in, std::size_t n, const double*, double* out) { lchToLab(in, n, out); },
     nullptr},
    {"XYZ_to_xyY", false, nullptr,
     [](CalculateRoutine& f, const double* in, const double*, const double*, double* out) {
       double yxy[3];
       const short ok = f.Cal_Yxy(in, yxy);  // the library's order is (Y, x, y)
       out[0] = yxy[1];
       out[1] = yxy[2];
       out[2] = yxy[0];
       return ok;
     }},
    {"xyY_to_XYZ", false, nullptr,
     [](CalculateRoutine& f, const double* in, const double*, const double*, double* out) {
       const double yxy[3] = {in[2], in[0], in[1]};
       return f.YxyToXYZ(yxy, out);
     }},
    {"XYZ_to_Hunter_Lab", true, nullptr,
     [](CalculateRoutine& f, const double* in, const double* w, const double*, double* out) {
       return f.Cal_HLab(in, out, w);
     }},
    {"Hunter_Lab_to_XYZ", true, nullptr,
     [](CalculateRoutine& f, const double* in, const double* w, const double*, double* out) {
       return f.HLabToXYZ(in, out, w);
     }},
    {"XYZ_to_Luv", true, nullptr,
     [](CalculateRoutine& f, const double* in, const double* w, const double*, double* out) {
       return f.Cal_Luv(in, out, w);
     }},
    {"XYZ_to_Lupvp", true, nullptr,
     [](CalculateRoutine& f, const double* in, const double* w, const double*, double* out) {
       return f.Cal_LuvD(in, out, w);
     }},
    {"Lab_to_DIN99", false, nullptr,
     [](CalculateRoutine& f, const double* in, const double*, const double* k, double* out) {
       double lch99[3];
       if (f.Cal_LCH99(in, lch99, k[0], k[1]) == 0) return short{0};
       return f.Cal_Lab99(lch99, out);
     }},
    {"Lab_to_DIN99_LCh", false, nullptr,
     [](CalculateRoutine& f, const double* in, const double*, const double* k, double* out) {
       return f.Cal_LCH99(in, out, k[0], k[1]);
     }},
};

const Conversion& findConversion(const std::string& name) {
  for (const Conversion& c : kConversions) {
    if (name == c.name) return c;
  }
  throw py::value_error("unknown conversion '" + name + "'");
}

/// values (n × 3) → (n × 3) through the named conversion; NaN where it fails.
Array convert(const std::string& name, const Array& values, const Array& white,
              const Array& factors, int threads) {
  const Conversion& c = findConversion(name);
  const std::size_t n = rowsOf(values, 3, "values");
  if (c.takesWhite && (white.ndim() != 1 || white.shape(0) != 3)) {
    throw py::value_error("white point must hold three values (X, Y, Z)");
  }
  if (factors.ndim() != 1 || factors.shape(0) != 2) {
    throw py::value_error("factors must hold two values");
  }
  Array out = newRows(n, 3);
  const double* in = values.data();
  const double* w = c.takesWhite ? white.data() : nullptr;
  const double* k = factors.data();
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
      if (c.array != nullptr) {
        c.array(in + 3 * begin, end - begin, w, o + 3 * begin);
        for (std::size_t i = 3 * begin; i < 3 * end; ++i) o[i] = toPython(o[i]);
        return;
      }
      CalculateRoutine f;
      for (std::size_t i = begin; i < end; ++i) {
        double r[3];
        if (c.convert(f, in + 3 * i, w, k, r) == 0) {
          fillNaN(o + 3 * i, 3);
        } else {
          for (int j = 0; j < 3; ++j) o[3 * i + j] = toPython(r[j]);
        }
      }
    });
  }
  return out;
}

}  // namespace

void registerConversions(py::module_& m) {
  m.def("convert", &convert, py::arg("name"), py::arg("values"), py::arg("white"),
        py::arg("factors"), py::arg("threads"),
        "Converts rows of triples with one of the library's colour-space conversions.");
  py::list names;
  for (const Conversion& c : kConversions) names.append(c.name);
  m.attr("conversions") = names;
}

}  // namespace tintrate::python
