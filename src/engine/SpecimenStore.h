// The measurements of one specimen (target or sample): up to five data records, the data kind,
// the held count and the per-condition usable flags, with the resampling of a spectrum onto the
// engine's 43-point grid (360..780 nm at 10 nm).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/EngineTypes.h"

namespace tintrate::engine {

/// One measurement of a specimen.
struct DataRecord {
  bool present = false;  ///< the record exists (it was added or named by a tristimulus entry)
  bool valid = false;    ///< the record holds a usable measurement
  /// Every one of the 43 grid values was written by the last spectral add of this record.
  bool reflectanceComplete = false;
  int tag = 0;  ///< the host's record tag
  /// 360..780 nm at 10 nm, unit 0.001 %; a value of the record only while it is valid and
  /// complete (SpecimenStore::reflectance), earlier content otherwise (clear() keeps it).
  double reflectance[kGridPoints] = {};
  double spectrum[kSpectrumPoints] = {};  ///< a data-kind-3 spectrum, unchanged
};

/// Resamples `count` values in percent at `pitch` nm from `start` onto the 43-point grid, × 1000:
/// the value at `end` is carried up to 780 nm and the first value down to 360 nm. Only pitch 10
/// is converted; grid points that are not reached keep their content. Returns true when every
/// grid point was written.
bool resampleOntoGrid(const double* values, std::size_t count, int pitch, int start, int end,
                      double grid[kGridPoints]);

/// Target or sample measurements. Record indices outside 0..4 change nothing and read nothing.
class SpecimenStore {
 public:
  SpecimenStore() { clear(); }

  /// Removes every record and resets held count, data kind, tristimulus settings, usable flags.
  void clear();

  /// Spectral add of record `record` (kind 1 or 3; the caller clears for any other kind).
  /// Returns false, changing nothing, for arguments outside the data model: a record outside
  /// 0..4, empty values, a kind-3 spectrum of more than 401 values.
  static bool acceptsSpectral(int record, int kind, const std::vector<double>& values);
  void addSpectral(int record, int kind, int pitch, int start, int end, int tag,
                   const std::vector<double>& values);

  /// Bookkeeping of an accepted tristimulus entry of record `record` under `condition`.
  void acceptTristimulus(int record, int condition, int observer, int illuminant, int tag,
                         int heldCount);
  void setUsable(int condition, bool usable) { m_usable[condition] = usable; }

  int heldCount() const { return m_heldCount; }
  int dataKind() const { return m_dataKind; }
  int tristimulusObserver() const { return m_tristimulusObserver; }
  int tristimulusIlluminant(int condition) const { return m_tristimulusIlluminant[condition]; }
  bool usable(int condition) const { return m_usable[condition]; }
  /// True when the specimen holds at least one data record.
  bool holdsRecords() const { return m_presentMask != 0; }

  /// Record `record`, or an empty record (not present, not valid) for any other index.
  const DataRecord& record(int record) const;
  /// The 43 reflectance values of `record` when they can feed a computation: the record is
  /// valid, all 43 values came from its last spectral add and the specimen does not hold
  /// 401-value spectra. Null otherwise.
  const double* reflectance(int record) const;

 private:
  static bool inRange(int record) { return record >= 0 && record < kMaxRecords; }
  DataRecord& touch(int record);
  void countRecords();

  DataRecord m_records[kMaxRecords];
  std::uint8_t m_presentMask = 0;
  int m_heldCount = 0;
  int m_dataKind = kNoData;
  int m_tristimulusObserver = 0;
  int m_tristimulusIlluminant[kConditionCount] = {};
  bool m_usable[kConditionCount] = {};
};

}  // namespace tintrate::engine
