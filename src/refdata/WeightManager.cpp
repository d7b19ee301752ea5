// Weighting tables for tristimulus integration at 10 nm (CIE 15:2004, ASTM E308 practice).
//
// User-illuminant weights: the 5-nm relative spectral power S (360-780 nm) is interpolated to
// 1 nm; for each observer, with K = Σ S ȳ / 100 over 360-780 nm,
//   W[c][j] = Σλ S(λ) c̄(λ) Lj(λ) / K,   λ = λj - 20 ... λj + 20 nm within 360-780 nm,
// where Lj(λ) is the coefficient of the 10-nm reflectance at node λj in the Lagrange-interpolated
// reflectance at λ (no bandpass correction). The white point is the row sums.
#include "refdata/WeightManager.h"

#include <cmath>
#include <cstring>

#include "platform/HostFolder.h"
#include "refdata/ColourMatchingFunctions.h"
#include "refdata/IlluminantManager.h"
#include "refdata/tables/BuiltinWeightingTables.h"

namespace tintrate {

namespace {

// Inclusive grid: (780 - 360) / 10 + 1 = 43. The literal 43 and 421 in the array types below must
// change together with these constants.
constexpr int kNodes = 43;             // 360, 370, ..., 780 nm
constexpr int kFirstNm = 360;          // nm
constexpr int kLastNm = 780;           // nm
constexpr int kNodeStep = 10;          // nm
constexpr int kSpdStep = 5;            // nm
// A node's coefficient is nonzero at most 19 nm away (node 380 at 361 nm, for instance), so a
// reach of 20 loses no term.
constexpr int kCoefficientReach = 20;  // nm either side of a node
constexpr double kSmallestDivisor = 1e-37;

// Ids start at 1 and array indices at 0, hence the range check before the subtraction. Null tells
// getWeightingTable to try the user illuminants.
const tables::BuiltinWeighting* builtin(int observer, int illuminant) {
  if (illuminant < 1 || illuminant > tables::kBuiltinIlluminantCount) return nullptr;
  if (observer == 2) return &tables::kBuiltinWeighting2deg[illuminant - 1];
  if (observer == 10) return &tables::kBuiltinWeighting10deg[illuminant - 1];
  return nullptr;
}

/// Lj(λ): the coefficient of the reflectance at node `node` (nm) in the reflectance interpolated
/// to `nm`. Quadratic over 360-370 nm, cubic over 370-770 nm; over 770-780 nm the node 770 gets
/// s(s + 1)/2 and the node 780 gets 1 - s², s = (λ - 770)/10.
double coefficient(int node, int nm) {
  // On a node the reflectance is the measured one, so the formulas below see only wavelengths
  // strictly between nodes.
  if (nm % kNodeStep == 0) return nm == node ? 1.0 : 0.0;
  // Quadratic, since no node lies below 360. At 365 nm t = 0.5, and nodes 360, 370 and 380 get
  // 0.375, 0.75 and -0.125, which sum to 1.
  if (nm < 370) {
    const double t = (nm - 360) / 10.0;
    if (node == 360) return (t - 1) * (t - 2) / 2;
    if (node == 370) return t * (2 - t);
    if (node == 380) return t * (t - 1) / 2;
    return 0.0;
  }
  if (nm < 770) {
    // Integer division gives the node at or below nm. For 452 nm k = 450 and t = 0.2, so nodes
    // 440, 450, 460 and 470 get -0.048, 0.864, 0.216 and -0.032.
    const int k = nm / kNodeStep * kNodeStep;
    const double t = (nm - k) / 10.0;
    if (node == k - 10) return -t * (t - 1) * (t - 2) / 6;
    if (node == k) return (t + 1) * (t - 1) * (t - 2) / 2;
    if (node == k + 10) return -(t + 1) * t * (t - 2) / 2;
    if (node == k + 20) return (t + 1) * t * (t - 1) / 6;
    return 0.0;
  }
  const double s = (nm - 770) / 10.0;
  if (node == 760) return s * (s - 1) / 2;
  if (node == 770) return s * (s + 1) / 2;
  if (node == 780) return 1 - s * s;
  return 0.0;
}

/// Weights and white point of one observer; false when K < 1e-37 or a weight is not finite.
bool weightsFor(const double* s1nm, const double (*cmf)[421], double table[3][43],
                double white[3]) {
  // K uses only row 1, ȳ, for all three rows of weights. As the coefficients at each wavelength
  // sum to 1, the Y weights sum to 100 apart from rounding.
  double k = 0.0;
  for (int i = 0; i < cmf::kPointCount; ++i) k += s1nm[i] * cmf[1][i];
  k /= 100;
  // Written as a negated comparison so that a NaN sum is rejected too.
  if (!(k >= kSmallestDivisor)) return false;
  // Filled locally and copied out only once every weight has proved finite, so a failure leaves
  // the caller's arrays untouched.
  double w[3][43];
  double sums[3];
  for (int c = 0; c < 3; ++c) {
    sums[c] = 0.0;
    for (int j = 0; j < kNodes; ++j) {
      const int node = kFirstNm + kNodeStep * j;
      double acc = 0.0;
      for (int nm = node - kCoefficientReach; nm <= node + kCoefficientReach; ++nm) {
        // Near the ends the reach leaves the spectrum: node 360 would start at 340 nm, a negative
        // index into s1nm.
        if (nm < kFirstNm || nm > kLastNm) continue;
        acc += s1nm[nm - kFirstNm] * cmf[c][nm - kFirstNm] * coefficient(node, nm);
      }
      w[c][j] = acc / k;
      if (!std::isfinite(w[c][j])) return false;
      sums[c] += w[c][j];
    }
  }
  // The size comes from w because the parameter table is really a pointer, whose sizeof would not
  // cover the array.
  std::memcpy(table, w, sizeof w);
  for (int c = 0; c < 3; ++c) white[c] = sums[c];
  return true;
}

// Sums each ordinate times its basis polynomial over the given window. Equal abscissas would
// divide by zero, so callers check the window with increasing() first.
double lagrange(double x, const double* xs, const double* ys, int first, int points) {
  double total = 0.0;
  for (int a = first; a < first + points; ++a) {
    double term = ys[a];
    for (int b = first; b < first + points; ++b) {
      if (b != a) term *= (x - xs[b]) / (xs[a] - xs[b]);
    }
    total += term;
  }
  return total;
}

// Rejects duplicates, descending values and NaN alike, and looks only at the window that will be
// used.
bool increasing(const double* xs, int first, int points) {
  for (int i = first + 1; i < first + points; ++i) {
    if (!(xs[i] > xs[i - 1])) return false;
  }
  return true;
}

}  // namespace

bool builtinWhitePoint(int observer, int illuminant, double white[3]) {
  const tables::BuiltinWeighting* entry = builtin(observer, illuminant);
  if (entry == nullptr || white == nullptr) return false;
  for (int c = 0; c < 3; ++c) white[c] = entry->white[c];
  return true;
}

WeightManager::WeightManager() : WeightManager(platform::hostExecutableFolder()) {}

WeightManager::WeightManager(const std::string& folder)
    : m_store(IlluminantManager::getInstance()) {
  m_store->load(folder);
}

// m_store stays null, which is how the other methods recognise this mode.
WeightManager::WeightManager(std::shared_ptr<const UserIlluminantSlots> slots)
    : m_slots(std::move(slots)) {}

// Balances the getInstance() of the folder constructor; an object built from slots took no
// reference and must not release one.
WeightManager::~WeightManager() {
  if (m_store != nullptr) IlluminantManager::release();
}

// User tables are recomputed on each call and pass through the member arrays, so calls on one
// object must not overlap.
bool WeightManager::getWeightingTable(int observer, int illuminant, double table[3][43],
                                      double white[3]) {
  if (table == nullptr || white == nullptr || (observer != 2 && observer != 10)) return false;
  if (const tables::BuiltinWeighting* entry = builtin(observer, illuminant)) {
    std::memcpy(table, entry->table, sizeof entry->table);
    for (int c = 0; c < 3; ++c) white[c] = entry->white[c];
    return true;
  }
  if (illuminant < kFirstUserIlluminant || illuminant > kLastIlluminant) return false;
  // Illuminant 17 is slot 1. The store counts slots from 1, the shared array from 0.
  const int slot = illuminant - kFirstUserIlluminant + 1;
  std::string name;
  const double* spd = m_store != nullptr ? m_store->getSlot(slot, name)
                      : m_slots != nullptr
                          ? (*m_slots)[static_cast<std::size_t>(slot - 1)].spd.data()
                          : nullptr;
  // Both observers are computed whichever is asked for, so a spectrum unusable for one fails for
  // the other as well.
  if (spd == nullptr || !calculateUserWeights(spd)) return false;
  const bool two = observer == 2;
  std::memcpy(table, two ? m_table2 : m_table10, sizeof m_table2);
  for (int c = 0; c < 3; ++c) white[c] = two ? m_white2[c] : m_white10[c];
  return true;
}

bool WeightManager::calculateUserWeights(const double* spd) {
  if (spd == nullptr) return false;
  double xs[kUserIlluminantPoints];
  // Abscissas 360, 365, ..., 780; spd must hold a value for each.
  for (int i = 0; i < kUserIlluminantPoints; ++i) xs[i] = kFirstNm + kSpdStep * i;
  double targets[cmf::kPointCount];
  for (int i = 0; i < cmf::kPointCount; ++i) targets[i] = kFirstNm + i;
  double s1nm[cmf::kPointCount];
  if (!interpolateLagrange(targets, s1nm, cmf::kPointCount, xs, spd, kUserIlluminantPoints)) {
    return false;
  }
  // Both observers must succeed before any member changes, so the 2° and 10° tables always come
  // from the same spectrum.
  double table2[3][43], white2[3], table10[3][43], white10[3];
  if (!weightsFor(s1nm, cmf::kCie1931_2deg, table2, white2) ||
      !weightsFor(s1nm, cmf::kCie1964_10deg, table10, white10)) {
    return false;
  }
  std::memcpy(m_table2, table2, sizeof table2);
  std::memcpy(m_white2, white2, sizeof white2);
  std::memcpy(m_table10, table10, sizeof table10);
  std::memcpy(m_white10, white10, sizeof white10);
  return true;
}

void WeightManager::setUserIlluminant(int slot, const std::string& name, const double* spd) {
  // Short-circuit order matters: the file is written only after the store has accepted the
  // illuminant.
  m_lastSaveSucceeded =
      m_store != nullptr && m_store->setSlot(slot, name, spd) && m_store->save();
}

// The pointer leads into the store's own slot, not to a copy. Without a store, name is left as it
// was.
double* WeightManager::getUserIlluminant(int slot, std::string& name) {
  return m_store != nullptr ? m_store->getSlot(slot, name) : nullptr;
}

bool WeightManager::interpolateLagrange(double x, double* result, const double* xs,
                                        const double* ys, int count) {
  if (result == nullptr || xs == nullptr || ys == nullptr || count < 3) return false;
  int first = -1;
  int points = 3;
  // The end branches also take x outside the abscissas, which extrapolates the end quadratic. With
  // three points they cover every x except NaN.
  if (x <= xs[1]) {
    first = 0;
  } else if (x >= xs[count - 2]) {
    first = count - 3;
  } else {
    for (int i = 0; i < count - 3; ++i) {
      // Finds the window with two points on either side. With 5-nm abscissas from 360, x = 367
      // takes 360, 365, 370 and 375. The loop bound keeps i + 3 inside the array.
      if (xs[i] < x && xs[i + 1] <= x && x < xs[i + 2] && x < xs[i + 3]) {
        first = i;
        points = 4;
        break;
      }
    }
  }
  // first is still -1 when no window matched, as for a NaN x.
  if (first < 0 || !increasing(xs, first, points)) return false;
  const double value = lagrange(x, xs, ys, first, points);
  if (!std::isfinite(value)) return false;
  *result = value;
  return true;
}

// Results before the failing target stay written, so callers must discard the whole array on
// false. Zero targets succeed without a look at xs or ys.
bool WeightManager::interpolateLagrange(const double* targets, double* results, int targetCount,
                                        const double* xs, const double* ys, int count) {
  if (targets == nullptr || results == nullptr || targetCount < 0) return false;
  for (int i = 0; i < targetCount; ++i) {
    if (!interpolateLagrange(targets[i], &results[i], xs, ys, count)) return false;
  }
  return true;
}

}  // namespace tintrate
