// CalculateManager: construction, settings and specimen data entry.
#include "engine/CalculateManager.h"

#include <algorithm>
#include <cmath>

#include "engine/Dispatcher.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"
#include "platform/HostFolder.h"

using tintrate::kInvalidValue;
using tintrate::engine::kConditionCount;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kReflectance;
using tintrate::engine::kSample;
using tintrate::engine::kSpectrum401;
using tintrate::engine::kTarget;
using tintrate::engine::Settings;
using tintrate::engine::SpecimenStore;

namespace {

// One record's three parametric factors (kL, kC, kH) of CIE94 or CIEDE2000.
void setFactors(float* record, float kL, float kC, float kH) {
  record[0] = kL;
  record[1] = kC;
  record[2] = kH;
}

}  // namespace

// Delegates to the folder constructor with the folder of the host executable, so both paths share
// one start-up sequence.
CalculateManager::CalculateManager()
    : CalculateManager(tintrate::platform::hostExecutableFolder()) {}

// Start-up from files: the customisation is read from the folder and the weight manager is given
// the same folder. The folder and the file name are joined as they stand, with no separator added
// here.
CalculateManager::CalculateManager(const std::string& folder) : m_folder(folder) {
  m_catalogue.buildObserverList();
  m_catalogue.buildIlluminantList();
  tintrate::readCustomisation(m_folder + tintrate::kCustomisationFileName, m_engine.customisation);
  m_catalogue.buildColorSpaceList();
  m_engine.routine = std::make_unique<CalculateRoutine>();
  m_engine.weights = std::make_unique<tintrate::WeightManager>(m_folder);
  build();
}

// Start-up from memory: no folder is consulted, and the customisation and user illuminants come
// from the caller. The illuminant slots are shared and const, so the manager holds a reference to
// them without being able to change them through it.
CalculateManager::CalculateManager(
    const tintrate::Customisation& customisation,
    std::shared_ptr<const tintrate::UserIlluminantSlots> userIlluminants) {
  m_engine.customisation = customisation;
  m_catalogue.buildObserverList();
  m_catalogue.buildIlluminantList();
  m_catalogue.buildColorSpaceList();
  m_engine.routine = std::make_unique<CalculateRoutine>();
  m_engine.weights = std::make_unique<tintrate::WeightManager>(std::move(userIlluminants));
  build();
}

// Last step of both constructors. It goes through the ordinary clear calls, so a new manager
// starts in the same state as one whose two specimens were just cleared: haze constants invalid
// and no Ganz parameters marked as given.
void CalculateManager::build() {
  std::fill(std::begin(m_conversion), std::end(m_conversion), kInvalidValue);
  clearTargetData();
  clearSampleData();
}

// The result travels only through value. The returned true is constant, so it tells the caller
// nothing about whether the item could be computed.
bool CalculateManager::calculateItem(int isTarget, int record, int id, double* value) {
  tintrate::engine::calculateItem(m_engine, isTarget, record, id, value);
  return true;
}

// As with calculateItem, the two results come back through the pointers and the returned true is
// constant.
bool CalculateManager::calculateItemPair(int isTarget, int id, double* value0, double* value1) {
  tintrate::engine::calculateItemPair(m_engine, isTarget, id, value0, value1);
  return true;
}

CalculateManager::~CalculateManager() {
  // The weighting tables go first, then the formulas, then the containers.
  m_engine.weights.reset();
  m_engine.routine.reset();
}

// ---- Settings ------------------------------------------------------------------------------

void CalculateManager::updateColorSpaceList(enumBANK /*bank*/, int count) {
  // The per-record parameter tables hold five records: larger counts would address none.
  if (count < 0 || count > kMaxRecords) return;
  // Counts from 0 up to and including kMaxRecords get here; for a refused count the previous one
  // stays in force. The bank has no influence.
  m_settings.recordCount = count;
}

// Copies three doubles, so the caller's array need not outlive the call. A null pointer keeps the
// previous white point.
void CalculateManager::setUserWhitePoint(const double* xyz) {
  if (xyz != nullptr) std::copy(xyz, xyz + 3, m_settings.userWhite);
}

void CalculateManager::setBrightnessUnit(int unit) { m_settings.brightnessUnit = unit; }

// Writes the factors of record 0 only. After a six-argument call, a later setDeltaE94(2, 1, 1)
// changes record 0 and leaves record 1 with its earlier factors.
void CalculateManager::setDeltaE94(const float& kL, const float& kC, const float& kH) {
  setFactors(m_settings.deltaE94[0], kL, kC, kH);
}

void CalculateManager::setDeltaE94(const float& kL0, const float& kC0, const float& kH0,
                                   const float& kL1, const float& kC1, const float& kH1) {
  setFactors(m_settings.deltaE94[0], kL0, kC0, kH0);
  setFactors(m_settings.deltaE94[1], kL1, kC1, kH1);
}

// Like the three-argument setDeltaE94, this leaves the factors of record 1 as they were.
void CalculateManager::setDeltaE00(const float& kL, const float& kC, const float& kH) {
  setFactors(m_settings.deltaE00[0], kL, kC, kH);
}

void CalculateManager::setDeltaE00(const float& kL0, const float& kC0, const float& kH0,
                                   const float& kL1, const float& kC1, const float& kH1) {
  setFactors(m_settings.deltaE00[0], kL0, kC0, kH0);
  setFactors(m_settings.deltaE00[1], kL1, kC1, kH1);
}

// Sets l and c of record 0 only. The third argument is ignored, and getCmc reports 1 in its place
// whatever was passed.
void CalculateManager::setCmc(const float& l, const float& c, float /*unused*/) {
  m_settings.cmc[0][0] = l;
  m_settings.cmc[0][1] = c;
}

void CalculateManager::setCmc(const float& l0, const float& c0, const float& l1, const float& c1) {
  m_settings.cmc[0][0] = l0;
  m_settings.cmc[0][1] = c0;
  m_settings.cmc[1][0] = l1;
  m_settings.cmc[1][1] = c1;
}

// Reads back record 0; factors given separately for record 1 are not visible here.
void CalculateManager::getDeltaE94(float& kL, float& kC, float& kH) {
  kL = m_settings.deltaE94[0][0];
  kC = m_settings.deltaE94[0][1];
  kH = m_settings.deltaE94[0][2];
}

void CalculateManager::getDeltaE00(float& kL, float& kC, float& kH) {
  kL = m_settings.deltaE00[0][0];
  kC = m_settings.deltaE00[0][1];
  kH = m_settings.deltaE00[0][2];
}

void CalculateManager::getCmc(float& l, float& c, float& third) {
  l = m_settings.cmc[0][0];
  c = m_settings.cmc[0][1];
  third = 1.0f;
}

// Stores Ganz parameters for one side, up to two records per call. A null record keeps its earlier
// numbers and its own flag. Clearing a specimen drops these flags, so parameters have to be given
// after the clear, not before it.
void CalculateManager::setGanzParameters(const double* record0, const double* record1,
                                         bool forSample) {
  const int side = forSample ? kSample : kTarget;
  if (record0 != nullptr) {
    std::copy(record0, record0 + Settings::kGanzParameterCount, m_settings.ganz[side][0]);
    m_settings.ganzRecordGiven[side][0] = true;
  }
  if (record1 != nullptr) {
    std::copy(record1, record1 + Settings::kGanzParameterCount, m_settings.ganz[side][1]);
    m_settings.ganzRecordGiven[side][1] = true;
  }
  // Set even when both pointers are null, so this flag alone does not prove that a record has
  // parameters; ganzRecordGiven does that per record.
  m_settings.ganzGiven[side] = true;
}

void CalculateManager::set555Param(const double& p1, const double& p2, const double& p3) {
  double* p = m_settings.param555[0];
  p[0] = p1;
  p[1] = p2;
  p[2] = p3;
}

void CalculateManager::set555Param(const double& p1, const double& p2, const double& p3,
                                   const double& q1, const double& q2, const double& q3) {
  set555Param(p1, p2, p3);
  double* q = m_settings.param555[1];
  q[0] = q1;
  q[1] = q2;
  q[2] = q3;
}

// Loads one weighting table per condition. The first observer in the list serves all conditions,
// while the illuminants are dealt out in list order, the first to condition index 0.
void CalculateManager::setObserverAndIlluminant(ItemIterator* observers,
                                                ItemIterator* illuminants) {
  if (observers == nullptr || illuminants == nullptr) return;
  observers->moveFirst();
  const int observer = observers->nextItem().id;
  // Zero marks a condition as unset. Resetting all of them first means that a list shorter than
  // kConditionCount leaves no illuminant from an earlier call in the remaining conditions.
  for (int& id : m_settings.illuminant) id = 0;
  illuminants->moveFirst();
  for (int c = 0; c < kConditionCount; ++c) {
    if (illuminants->isDone() != 0) continue;
    const int illuminant = illuminants->nextItem().id;
    // Stored inside the loop, so an empty illuminant list unsets every condition but keeps the
    // previous observer.
    m_settings.observer = observer;
    tintrate::engine::WeightingTable& t = m_settings.condition[c];
    // A condition without a table is not set: its items read as invalid rather than being
    // computed under the previous table.
    const bool loaded =
        m_engine.weights->getWeightingTable(observer, illuminant, t.weights, t.white);
    m_settings.illuminant[c] = loaded ? illuminant : 0;
  }
}

// Loads the separate conversion table and leaves the measuring conditions alone. If loading fails,
// conversionLoaded becomes false even when an earlier call had succeeded.
void CalculateManager::setObsIll(const int& observer, const int& illuminant) {
  tintrate::engine::WeightingTable& t = m_settings.conversion;
  m_settings.conversionLoaded =
      m_engine.weights->getWeightingTable(observer, illuminant, t.weights, t.white);
}

void CalculateManager::setUserIlluminant(int slot, const std::string& name, const double* spd) {
  m_engine.weights->setUserIlluminant(slot, name, spd);
}

double* CalculateManager::getUserIlluminant(int slot, std::string& name) {
  return m_engine.weights->getUserIlluminant(slot, name);
}

// ---- Specimen data -------------------------------------------------------------------------

void CalculateManager::clearSpecimen(Side side) {
  m_engine.cache->invalidate(side);
  m_engine.specimens[side].clear();
  // Clearing either specimen resets both haze constants.
  m_settings.hazeA = kInvalidValue;
  m_settings.hazeC = kInvalidValue;
  // Only the flags are dropped; the copied parameter numbers stay in place but no longer count as
  // given.
  m_settings.ganzGiven[side] = false;
  for (bool& given : m_settings.ganzRecordGiven[side]) given = false;
}

void CalculateManager::addSpectral(Side side, int record, int kind, int pitch, int start, int end,
                                   int tag, const std::vector<double>& values) {
  // Tested before anything is touched, so refused data leaves the existing specimen and its cached
  // values intact.
  if (!SpecimenStore::acceptsSpectral(record, kind, values)) return;
  m_engine.cache->invalidate(side);
  // Data that passed the check but is of neither kind empties the whole side, not just this
  // record, and with it resets the haze constants and this side's Ganz flags.
  if (kind != kReflectance && kind != kSpectrum401) {
    clearSpecimen(side);
    return;
  }
  m_engine.specimens[side].addSpectral(record, kind, pitch, start, end, tag, values);
}

void CalculateManager::addTristimulus(Side side, int record, int condition, int observer,
                                      int illuminant, int tag, const std::vector<double>& xyz) {
  // Conditions are numbered from 1 by callers and from 0 inside. Longer vectors are accepted, but
  // only their first three values are used.
  if (record < 0 || record >= kMaxRecords || condition < 1 || condition > kConditionCount ||
      xyz.size() < 3) {
    return;
  }
  const int c = condition - 1;
  SpecimenStore& specimen = m_engine.specimens[side];
  // An observer or illuminant of 0 means unstated and skips its comparison. A stated one must
  // equal the current setting, so setObserverAndIlluminant has to run first; otherwise the
  // condition is marked unusable for this side.
  if ((observer != 0 && observer != m_settings.observer) ||
      (illuminant != 0 && illuminant != m_settings.illuminant[c])) {
    specimen.setUsable(c, false);
    return;
  }
  // The entry is prepared before its state and records are fetched, since the code below writes
  // straight into the record.
  prepareSpaceEntry(c, tintrate::codes::kXyz);
  tintrate::engine::EntryState flags = m_engine.cache->entry(c, tintrate::codes::kXyz);
  SpaceValues& v = m_engine.cache->spaces(c, tintrate::codes::kXyz)[record];
  const bool accepted = std::all_of(xyz.begin(), xyz.begin() + 3, [](double x) {
    return x != kInvalidValue && std::isfinite(x);
  });
  // One bad component refuses the whole triple. The earlier values of this record are overwritten,
  // so they cannot pass for the new measurement.
  if (!accepted) {
    v.valid[side] = false;
    std::fill(v.value[side], v.value[side] + 3, kInvalidValue);
    return;
  }
  std::copy(xyz.begin(), xyz.begin() + 3, v.value[side]);
  v.valid[side] = true;
  m_engine.cache->noteSpaceWritten(c, tintrate::codes::kXyz, side, record);
  flags.setComputed(side);
  // The maximum lets records arrive in any order: record 1 first gives a count of 2, and record 0
  // afterwards keeps it at 2 instead of lowering it to 1.
  flags.setSpaceRecords(std::max(flags.spaceRecords(), record + 1));
  // Spaces derived from the previous XYZ, and every difference, are computed again.
  m_engine.cache->invalidateDerived(side);
  specimen.acceptTristimulus(record, c, observer, illuminant, tag, flags.spaceRecords());
}

void CalculateManager::clearTargetData() { clearSpecimen(kTarget); }
void CalculateManager::clearSampleData() { clearSpecimen(kSample); }

void CalculateManager::addTargetData(int record, int kind, int pitch, int start, int end, int tag,
                                     const std::vector<double>& values) {
  addSpectral(kTarget, record, kind, pitch, start, end, tag, values);
}

void CalculateManager::addTargetData(int record, int condition, int observer, int illuminant,
                                     int tag, const std::vector<double>& xyz) {
  addTristimulus(kTarget, record, condition, observer, illuminant, tag, xyz);
}

void CalculateManager::addSampleData(int record, int kind, int pitch, int start, int end, int tag,
                                     const std::vector<double>& values) {
  addSpectral(kSample, record, kind, pitch, start, end, tag, values);
}

void CalculateManager::addSampleData(int record, int condition, int observer, int illuminant,
                                     int tag, const std::vector<double>& xyz) {
  addTristimulus(kSample, record, condition, observer, illuminant, tag, xyz);
}

void CalculateManager::setSpecimenData(Side side, int kind, int pitch, int start, int end, int tag0,
                                       const std::vector<double>& values0, int tag1,
                                       const std::vector<double>* values1) {
  // Both records are checked before the count or any data changes, so a bad second record cannot
  // leave the specimen half replaced.
  if (!SpecimenStore::acceptsSpectral(0, kind, values0) ||
      (values1 != nullptr && !SpecimenStore::acceptsSpectral(1, kind, *values1))) {
    return;
  }
  // The record count is one setting for both sides and the last call wins: a target with two
  // records followed by a sample with one leaves it at 1.
  updateColorSpaceList(BANK_DEFAULT, values1 != nullptr ? 2 : 1);
  addSpectral(side, 0, kind, pitch, start, end, tag0, values0);
  if (values1 != nullptr) addSpectral(side, 1, kind, pitch, start, end, tag1, *values1);
}

void CalculateManager::setSpecimenData(Side side, int condition, int observer, int illuminant,
                                       int tag0, const std::vector<double>& xyz0, int tag1,
                                       const std::vector<double>* xyz1) {
  // Checks only the condition number and the vector lengths up front. A mismatched observer or
  // illuminant, or a value that is not finite, is dealt with per record in addTristimulus, after
  // the record count has already changed.
  if (condition < 1 || condition > kConditionCount || xyz0.size() < 3 ||
      (xyz1 != nullptr && xyz1->size() < 3)) {
    return;
  }
  updateColorSpaceList(BANK_DEFAULT, xyz1 != nullptr ? 2 : 1);
  addTristimulus(side, 0, condition, observer, illuminant, tag0, xyz0);
  if (xyz1 != nullptr) addTristimulus(side, 1, condition, observer, illuminant, tag1, *xyz1);
}

// ---- Lists and catalogue -------------------------------------------------------------------

const std::vector<ItemMap>& CalculateManager::getObserverList() const {
  // This list and the two below are handed out by reference, so callers must not use them after
  // the manager is gone.
  return m_catalogue.observerList();
}
const std::vector<ItemMap>& CalculateManager::getIlluminantList() const {
  return m_catalogue.illuminantList();
}
const std::vector<ItemMap>& CalculateManager::getColorSpaceList() const {
  return m_catalogue.colorSpaceList();
}
std::string CalculateManager::getColorSpaceShortName(int code) const {
  return m_catalogue.getColorSpaceShortName(code);
}
bool CalculateManager::isEntryColorSpace(int id) const { return m_catalogue.isEntryColorSpace(id); }
bool CalculateManager::isAvailableColorSpace(int id) const {
  return m_catalogue.isAvailableColorSpace(id);
}
bool CalculateManager::isAvailableIlluminant(int id) const {
  return m_catalogue.isAvailableIlluminant(id);
}
int CalculateManager::getSignificantFigure(int id) const {
  return m_catalogue.getSignificantFigure(id);
}

// Clearing either specimen resets the haze constants, so they have to be set again after any
// clear, including the one addSpectral makes for an unsupported kind.
void CalculateManager::setHazeConstant(const double* first, const double* second,
                                       unsigned int count) {
  tintrate::engine::setHazeConstant(m_engine, first, second, count);
}
