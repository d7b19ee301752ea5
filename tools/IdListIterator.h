// An ItemIterator over a fixed list of ids, as a host implements it: the observer and illuminant
// lists handed to TintrateControl::setObserverAndIlluminant by the engine's answer generator, the
// tests and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tintrate/TintrateControl.h"

namespace tintrate::hostsupport {

class IdListIterator : public ItemIterator {
 public:
  explicit IdListIterator(std::vector<int> ids) : m_ids(std::move(ids)) {}
  void moveFirst() override { m_at = 0; }
  ItemMap nextItem() override {
    ItemMap m;
    if (m_at < m_ids.size()) m.id = m_ids[m_at++];
    return m;
  }
  std::int32_t isDone() override { return m_at >= m_ids.size() ? 1 : 0; }

 private:
  std::vector<int> m_ids;
  std::size_t m_at = 0;
};

}  // namespace tintrate::hostsupport
