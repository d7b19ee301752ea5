// CalculateManager: the calculation engine behind the facade. It takes the settings, the specimen
// data and the requests, and forwards them: settings and data entry change its EngineContext
// (CalculateManager.cpp), requests go to the dispatcher (Dispatcher.cpp), lists to the catalogue.
//
// Data flow of one item: the dispatcher decodes the id and looks its code up in the item table
// (ItemTable.h); the row's route (SpaceItems.cpp, DifferenceItems.cpp, …) brings the cache up to
// date for its condition and code through the space computations (SpaceComputations.cpp) and the
// CalculateRoutine formulas, then reads one value.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Dispatcher.h"
#include "engine/EngineContext.h"
#include "engine/EngineTypes.h"
#include "engine/SpaceComputations.h"
#include "refdata/Customisation.h"
#include "refdata/ItemCatalogue.h"
#include "refdata/WeightManager.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

class CalculateManager {
 public:
  using Side = tintrate::engine::Side;
  using SpaceValues = tintrate::engine::SpaceValues;
  using ValueTriple = tintrate::engine::ValueTriple;

  // Every constructor builds an independent engine: nothing it holds is process-wide, so that
  // engines can be built side by side (one per worker thread). The weighting tables are constant
  // built-in data; the user illuminants come from the process-wide store (the first two
  // constructors, which read the user-illuminant file) or from a read-only copy shared between
  // engines (the third, which reads no file).

  /// Builds the engine with its files in the host executable's folder.
  CalculateManager();
  /// Builds the engine with its files (Kestrin.ctm, UserIlluminant) in `folder` (ending in '/').
  explicit CalculateManager(const std::string& folder);
  /// Builds the engine from reference data read before: the customisation settings and a
  /// read-only copy of the user illuminants. Reads no file and touches no process-wide state,
  /// so that engines for worker threads can be built side by side.
  CalculateManager(const tintrate::Customisation& customisation,
                   std::shared_ptr<const tintrate::UserIlluminantSlots> userIlluminants);
  virtual ~CalculateManager();
  CalculateManager(const CalculateManager&) = delete;
  CalculateManager& operator=(const CalculateManager&) = delete;

  // ---- Item dispatcher ---------------------------------------------------------------------
  /// Writes the value of item `id` for the side and record into *value; leaves it for an id
  /// that names nothing. Always true.
  bool calculateItem(int isTarget, int record, int id, double* value);
  /// calculateItem for record 0 into *value0 and record 1 into *value1 (if not null), decoding
  /// the id once: the facade's third tintrate overload.
  bool calculateItemPair(int isTarget, int id, double* value0, double* value1);
  /// The decoded ids of the paired requests, kept by position (see Dispatcher.h).
  tintrate::engine::RequestPlan& requestPlan() { return m_plan; }
  /// calculateItemPair for an id decoded before.
  void calculatePlannedPair(int isTarget, const tintrate::engine::PlannedItem& item, double* value0,
                            double* value1) {
    tintrate::engine::calculatePlannedPair(m_engine, item, isTarget, value0, value1);
  }

  // ---- Settings ----------------------------------------------------------------------------
  /// Record count := count for 0 <= count <= 5; other counts change nothing.
  void updateColorSpaceList(enumBANK bank, int count);
  void setUserWhitePoint(const double* xyz);
  void setBrightnessUnit(int unit);
  void setDeltaE94(const float& kL, const float& kC, const float& kH);
  void setDeltaE94(const float& kL0, const float& kC0, const float& kH0, const float& kL1,
                   const float& kC1, const float& kH1);
  void setDeltaE00(const float& kL, const float& kC, const float& kH);
  void setDeltaE00(const float& kL0, const float& kC0, const float& kH0, const float& kL1,
                   const float& kC1, const float& kH1);
  void setCmc(const float& l, const float& c, float unused);
  void setCmc(const float& l0, const float& c0, const float& l1, const float& c1);
  void getDeltaE94(float& kL, float& kC, float& kH);
  void getDeltaE00(float& kL, float& kC, float& kH);
  void getCmc(float& l, float& c, float& third);
  void setGanzParameters(const double* record0, const double* record1, bool forSample);
  void setHazeConstant(const double* first, const double* second, unsigned int count);
  void set555Param(const double& p1, const double& p2, const double& p3);
  void set555Param(const double& p1, const double& p2, const double& p3, const double& q1,
                   const double& q2, const double& q3);
  /// A condition whose table cannot be loaded gets illuminant 0 (not set).
  void setObserverAndIlluminant(ItemIterator* observers, ItemIterator* illuminants);
  void setObsIll(const int& observer, const int& illuminant);
  void setUserIlluminant(int slot, const std::string& name, const double* spd);
  double* getUserIlluminant(int slot, std::string& name);

  // ---- Specimen data -----------------------------------------------------------------------
  // Arguments outside the data model (record outside 0..4, empty values, fewer than three
  // tristimulus values, a 401-value spectrum longer than 401, a condition outside 1..3) change
  // nothing.
  void clearTargetData();
  void addTargetData(int record, int kind, int pitch, int start, int end, int tag,
                     const std::vector<double>& values);
  void addTargetData(int record, int condition, int observer, int illuminant, int tag,
                     const std::vector<double>& xyz);
  void clearSampleData();
  void addSampleData(int record, int kind, int pitch, int start, int end, int tag,
                     const std::vector<double>& values);
  void addSampleData(int record, int condition, int observer, int illuminant, int tag,
                     const std::vector<double>& xyz);
  /// The facade's setTargetData/setSampleData: record count := 1 or 2, then the adds; nothing
  /// at all happens when one of the inputs lies outside the data model.
  void setSpecimenData(Side side, int kind, int pitch, int start, int end, int tag0,
                       const std::vector<double>& values0, int tag1,
                       const std::vector<double>* values1);
  void setSpecimenData(Side side, int condition, int observer, int illuminant, int tag0,
                       const std::vector<double>& xyz0, int tag1, const std::vector<double>* xyz1);

  // ---- Direct conversions ------------------------------------------------------------------
  bool convertYxyToXYZ(double* yxy, double* xyz, const int& condition, int observer,
                       const int& illuminant);
  bool convertLabToXYZ(double* lab, double* xyz, const int& condition, int observer,
                       const int& illuminant);
  bool convertLChToXYZ(double* lch, double* xyz, const int& condition, int observer,
                       const int& illuminant);
  bool convertHLabToXYZ(double* hlab, double* xyz, const int& condition, int observer,
                        const int& illuminant);
  bool convertYuvToXYZ(double* yuv, double* xyz, const int& condition, int observer,
                       const int& illuminant);
  bool convertYxyToXYZ(double* yxy, double* xyz);
  bool convertLabToXYZ(double* lab, double* xyz);
  bool convertHLabToXYZ(double* hlab, double* xyz);
  bool convertYuvToXYZ(double* yuv, double* xyz);
  void setDataForCalculate(double* xyz);
  bool setDataForCalculate(std::vector<double>& data, const int& pitch, const int& start,
                           const int& end, int kind);
  bool getCalculateData(std::vector<double>& out);

  // ---- Lists and catalogue -----------------------------------------------------------------
  const std::vector<ItemMap>& getObserverList() const;
  const std::vector<ItemMap>& getIlluminantList() const;
  const std::vector<ItemMap>& getColorSpaceList() const;
  std::string getColorSpaceShortName(int code) const;
  bool isEntryColorSpace(int id) const;
  bool isAvailableColorSpace(int id) const;
  bool isAvailableIlluminant(int id) const;
  int getSignificantFigure(int id) const;

  // ---- Engine internals, for the tests and the batch workers -------------------------------
  /// Brings one side (or the difference) of a colour space up to date; see SpaceComputations.h.
  bool computeTarget(int code, int condition) {
    return tintrate::engine::computeSide(m_engine, tintrate::engine::kTarget, code, condition);
  }
  bool computeSample(int code, int condition) {
    return tintrate::engine::computeSide(m_engine, tintrate::engine::kSample, code, condition);
  }
  bool computeDifference(int code, int condition) {
    return tintrate::engine::computeDifference(m_engine, code, condition);
  }
  bool prepareSpaceEntry(int condition, int code) {
    return m_engine.prepareSpaceEntry(condition, code);
  }
  bool prepareItemEntry(int condition, int code) {
    return m_engine.prepareItemEntry(condition, code);
  }
  double readItemValue(int code, bool isDifference, bool forSample, int record) {
    return m_engine.readItemValue(code, isDifference, forSample, record);
  }
  double readSpaceValue(int condition, int code, int record, Side side, int component) {
    return m_engine.readSpaceValue(condition, code, record, side, component);
  }
  /// Every value computed from the target's (sample's) data goes out of date.
  void invalidateTarget() { m_engine.cache->invalidate(tintrate::engine::kTarget); }
  void invalidateSample() { m_engine.cache->invalidate(tintrate::engine::kSample); }
  bool loadScratchTable(int observer, int illuminant) {
    return m_engine.loadScratchTable(observer, illuminant);
  }

  const tintrate::engine::SpecimenStore& specimen(Side side) const {
    return m_engine.specimens[side];
  }
  const tintrate::engine::Settings& settings() const { return m_engine.settings; }
  tintrate::engine::SpaceCache& cache() { return *m_engine.cache; }
  CalculateRoutine& routine() { return *m_engine.routine; }
  tintrate::WeightManager& weights() { return *m_engine.weights; }
  const tintrate::Customisation& customisation() const { return m_engine.customisation; }
  /// Number of XYZ integrations of data records run by the cache so far.
  long integrationCount() const { return m_engine.integrationCount; }
  /// The record index lies inside 0 .. record count - 1.
  bool recordInCount(int record) const { return m_engine.recordInCount(record); }
  /// Both specimens are usable under the condition index.
  bool bothUsable(int condition) const { return m_engine.bothUsable(condition); }

 private:
  // Specimen data entry (CalculateManager.cpp).
  void clearSpecimen(Side side);
  void addSpectral(Side side, int record, int kind, int pitch, int start, int end, int tag,
                   const std::vector<double>& values);
  void addTristimulus(Side side, int record, int condition, int observer, int illuminant, int tag,
                      const std::vector<double>& xyz);
  /// Construction common to every constructor, once the customisation is in place.
  void build();
  // Conversions (Conversions.cpp).
  bool conditionMatches(int condition, int observer, int illuminant) const;
  void storeConversion(int firstCode, const double* values, bool ok);

  std::string m_folder;
  tintrate::ItemCatalogue m_catalogue;
  /// Settings, specimens, cache, formulas and weighting tables: the state the item
  /// computations work on.
  tintrate::engine::EngineContext m_engine;
  /// The decoded ids of the paired requests.
  tintrate::engine::RequestPlan m_plan;
  // Short names of the parts of m_engine the conversions use.
  tintrate::engine::Settings& m_settings = m_engine.settings;
  std::unique_ptr<CalculateRoutine>& m_routine = m_engine.routine;

  // Quick-conversion results in the order getCalculateData returns them.
  static constexpr int kConversionCount = 15;
  double m_conversion[kConversionCount];
};
