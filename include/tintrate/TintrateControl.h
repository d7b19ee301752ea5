// TintrateControl: the one facade object through which a host reaches the library. The records it
// exchanges with the host (ItemValue, ItemMap, ItemIterator, enumBANK) and the invalid and unset
// markers are declared in tintrate/ItemTypes.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tintrate/ItemTypes.h"
#include "tintrate/export.h"

class CalculateManager;
class CalculateStatistics;

/// The process-wide facade. Obtain it with getTintrateControl(); it lives until the process ends.
/// Apart from the creation in getTintrateControl(), no member is synchronised: call them from
/// one thread at a time.
class TINTRATE_API TintrateControl {
 public:
  /// The single instance, created on the first call (reads the user-illuminant file and the
  /// customisation file next to the executable and sets the process locale to the user's).
  /// Safe to call from several threads at once: exactly one instance is built and all get it.
  static TintrateControl* getTintrateControl();

  /// Deleting the instance is allowed; a later getTintrateControl() then builds a new one. The
  /// deletion must not overlap any other call into the facade.
  virtual ~TintrateControl();
  TintrateControl(const TintrateControl&) = delete;
  TintrateControl& operator=(const TintrateControl&) = delete;

  /// The owned engine, an opaque handle to the host.
  CalculateManager* getCalculateManager();

  // ---- Calculation -------------------------------------------------------------------------
  /// Computes every element of `items` whose id names an item (id > 10000, id < -10000,
  /// 301..999) and whose value is exactly kUnsetValue, for the given side and record index.
  /// isTarget non-zero asks for the target's values, zero for the sample's. Always true.
  bool tintrate(int isTarget, int record, std::vector<ItemValue>& items);
  /// As above for record 0; also passes wavelength/spectral differences -999..-301.
  bool tintrate(const int& isTarget, std::vector<ItemValue>& items);
  /// Record 0 into items0, record 1 into the element of items1 at the same position.
  /// Elements of items0 beyond the size of items1 get no record-1 value.
  bool tintrate(const int& isTarget, std::vector<ItemValue>& items0,
                std::vector<ItemValue>& items1);

  // ---- Settings ----------------------------------------------------------------------------
  /// Record count := count (the records 0..count-1 are computed; at most 5).
  void updateColorSpaceList(enumBANK bank, int count);
  /// Stores a user white point (X, Y, Z); no item reads it.
  void setUserWhitePoint(const double* xyz);
  /// Non-zero: Y (item x1301) is reported in foot-lamberts under the 2° observer.
  void setBrightnessUnit(int unit);
  /// Parametric factors of CIE94 for record 0 (and record 1 with six values).
  void setDeltaE94(const float& kL, const float& kC, const float& kH);
  void setDeltaE94(const float& kL0, const float& kC0, const float& kH0, const float& kL1,
                   const float& kC1, const float& kH1);
  /// Parametric factors of CIEDE2000 for record 0 (and record 1 with six values).
  void setDeltaE00(const float& kL, const float& kC, const float& kH);
  void setDeltaE00(const float& kL0, const float& kC0, const float& kH0, const float& kL1,
                   const float& kC1, const float& kH1);
  /// CMC(l:c) factors for record 0; the third argument is ignored.
  void setCmc(const float& l, const float& c, float unused);
  /// CMC(l:c) factors for records 0 and 1.
  void setCmc(const float& l0, const float& c0, const float& l1, const float& c1);
  /// Record 0's factors.
  void getDeltaE94(float& kL, float& kC, float& kH);
  void getDeltaE00(float& kL, float& kC, float& kH);
  /// Record 0's l and c; `third` is always set to 1.0.
  void getCmc(float& l, float& c, float& third);
  /// Seven Ganz whiteness parameters for records 0 and 1 (null pointers leave a record) of the
  /// target (forSample false) or the sample.
  void setGanzParameters(const double* record0, const double* record1, bool forSample);
  /// Computes the haze constants from two reflectance series (percent, 10 nm from 360 nm).
  void setHazeConstant(const double* first, const double* second, unsigned int count);
  /// Tolerances of the 555 rating for record 0 (and record 1 with six values).
  void set555Param(const double& p1, const double& p2, const double& p3);
  void set555Param(const double& p1, const double& p2, const double& p3, const double& q1,
                   const double& q2, const double& q3);
  /// Selects the observer (first item of `observers`) and up to three illuminants (conditions
  /// 1, 2, 3). Observer ids 2 and 10; illuminant ids 1..19 (0 = none).
  void setObserverAndIlluminant(ItemIterator* observers, ItemIterator* illuminants);
  /// Loads (observer, illuminant) into the scratch table used by the two-argument conversions
  /// and setDataForCalculate().
  void setObsIll(const int& observer, const int& illuminant);
  /// Stores user illuminant `slot` (1..3 = illuminant ids 17..19): a name and 85 relative
  /// spectral power values at 5 nm from 360 to 780 nm; saves the user-illuminant file.
  void setUserIlluminant(int slot, const std::string& name, const double* spd);
  /// True when the last setUserIlluminant() call stored its illuminant and the user-illuminant
  /// file reached the disk. False before any call, for a slot outside 1..3 or a null array, and
  /// when the file could not be written (the illuminant is then kept in memory and written by
  /// the next successful save). A file that exists but cannot be read is never replaced.
  bool lastUserIlluminantSaved() const;
  /// The name and the address of the 85 values of user illuminant `slot`; null for a bad slot.
  double* getUserIlluminant(int slot, std::string& name);

  // ---- Specimen data -----------------------------------------------------------------------
  /// kind 1: reflectance spectrum in percent at `pitch` nm from `start`, the value at `end`
  /// carried to 780 nm (only pitch 10 is converted); kind 3: 401 values stored unchanged;
  /// any other kind clears the specimen. A first value of kInvalidValue marks the record not valid.
  void clearTargetData();
  void addTargetData(int record, int kind, int pitch, int start, int end, int tag,
                     const std::vector<double>& values);
  /// Tristimulus values (X, Y, Z) of one record measured under `condition` (1..3) with the
  /// given observer and illuminant ids (0 = not stated).
  void addTargetData(int record, int condition, int observer, int illuminant, int tag,
                     const std::vector<double>& xyz);
  void setTargetData(const int& kind, const int& pitch, const int& start, const int& end,
                     const int& tag, const std::vector<double>& values);
  void setTargetData(const int& kind, const int& pitch, const int& start, const int& end,
                     const int& tag0, const std::vector<double>& values0, const int& tag1,
                     const std::vector<double>& values1);
  void setTargetData(const int& condition, const int& observer, const int& illuminant,
                     const int& tag, const std::vector<double>& xyz);
  void setTargetData(const int& condition, const int& observer, const int& illuminant,
                     const int& tag0, const std::vector<double>& xyz0, const int& tag1,
                     const std::vector<double>& xyz1);
  void clearSampleData();
  void addSampleData(int record, int kind, int pitch, int start, int end, int tag,
                     const std::vector<double>& values);
  void addSampleData(int record, int condition, int observer, int illuminant, int tag,
                     const std::vector<double>& xyz);
  void setSampleData(const int& kind, const int& pitch, const int& start, const int& end,
                     const int& tag, const std::vector<double>& values);
  void setSampleData(const int& kind, const int& pitch, const int& start, const int& end,
                     const int& tag0, const std::vector<double>& values0, const int& tag1,
                     const std::vector<double>& values1);
  void setSampleData(const int& condition, const int& observer, const int& illuminant,
                     const int& tag, const std::vector<double>& xyz);
  void setSampleData(const int& condition, const int& observer, const int& illuminant,
                     const int& tag0, const std::vector<double>& xyz0, const int& tag1,
                     const std::vector<double>& xyz1);

  // ---- Direct conversions (to X, Y, Z) -----------------------------------------------------
  /// Under condition 1..3: false when observer or illuminant differ from the condition's.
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
  /// With the scratch white point (setObsIll).
  bool convertYxyToXYZ(double* yxy, double* xyz);
  bool convertLabToXYZ(double* lab, double* xyz);
  bool convertHLabToXYZ(double* hlab, double* xyz);
  bool convertYuvToXYZ(double* yuv, double* xyz);
  /// Packed linear display colour R + 256·G + 65536·B of X, Y, Z (100 maps to 255).
  void convertXYZtoRGB(float* xyz, unsigned long* rgb);
  /// Quick conversion of one X, Y, Z with the scratch white point; read with getCalculateData.
  void setDataForCalculate(double* xyz);
  /// Quick conversion of one spectrum (kind 1: percent on a 10 nm grid; kind 3: 401 values).
  bool setDataForCalculate(std::vector<double>& data, const int& pitch, const int& start,
                           const int& end, int kind);
  /// 15 values: X Y Z, L* a* b*, Hunter L a b, Y x y, L* u' v' (invalid where not computable).
  bool getCalculateData(std::vector<double>& out);

  // ---- Lists and catalogue -----------------------------------------------------------------
  std::vector<ItemMap> getObserverList();
  std::vector<ItemMap> getIlluminantList();
  std::vector<ItemMap> getColorSpaceList();
  /// Short name (column header) of the catalogue entry with exactly this signed code.
  std::string getColorSpaceShortName(int code);
  bool isEntryColorSpace(int id);
  bool isAvailableColorSpace(int id);
  bool isAvailableIlluminant(int id);
  /// Decimal places to show for an item id.
  int getSignificantFigure(int id);

  // ---- Statistics (sets 1..5 data, 6..10 averages) -----------------------------------------
  /// true: variance divided by n - 1 (sample); false: by n (population).
  void setCalculateStyle(const int& set, bool sample);
  void clearData(const int& set);
  void clearAverageData();
  /// judgement: 0 pass, 1 fail, 2 pass without refreshing the percentage, other: not judged.
  void addData(const int& set, const int& id, const double& value, const int& judgement);
  /// Adds `count` values of one item id in the order given, judgements[i] for values[i] (null:
  /// none judged): the same statistics as addData called for each value in turn, at a fraction
  /// of the cost (one look-up of the record per call).
  void addDataBlock(const int& set, const int& id, const double* values, const int* judgements,
                    std::size_t count);
  /// Adds a block of `count` samples of `itemCount` item ids at once: column k (values[k * count]
  /// onwards, judgements[k * count] onwards, judgements null: none judged) holds the values of
  /// ids[k] in sample order. The statistics are those of addDataBlock called for each column in
  /// turn, bit for bit. The columns of different ids are fed on up to `threads` threads (the
  /// calling thread and helper threads the facade keeps between calls; 0 or 1: the calling
  /// thread only); the call returns when all are fed. Like every member, it must not run
  /// beside another call of the facade.
  void addDataColumns(const int& set, const int* ids, std::size_t itemCount, const double* values,
                      const int* judgements, std::size_t count, unsigned threads);
  /// The same, for a block of columns the host shares instead of lending: the column of an item
  /// whose every value is kept (none is the invalid value, NaN or an infinity) is not copied;
  /// its record keeps a reference to that part of `values`, so the buffer stays alive while a
  /// record holds part of it (until the set is cleared) and must not be changed once handed
  /// over. A column with values that are dropped is copied. The statistics are those of the
  /// overload above, bit for bit.
  void addDataColumns(const int& set, const int* ids, std::size_t itemCount,
                      const std::shared_ptr<const double[]>& values, const int* judgements,
                      std::size_t count, unsigned threads);
  /// Computes the variance and standard deviation of every item of the set that has them (two
  /// values or more), for the set's current style, on up to `threads` threads (the calling
  /// thread and the helpers of addDataColumns; 0 or 1: the calling thread only); each item's
  /// sums run in their one serial order. Each item keeps them until a value is added to it, so
  /// that getVariance, getStdDiv and get3StdDiv return the same bits as without this call but
  /// without going over the values again; after setCalculateStyle changes the style they are
  /// computed again on request. Like every member, it must not run beside another call of the
  /// facade.
  void prepareVariances(const int& set, unsigned threads);
  bool IsStatistics(int id, int set);
  int getMax(const int& set, const int& id, double& result);
  int getMin(const int& set, const int& id, double& result);
  int getRange(const int& set, const int& id, double& result);
  int getAverage(const int& set, const int& id, double& result);
  int getVariance(const int& set, const int& id, double& result);
  int getStdDiv(const int& set, const int& id, double& result);
  int get3StdDiv(const int& set, const int& id, double& result, bool positive);
  int getNGCount(const int& set, const int& id, double& result);
  int getOKPercent(const int& set, const int& id, double& result);
  int getNonUniformity(const int& set, const int& id, double& result);

 private:
  TintrateControl();

  CalculateManager* m_manager = nullptr;
  CalculateStatistics* m_statistics = nullptr;
  std::string m_reserved;
};
