// One worker's engine state: the batch's settings applied to a private CalculateManager, and the
// item loop of the facade's tintrate() for record 0 of one side.
#include "batch/BatchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "batch/FusedPath.h"

namespace tintrate::batch {

namespace {

constexpr int kReflectanceKind = 1;
constexpr int kGridPitch = 10;      // nm
constexpr int kGridStart = 360;     // nm
constexpr int kGridEnd = 780;       // nm
constexpr int kTag = 0;             // record tag of every specimen
constexpr int kFirstCondition = 1;  // tristimulus values are entered under condition 1
constexpr std::size_t kMaxConditions = 3;
constexpr double kNotWritten = std::numeric_limits<double>::quiet_NaN();

// The ids the facade's tintrate(isTarget, items) passes to the dispatcher: condition ids and
// the wavelength and spectral ids with either sign.
bool isPassedOn(int id) {
  return id > 10000 || id < -10000 || (id >= 301 && id <= 999) || (id >= -999 && id <= -301);
}

// ItemIterator over a fixed list of ids, for setObserverAndIlluminant().
class IdIterator final : public ItemIterator {
 public:
  explicit IdIterator(std::vector<int> ids) : m_ids(std::move(ids)) {}
  void moveFirst() override { m_position = 0; }
  ItemMap nextItem() override {
    ItemMap item;
    if (m_position < m_ids.size()) item.id = m_ids[m_position++];
    return item;
  }
  std::int32_t isDone() override { return m_position >= m_ids.size() ? 1 : 0; }

 private:
  std::vector<int> m_ids;
  std::size_t m_position = 0;
};

}  // namespace

BatchEngine::BatchEngine(const BatchSettings& settings, const BatchReference& reference)
    : m_manager(
          std::make_unique<CalculateManager>(reference.customisation, reference.userIlluminants)),
      m_items(settings.items),
      m_observer(settings.observer) {
  m_plan.reserve(m_items.size());
  for (const int id : m_items) m_plan.push_back(engine::planItem(isPassedOn(id) ? id : 0));
  std::vector<int> illuminants(
      settings.illuminants.begin(),
      settings.illuminants.begin() +
          static_cast<std::ptrdiff_t>(std::min(settings.illuminants.size(), kMaxConditions)));
  IdIterator observers({settings.observer});
  IdIterator conditions(illuminants);
  m_manager->setObserverAndIlluminant(&observers, &conditions);
  m_firstIlluminant = illuminants.empty() ? 0 : illuminants.front();
  m_manager->setCmc(settings.cmcL, settings.cmcC, settings.cmcL, settings.cmcC);
  const float* e94 = settings.deltaE94;
  const float* e00 = settings.deltaE00;
  m_manager->setDeltaE94(e94[0], e94[1], e94[2], e94[0], e94[1], e94[2]);
  m_manager->setDeltaE00(e00[0], e00[1], e00[2], e00[0], e00[1], e00[2]);
  m_buffer.reserve(BatchComparison::kSpectrumPoints);
  m_fused = FusedPath::build(m_plan, *m_manager, m_observer, m_firstIlluminant);
}

BatchEngine::~BatchEngine() = default;

void BatchEngine::enter(bool target, InputKind kind, const double* values) {
  const auto side = target ? engine::kTarget : engine::kSample;
  m_buffer.assign(values, values + pointsOf(kind));
  if (target) {
    m_manager->clearTargetData();
  } else {
    m_manager->clearSampleData();
  }
  if (kind == InputKind::kSpectrum) {
    m_manager->setSpecimenData(side, kReflectanceKind, kGridPitch, kGridStart, kGridEnd, kTag,
                               m_buffer, kTag, nullptr);
  } else {
    m_manager->setSpecimenData(side, kFirstCondition, m_observer, m_firstIlluminant, kTag, m_buffer,
                               kTag, nullptr);
  }
}

void BatchEngine::ask(bool target, double* results) {
  const int isTarget = target ? 1 : 0;
  for (std::size_t i = 0; i < m_plan.size(); ++i) {
    // The engine writes every value it computes and leaves the value of an id that names
    // nothing as it was. NaN marks "not written" (NaN is never a value either); kUnsetValue
    // cannot: it is a value like any other when it is computed (X of tristimulus values
    // FLT_MIN), and the facade gives it as such.
    double value = kNotWritten;
    m_manager->calculatePlannedPair(isTarget, m_plan[i], &value, nullptr);
    results[i] = std::isnan(value) ? kInvalidValue : value;
  }
}

void BatchEngine::enterStandard(InputKind kind, const double* standard) {
  const std::size_t n = pointsOf(kind);
  // Compared byte for byte: -0.0 and 0.0 (or two NaNs) are different inputs.
  if (!m_standard.empty() && m_standardKind == kind &&
      std::memcmp(standard, m_standard.data(), n * sizeof(double)) == 0) {
    return;
  }
  enter(true, kind, standard);
  m_standard.assign(standard, standard + n);
  m_standardKind = kind;
  if (m_fused) m_fused->takeStandard(*m_manager);
}

void BatchEngine::standardValues(double* results) { ask(true, results); }

void BatchEngine::compare(InputKind kind, const double* samples, std::size_t count,
                          double* results) {
  if (m_fused) {
    m_fused->compare(kind, samples, count, results);
    return;
  }
  const std::size_t n = pointsOf(kind);
  for (std::size_t s = 0; s < count; ++s) {
    enter(false, kind, samples + s * n);
    ask(false, results + s * m_items.size());
  }
}

}  // namespace tintrate::batch
