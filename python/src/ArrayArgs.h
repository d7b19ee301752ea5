// Arguments and results of the Python module's array functions: C-contiguous float64 arrays of
// rows (n × width), checked here once more although the Python layer already shapes them, so a
// direct call of the extension cannot read past an array.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "tintrate/TintrateControl.h"

namespace tintrate::python {

namespace py = pybind11;

/// A float64 array that is C-contiguous; anything else is refused rather than converted.
using Array = py::array_t<double, py::array::c_style>;

/// Rows of `width` values: an array of shape (n, width). Throws ValueError naming `what`.
inline std::size_t rowsOf(const Array& a, std::size_t width, const char* what) {
  if (a.ndim() != 2 || static_cast<std::size_t>(a.shape(1)) != width) {
    throw py::value_error(std::string(what) + " must have shape (n, " + std::to_string(width) +
                          ")");
  }
  return static_cast<std::size_t>(a.shape(0));
}

/// A new C-contiguous array of shape (n, width).
inline Array newRows(std::size_t n, std::size_t width) {
  return Array(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(width)});
}

/// A new C-contiguous array of shape (n,).
inline Array newValues(std::size_t n) {
  return Array(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
}

/// The library's invalid value, and anything not finite, as NaN: Python's missing number.
inline double toPython(double v) {
  return (v == kInvalidValue || !std::isfinite(v)) ? std::numeric_limits<double>::quiet_NaN() : v;
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// `count` NaNs from `out`: the result of a routine that reported failure.
inline void fillNaN(double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = kNaN;
}

}  // namespace tintrate::python
