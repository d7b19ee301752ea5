// Tintrate: the whole public API.
#pragma once

#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"
