// Load probe: the library's start-up as a host sees it, in a fresh process: from before dlopen
// of the shared library to the first TintrateControl::getTintrateControl() returning (loading,
// relocation, static initialisers, the engine's construction with its locale set-up, name lists,
// catalogue, customisation and user-illuminant files).
//
// Output, one line: load_us=<dlopen alone, µs> startup_us=<dlopen to the first control, µs>
// With --setlocale it instead times the first setlocale(LC_ALL, "") of a fresh process, which the
// engine's construction includes, so that its share can be told apart: setlocale_us=<µs>.
// Usage: tintrate_load_probe [--setlocale] [path/to/libtintrate.so]
#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// TintrateControl::getTintrateControl(), a static member: a plain function returning a pointer.
constexpr const char* kGetControl = "_ZN15TintrateControl18getTintrateControlEv";

}  // namespace

int main(int argc, char** argv) {
  const char* library = TINTRATE_LIBRARY_PATH;
  bool setlocaleOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--setlocale") == 0) {
      setlocaleOnly = true;
    } else {
      library = argv[i];
    }
  }
  if (setlocaleOnly) {
    const auto t0 = Clock::now();
    std::setlocale(LC_ALL, "");
    const auto t1 = Clock::now();
    std::printf("setlocale_us=%.1f\n", microseconds(t1 - t0));
    return 0;
  }
  const auto t0 = Clock::now();
  void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
  const auto t1 = Clock::now();
  if (handle == nullptr) {
    std::fprintf(stderr, "tintrate_load_probe: %s\n", dlerror());
    return 1;
  }
  using GetControl = void* (*)();
  const auto getControl = reinterpret_cast<GetControl>(dlsym(handle, kGetControl));
  if (getControl == nullptr) {
    std::fprintf(stderr, "tintrate_load_probe: %s\n", dlerror());
    return 1;
  }
  void* control = getControl();
  const auto t2 = Clock::now();
  if (control == nullptr) return 1;
  std::printf("load_us=%.1f startup_us=%.1f\n", microseconds(t1 - t0), microseconds(t2 - t0));
  return 0;
}
