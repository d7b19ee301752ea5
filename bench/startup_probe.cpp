// Start-up probe: in a fresh process with the library already loaded (it is linked), times the
// first TintrateControl::getTintrateControl() (engine construction with its name lists,
// catalogue, customisation and user-illuminant file reads; the whole start-up from before dlopen
// is tintrate_load_probe's), then runs the QC request of BenchmarkInputs.h once and reports the
// peak resident memory of the process. tools/run_bench.sh runs it several times and prints the
// median.
//
// Output, one line: construct_us=<µs> startup_faults=<n> warm_startup_us=<µs> qc_us=<µs>
// items=<n> invalid=<n> peak_rss_kb=<kB>
// With --baseline it only reports the peak resident memory of the process with the library
// loaded but the engine not started, for comparison.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchmarkInputs.h"
#include "tintrate/TintrateControl.h"

namespace {

class ListIterator : public ItemIterator {
 public:
  explicit ListIterator(std::vector<ItemMap> items) : m_items(std::move(items)) {}
  void moveFirst() override { m_position = 0; }
  ItemMap nextItem() override { return m_items[m_position++]; }
  std::int32_t isDone() override { return m_position >= m_items.size() ? 1 : 0; }

 private:
  std::vector<ItemMap> m_items;
  std::size_t m_position = 0;
};

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--baseline") == 0) {
    std::printf("peak_rss_kb=%ld\n", peakRssKb());
    return 0;
  }
  namespace tb = tintrate::bench;
  using Clock = std::chrono::steady_clock;

  const long faults0 = minorFaults();
  const auto t0 = Clock::now();
  TintrateControl* control = TintrateControl::getTintrateControl();
  const auto t1 = Clock::now();
  const long startupFaults = minorFaults() - faults0;

  // The same construction again in the warm process: what the first call costs beyond the
  // first-touch effects (page faults, symbol binding, locale files).
  delete control;
  const auto w0 = Clock::now();
  control = TintrateControl::getTintrateControl();
  const auto w1 = Clock::now();

  ListIterator observers({ItemMap{tb::kQcObserver, "", 0}});
  ListIterator illuminants({ItemMap{tb::kQcIlluminants[0], "", 0},
                            ItemMap{tb::kQcIlluminants[1], "", 0},
                            ItemMap{tb::kQcIlluminants[2], "", 0}});
  control->setObserverAndIlluminant(&observers, &illuminants);
  control->updateColorSpaceList(BANK_DEFAULT, tb::kQcRecords);
  const tb::QcSpecimens specimens = tb::qcSpecimens();
  control->setTargetData(1, 10, 360, 780, 1, specimens.target[0], 2, specimens.target[1]);
  control->setSampleData(1, 10, 360, 780, 1, specimens.sample[0], 2, specimens.sample[1]);

  std::vector<ItemValue> items;
  for (std::int32_t id : tb::qcItemIds()) items.push_back(ItemValue{id, tintrate::kUnsetValue});
  const auto t2 = Clock::now();
  for (int record = 0; record < tb::kQcRecords; ++record) {
    for (ItemValue& item : items) item.value = tintrate::kUnsetValue;
    control->tintrate(0, record, items);
  }
  const auto t3 = Clock::now();
  int invalid = 0;
  for (const ItemValue& item : items) {
    if (item.value == tintrate::kInvalidValue || item.value == tintrate::kUnsetValue) ++invalid;
  }

  const auto us = [](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
  };
  std::printf(
      "construct_us=%.1f startup_faults=%ld warm_startup_us=%.1f qc_us=%.1f items=%zu invalid=%d "
      "peak_rss_kb=%ld\n",
      us(t1 - t0), startupFaults, us(w1 - w0), us(t3 - t2), items.size() * tb::kQcRecords, invalid,
      peakRssKb());
  return 0;
}
