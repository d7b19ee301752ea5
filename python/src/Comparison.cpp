// Batch comparisons of many samples with one standard (the library's BatchComparison) and the
// item catalogue: codes, short names, names and decimal places.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <clocale>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ArrayArgs.h"
#include "Parallel.h"
#include "refdata/ItemCatalogue.h"
#include "tintrate/BatchComparison.h"

namespace tintrate::python {
namespace {

// Binds one long-lived batch object to Python, so the settings are checked and loaded once and
// then serve many calls. Both calculating methods follow one path: check the shapes, allocate the
// result while the GIL is held, release the GIL, take the mutex, let the batch write straight into
// the array, then turn invalid values into NaN in place. The row width alone decides between the
// spectrum and the tristimulus routine. The catalogue function is independent of any batch object,
// and the register function exposes both to the module.
class Comparison {
 public:
  Comparison(int observer, std::vector<int> illuminants, std::vector<int> items,
             std::vector<double> cmc, std::vector<double> k94, std::vector<double> k00,
             std::string folder) {
    if (observer != 2 && observer != 10) throw py::value_error("observer must be 2 or 10");
    if (illuminants.empty() || illuminants.size() > 3) {
      throw py::value_error("one to three illuminants are needed");
    }
    // The lengths are checked here because the copies below index these vectors without bounds
    // checks.
    if (cmc.size() != 2 || k94.size() != 3 || k00.size() != 3) {
      throw py::value_error("factors: CMC takes (l, c), CIE 1994 and CIE 2000 (kL, kC, kH)");
    }
    BatchSettings s;
    s.observer = observer;
    s.illuminants = std::move(illuminants);
    s.items = std::move(items);
    s.cmcL = static_cast<float>(cmc[0]);
    s.cmcC = static_cast<float>(cmc[1]);
    for (int i = 0; i < 3; ++i) {
      s.deltaE94[i] = static_cast<float>(k94[static_cast<std::size_t>(i)]);
      s.deltaE00[i] = static_cast<float>(k00[static_cast<std::size_t>(i)]);
    }
    s.folder = std::move(folder);
    // Reading a customisation file sets the process locale to the user's default; Python's
    // locale is put back as it was. The GIL stays held so that no Python thread sees the
    // change meanwhile.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    m_batch = std::make_unique<BatchComparison>(s);
    // The old name was copied into a string because a later setlocale call may overwrite the
    // buffer that the query returned.
    std::setlocale(LC_ALL, saved.c_str());
  }

  const std::vector<int>& items() const { return m_batch->items(); }

  /// samples (n × width) against standard (width,) → (n × items), NaN where invalid.
  Array compare(const Array& standard, const Array& samples, int threads) {
    // Any array that is not two-dimensional gets width 0, which the next check refuses, so
    // shape(1) is read only where it exists.
    const std::size_t width = samples.ndim() == 2 ? static_cast<std::size_t>(samples.shape(1)) : 0;
    if (width != BatchComparison::kSpectrumPoints && width != BatchComparison::kTristimulusPoints) {
      throw py::value_error("samples must have shape (n, 43) for spectra or (n, 3) for XYZ");
    }
    // One width selects the routine for both arrays; a standard of 3 values beside samples of 43
    // would otherwise be read past its end.
    if (standard.ndim() != 1 || static_cast<std::size_t>(standard.shape(0)) != width) {
      throw py::value_error("the standard must have the samples' last dimension");
    }
    const std::size_t n = static_cast<std::size_t>(samples.shape(0));
    const std::size_t columns = m_batch->itemCount();
    Array out = newRows(n, columns);
    if (n == 0 || columns == 0) return out;
    // Zero or a negative count goes to the batch as 0 instead of being resolved here; a positive
    // one is capped at four per core, so 100 on 8 cores becomes 32.
    const unsigned t = threads > 0 ? resolveThreads(threads) : 0u;
    double* o = out.mutable_data();
    {
      // The GIL must go before the mutex is taken. In the reverse order a finishing call would
      // wait for the GIL while keeping the mutex, and a second caller holding the GIL would wait
      // for that mutex: a deadlock.
      py::gil_scoped_release release;
      const std::lock_guard<std::mutex> lock(m_busy);  // one caller at a time per batch object
      if (width == BatchComparison::kSpectrumPoints) {
        m_batch->compareSpectra(standard.data(), samples.data(), n, o, t);
      } else {
        m_batch->compareTristimulus(standard.data(), samples.data(), n, o, t);
      }
      for (std::size_t i = 0; i < n * columns; ++i) o[i] = toPython(o[i]);
    }
    return out;
  }

  /// The standard's own values of the items.
  Array standardValues(const Array& standard) {
    const std::size_t width = standard.ndim() == 1 ? static_cast<std::size_t>(standard.shape(0)) : 0;
    if (width != BatchComparison::kSpectrumPoints && width != BatchComparison::kTristimulusPoints) {
      throw py::value_error("the standard must hold 43 reflectances or X, Y, Z");
    }
    const std::size_t columns = m_batch->itemCount();
    Array out = newValues(columns);
    if (columns == 0) return out;
    double* o = out.mutable_data();
    // Declared after the array on purpose: locals are destroyed in reverse, so if the batch
    // throws, the GIL is back before the array's reference is dropped.
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(m_busy);
    if (width == BatchComparison::kSpectrumPoints) {
      m_batch->standardSpectrumValues(standard.data(), o);
    } else {
      m_batch->standardTristimulusValues(standard.data(), o);
    }
    for (std::size_t i = 0; i < columns; ++i) o[i] = toPython(o[i]);
    return out;
  }

 private:
  // Set last in the constructor; if that throws, no object exists, so the methods use the pointer
  // without a null check.
  std::unique_ptr<BatchComparison> m_batch;
  // Shared by both calculating methods, so they also exclude each other; separate Comparison
  // objects do not block one another.
  std::mutex m_busy;
};

/// The catalogue: (code, short name, name, decimal places, listed) per entry, in list order.
py::list catalogue() {
  ItemCatalogue names;
  names.buildColorSpaceList();
  std::vector<std::pair<int, std::string>> listedNames;
  py::list out;
  for (const ColorSpaceEntry& e : colorSpaceCatalogue()) {
    std::string name;
    for (const ItemMap& m : names.colorSpaceList()) {
      // Without a break the last entry with this code wins; with no match the name stays empty.
      if (m.id == e.code) name = m.name;
    }
    // Shifts the code away from zero by 10000, keeping its sign: 5 gives 10005, -5 gives -10005
    // and 0 gives 10000.
    const int conditionId = e.code < 0 ? e.code - 10000 : e.code + 10000;
    out.append(py::make_tuple(e.code, names.getColorSpaceShortName(e.code), name,
                              names.getSignificantFigure(conditionId), e.listed));
  }
  return out;
}

}  // namespace

void registerComparison(py::module_& m) {
  py::class_<Comparison>(m, "Comparison")
      .def(py::init<int, std::vector<int>, std::vector<int>, std::vector<double>,
                    std::vector<double>, std::vector<double>, std::string>(),
           py::arg("observer"), py::arg("illuminants"), py::arg("items"), py::arg("cmc"),
           py::arg("k94"), py::arg("k00"), py::arg("folder"))
      .def_property_readonly("items", &Comparison::items)
      .def("compare", &Comparison::compare, py::arg("standard"), py::arg("samples"),
           py::arg("threads"))
      .def("standard_values", &Comparison::standardValues, py::arg("standard"));
  m.def("catalogue", &catalogue);
  // Evaluated once when the module is initialised, so Python sees a plain number, not a live
  // query.
  m.attr("DEFAULT_THREADS") = BatchComparison::defaultThreadCount();
}

}  // namespace tintrate::python
