// CalculateManager: the calculation engine behind the facade. It holds the settings, the
// specimen data, the per-condition cache and the name lists, and answers items by id.
//
// Data flow of one item: calculateItem (Dispatcher.cpp) decodes the id and picks one route;
// the route brings the cache up to date for its condition and code (SpaceComputations.cpp,
// DifferenceItems.cpp, …) through the CalculateRoutine formulas, then reads one value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/IndexBinding.h"
#include "engine/ItemId.h"
#include "engine/Settings.h"
#include "engine/SpaceCache.h"
#include "engine/SpecimenStore.h"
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

  // ---- Engine internals used by the item routes --------------------------------------------

  /// First use of (condition index, code) in the cache; see SpaceCache.
  bool prepareSpaceEntry(int condition, int code);
  bool prepareItemEntry(int condition, int code);
  /// Brings one side of a colour space up to date for every record (codes 1000 … 1600 and the
  /// derived spaces); false when a space it is built from could not be prepared.
  bool computeTarget(int code, int condition) {
    return computeSide(tintrate::engine::kTarget, code, condition);
  }
  bool computeSample(int code, int condition) {
    return computeSide(tintrate::engine::kSample, code, condition);
  }
  bool computeSide(Side side, int code, int condition);
  bool computeDifference(int code, int condition);
  /// Value store of the first condition's entry of |code|: [0] target / [1] sample, or with
  /// isDifference [2] for the sample and the invalid value for the target. Records outside
  /// 0..record count - 1 read the invalid value.
  double readItemValue(int code, bool isDifference, bool forSample, int record);
  /// One value of a space store, or the invalid value for a record outside the record count.
  double readSpaceValue(int condition, int code, int record, Side side, int component);
  /// Every value computed from the target's (sample's) data goes out of date.
  void invalidateTarget() { m_cache->invalidate(tintrate::engine::kTarget); }
  void invalidateSample() { m_cache->invalidate(tintrate::engine::kSample); }

  /// Loads (observer, illuminant) into the scratch table; false (scratch untouched) when there
  /// is no table for the pair.
  bool loadScratchTable(int observer, int illuminant);

  const tintrate::engine::SpecimenStore& specimen(Side side) const { return m_specimens[side]; }
  const tintrate::engine::Settings& settings() const { return m_settings; }
  tintrate::engine::SpaceCache& cache() { return *m_cache; }
  CalculateRoutine& routine() { return *m_routine; }
  tintrate::WeightManager& weights() { return *m_weights; }
  const tintrate::Customisation& customisation() const { return m_customisation; }
  /// Number of XYZ integrations of data records run by the cache so far.
  long integrationCount() const { return m_integrationCount; }
  /// The record index lies inside 0 .. record count - 1.
  bool recordInCount(int record) const { return record >= 0 && record < m_settings.recordCount; }
  /// Both specimens are usable under the condition index.
  bool bothUsable(int condition) const {
    return m_specimens[tintrate::engine::kTarget].usable(condition) &&
           m_specimens[tintrate::engine::kSample].usable(condition);
  }

 private:
  // One decoded request, as the routes see it.
  struct Request {
    bool forSample;
    int record;
    int condition;  // condition index, -1 for wavelength and spectral ids
    int code;       // signed code
    int index;      // k of a sub-indexed code
    double* value;
  };

  // Dispatcher routes (Dispatcher.cpp). Each returns false when the code is not its own.
  bool routeItem(const Request& rq);
  bool routeColourSpace(const Request& rq, double* record1Value = nullptr);
  bool routeLinearGrade(const Request& rq);
  double wavelengthValue(bool forSample, int record, int id);
  double linearGrade(Side side, int code, int record) const;
  // Difference items (DifferenceItems.cpp).
  bool routeDifferenceItem(const Request& rq, double* record1Value = nullptr);
  bool computeDifferenceItem(int code, int condition);
  bool evaluateDifferenceRecord(int code, int condition, int record, double out[4]);
  bool computeMetamerismIndex(int condition);
  double computeDin6175(int condition, int code, int tag);
  // ---- Routes of the later item groups plug in here (see routeItem in Dispatcher.cpp) -----
  // Spectral and strength items (SpectralItems.cpp, StrengthItems.cpp).
  bool routeSpectralItem(const Request& rq);
  bool computeRgb(Side side, int condition);
  bool computeGross(Side side);
  bool computeYRatio(Side side, int condition);
  bool computeGamutArea(Side side, int condition);
  bool computeGamutRatio(int condition);
  bool computeDominantWavelength(int code, int condition, bool forSample);
  bool computeKubelkaMunk(int code, bool forSample);
  bool routeStrengthItem(const Request& rq);
  bool calcStrength(int code, int condition);
  bool calcStrengthXYZ(int code, int condition, int record, double* result);
  bool calcStrengthPseudoXYZ(int code, int condition, int record, double* result);
  bool calcCorrectedDifference(int code, const double* target, const double* sample,
                               int illuminant, double* result);
  // Index calculators, Munsell spaces and haze (IndexItems.cpp, MunsellSpaces.cpp, HazeItems.cpp).
  bool routeIndexItem(const Request& rq);
  bool routeMunsellItem(const Request& rq);
  bool routeHazeItem(const Request& rq);
  bool prepareCalculatorInputs(tintrate::Calculator& calculator);
  bool prepareFallbackInputs(tintrate::Calculator& calculator, int space);
  bool runIndexCalculator(bool isDifference, tintrate::IndexCalculator& calculator);
  bool runDiffCalculator(tintrate::IndexDiffCalculator& calculator);
  void runGanz(int code, bool forSample, int record, double* result);
  bool computeGanzSide(tintrate::WI_Ganz& calculator, Side side);
  bool computeMunsell(Side side, int code);
  double hazeOf(Side side, int code);
  tintrate::engine::CalculatorInputs m_calculatorInputs;

  // Cache computations (SpaceComputations.cpp).
  bool computeXyz(Side side, int condition);
  bool computeDerived(Side side, int code, int condition);
  bool computeColourAssessment(int code, int condition);
  short runSpaceRoutine(int code, int condition, const double* base, double* out);
  // Specimen data entry (CalculateManager.cpp).
  void clearSpecimen(Side side);
  void addSpectral(Side side, int record, int kind, int pitch, int start, int end, int tag,
                   const std::vector<double>& values);
  void addTristimulus(Side side, int record, int condition, int observer, int illuminant, int tag,
                      const std::vector<double>& xyz);
  // Conversions (Conversions.cpp).
  bool conditionMatches(int condition, int observer, int illuminant) const;
  void storeConversion(int firstCode, const double* values, bool ok);

  std::string m_folder;
  tintrate::Customisation m_customisation;
  tintrate::ItemCatalogue m_catalogue;
  std::unique_ptr<CalculateRoutine> m_routine;
  std::unique_ptr<tintrate::WeightManager> m_weights;
  tintrate::engine::Settings m_settings;
  tintrate::engine::SpecimenStore m_specimens[2];  // [kTarget], [kSample]
  std::unique_ptr<tintrate::engine::SpaceCache> m_cache;
  long m_integrationCount = 0;

  // Quick-conversion results in the order getCalculateData returns them.
  static constexpr int kConversionCount = 15;
  double m_conversion[kConversionCount];
};
