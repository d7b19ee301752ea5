// The tool's input readers against the floor of their work: the same text's numbers parsed
// with std::from_chars and nothing else. Each benchmark reads a batch of 43-point spectra
// (360–780 nm at 10 nm, three decimals, as spectrophotometer software writes them) held in
// memory, so disk speed does not enter; time per sample is the figure (items per second).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>

#include "SpecimenReader.h"

namespace {

constexpr int kSamples = 100000;
constexpr int kPoints = 43;

std::string makeBatch(bool cgats) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> percent(5.0, 95.0);
  std::string text;
  if (cgats) {
    text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME";
    for (int i = 0; i < kPoints; ++i) text += " SPEC_" + std::to_string(360 + 10 * i);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(kSamples) + "\nBEGIN_DATA\n";
  } else {
    text = "name";
    for (int i = 0; i < kPoints; ++i) text += "," + std::to_string(360 + 10 * i);
    text += "\n";
  }
  char cell[32];
  for (int s = 0; s < kSamples; ++s) {
    text += "s" + std::to_string(s);
    for (int i = 0; i < kPoints; ++i) {
      std::snprintf(cell, sizeof cell, cgats ? " %.3f" : ",%.3f", percent(random));
      text += cell;
    }
    text += "\n";
  }
  return cgats ? text + "END_DATA\n" : text;
}

const std::string& batch(bool cgats) {
  static const std::string csv = makeBatch(false);
  static const std::string cgatsText = makeBatch(true);
  return cgats ? cgatsText : csv;
}

// The floor: the numbers of every line parsed with std::from_chars, field by field (the name
// skipped), and nothing else: no checks, no names, no resampling.
void BM_FloorFromChars(benchmark::State& state) {
  const std::string& text = batch(false);
  for (auto _ : state) {
    double sum = 0.0;
    const char* p = text.data() + text.find('\n') + 1;
    const char* end = text.data() + text.size();
    while (p < end) {
      while (*p != ',') ++p;  // the name
      for (int i = 0; i < kPoints; ++i) {
        double value = 0.0;
        p = std::from_chars(p + 1, end, value).ptr;
        sum += value;
      }
      ++p;  // the end of the line
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void readAll(benchmark::State& state, bool cgats) {
  const std::string& text = batch(cgats);
  tintrate::cli::SpecimenBlock block;
  for (auto _ : state) {
    auto reader = tintrate::cli::openSpecimenText(cgats ? "batch.ti3" : "batch.csv", text, {});
    std::size_t count = 0;
    while (reader->read(block, 4096)) count += block.count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_ReaderCsvRows(benchmark::State& state) { readAll(state, false); }
void BM_ReaderCgats(benchmark::State& state) { readAll(state, true); }

BENCHMARK(BM_FloorFromChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCsvRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCgats)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
