// A colour-QC comparison: one standard, a batch of samples of any size, a list of item ids under
// up to three conditions, tolerances, and a summary from the library's statistics.
//
// The samples stream through in blocks, four at a time: a reading thread reads blocks ahead
// from the file readers; worker threads that live for the whole run take the blocks in chunks,
// parse them, compare them with the standard through the library's batch API (one
// BatchComparison each) and format their rows; the calling thread takes stock of the blocks in
// order (errors, verdicts, other sinks) and writes their rows, while a feeding thread feeds the
// library's statistics in sample order beside it (TintrateControl::addDataColumns, which
// spreads the items over a few threads). On one thread the calling thread does it all, block by
// block. Memory holds four blocks and the rows of one more being written, plus the 8 bytes per
// summarised value the statistics keep.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Catalogue.h"
#include "ReportModel.h"
#include "SpecimenReader.h"
#include "Specimens.h"
#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

/// Parses "ITEM=VALUE" (ITEM as for resolveItems). Throws InputError.
std::vector<Tolerance> parseTolerance(const Catalogue& catalogue, const std::string& text,
                                      int conditionCount);

struct RunSetup {
  Conditions conditions;
  std::vector<int> items;  ///< item ids, in report order
  std::vector<Tolerance> tolerances;
  float cmcL = 2.0f;  ///< CMC(l:c) factors of ΔE CMC and of the tolerance ellipse
  float cmcC = 1.0f;
};

/// The item ids of the default report: L*, a*, b*, C*, h, ΔL*, Δa*, Δb*, ΔC*, ΔH*, ΔE*ab,
/// ΔE CMC and ΔE00 under every condition, then the metamerism index of conditions 2 and 3.
std::vector<int> defaultItems(int conditionCount);

/// Work a run leaves to a thread of its own when it returns (giving back the memory of the
/// values its summary kept), so that the caller commits its outputs meanwhile; waited for by
/// wait() and on destruction. Where no thread can be started the work is done at once.
class AfterRun {
 public:
  AfterRun() = default;
  AfterRun(const AfterRun&) = delete;
  AfterRun& operator=(const AfterRun&) = delete;
  ~AfterRun() { wait(); }

  void start(std::function<void()> work) {
    wait();
    m_work = std::move(work);
    try {
      m_thread = std::thread([this] { m_work(); });
    } catch (const std::system_error&) {
      m_work();
    }
  }
  void wait() {
    if (m_thread.joinable()) m_thread.join();
    m_work = nullptr;
  }

 private:
  std::function<void()> m_work;
  std::thread m_thread;
};

/// How a comparison runs.
struct RunOptions {
  unsigned threads = 0;          ///< worker threads; 0: the machine's cores
  bool summary = true;           ///< feed the statistics and report the summary
  bool picture = false;          ///< rows carry the pictures' L*a*b* and L*C*h values
  std::size_t blockSize = 2048;  ///< samples per block
  /// Where given, the memory of the summary's kept values is given back on its thread after
  /// the run returns; otherwise before it returns.
  AfterRun* afterRun = nullptr;
};

struct RunTotals {
  std::size_t samples = 0;
  std::size_t passed = 0;
};

/// Specimens in blocks, in order: a file's streaming reader, or specimens held in memory.
class SpecimenStream {
 public:
  virtual ~SpecimenStream() = default;
  /// The next specimens, at most `capacity`; false (count 0) after the last.
  virtual bool read(SpecimenBlock& block, std::size_t capacity) = 0;
  virtual SpecimenKind kind() const = 0;
  /// The measured part of the 10 nm grid of spectra (0 for tristimulus values).
  virtual int firstNm() const = 0;
  virtual int lastNm() const = 0;
  /// The file, for messages.
  virtual const std::string& file() const = 0;
  /// Bytes read so far and in all, for progress (0 when unknown).
  virtual std::uint64_t bytesRead() const = 0;
  virtual std::uint64_t bytesTotal() const = 0;
  /// Whether reading calls the facade (CIELAB input converted to XYZ): such a stream is read
  /// on the thread that feeds the statistics, never beside it.
  virtual bool readsThroughFacade() const = 0;

  /// Streams of one specimen per line may hand out raw lines instead (readLines), which the
  /// workers parse (parseLines); the calling thread then takes back what each range noticed
  /// in order (account) and, after a stream's last lines, makes its end-of-file checks
  /// (finishLines). See SpecimenReader.
  virtual bool streamsLines() const { return false; }
  virtual bool readLines(RawLines& /*raw*/, std::size_t /*capacity*/) { return false; }
  virtual void parseLines(const RawLines& /*raw*/, std::size_t /*from*/, std::size_t /*to*/,
                          SpecimenBlock& /*block*/, std::size_t /*at*/,
                          ParseTally& /*tally*/) const {}
  virtual void account(const ParseTally& /*tally*/) {}
  virtual void finishLines() {}
};

std::unique_ptr<SpecimenStream> readerStream(std::unique_ptr<SpecimenReader> reader);
/// Specimens of one kind on one measured range; `name` stands for their file in messages.
/// Throws InputError unless they share kind and range.
std::unique_ptr<SpecimenStream> memoryStream(const std::string& name,
                                             std::vector<Specimen> specimens);

/// The report's columns: catalogue names and decimal places of every item.
std::vector<ItemColumn> reportColumns(const Catalogue& catalogue, const RunSetup& setup);

/// Compares the first specimen of sources[0] (the standard) with every other specimen of the
/// sources, in order, and reports through `sinks` (begin, standard, samples, end). The report's
/// title is title(name of the standard). All sources
/// must hold one kind of data on one grid. Throws InputError naming the file and line of the
/// first record that cannot be read.
RunTotals runComparison(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                        const std::function<std::string(const std::string&)>& title,
                        std::vector<std::unique_ptr<SpecimenStream>>& sources,
                        const std::vector<ReportSink*>& sinks, const RunOptions& options);

// ---- The whole report in memory ------------------------------------------------------------

struct SpecimenResult {
  std::string name;
  std::vector<double> values;               ///< one per RunSetup::items (kInvalidValue where none)
  std::array<double, 3> lab{};              ///< L*, a*, b* under condition 1, for the picture
  std::array<double, 3> lch{};              ///< L*, C*, h under condition 1
  std::vector<std::array<double, 3>> labs;  ///< L*, a*, b* under each condition
  bool pass = true;
  std::vector<int> failed;  ///< ids of the tolerances not met
};

struct Report {
  std::string title;
  RunSetup setup;
  std::vector<ItemColumn> columns;  ///< one per RunSetup::items
  SpecimenResult standard;
  std::vector<SpecimenResult> samples;
  std::vector<SummaryRow> summary;  ///< one per RunSetup::items
  int passed = 0;
  std::vector<const Specimen*> specimens;  ///< standard first, for the picture
};

/// The comparison of specimens held in memory, the whole report kept (with the pictures'
/// L*a*b* values); for small batches and tests.
Report runComparison(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                     const Specimen& standard, const std::vector<Specimen>& samples);

}  // namespace tintrate::cli
