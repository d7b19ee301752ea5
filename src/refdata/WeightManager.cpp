// Placeholder; replaced by the weighting tables and the user-illuminant computation.
#include "refdata/WeightManager.h"

namespace tintrate {
WeightManager::WeightManager() {}
WeightManager::WeightManager(const std::string& /*folder*/) {}
WeightManager::~WeightManager() {}
bool WeightManager::getWeightingTable(int, int, double[3][43], double[3]) { return false; }
bool WeightManager::calculateUserWeights(const double*) { return false; }
void WeightManager::setUserIlluminant(int, const std::string&, const double*) {}
double* WeightManager::getUserIlluminant(int, std::string&) { return nullptr; }
bool WeightManager::interpolateLagrange(double, double*, const double*, const double*, int) {
  return false;
}
bool WeightManager::interpolateLagrange(const double*, double*, int, const double*, const double*,
                                        int) {
  return false;
}
}  // namespace tintrate
