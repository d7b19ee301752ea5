// The tool's input readers against the floor of their work: the same text's numbers parsed
// with std::from_chars and nothing else. Each benchmark reads a batch of 43-point spectra
// (360–780 nm at 10 nm, three decimals, as spectrophotometer software writes them) held in
// memory, so disk speed does not enter; time per sample is the figure (items per second).
// The reading thread of `compare` (the lines of a file handed out unparsed, in blocks) is
// measured on ten copies of the batch in a file of the temporary folder, against reading that
// file and nothing else. Beside them the CSV report's rows (41 values with two decimals, as
// the default report under three illuminants has them) against std::to_chars writing the
// same values.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "ReportWriter.h"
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

// Copies of the batch's data lines in one file of the temporary folder, removed when the
// benchmark ends: ten copies make a file larger than the processor's caches, as the batches
// `compare` is given are.
constexpr int kCopies = 10;
struct BatchFile {
  explicit BatchFile(bool cgats)
      : path((std::filesystem::temp_directory_path() /
              (cgats ? "tintrate-reading-bench.ti3" : "tintrate-reading-bench.csv"))
                 .string()) {
    const std::string& text = batch(cgats);
    const std::size_t data = text.find(cgats ? "\nBEGIN_DATA\n" : "\n") + (cgats ? 12 : 1);
    const std::size_t end = cgats ? text.rfind("END_DATA") : text.size();
    std::string header = text.substr(0, data);
    if (cgats) {
      const std::string sets = "NUMBER_OF_SETS " + std::to_string(kSamples);
      header.replace(header.find(sets), sets.size(),
                     "NUMBER_OF_SETS " + std::to_string(kSamples * kCopies));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fputs(header.c_str(), file) >= 0;
    for (int k = 0; k < kCopies && written; ++k) {
      written = std::fwrite(text.data() + data, 1, end - data, file) == end - data;
    }
    if (cgats && written) written = std::fputs("END_DATA\n", file) >= 0;
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      throw std::runtime_error("cannot write " + path);
    }
  }
  ~BatchFile() { std::filesystem::remove(path); }
  std::string path;
};

// The reading thread of `compare`: the file's data lines handed out in blocks of 2048 as raw
// lines for the workers to parse (the header read once per iteration), into four blocks in
// turn as the tool's pipeline has them. The file is in the page cache after its first read,
// so the figure is the reading thread's own work.
void readRawLines(benchmark::State& state, bool cgats) {
  const BatchFile file(cgats);
  tintrate::cli::RawLines raws[4];
  for (auto _ : state) {
    auto reader = tintrate::cli::openSpecimenReader(file.path, {});
    std::size_t count = 0;
    bool failed = false;
    for (std::size_t k = 0; reader->readLines(raws[k % 4], 2048); ++k) {
      count += raws[k % 4].count;
      failed = failed || raws[k % 4].error != nullptr;
    }
    if (count != std::size_t{kSamples} * kCopies || failed) {
      state.SkipWithError("the file was not read whole");
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kCopies);
}

void BM_ReadingThreadCsv(benchmark::State& state) { readRawLines(state, false); }
void BM_ReadingThreadCgats(benchmark::State& state) { readRawLines(state, true); }

// Its floor: the same file read in 1 MiB pieces into one buffer, nothing else.
void BM_FloorReadFile(benchmark::State& state) {
  const BatchFile file(false);
  std::vector<char> buffer(std::size_t{1} << 20);
  for (auto _ : state) {
    std::FILE* in = std::fopen(file.path.c_str(), "rb");
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::size_t bytes = 0;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) bytes += n;
    std::fclose(in);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kCopies);
}

constexpr int kColumns = 41;

// Report values of the magnitudes a comparison gives: L*, a*, b*, C*, h and their differences.
const std::vector<double>& reportValues() {
  static const std::vector<double> values = [] {
    std::mt19937 random(2);
    std::uniform_real_distribution<double> lightness(20.0, 95.0), axis(-60.0, 60.0),
        hue(0.0, 360.0), difference(-3.0, 3.0);
    std::vector<double> v;
    for (int s = 0; s < kSamples; ++s) {
      for (int c = 0; c < kColumns; ++c) {
        const int kind = c % 13;
        v.push_back(kind == 0   ? lightness(random)
                    : kind < 4  ? axis(random)
                    : kind == 4 ? hue(random)
                                : difference(random));
      }
    }
    return v;
  }();
  return values;
}

// The floor: every value written by std::to_chars with two decimals, a comma before each.
void BM_FloorToChars(benchmark::State& state) {
  const std::vector<double>& values = reportValues();
  std::string text;
  for (auto _ : state) {
    text.clear();
    char buffer[64];
    for (int s = 0; s < kSamples; ++s) {
      char* p = buffer;
      for (int c = 0; c < kColumns; ++c) {
        *p++ = ',';
        p = std::to_chars(p, buffer + sizeof buffer, values[s * kColumns + c],
                          std::chars_format::fixed, 2)
                .ptr;
        if (p > buffer + 32) {
          text.append(buffer, p);
          p = buffer;
        }
      }
      text.append(buffer, p);
      text += '\n';
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_WriterCsvRows(benchmark::State& state) {
  using namespace tintrate::cli;
  const std::vector<double>& values = reportValues();
  const std::string path =
      (std::filesystem::temp_directory_path() / "tintrate-writer-bench.csv").string();
  const auto out = OutputFile::open(path);  // never committed: removed at the end
  const auto writer = makeReportWriter(Format::kCsv, *out);
  ReportHeader header;
  for (int c = 0; c < kColumns; ++c) {
    ItemColumn column;
    column.id = c;
    column.heading = "c" + std::to_string(c);
    column.decimals = 2;
    header.columns.push_back(column);
  }
  writer->begin(header);
  std::vector<std::string> names;
  for (int s = 0; s < kSamples; ++s) names.push_back("s" + std::to_string(s + 1));
  std::string text;
  for (auto _ : state) {
    text.clear();
    for (int s = 0; s < kSamples; ++s) {
      ReportRow row;
      row.name = names[static_cast<std::size_t>(s)];
      row.values = std::span<const double>(values.data() + s * kColumns, kColumns);
      writer->formatSample(row, text);
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(BM_FloorFromChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterCsvRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCsvRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCgats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingThreadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingThreadCgats)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
