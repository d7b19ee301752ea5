// Reference data of a batch comparison, read once before any worker starts.
#include "batch/BatchReference.h"

#include <cstdint>
#include <fstream>

namespace tintrate::batch {

namespace {

// The slots of the process-wide store, or of the folder's file when no store exists.
UserIlluminantSlots readUserIlluminants(const std::string& folder) {
  UserIlluminantSlots slots;
  if (IlluminantManager* store = IlluminantManager::getExistingInstance()) {
    for (int slot = 1; slot <= kUserIlluminantSlots; ++slot) {
      UserIlluminantSlot& copy = slots[static_cast<std::size_t>(slot - 1)];
      if (const double* spd = store->getSlot(slot, copy.name)) {
        std::copy(spd, spd + kUserIlluminantPoints, copy.spd.begin());
      }
    }
    IlluminantManager::release();
    return slots;
  }
  std::ifstream in(folder + IlluminantManager::kFileName, std::ios::binary | std::ios::ate);
  if (!in) return slots;
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0 && in) decodeUserIlluminants(in, static_cast<std::uint64_t>(size), slots);
  return slots;
}

}  // namespace

BatchReference readBatchReference(const std::string& folder) {
  BatchReference reference;
  readCustomisation(folder + kCustomisationFileName, reference.customisation);
  reference.userIlluminants =
      std::make_shared<const UserIlluminantSlots>(readUserIlluminants(folder));
  return reference;
}

}  // namespace tintrate::batch
