// Fuzz harness of the user-illuminant file loader on arbitrary bytes.
//
// Each input is decoded in memory and, through the store, from a file; the store then saves and
// reloads. Checks besides the sanitizers:
// - the in-memory decoder and the file loader agree;
// - a saved file reloads completely into the same slots;
// - nothing allocated is larger than the input (run with -malloc_limit_mb to catch a length
//   field that would allocate what the file does not hold).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PrivateFolder.h"
#include "refdata/IlluminantManager.h"

namespace {

using tintrate::IlluminantManager;
using tintrate::UserIlluminantSlots;

std::string g_folder;  // a private folder of this process, ending in '/'

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "user_illuminant_fuzzer: %s\n", what);
  std::abort();
}

bool sameSlots(const UserIlluminantSlots& a, const UserIlluminantSlots& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name) return false;
    if (std::memcmp(a[i].spd.data(), b[i].spd.data(), sizeof(double) * a[i].spd.size()) != 0) {
      return false;
    }
  }
  return true;
}

UserIlluminantSlots slotsOf(IlluminantManager& store) {
  UserIlluminantSlots slots;
  for (int s = 1; s <= tintrate::kUserIlluminantSlots; ++s) {
    UserIlluminantSlots::value_type& slot = slots[static_cast<std::size_t>(s - 1)];
    const double* spd = store.getSlot(s, slot.name);
    if (spd == nullptr) fail("a slot in 1..3 has no values");
    std::memcpy(slot.spd.data(), spd, sizeof(double) * slot.spd.size());
  }
  return slots;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = tintrate::fuzz::privateFolder("tintrate-fuzz-illuminant");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // In memory.
  std::istringstream stream(bytes);
  UserIlluminantSlots decoded;
  const bool complete = tintrate::decodeUserIlluminants(stream, size, decoded);

  // Through a file, into the process-wide store.
  {
    std::ofstream out(g_folder + IlluminantManager::kFileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::error_code ignored;
  std::filesystem::remove(g_folder + IlluminantManager::kBackupFileName, ignored);
  IlluminantManager* store = IlluminantManager::getInstance();
  if (store->load(g_folder) != complete) fail("file loader and decoder disagree on completeness");
  const UserIlluminantSlots loaded = slotsOf(*store);
  if (!sameSlots(loaded, decoded)) fail("file loader and decoder read different slots");

  // Save and reload: always complete, the same slots; an incomplete file is kept as a backup.
  if (!store->save()) fail("save failed");
  if (!complete) {
    std::ifstream backup(g_folder + IlluminantManager::kBackupFileName, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(backup)),
                           std::istreambuf_iterator<char>());
    if (kept != bytes) fail("the incomplete file was not kept as the backup");
  }
  if (!store->load(g_folder)) fail("a saved file does not reload completely");
  if (!sameSlots(slotsOf(*store), loaded)) fail("a saved file reloads different slots");

  IlluminantManager::release();
  return 0;
}
