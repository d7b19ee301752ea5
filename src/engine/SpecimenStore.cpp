// Specimen records and the resampling of reflectance spectra onto the 43-point grid.
#include "engine/SpecimenStore.h"

#include <algorithm>

#include "tintrate/ItemTypes.h"

namespace tintrate::engine {
namespace {

const DataRecord kEmptyRecord{};

int gridIndex(int wavelength) { return (wavelength - kGridFirstWavelength) / kGridPitch; }

}  // namespace

bool resampleOntoGrid(const double* values, std::size_t count, int pitch, int start, int end,
                      double grid[kGridPoints]) {
  if (pitch != kGridPitch || count == 0) return false;
  if (start == kGridFirstWavelength && end == kGridLastWavelength && count >= kGridPoints) {
    // The grid itself (the general walk below writes the same values).
    for (int k = 0; k < kGridPoints; ++k) grid[k] = values[k] * kReflectanceScale;
    return true;
  }
  bool written[kGridPoints] = {};
  // Wavelengths are kept in 64 bits so that no length of input can overflow them.
  long long w = start;
  for (std::size_t i = 0; i < count && w <= kGridLastWavelength; ++i, w += pitch) {
    if (w < kGridFirstWavelength) continue;
    const double v = values[i] * kReflectanceScale;
    if (w == end) {
      // The last measured value is carried to 780 nm.
      for (; w <= kGridLastWavelength; w += pitch) {
        const int k = gridIndex(static_cast<int>(w));
        grid[k] = v;
        written[k] = true;
      }
    } else {
      const int k = gridIndex(static_cast<int>(w));
      grid[k] = v;
      written[k] = true;
    }
  }
  // The first value is carried down to 360 nm.
  for (int g = kGridFirstWavelength; g < start && g <= kGridLastWavelength; g += kGridPitch) {
    const int k = gridIndex(g);
    grid[k] = values[0] * kReflectanceScale;
    written[k] = true;
  }
  return std::all_of(std::begin(written), std::end(written), [](bool b) { return b; });
}

void SpecimenStore::clear() {
  // Records are written through touch() only, so a record not marked present still holds its
  // default flags and tag: only the present ones are reset. Their value arrays (3.5 KB) are
  // left as they are: they are read only through reflectance(), which offers them only when
  // the last add of a valid record wrote all 43 values.
  for (int r = 0; r < kMaxRecords; ++r) {
    if ((m_presentMask & (1u << r)) == 0) continue;
    DataRecord& record = m_records[r];
    record.present = false;
    record.valid = false;
    record.reflectanceComplete = false;
    record.tag = 0;
  }
  m_presentMask = 0;
  m_heldCount = 0;
  m_dataKind = kNoData;
  m_tristimulusObserver = 0;
  for (int c = 0; c < kConditionCount; ++c) {
    m_usable[c] = false;
    m_tristimulusIlluminant[c] = 0;
  }
}

bool SpecimenStore::acceptsSpectral(int record, int kind, const std::vector<double>& values) {
  if (!inRange(record) || values.empty()) return false;
  if (kind == kSpectrum401 && values.size() > static_cast<std::size_t>(kSpectrumPoints)) {
    return false;
  }
  return true;
}

void SpecimenStore::addSpectral(int record, int kind, int pitch, int start, int end, int tag,
                                const std::vector<double>& values) {
  if (!acceptsSpectral(record, kind, values)) return;
  DataRecord& r = touch(record);
  if (values[0] == kInvalidValue) {
    // A measurement the instrument could not take: the record exists and is not valid.
    r.valid = false;
    return;
  }
  r.valid = true;
  if (kind == kReflectance) {
    r.reflectanceComplete =
        resampleOntoGrid(values.data(), values.size(), pitch, start, end, r.reflectance);
  } else {
    std::copy(values.begin(), values.end(), r.spectrum);
    std::fill(r.spectrum + values.size(), r.spectrum + kSpectrumPoints, 0.0);
    r.reflectanceComplete = false;
  }
  for (bool& u : m_usable) u = true;
  countRecords();
  m_dataKind = kind;
  r.tag = tag;
}

void SpecimenStore::acceptTristimulus(int record, int condition, int observer, int illuminant,
                                      int tag, int heldCount) {
  m_usable[condition] = true;
  m_dataKind = kTristimulus;
  m_heldCount = heldCount;
  m_tristimulusObserver = observer;
  m_tristimulusIlluminant[condition] = illuminant;
  if (inRange(record)) touch(record).tag = tag;
}

const DataRecord& SpecimenStore::record(int record) const {
  return inRange(record) ? m_records[record] : kEmptyRecord;
}

const double* SpecimenStore::reflectance(int record) const {
  if (!inRange(record) || m_dataKind == kSpectrum401) return nullptr;
  const DataRecord& r = m_records[record];
  return (r.valid && r.reflectanceComplete) ? r.reflectance : nullptr;
}

DataRecord& SpecimenStore::touch(int record) {
  m_presentMask = static_cast<std::uint8_t>(m_presentMask | (1u << record));
  m_records[record].present = true;
  return m_records[record];
}

void SpecimenStore::countRecords() {
  m_heldCount = 0;
  for (const DataRecord& r : m_records) m_heldCount += r.present ? 1 : 0;
}

}  // namespace tintrate::engine
