// The item dispatcher: decodes an id, finds its row in the item table and runs the row's route.
// Spectral ids (no condition) reach only the K/S and absorbance route.
#include "engine/Dispatcher.h"

#include "engine/ItemRoutes.h"

namespace tintrate::engine {
namespace {

// Every case returns a void call, so a kNone row leaves *rq.value as the caller set it. There is
// no default case: a route added to the enum but not here would also write nothing. The calls name
// no second output, so one call serves one record.
void route(EngineContext& e, const Request& rq, const ItemRow& row) {
  switch (row.route) {
    case Route::kNone:
      return;
    case Route::kSpaceComponent:
      return routeSpaceComponent(e, rq, row);
    case Route::kLinearGrade:
      return routeLinearGrade(e, rq, row);
    case Route::kDifference:
      return routeDifference(e, rq, row);
    case Route::kMetamerismIndex:
      return routeMetamerismIndex(e, rq, row);
    case Route::kDin6175:
      return routeDin6175(e, rq, row);
    case Route::kMunsell:
      return routeMunsell(e, rq, row);
    case Route::kHaze:
      return routeHaze(e, rq, row);
    case Route::kGanz:
      return routeGanz(e, rq, row);
    case Route::kAdamsNickerson:
      return routeAdamsNickerson(e, rq, row);
    case Route::kOpacity:
      return routeOpacity(e, rq, row);
    case Route::kIndexCalculator:
      return routeIndexCalculator(e, rq, row);
    case Route::kDiffCalculator:
      return routeDiffCalculator(e, rq, row);
    case Route::kKubelkaMunk:
      return routeKubelkaMunk(e, rq, row);
    case Route::kColourTemperature:
      return routeColourTemperature(e, rq, row);
    case Route::kRgb:
      return routeRgb(e, rq, row);
    case Route::kGross:
      return routeGross(e, rq, row);
    case Route::kYRatio:
      return routeYRatio(e, rq, row);
    case Route::kGamutArea:
      return routeGamutArea(e, rq, row);
    case Route::kGamutRatio:
      return routeGamutRatio(e, rq, row);
    case Route::kDominantWavelength:
      return routeDominantWavelength(e, rq, row);
    case Route::kStrength:
      return routeStrength(e, rq, row);
    case Route::kStrengthXyz:
    case Route::kStrengthPseudoXyz:
      return routeStrengthXyz(e, rq, row);
  }
}

}  // namespace

// Decodes the id on each call and writes at most one value. An id that names nothing keeps the
// caller's old value rather than getting kInvalidValue, so preset *value if the two must be told
// apart.
void calculateItem(EngineContext& e, int isTarget, int record, int id, double* value) {
  if (value == nullptr) return;
  const PlannedItem item = planItem(id);
  // Zero selects the sample and any other number the target. This matters for negative codes:
  // routeIndexCalculator, for one, gives the difference on the sample side and kInvalidValue on
  // the target side.
  const bool forSample = isTarget == 0;
  switch (item.shape) {
    case IdShape::kNothing:
      return;
    // A wavelength plan has a null row, so it has to be answered here, before the row is
    // dereferenced below.
    case IdShape::kWavelength:
      *value = wavelengthValue(e, forSample, record, id);
      return;
    case IdShape::kSpectral:
    case IdShape::kCondition:
      break;
  }
  // planItem sets the spectral and condition shapes only together with a non-null row, which is
  // what allows *item.row.
  route(e, Request{forSample, record, item.condition, item.code, item.index, value}, *item.row);
}

void calculateItemPair(EngineContext& e, int isTarget, int id, double* value0, double* value1) {
  calculatePlannedPair(e, planItem(id), isTarget, value0, value1);
}

void calculatePlannedPair(EngineContext& e, const PlannedItem& item, int isTarget, double* value0,
                          double* value1) {
  const bool forSample = isTarget == 0;
  switch (item.shape) {
    case IdShape::kNothing:
      return;
    case IdShape::kWavelength:
      // Each output is tested on its own, so a caller may ask for either record alone.
      if (value0 != nullptr) *value0 = wavelengthValue(e, forSample, 0, item.id);
      if (value1 != nullptr) *value1 = wavelengthValue(e, forSample, 1, item.id);
      return;
    case IdShape::kSpectral:
    case IdShape::kCondition:
      break;
  }
  const ItemRow* row = item.row;
  // Routes whose entry holds every record answer both records at once: the entry is brought up
  // to date once and both records are read from it.
  if (value0 != nullptr) {
    const Request rq{forSample, 0, item.condition, item.code, item.index, value0};
    // The cases that return hand value1 on, null or not, and skip the record 1 step below; falling
    // through would compute that record twice.
    switch (item.route) {
      case Route::kSpaceComponent:
        return routeSpaceComponent(e, rq, *row, value1);
      case Route::kDifference:
        return routeDifference(e, rq, *row, value1);
      case Route::kMetamerismIndex:
        return routeMetamerismIndex(e, rq, *row, value1);
      case Route::kDin6175:
        return routeDin6175(e, rq, *row, value1);
      case Route::kMunsell:
        return routeMunsell(e, rq, *row, value1);
      case Route::kIndexCalculator:
        return routeIndexCalculator(e, rq, *row, value1);
      case Route::kStrength:
        return routeStrength(e, rq, *row, value1);
      // Other routes run once per record. For kHaze both runs give the same number, since
      // routeHaze reads records 0 and 1 together and ignores rq.record.
      default:
        route(e, rq, *row);
        break;
    }
  }
  // Reached after the default case, or for any route when value0 is null; record 1 then goes
  // through the single-record call.
  if (value1 != nullptr) {
    route(e, Request{forSample, 1, item.condition, item.code, item.index, value1}, *row);
  }
}

}  // namespace tintrate::engine
