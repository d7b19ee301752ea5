// WeightManager: weighting tables (3 × 43, 360-780 nm at 10 nm) and white points per observer
// and illuminant; user illuminants computed from their spectral power distributions.
#pragma once

#include <string>

namespace tintrate {

class WeightManager {
 public:
  /// Takes a reference to the process-wide user-illuminant store and loads its file from the
  /// host executable's folder (or from `folder`, which must end in '/').
  WeightManager();
  explicit WeightManager(const std::string& folder);
  virtual ~WeightManager();
  WeightManager(const WeightManager&) = delete;
  WeightManager& operator=(const WeightManager&) = delete;

  /// Observer 2 or 10, illuminant 1..19. Copies the table and white point; false (nothing
  /// copied) for an unknown combination or an unusable user illuminant.
  bool getWeightingTable(int observer, int illuminant, double table[3][43], double white[3]);
  /// Recomputes the 2° and 10° user tables from 85 values at 5 nm, 360-780 nm.
  bool calculateUserWeights(const double* spd);
  /// Slots 1..3; other slots change nothing.
  void setUserIlluminant(int slot, const std::string& name, const double* spd);
  /// The slot's name and the address of its 85 values; null for a slot outside 1..3.
  double* getUserIlluminant(int slot, std::string& name);

  static bool interpolateLagrange(double x, double* result, const double* xs, const double* ys,
                                  int count);
  static bool interpolateLagrange(const double* targets, double* results, int targetCount,
                                  const double* xs, const double* ys, int count);

 private:
  double m_table2[3][43] = {};
  double m_white2[3] = {};
  double m_table10[3][43] = {};
  double m_white10[3] = {};
};

}  // namespace tintrate
