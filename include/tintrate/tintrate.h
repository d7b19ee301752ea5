// Tintrate: the whole public API.
#pragma once

#include "tintrate/ArrayRoutines.h"
#include "tintrate/BatchComparison.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"
#include "tintrate/Resampling.h"
#include "tintrate/TintrateControl.h"
