// Placeholder; replaced by the statistics.
#include "statistics/CalculateStatistics.h"

#include "tintrate/TintrateControl.h"

CalculateStatistics::CalculateStatistics() {}
CalculateStatistics::~CalculateStatistics() {}
void CalculateStatistics::setCalculateStyle(const int&, bool) {}
void CalculateStatistics::clearData(const int&) {}
void CalculateStatistics::clearAverageData() {}
void CalculateStatistics::addData(const int&, const int&, const double&, const int&) {}
bool CalculateStatistics::IsStatistics(int, int) { return false; }
#define TINTRATE_STUB_GETTER(name)                                           \
  int CalculateStatistics::name(const int&, const int&, double& result) { \
    result = tintrate::kInvalidValue;                                      \
    return 0;                                                              \
  }
TINTRATE_STUB_GETTER(getMax)
TINTRATE_STUB_GETTER(getMin)
TINTRATE_STUB_GETTER(getRange)
TINTRATE_STUB_GETTER(getAverage)
TINTRATE_STUB_GETTER(getVariance)
TINTRATE_STUB_GETTER(getStdDiv)
TINTRATE_STUB_GETTER(getNGCount)
TINTRATE_STUB_GETTER(getOKPercent)
TINTRATE_STUB_GETTER(getNonUniformity)
int CalculateStatistics::get3StdDiv(const int&, const int&, double& result, bool) {
  result = tintrate::kInvalidValue;
  return 0;
}
