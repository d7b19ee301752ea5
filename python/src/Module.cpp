// The extension module tintrate._core: array functions over the library's batch entry points
// and formula class. The Python package (tintrate/__init__.py) shapes and checks the arguments
// and documents the functions; every function here takes C-contiguous float64 rows.
#include <pybind11/pybind11.h>

namespace tintrate::python {
void registerConversions(pybind11::module_& m);
void registerDifferences(pybind11::module_& m);
void registerSpectra(pybind11::module_& m);
void registerIndices(pybind11::module_& m);
void registerComparison(pybind11::module_& m);
void registerResampling(pybind11::module_& m);
}  // namespace tintrate::python

PYBIND11_MODULE(_core, m) {
  m.doc() = "Tintrate colorimetry: array functions (use the tintrate package, not this module)";
  tintrate::python::registerConversions(m);
  tintrate::python::registerDifferences(m);
  tintrate::python::registerSpectra(m);
  tintrate::python::registerIndices(m);
  tintrate::python::registerComparison(m);
  tintrate::python::registerResampling(m);
}
