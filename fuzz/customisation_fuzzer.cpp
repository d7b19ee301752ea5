// Fuzz harness of the customisation-file reader on arbitrary text. Checks besides the
// sanitizers: every setting stays finite, and a file with no key line changes nothing.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "PrivateFolder.h"
#include "refdata/Customisation.h"

namespace {

// Set once in LLVMFuzzerInitialize; every input then overwrites this same file.
std::string g_path;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "customisation_fuzzer: %s\n", what);
  std::abort();
}

// The settings are listed by hand, so a new one is checked for NaN and infinity only once it is
// added here.
bool allFinite(const tintrate::Customisation& c) {
  const double values[] = {
      c.orvalleKL,   c.orvalleKC,   c.orvalleKH,   c.orvalleP,    c.orvalleQ,    c.orvalleR,
      c.orvalleS,    c.cgvWet520_1, c.cgvWet520_2, c.cgvWet540_1, c.cgvWet540_2, c.cgvWet560_1,
      c.cgvWet560_2, c.cgvDry520_1, c.cgvDry520_2, c.cgvDry540_1, c.cgvDry540_2, c.cgvDry560_1,
      c.cgvDry560_2, c.ashWet1,     c.ashWet2,     c.ashDry1,     c.ashDry2};
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // privateFolder's result already ends in '/', so the file name is appended directly.
  g_path = tintrate::fuzz::privateFolder("tintrate-fuzz-ctm") + tintrate::kCustomisationFileName;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    // The inner scope closes the stream, so the bytes are flushed before readCustomisation opens
    // the file; trunc drops the previous input's text.
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tintrate::Customisation settings;
  if (!tintrate::readCustomisation(g_path, settings)) fail("an existing file could not be read");
  if (!allFinite(settings)) fail("a setting is not finite");

  // No line starting with '#': nothing may change.
  bool keyLine = size > 0 && data[0] == '#';
  // Byte 0 was tested above, so each later '#' needs a newline just before it: "a\n#b" sets
  // keyLine at i = 2, "a#b" never does. Empty input leaves it false and must keep the defaults.
  for (std::size_t i = 1; i < size && !keyLine; ++i)
    keyLine = data[i - 1] == '\n' && data[i] == '#';
  const tintrate::Customisation defaults;
  if (!keyLine && std::memcmp(&settings, &defaults, sizeof settings) != 0) {
    fail("a file without key lines changed a setting");
  }
  return 0;
}
