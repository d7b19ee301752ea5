// A colour-QC request through the facade: target and sample with two records each, three
// conditions, about 70 items (components, the ΔE family, the metamerism index, whiteness,
// yellowness, Munsell notation and a colour strength).
// - QcRequestAfterNewSampleData: each iteration enters new sample spectra (both records) and
//   runs the request, so that every sample and difference value is computed afresh while the
//   target's values come from the cache;
// - QcRequestCached: the same request again, every value read from the cache;
// - QcRequestCachedReordered: as QcRequestCached, but the ids come in the list's order and in
//   the reverse order by turns, so that the engine decodes every id afresh at each request
//   (it keeps what it decoded for a position only while the same id comes back there);
// - NewSampleDataEntry: the data entry alone, for reference.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchmarkInputs.h"
#include "IdListIterator.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::bench::kQcIlluminants;
using tintrate::bench::kQcObserver;
using tintrate::bench::qcItemIds;
using tintrate::bench::qcSpecimens;
using tintrate::bench::QcSpecimens;

using ListIterator = tintrate::hostsupport::IdListIterator;

// The facade with the QC settings and target; returns the request's two item vectors.
TintrateControl* prepareQc(std::vector<ItemValue>& items0, std::vector<ItemValue>& items1) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  ListIterator observers({kQcObserver});
  ListIterator illuminants({kQcIlluminants[0], kQcIlluminants[1], kQcIlluminants[2]});
  control->setObserverAndIlluminant(&observers, &illuminants);
  const QcSpecimens s = qcSpecimens(0);
  control->setTargetData(1, 10, 360, 780, 0, s.target[0], 0, s.target[1]);
  control->setSampleData(1, 10, 360, 780, 0, s.sample[0], 0, s.sample[1]);
  items0.clear();
  for (int id : qcItemIds()) items0.push_back({id, tintrate::kUnsetValue});
  items1 = items0;
  return control;
}

void resetValues(std::vector<ItemValue>& items) {
  for (ItemValue& i : items) i.value = tintrate::kUnsetValue;
}

void QcRequestAfterNewSampleData(benchmark::State& state) {
  std::vector<ItemValue> items0, items1;
  TintrateControl* control = prepareQc(items0, items1);
  const QcSpecimens samples[2] = {qcSpecimens(1), qcSpecimens(2)};
  unsigned n = 0;
  for (auto _ : state) {
    const QcSpecimens& s = samples[n++ & 1];
    control->setSampleData(1, 10, 360, 780, 0, s.sample[0], 0, s.sample[1]);
    resetValues(items0);
    resetValues(items1);
    control->tintrate(0, items0, items1);
    benchmark::DoNotOptimize(items0.data());
    benchmark::DoNotOptimize(items1.data());
  }
  state.counters["items"] = static_cast<double>(items0.size() * 2);
}
BENCHMARK(QcRequestAfterNewSampleData);

void QcRequestCached(benchmark::State& state) {
  std::vector<ItemValue> items0, items1;
  TintrateControl* control = prepareQc(items0, items1);
  control->tintrate(0, items0, items1);
  for (auto _ : state) {
    resetValues(items0);
    resetValues(items1);
    control->tintrate(0, items0, items1);
    benchmark::DoNotOptimize(items0.data());
    benchmark::DoNotOptimize(items1.data());
  }
  state.counters["items"] = static_cast<double>(items0.size() * 2);
}
BENCHMARK(QcRequestCached);

void QcRequestCachedReordered(benchmark::State& state) {
  std::vector<ItemValue> items0, items1;
  TintrateControl* control = prepareQc(items0, items1);
  std::vector<ItemValue> reversed0(items0.rbegin(), items0.rend());
  std::vector<ItemValue> reversed1 = reversed0;
  control->tintrate(0, items0, items1);
  unsigned n = 0;
  for (auto _ : state) {
    const bool reverse = (n++ & 1) != 0;
    std::vector<ItemValue>& v0 = reverse ? reversed0 : items0;
    std::vector<ItemValue>& v1 = reverse ? reversed1 : items1;
    resetValues(v0);
    resetValues(v1);
    control->tintrate(0, v0, v1);
    benchmark::DoNotOptimize(v0.data());
    benchmark::DoNotOptimize(v1.data());
  }
  state.counters["items"] = static_cast<double>(items0.size() * 2);
}
BENCHMARK(QcRequestCachedReordered);

void NewSampleDataEntry(benchmark::State& state) {
  std::vector<ItemValue> items0, items1;
  TintrateControl* control = prepareQc(items0, items1);
  const QcSpecimens samples[2] = {qcSpecimens(1), qcSpecimens(2)};
  unsigned n = 0;
  for (auto _ : state) {
    const QcSpecimens& s = samples[n++ & 1];
    control->setSampleData(1, 10, 360, 780, 0, s.sample[0], 0, s.sample[1]);
  }
}
BENCHMARK(NewSampleDataEntry);

}  // namespace
