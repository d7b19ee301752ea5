// Writes the engine's recorded answers (see tools/EngineGolden.h) to the file named by the first
// argument, or to standard output.
// Usage: gen_engine_golden [tests/engine/golden/engine_golden.txt]
#include <cstdio>
#include <string>

#include "EngineGolden.h"

int main(int argc, char** argv) {
  const std::string text = tintrate::golden::goldenText();
  std::FILE* out = argc > 1 ? std::fopen(argv[1], "wb") : stdout;
  if (out == nullptr) {
    std::fprintf(stderr, "gen_engine_golden: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "gen_engine_golden: write failed\n");
    return 1;
  }
  return 0;
}
