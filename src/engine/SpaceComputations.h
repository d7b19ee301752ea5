// The cache's computations of the colour spaces (CIE 15): the owner of the cache rules of the
// spaces. Every item route that needs a space brings it up to date through these.
#pragma once

#include "engine/EngineContext.h"

namespace tintrate::engine {

/// Brings one side of a colour space up to date for every record (the spaces 1000 … 1600, the
/// DIN99 spaces and the colour temperature 2160); false when a space it is built from could not
/// be prepared, or when the code has no side computation.
bool computeSide(EngineContext& e, Side side, int code, int condition);
/// Brings the difference of a space (or a colour assessment, 1650 and 1660) up to date.
bool computeDifference(EngineContext& e, int code, int condition);

}  // namespace tintrate::engine
