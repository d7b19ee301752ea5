// Fuzz harness of the tool's argument parsing: the input's first byte picks the parser and the
// number of selected conditions, the rest is the argument's text. Parsers: observer, illuminant,
// output format, item (short names, NAME@N, ids), tolerance ITEM=VALUE, numbers.
//
// Besides the sanitizers, the harness checks that a parser either throws InputError or returns
// what it promises: an observer of 2 or 10; an available illuminant; item ids of a selected
// condition (or wavelength and spectral ids) that the library answers; a finite non-negative
// tolerance; a finite number.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Comparison.h"
#include "Errors.h"
#include "Numbers.h"
#include "ReportWriter.h"
#include "tintrate/TintrateControl.h"

namespace {

using namespace tintrate::cli;

TintrateControl* g_control = nullptr;
const Catalogue* g_catalogue = nullptr;

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "cli_arguments_fuzzer: %s (argument \"%s\")\n", what, text.c_str());
  std::abort();
}

void checkItem(int id, int conditions, const std::string& text) {
  const int magnitude = id < 0 ? -id : id;
  if (magnitude >= 301 && magnitude <= 999) return;
  const int condition = conditionOf(id);
  if (condition < 1 || condition > conditions) fail("an item of no selected condition", text);
  if (!g_control->isEntryColorSpace(codeOf(id)) && g_catalogue->shortName(codeOf(id)).empty()) {
    // An id typed by the user need not be in the catalogue; a name must be.
    int typed = 0;
    if (!parseInt(text, typed)) fail("a short name resolved to a code not in the catalogue", text);
  }
}

void parse(std::uint8_t selector, const std::string& text) {
  const int conditions = 1 + (selector >> 4) % 3;
  switch (selector % 7) {
    case 0: {
      const int observer = parseObserver(text);
      if (observer != 2 && observer != 10) fail("an observer other than 2 or 10", text);
      break;
    }
    case 1: {
      const Illuminant i = resolveIlluminant(*g_control, text);
      if (!g_control->isAvailableIlluminant(i.id)) fail("an unavailable illuminant", text);
      break;
    }
    case 2:
      parseFormat(text);
      break;
    case 3:
      for (const int id : resolveItems(*g_catalogue, text, conditions)) {
        if (id == INT_MIN) fail("INT_MIN as an item", text);
        checkItem(id, conditions, text);
      }
      break;
    case 4:
      for (const Tolerance& t : parseTolerance(*g_catalogue, text, conditions)) {
        if (!std::isfinite(t.limit) || t.limit < 0) fail("a tolerance limit out of range", text);
        checkItem(t.id, conditions, text.substr(0, text.rfind('=')));
      }
      break;
    case 5: {
      double value = 0.0;
      if (parseDouble(text, value)) {
        if (!std::isfinite(value)) fail("a number that is not finite", text);
        (void)formatFixed(value, selector % 7);
        (void)roundTo(value, 3);
      }
      break;
    }
    default: {
      int value = 0;
      if (parseInt(text, value)) (void)formatShortest(value);
      (void)trim(text);
      (void)displayWidth(text);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_control = TintrateControl::getTintrateControl();
  g_catalogue = new Catalogue(*g_control);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    parse(data[0], text);
  } catch (const InputError&) {
    // The tool reports it and exits with the usage status.
  }
  return 0;
}
