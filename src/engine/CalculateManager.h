// CalculateManager: the calculation engine behind the facade. It holds the settings, the
// specimen data, the per-condition cache and the name lists, and answers items by id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refdata/Customisation.h"
#include "refdata/ItemCatalogue.h"
#include "refdata/WeightManager.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

class CalculateManager {
 public:
  /// Builds the engine with its files in the host executable's folder.
  CalculateManager();
  /// Builds the engine with its files (Kestrin.ctm, UserIlluminant) in `folder` (ending in '/').
  explicit CalculateManager(const std::string& folder);
  virtual ~CalculateManager();
  CalculateManager(const CalculateManager&) = delete;
  CalculateManager& operator=(const CalculateManager&) = delete;

  // ---- Item dispatcher ---------------------------------------------------------------------
  bool calculateItem(int isTarget, int record, int id, double* value);

  // ---- Settings ----------------------------------------------------------------------------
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
  void setObserverAndIlluminant(ItemIterator* observers, ItemIterator* illuminants);
  void setObsIll(const int& observer, const int& illuminant);
  void setUserIlluminant(int slot, const std::string& name, const double* spd);
  double* getUserIlluminant(int slot, std::string& name);

  // ---- Specimen data -----------------------------------------------------------------------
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

 private:
  std::string m_folder;
  tintrate::Customisation m_customisation;
  tintrate::ItemCatalogue m_catalogue;
  std::unique_ptr<CalculateRoutine> m_routine;
  std::unique_ptr<tintrate::WeightManager> m_weights;
};
