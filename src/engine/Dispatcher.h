// The item dispatcher: decodes an id, looks its code up in the item table and runs the route of
// the row. An id whose code has no row (or a row that routes nowhere) leaves the value unchanged.
#pragma once

#include "engine/EngineContext.h"

namespace tintrate::engine {

/// Writes the value of item `id` for the side (isTarget non-zero: the target) and record into
/// *value; leaves it for an id that names nothing.
void calculateItem(EngineContext& e, int isTarget, int record, int id, double* value);
/// calculateItem for record 0 into *value0 and record 1 into *value1 (if not null), decoding
/// the id once.
void calculateItemPair(EngineContext& e, int isTarget, int id, double* value0, double* value1);

}  // namespace tintrate::engine
