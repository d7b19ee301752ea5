// WeightManager: weighting tables (3 × 43, 360-780 nm at 10 nm) and white points per observer
// and illuminant; user illuminants computed from their spectral power distributions.
//
// Illuminant ids: 1 A, 2 C, 3 D50, 4 D65, 5 F2, 6 F6, 7 F7, 8 F8, 9 F10, 10 F11, 11 and 14
// three-band lamps, 12 D55, 13 D75, 15 ID50, 16 ID65 (built in); 17, 18, 19 the user illuminants of
// slots 1-3. Observer ids: 2 (CIE 1931 2°) and 10 (CIE 1964 10°).
#pragma once

#include <memory>
#include <string>

#include "refdata/IlluminantManager.h"

namespace tintrate {

inline constexpr int kFirstUserIlluminant = 17;  // illuminant id of user slot 1
inline constexpr int kLastIlluminant = 19;

/// The white point (Xn, Yn, Zn) stored with a built-in table (illuminants 1..16, observer 2 or
/// 10); false and nothing written otherwise.
bool builtinWhitePoint(int observer, int illuminant, double white[3]);

class WeightManager {
 public:
  /// Takes a reference to the process-wide user-illuminant store and loads its file from the
  /// host executable's folder (or from `folder`, which must end in '/').
  WeightManager();
  explicit WeightManager(const std::string& folder);
  /// Computes user-illuminant tables from `slots`, a read-only copy of the user illuminants
  /// shared between engines, instead of the process-wide store: no file is read and the store
  /// is not referenced. setUserIlluminant changes nothing and getUserIlluminant gives null.
  explicit WeightManager(std::shared_ptr<const UserIlluminantSlots> slots);
  virtual ~WeightManager();
  WeightManager(const WeightManager&) = delete;
  WeightManager& operator=(const WeightManager&) = delete;

  /// Observer 2 or 10, illuminant 1..19. Copies the table and white point; false (nothing
  /// copied) for an unknown combination or an unusable user illuminant.
  bool getWeightingTable(int observer, int illuminant, double table[3][43], double white[3]);
  /// Recomputes the 2° and 10° user tables from 85 values at 5 nm, 360-780 nm. False (tables
  /// unchanged) when the interpolation fails or the distribution gives K < 1e-37 or no finite
  /// weights.
  bool calculateUserWeights(const double* spd);
  /// Slots 1..3: stores the illuminant and saves the file; other slots change nothing.
  void setUserIlluminant(int slot, const std::string& name, const double* spd);
  /// True when the last setUserIlluminant() stored its illuminant and the file reached the disk;
  /// false before the first call, after a slot outside 1..3 or a null array, and after a save that
  /// failed (the illuminant is then held in memory and saved with the next successful save).
  bool lastSaveSucceeded() const { return m_lastSaveSucceeded; }
  /// The slot's name and the address of its 85 values; null for a slot outside 1..3.
  double* getUserIlluminant(int slot, std::string& name);

  /// Lagrange interpolation at x over `count` >= 3 strictly increasing abscissas: quadratic
  /// through the first or last three points at the ends, cubic through two points either side
  /// inside. False (result untouched) when no interpolating set of points exists.
  static bool interpolateLagrange(double x, double* result, const double* xs, const double* ys,
                                  int count);
  /// The same at each of `targetCount` abscissas in turn; false at the first failure.
  static bool interpolateLagrange(const double* targets, double* results, int targetCount,
                                  const double* xs, const double* ys, int count);

 private:
  double m_table2[3][43] = {};
  double m_white2[3] = {};
  double m_table10[3][43] = {};
  double m_white10[3] = {};
  IlluminantManager* m_store = nullptr;                // null with a copy of the slots
  std::shared_ptr<const UserIlluminantSlots> m_slots;  // the copy, or null
  bool m_lastSaveSucceeded = false;
};

}  // namespace tintrate
