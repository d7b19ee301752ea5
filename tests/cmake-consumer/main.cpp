// A host of the installed library: selects D65/10°, enters a target and a sample spectrum and
// asks for L* of the target and ΔE*ab of the sample. Exit status 0 when both are computed.
#include <tintrate/tintrate.h>

#include <cstdio>
#include <vector>

namespace {

class List : public ItemIterator {
 public:
  explicit List(std::vector<ItemMap> items) : m_items(std::move(items)) {}
  void moveFirst() override { m_next = 0; }
  ItemMap nextItem() override { return m_next < m_items.size() ? m_items[m_next++] : ItemMap{}; }
  std::int32_t isDone() override { return m_next >= m_items.size(); }

 private:
  std::vector<ItemMap> m_items;
  std::size_t m_next = 0;
};

}  // namespace

int main() {
  TintrateControl* control = TintrateControl::getTintrateControl();
  List observer({{10, "10", 0}});
  List illuminants({{4, "D65", 0}});
  control->setObserverAndIlluminant(&observer, &illuminants);

  std::vector<double> target(43), sample(43);  // percent, 360..780 nm at 10 nm
  for (int i = 0; i < 43; ++i) {
    target[i] = 20.0 + 0.5 * i;
    sample[i] = 21.0 + 0.5 * i;
  }
  control->setTargetData(1, 10, 360, 780, 0, target);
  control->setSampleData(1, 10, 360, 780, 0, sample);

  std::vector<ItemValue> targetItems{{11101, tintrate::kUnsetValue}};
  std::vector<ItemValue> sampleItems{{-16000, tintrate::kUnsetValue}};
  control->tintrate(1, targetItems);
  control->tintrate(0, sampleItems);
  const double lightness = targetItems[0].value;
  const double deltaE = sampleItems[0].value;
  std::printf("L* %.2f, dE*ab %.2f\n", lightness, deltaE);
  const bool computed = lightness != tintrate::kInvalidValue &&
                        lightness != tintrate::kUnsetValue && deltaE != tintrate::kInvalidValue &&
                        deltaE != tintrate::kUnsetValue;
  return computed ? 0 : 1;
}
