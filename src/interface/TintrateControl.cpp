// TintrateControl: the process-wide facade. It owns the engine and the statistics collector,
// runs the item loop of the three tintrate() overloads and forwards everything else.
#include "tintrate/TintrateControl.h"

#include <atomic>
#include <clocale>
#include <cmath>
#include <mutex>

#include "engine/CalculateManager.h"
#include "statistics/CalculateStatistics.h"

namespace {

// The singleton. The first getTintrateControl() calls may come from several threads at once: the
// mutex lets one of them build the instance while the others wait for it, and the atomic pointer
// lets every later call return it without locking. A function-local static or std::call_once
// would build one instance per process and could never build another after the host deleted
// it; the destructor instead clears the pointer under the same mutex, so that the next call
// builds a new instance. A deletion that overlaps another call into the facade remains the
// host's to prevent, as for every call after the first.
std::mutex g_instanceMutex;  // constant-initialised: usable before any dynamic initialisation
// Both writes, the store after construction and the clearing in the destructor, happen with
// g_instanceMutex held; only the first read in getTintrateControl() goes without the lock. A new
// write must keep to this, or the second look under the lock there no longer proves that no
// instance exists.
std::atomic<TintrateControl*> g_instance{nullptr};

// Ids passed on by every overload: condition ids and the positive wavelength/spectral ids.
bool isPassedAlways(int id) { return id > 10000 || id < -10000 || (id >= 301 && id <= 999); }

// Ids the second and third overloads pass on as well: the wavelength/spectral differences.
bool isPassedWithDifferences(int id) { return isPassedAlways(id) || (id >= -999 && id <= -301); }

// The comparison is exact, without tolerance. The marker is an input: an item is calculated only
// while its value still equals kUnsetValue, so a list handed in a second time keeps its old
// results until the caller puts the marker back.
bool isUnset(double value) { return value == tintrate::kUnsetValue; }

// One channel of the facade's linear display colour: computed in double, rounded to single
// precision, clamped to 0..255 and truncated.
unsigned long displayChannel(double value) {
  // Narrowing to float comes before the truncation so that tiny arithmetic residues don't cost a
  // step: 254.999999 becomes 255.0f and gives 255, where truncating the double would give 254.
  const float rounded = static_cast<float>(value);
  // NaN needs its own test because it compares false with both bounds, and converting it to an
  // integer is undefined. Negative values must also stop here, since the conversion below goes to
  // an unsigned type.
  if (std::isnan(rounded) || rounded < 0.0f) return 0;
  if (rounded > 255.0f) return 255;
  // Here the value lies in 0..255, so the cast is defined and drops the fraction: 127.9 gives 127.
  // The packing in convertXYZtoRGB relies on this range, as a larger channel would spill into its
  // neighbour's byte.
  return static_cast<unsigned long>(rounded);
}

}  // namespace

TintrateControl* TintrateControl::getTintrateControl() {
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished object behind it, including m_manager and m_statistics. A relaxed load here would
  // lose that guarantee.
  if (TintrateControl* existing = g_instance.load(std::memory_order_acquire)) return existing;
  const std::lock_guard<std::mutex> lock(g_instanceMutex);
  // Looked at again under the lock, because a thread that waited for the mutex may find the
  // instance already built by the one before it; without this check it would build a second and
  // overwrite the first. Relaxed order is enough, as the mutex already orders the accesses.
  TintrateControl* instance = g_instance.load(std::memory_order_relaxed);
  if (instance == nullptr) {
    // If the constructor throws, g_instance is still null and the guard releases the mutex, so the
    // next call simply tries again.
    instance = new TintrateControl();
    // Published only once the constructor has returned. Storing the pointer any earlier would let
    // the unlocked path above hand out a half-built facade.
    g_instance.store(instance, std::memory_order_release);
  }
  return instance;
}

TintrateControl::TintrateControl()
    : m_manager(new CalculateManager()), m_statistics(new CalculateStatistics()) {
  // setlocale acts on the whole process, not on this object. LC_ALL includes number formatting, so
  // the decimal separator used by printf or strtod in the host can change from here on, and the
  // call is repeated whenever a new instance is built after a deletion.
  std::setlocale(LC_ALL, "");
}

TintrateControl::~TintrateControl() {
  {
    // Cleared first, so that no call returns an instance being destroyed.
    const std::lock_guard<std::mutex> lock(g_instanceMutex);
    // compare_exchange_strong takes the expected value as a modifiable reference, which "this"
    // cannot be bound to, hence the local copy.
    TintrateControl* self = this;
    // The pointer is cleared only if it still names this object, so destroying an instance that
    // isn't the published one leaves the published one reachable. On a mismatch the call merely
    // overwrites the local copy, which is not used again.
    g_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }
  // The lock has been released by now, so another thread may already be building the next instance
  // while these two objects go away. They are owned by this object alone, and a pointer obtained
  // from getCalculateManager() dangles after this.
  delete m_statistics;
  delete m_manager;
}

// The pointer is lent: the facade keeps ownership and deletes the manager in its destructor, so
// the caller must neither delete it nor use it after the facade is gone.
CalculateManager* TintrateControl::getCalculateManager() { return m_manager; }

// ---- Calculation ---------------------------------------------------------------------------

bool TintrateControl::tintrate(int isTarget, int record, std::vector<ItemValue>& items) {
  // Results are written into the caller's list in place, for the one record the caller names. This
  // overload has the narrowest filter: id 400 is calculated, while -400, 5000 and 10000 are passed
  // over.
  for (ItemValue& item : items) {
    // A skipped item is left exactly as it came. One with an id that isn't passed on therefore
    // still carries kUnsetValue afterwards, which is how the caller can tell it was not
    // calculated.
    if (!isPassedAlways(item.id) || !isUnset(item.value)) continue;
    m_manager->calculateItem(isTarget, record, item.id, &item.value);
  }
  // True says only that the loop has ended; an empty list or one in which every item was skipped
  // gives it too. The outcome of an item has to be read from its value.
  return true;
}

bool TintrateControl::tintrate(const int& isTarget, std::vector<ItemValue>& items) {
  for (ItemValue& item : items) {
    // The wider filter also lets through the negative differences from -999 to -301: -400 is
    // calculated here but not by the overload that takes a record, and -300 and -1000 are skipped
    // by both.
    if (!isPassedWithDifferences(item.id) || !isUnset(item.value)) continue;
    // With no record parameter in this overload, the request is fixed to record 0.
    m_manager->calculateItem(isTarget, 0, item.id, &item.value);
  }
  return true;
}

bool TintrateControl::tintrate(const int& isTarget, std::vector<ItemValue>& items0,
                               std::vector<ItemValue>& items1) {
  // The sizes and the storage are read once: the calculation writes values only, never the
  // vectors.
  const std::size_t count0 = items0.size();
  // The second list may be shorter, longer or empty. Its elements are matched to the first by
  // position alone: the ids in items1 are not read, so both lists have to be in the same order for
  // the results to land beside the right ids.
  const std::size_t count1 = items1.size();
  // For an empty vector data() may be null. That does no harm, as first0 is used only below count0
  // and first1 only below count1.
  ItemValue* const first0 = items0.data();
  ItemValue* const first1 = items1.data();
  // The plan belongs to the manager and outlives this call, which is what makes the reuse
  // possible. It is addressed by position and id, so it pays off when the host sends the same ids
  // in the same order each time.
  tintrate::engine::RequestPlan& plan = m_manager->requestPlan();
  // Every id that is not passed on decodes to nothing in the engine, so the engine's decoding,
  // kept per position while the same ids come back, does the filtering.
  for (std::size_t i = 0; i < count0; ++i) {
    ItemValue& item = first0[i];
    // Only the value in the first list decides whether a position is calculated; the one in the
    // second is not tested. With three items in the first list and one in the second, positions 1
    // and 2 are requested with a null second pointer.
    if (!isUnset(item.value)) continue;
    // The second vector is written only where it has an element.
    m_manager->calculatePlannedPair(isTarget, plan.at(i, item.id), &item.value,
                                    i < count1 ? &first1[i].value : nullptr);
  }
  return true;
}

// ---- Settings ------------------------------------------------------------------------------

void TintrateControl::updateColorSpaceList(enumBANK bank, int count) {
  m_manager->updateColorSpaceList(bank, count);
}
void TintrateControl::setUserWhitePoint(const double* xyz) { m_manager->setUserWhitePoint(xyz); }
void TintrateControl::setBrightnessUnit(int unit) { m_manager->setBrightnessUnit(unit); }
void TintrateControl::setDeltaE94(const float& kL, const float& kC, const float& kH) {
  m_manager->setDeltaE94(kL, kC, kH);
}
void TintrateControl::setDeltaE94(const float& kL0, const float& kC0, const float& kH0,
                                  const float& kL1, const float& kC1, const float& kH1) {
  m_manager->setDeltaE94(kL0, kC0, kH0, kL1, kC1, kH1);
}
void TintrateControl::setDeltaE00(const float& kL, const float& kC, const float& kH) {
  m_manager->setDeltaE00(kL, kC, kH);
}
void TintrateControl::setDeltaE00(const float& kL0, const float& kC0, const float& kH0,
                                  const float& kL1, const float& kC1, const float& kH1) {
  m_manager->setDeltaE00(kL0, kC0, kH0, kL1, kC1, kH1);
}
// The third argument is passed on, but it can't be read back through the facade: getCmc() reports
// 1 in that place whatever was given here.
void TintrateControl::setCmc(const float& l, const float& c, float unused) {
  m_manager->setCmc(l, c, unused);
}
void TintrateControl::setCmc(const float& l0, const float& c0, const float& l1, const float& c1) {
  m_manager->setCmc(l0, c0, l1, c1);
}
void TintrateControl::getDeltaE94(float& kL, float& kC, float& kH) {
  m_manager->getDeltaE94(kL, kC, kH);
}
void TintrateControl::getDeltaE00(float& kL, float& kC, float& kH) {
  m_manager->getDeltaE00(kL, kC, kH);
}
void TintrateControl::getCmc(float& l, float& c, float& third) {
  // The manager needs a variable for its third value, so the caller's is lent to it and then
  // overwritten with the constant.
  m_manager->getCmc(l, c, third);
  third = 1.0f;
}
void TintrateControl::setGanzParameters(const double* record0, const double* record1,
                                        bool forSample) {
  m_manager->setGanzParameters(record0, record1, forSample);
}
void TintrateControl::setHazeConstant(const double* first, const double* second,
                                      unsigned int count) {
  m_manager->setHazeConstant(first, second, count);
}
void TintrateControl::set555Param(const double& p1, const double& p2, const double& p3) {
  m_manager->set555Param(p1, p2, p3);
}
void TintrateControl::set555Param(const double& p1, const double& p2, const double& p3,
                                  const double& q1, const double& q2, const double& q3) {
  m_manager->set555Param(p1, p2, p3, q1, q2, q3);
}
void TintrateControl::setObserverAndIlluminant(ItemIterator* observers, ItemIterator* illuminants) {
  m_manager->setObserverAndIlluminant(observers, illuminants);
}
void TintrateControl::setObsIll(const int& observer, const int& illuminant) {
  m_manager->setObsIll(observer, illuminant);
}
void TintrateControl::setUserIlluminant(int slot, const std::string& name, const double* spd) {
  m_manager->setUserIlluminant(slot, name, spd);
}
// setUserIlluminant() returns nothing, so this is where the host learns whether the save worked.
// The answer concerns the latest save only and has to be asked for before the next one.
bool TintrateControl::lastUserIlluminantSaved() const {
  return m_manager->weights().lastSaveSucceeded();
}
double* TintrateControl::getUserIlluminant(int slot, std::string& name) {
  return m_manager->getUserIlluminant(slot, name);
}

// ---- Specimen data -------------------------------------------------------------------------

void TintrateControl::clearTargetData() { m_manager->clearTargetData(); }
// The number of arguments tells the two overloads apart: seven for spectral values, six for
// tristimulus values. The leading integers share one type, so a changed order compiles without
// complaint.
void TintrateControl::addTargetData(int record, int kind, int pitch, int start, int end, int tag,
                                    const std::vector<double>& values) {
  m_manager->addTargetData(record, kind, pitch, start, end, tag, values);
}
void TintrateControl::addTargetData(int record, int condition, int observer, int illuminant,
                                    int tag, const std::vector<double>& xyz) {
  m_manager->addTargetData(record, condition, observer, illuminant, tag, xyz);
}
void TintrateControl::setTargetData(const int& kind, const int& pitch, const int& start,
                                    const int& end, const int& tag,
                                    const std::vector<double>& values) {
  // The null pointer states that there is no second data set; the 0 before it only fills the place
  // of its tag. The nine arguments select the spectral form of setSpecimenData, and leaving out
  // one integer would silently select the eight-argument tristimulus form.
  m_manager->setSpecimenData(tintrate::engine::kTarget, kind, pitch, start, end, tag, values, 0,
                             nullptr);
}
void TintrateControl::setTargetData(const int& kind, const int& pitch, const int& start,
                                    const int& end, const int& tag0,
                                    const std::vector<double>& values0, const int& tag1,
                                    const std::vector<double>& values1) {
  // The address of a reference parameter is never null, so an empty values1 still arrives as a
  // second data set. It points to the caller's vector, whose lifetime is assured only for the
  // duration of the call.
  m_manager->setSpecimenData(tintrate::engine::kTarget, kind, pitch, start, end, tag0, values0,
                             tag1, &values1);
}
void TintrateControl::setTargetData(const int& condition, const int& observer,
                                    const int& illuminant, const int& tag,
                                    const std::vector<double>& xyz) {
  m_manager->setSpecimenData(tintrate::engine::kTarget, condition, observer, illuminant, tag, xyz,
                             0, nullptr);
}
void TintrateControl::setTargetData(const int& condition, const int& observer,
                                    const int& illuminant, const int& tag0,
                                    const std::vector<double>& xyz0, const int& tag1,
                                    const std::vector<double>& xyz1) {
  m_manager->setSpecimenData(tintrate::engine::kTarget, condition, observer, illuminant, tag0, xyz0,
                             tag1, &xyz1);
}
void TintrateControl::clearSampleData() { m_manager->clearSampleData(); }
void TintrateControl::addSampleData(int record, int kind, int pitch, int start, int end, int tag,
                                    const std::vector<double>& values) {
  m_manager->addSampleData(record, kind, pitch, start, end, tag, values);
}
void TintrateControl::addSampleData(int record, int condition, int observer, int illuminant,
                                    int tag, const std::vector<double>& xyz) {
  m_manager->addSampleData(record, condition, observer, illuminant, tag, xyz);
}
void TintrateControl::setSampleData(const int& kind, const int& pitch, const int& start,
                                    const int& end, const int& tag,
                                    const std::vector<double>& values) {
  // Apart from the side constant, the sample setters mirror the target setters. With kTarget here
  // the call would still compile, but would send the sample's data to the target's side.
  m_manager->setSpecimenData(tintrate::engine::kSample, kind, pitch, start, end, tag, values, 0,
                             nullptr);
}
void TintrateControl::setSampleData(const int& kind, const int& pitch, const int& start,
                                    const int& end, const int& tag0,
                                    const std::vector<double>& values0, const int& tag1,
                                    const std::vector<double>& values1) {
  m_manager->setSpecimenData(tintrate::engine::kSample, kind, pitch, start, end, tag0, values0,
                             tag1, &values1);
}
void TintrateControl::setSampleData(const int& condition, const int& observer,
                                    const int& illuminant, const int& tag,
                                    const std::vector<double>& xyz) {
  m_manager->setSpecimenData(tintrate::engine::kSample, condition, observer, illuminant, tag, xyz,
                             0, nullptr);
}
void TintrateControl::setSampleData(const int& condition, const int& observer,
                                    const int& illuminant, const int& tag0,
                                    const std::vector<double>& xyz0, const int& tag1,
                                    const std::vector<double>& xyz1) {
  m_manager->setSpecimenData(tintrate::engine::kSample, condition, observer, illuminant, tag0, xyz0,
                             tag1, &xyz1);
}

// ---- Direct conversions --------------------------------------------------------------------

bool TintrateControl::convertYxyToXYZ(double* yxy, double* xyz, const int& condition, int observer,
                                      const int& illuminant) {
  // These longer forms carry the condition, observer and illuminant of the conversion; the
  // two-argument forms further down hand over only the arrays and leave that choice to the
  // manager.
  return m_manager->convertYxyToXYZ(yxy, xyz, condition, observer, illuminant);
}
bool TintrateControl::convertLabToXYZ(double* lab, double* xyz, const int& condition, int observer,
                                      const int& illuminant) {
  return m_manager->convertLabToXYZ(lab, xyz, condition, observer, illuminant);
}
bool TintrateControl::convertLChToXYZ(double* lch, double* xyz, const int& condition, int observer,
                                      const int& illuminant) {
  return m_manager->convertLChToXYZ(lch, xyz, condition, observer, illuminant);
}
bool TintrateControl::convertHLabToXYZ(double* hlab, double* xyz, const int& condition,
                                       int observer, const int& illuminant) {
  return m_manager->convertHLabToXYZ(hlab, xyz, condition, observer, illuminant);
}
bool TintrateControl::convertYuvToXYZ(double* yuv, double* xyz, const int& condition, int observer,
                                      const int& illuminant) {
  return m_manager->convertYuvToXYZ(yuv, xyz, condition, observer, illuminant);
}
bool TintrateControl::convertYxyToXYZ(double* yxy, double* xyz) {
  return m_manager->convertYxyToXYZ(yxy, xyz);
}
bool TintrateControl::convertLabToXYZ(double* lab, double* xyz) {
  return m_manager->convertLabToXYZ(lab, xyz);
}
bool TintrateControl::convertHLabToXYZ(double* hlab, double* xyz) {
  return m_manager->convertHLabToXYZ(hlab, xyz);
}
bool TintrateControl::convertYuvToXYZ(double* yuv, double* xyz) {
  return m_manager->convertYuvToXYZ(yuv, xyz);
}

// Linear display colour: no gamma step, scaled so that 100 maps to 255.
void TintrateControl::convertXYZtoRGB(float* xyz, unsigned long* rgb) {
  *rgb = 0;
  const double X = xyz[0];
  const double Y = xyz[1];
  const double Z = xyz[2];
  // The three sums can leave the range 0..255 and are limited only in displayChannel. For X = Y =
  // Z = 100 they give B = 231.88, G = 240.38 and R = 298.50, which become 231, 240 and 255. For Y
  // = 100 alone, R and B are negative and become 0.
  const double B = 2.55 * (0.137976247 * X - 0.333450588 * Y + 1.104800777 * Z);
  const double G = 2.55 * (2.028500773 * Y - 1.118986713 * X + 0.033144618 * Z);
  // Red goes into the lowest byte, then green, then blue, the order of a Windows COLORREF. The
  // channels 255, 240 and 231 from the example above pack to 255 + 61440 + 15138816 = 15200511, or
  // 0xE7F0FF.
  const double R = 2.55 * (2.739386694 * X - 1.144708939 * Y - 0.424074844 * Z);
  *rgb = displayChannel(R) + 256UL * displayChannel(G) + 65536UL * displayChannel(B);
}

void TintrateControl::setDataForCalculate(double* xyz) { m_manager->setDataForCalculate(xyz); }
bool TintrateControl::setDataForCalculate(std::vector<double>& data, const int& pitch,
                                          const int& start, const int& end, int kind) {
  return m_manager->setDataForCalculate(data, pitch, start, end, kind);
}
bool TintrateControl::getCalculateData(std::vector<double>& out) {
  return m_manager->getCalculateData(out);
}

// ---- Lists and catalogue -------------------------------------------------------------------

std::vector<ItemMap> TintrateControl::getObserverList() { return m_manager->getObserverList(); }
// Like the other two lists, this one is returned by value, so the caller may change or keep it
// without touching the manager.
std::vector<ItemMap> TintrateControl::getIlluminantList() { return m_manager->getIlluminantList(); }
std::vector<ItemMap> TintrateControl::getColorSpaceList() { return m_manager->getColorSpaceList(); }
std::string TintrateControl::getColorSpaceShortName(int code) {
  return m_manager->getColorSpaceShortName(code);
}
bool TintrateControl::isEntryColorSpace(int id) { return m_manager->isEntryColorSpace(id); }
bool TintrateControl::isAvailableColorSpace(int id) { return m_manager->isAvailableColorSpace(id); }
bool TintrateControl::isAvailableIlluminant(int id) { return m_manager->isAvailableIlluminant(id); }
int TintrateControl::getSignificantFigure(int id) { return m_manager->getSignificantFigure(id); }

// ---- Statistics ----------------------------------------------------------------------------

void TintrateControl::setCalculateStyle(const int& set, bool sample) {
  // From here on the calls go to the collector, which is separate from the engine: tintrate()
  // passes none of its results to it, so the host has to add each value it wants counted.
  m_statistics->setCalculateStyle(set, sample);
}
void TintrateControl::clearData(const int& set) { m_statistics->clearData(set); }
void TintrateControl::clearAverageData() { m_statistics->clearAverageData(); }
void TintrateControl::addData(const int& set, const int& id, const double& value,
                              const int& judgement) {
  m_statistics->addData(set, id, value, judgement);
}
void TintrateControl::addDataBlock(const int& set, const int& id, const double* values,
                                   const int* judgements, std::size_t count) {
  m_statistics->addDataBlock(set, id, values, judgements, count);
}
void TintrateControl::addDataColumns(const int& set, const int* ids, std::size_t itemCount,
                                     const double* values, const int* judgements, std::size_t count,
                                     unsigned threads) {
  // The raw pointer carries no ownership, so keeping the values alive is the caller's business.
  m_statistics->addDataColumns(set, ids, itemCount, values, judgements, count, threads);
}
void TintrateControl::addDataColumns(const int& set, const int* ids, std::size_t itemCount,
                                     const std::shared_ptr<const double[]>& values,
                                     const int* judgements, std::size_t count, unsigned threads) {
  // Chosen when the caller holds the values in a shared_ptr, which doesn't convert to a raw
  // pointer by itself. It allows the collector to share ownership of the block, and the const
  // element type keeps it from writing to it.
  m_statistics->addDataColumns(set, ids, itemCount, values, judgements, count, threads);
}
void TintrateControl::prepareVariances(const int& set, unsigned threads) {
  m_statistics->prepareVariances(set, threads);
}
// The id comes before the set here, the reverse of the getters below. Both are plain integers, so
// an exchanged pair compiles and asks about the wrong entry.
bool TintrateControl::IsStatistics(int id, int set) { return m_statistics->IsStatistics(id, set); }
// The getters share one pattern: the collector's return code is handed back unchanged and the
// figure itself arrives through the reference.
int TintrateControl::getMax(const int& set, const int& id, double& result) {
  return m_statistics->getMax(set, id, result);
}
int TintrateControl::getMin(const int& set, const int& id, double& result) {
  return m_statistics->getMin(set, id, result);
}
int TintrateControl::getRange(const int& set, const int& id, double& result) {
  return m_statistics->getRange(set, id, result);
}
int TintrateControl::getAverage(const int& set, const int& id, double& result) {
  return m_statistics->getAverage(set, id, result);
}
int TintrateControl::getVariance(const int& set, const int& id, double& result) {
  return m_statistics->getVariance(set, id, result);
}
int TintrateControl::getStdDiv(const int& set, const int& id, double& result) {
  return m_statistics->getStdDiv(set, id, result);
}
int TintrateControl::get3StdDiv(const int& set, const int& id, double& result, bool positive) {
  return m_statistics->get3StdDiv(set, id, result, positive);
}
// The count is delivered as a double too, so that it fits the same signature as the other figures.
int TintrateControl::getNGCount(const int& set, const int& id, double& result) {
  return m_statistics->getNGCount(set, id, result);
}
int TintrateControl::getOKPercent(const int& set, const int& id, double& result) {
  return m_statistics->getOKPercent(set, id, result);
}
int TintrateControl::getNonUniformity(const int& set, const int& id, double& result) {
  return m_statistics->getNonUniformity(set, id, result);
}
