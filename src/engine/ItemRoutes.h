// The routes of the item groups: each answers the codes the item table gives it, for the side
// and record of the request, and writes one value (the invalid value when it cannot be
// computed). The dispatcher (Dispatcher.cpp) calls the route of the row it looked up; the row has
// been checked to name a code of the route.
#pragma once

#include "engine/EngineContext.h"
#include "engine/ItemTable.h"

namespace tintrate::engine {

// SpaceItems.cpp: colour-space components, reflectance at a wavelength, linear grades.
/// `record1Value`, when given, also receives the value of record 1 (the request is record 0's).
void routeSpaceComponent(EngineContext& e, const Request& rq, const ItemRow& row,
                         double* record1Value = nullptr);
void routeLinearGrade(EngineContext& e, const Request& rq, const ItemRow& row);
/// Reflectance in percent at |id| nm of the record (difference: sample - target).
double wavelengthValue(EngineContext& e, bool forSample, int record, int id);

// DifferenceItems.cpp: colour differences, the metamerism index, DIN 6175-2.
/// `record1Value` as for routeSpaceComponent.
void routeDifference(EngineContext& e, const Request& rq, const ItemRow& row,
                     double* record1Value = nullptr);
void routeMetamerismIndex(EngineContext& e, const Request& rq, const ItemRow& row,
                          double* record1Value = nullptr);
void routeDin6175(EngineContext& e, const Request& rq, const ItemRow& row,
                  double* record1Value = nullptr);

// MunsellSpaces.cpp.
/// `record1Value` as for routeSpaceComponent.
void routeMunsell(EngineContext& e, const Request& rq, const ItemRow& row,
                  double* record1Value = nullptr);
/// Brings one side of the Munsell space 1700 or 1800 (first condition) up to date.
bool computeMunsell(EngineContext& e, Side side, int code);

// HazeItems.cpp.
void routeHaze(EngineContext& e, const Request& rq, const ItemRow& row);
/// The haze constants of illuminants A and C from two calibration series.
void setHazeConstant(EngineContext& e, const double* first, const double* second,
                     unsigned int count);

// IndexItems.cpp: the index calculators and the items formed from their results.
/// `record1Value` as for routeSpaceComponent.
void routeIndexCalculator(EngineContext& e, const Request& rq, const ItemRow& row,
                          double* record1Value = nullptr);
void routeDiffCalculator(EngineContext& e, const Request& rq, const ItemRow& row);
void routeGanz(EngineContext& e, const Request& rq, const ItemRow& row);
void routeAdamsNickerson(EngineContext& e, const Request& rq, const ItemRow& row);
void routeOpacity(EngineContext& e, const Request& rq, const ItemRow& row);
/// Runs a single-specimen calculator for every record of both sides into the first
/// condition's entry of its item code (and the difference when asked); false when its inputs
/// cannot be prepared.
bool runIndexCalculator(EngineContext& e, bool isDifference, IndexCalculator& calculator);

// SpectralItems.cpp.
void routeKubelkaMunk(EngineContext& e, const Request& rq, const ItemRow& row);
void routeColourTemperature(EngineContext& e, const Request& rq, const ItemRow& row);
void routeRgb(EngineContext& e, const Request& rq, const ItemRow& row);
void routeGross(EngineContext& e, const Request& rq, const ItemRow& row);
void routeYRatio(EngineContext& e, const Request& rq, const ItemRow& row);
void routeGamutArea(EngineContext& e, const Request& rq, const ItemRow& row);
void routeGamutRatio(EngineContext& e, const Request& rq, const ItemRow& row);
void routeDominantWavelength(EngineContext& e, const Request& rq, const ItemRow& row);

// StrengthItems.cpp.
/// `record1Value` as for routeSpaceComponent.
void routeStrength(EngineContext& e, const Request& rq, const ItemRow& row,
                   double* record1Value = nullptr);
void routeStrengthXyz(EngineContext& e, const Request& rq, const ItemRow& row);

}  // namespace tintrate::engine
