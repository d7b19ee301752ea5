// The reads of the engine context: one value of a cache store, the invalid value outside the
// records and stores that exist.
#include "engine/EngineContext.h"

namespace tintrate::engine {

double EngineContext::readSpaceValue(int condition, int code, int record, Side side,
                                     int component) {
  if (!recordInCount(record) || condition < 0 || condition >= kConditionCount || component < 0 ||
      component > 2 || SpaceCache::spaceSlotOf(code) == SpaceCache::kNoSlot) {
    return kInvalidValue;
  }
  return cache->spaces(condition, code)[record].value[side][component];
}

double EngineContext::readItemValue(int code, bool isDifference, bool forSample, int record) {
  if (!recordInCount(record) || SpaceCache::slotOf(code) == SpaceCache::kNoSlot) {
    return kInvalidValue;
  }
  const ValueTriple& v = cache->values(0, code)[record];
  if (isDifference) return forSample ? v[kDifference] : kInvalidValue;
  return v[forSample ? kSample : kTarget];
}

}  // namespace tintrate::engine
