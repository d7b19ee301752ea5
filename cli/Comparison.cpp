#include "Comparison.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "Errors.h"
#include "Numbers.h"
#include "tintrate/BatchComparison.h"

namespace tintrate::cli {

namespace {

constexpr int kConditionStep = 10000;
constexpr int kStatisticsSet = 1;
constexpr int kPass = 0;
constexpr int kFail = 1;
constexpr int kNotJudged = 3;
// Threads that feed the statistics of a block, at most. The statistics adopt the columns the
// workers wrote, so feeding is one pass over the values in registers: on one thread it takes
// less than half of the writing thread's time (measured on 15 cores, 1 M samples), and helpers
// beside it gained nothing while competing with the workers.
constexpr unsigned kStatisticsThreads = 1;
constexpr std::uint64_t kProgressBytes = std::uint64_t{1} << 24;  // inputs that show progress
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// Codes of the default report, in column order.
constexpr int kDefaultCodes[] = {1101,  1102,  1103,  1202,  1203,  -1101, -1102,
                                 -1103, -1202, -1203, -6000, -6001, -6003};
constexpr int kMetamerismCode = 2100;
// The pictures' coordinates, computed after the report's columns when a picture is drawn:
// L*, a*, b* under each condition, then C*, h under condition 1.
constexpr int kLabCodes[] = {1101, 1102, 1103};
constexpr int kChromaHue1[] = {11202, 11203};

// Workers of a run on all cores (no thread count given): the cores less one in five. The
// pipeline's own threads (reading, taking stock and writing, feeding the statistics) pace the
// run, and workers on every core take their cores away whenever a block wakes them all; measured
// on 15 cores, 12 workers finish 10-15 % sooner than 15, and on 8 cores 7 sooner than 8.
unsigned defaultWorkers() {
  const unsigned cores = BatchComparison::defaultThreadCount();
  return cores - cores / 5;
}

std::vector<int> pictureIds(int conditions) {
  std::vector<int> ids;
  for (int n = 1; n <= conditions; ++n) {
    for (const int code : kLabCodes) ids.push_back(kConditionStep * n + code);
  }
  ids.insert(ids.end(), std::begin(kChromaHue1), std::end(kChromaHue1));
  return ids;
}

// Progress on standard error by bytes read, when it is a terminal and the input is large.
class Progress {
 public:
  explicit Progress(std::uint64_t total)
      : m_total(total), m_enabled(total >= kProgressBytes && isatty(STDERR_FILENO) != 0) {}
  void update(std::uint64_t read) {
    if (!m_enabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < kProgressInterval) return;
    m_last = now;
    std::fprintf(stderr, "\rtintrate: %3d %% of %.1f MB read", percent(read),
                 static_cast<double>(m_total) / 1e6);
    m_shown = true;
  }
  void finish() {
    if (m_shown)
      std::fprintf(stderr, "\rtintrate: 100 %% of %.1f MB read\n",
                   static_cast<double>(m_total) / 1e6);
  }

 private:
  int percent(std::uint64_t read) const {
    return m_total == 0 ? 100
                        : static_cast<int>(std::min<std::uint64_t>(100, 100 * read / m_total));
  }
  std::uint64_t m_total;
  bool m_enabled;
  bool m_shown = false;
  std::chrono::steady_clock::time_point m_last{};
};

// The tolerances on each column, in the order given.
struct Criterion {
  std::vector<std::vector<double>> limits;  // per column

  Criterion(const RunSetup& setup) : limits(setup.items.size()) {
    for (const Tolerance& t : setup.tolerances) {
      for (std::size_t i = 0; i < setup.items.size(); ++i) {
        if (setup.items[i] == t.id) limits[i].push_back(t.limit);
      }
    }
  }
  // The judgement of a value against column i's tolerances (the last one given decides).
  int judgement(std::size_t i, double value) const {
    int judged = kNotJudged;
    for (const double limit : limits[i]) {
      judged = value != kInvalidValue && std::fabs(value) <= limit ? kPass : kFail;
    }
    return judged;
  }
  // The verdict of one row: whether it passes, and the ids of the tolerances not met.
  bool verdict(const double* values, const std::vector<int>& ids, std::vector<int>& failed) const {
    failed.clear();
    for (std::size_t i = 0; i < limits.size(); ++i) {
      for (const double limit : limits[i]) {
        if (!(values[i] != kInvalidValue && std::fabs(values[i]) <= limit))
          failed.push_back(ids[i]);
      }
    }
    return failed.empty();
  }
};

// A run of values a block's workers write once, to touch its pages.
struct TouchSpan {
  double* values;
  std::size_t count;
};

// Rows of specimens being compared: the specimens, their values (rows × width), verdicts and
// the pictures' L*a*b* (rows × conditions).
struct Rows {
  SpecimenBlock block;
  std::vector<double> results;
  std::vector<unsigned char> pass;
  std::vector<std::vector<int>> failed;
  std::vector<std::array<double, 3>> labs;
};

// One block of samples on its way through the pipeline.
struct Job {
  SpecimenStream* source = nullptr;
  std::size_t first = 0;  // sample number of the block's first specimen
  // The block's rows; the workers keep the rows of their chunks in rows of their own instead
  // when nothing reads them after the chunk is formatted (see Pipeline::process).
  Rows rows;
  std::vector<std::size_t> bounds;         // chunk c holds rows [bounds[c], bounds[c + 1])
  std::size_t nextChunk = 0;               // the next chunk a worker takes (under the pool's lock)
  std::size_t chunksLeft = 0;              // chunks not yet done (under the pool's lock)
  std::vector<std::string> texts;          // per chunk: the formatted rows
  std::vector<std::size_t> formattedBy;    // per chunk: the worker whose string texts[c] is
  std::vector<std::size_t> passed;         // per chunk: rows that pass
  std::vector<std::exception_ptr> errors;  // per chunk: what went wrong, or null
  bool lines = false;                      // raw lines, parsed by the workers
  RawLines raw;
  std::vector<ParseTally> tallies;     // per chunk
  std::exception_ptr pending;          // what stopped the reading after this block
  std::vector<SpecimenStream*> ended;  // streams that ended before this block
  // The values of the report's columns that keep statistics, column by column (the k-th such
  // column at k × rows), in memory of the block's own that the statistics keep a reference to,
  // and their judgements where tolerances are given.
  std::shared_ptr<double[]> columns;
  std::vector<int> judgements;
  std::vector<TouchSpan> touch;  // memory of a later block, touched by the first chunk's worker
  std::uint64_t bytesRead = 0;   // of all sources, once the block was read
  // The stages on threads of their own (writing, feeding) that have not yet done with the block.
  mutable std::atomic<int> stagesLeft{0};
};

// Sizes `block` for n rows that parseLines fills (the vectors keep their room).
void sizeForLines(SpecimenBlock& block, std::size_t n) {
  if (block.names.size() < n) block.names.resize(n);
  if (block.lines.size() < n) block.lines.resize(n);
  block.values.resize(n * block.stride());
}

// What a row holds beyond the report's columns.
struct RowLayout {
  std::size_t columns = 0;     // the report's columns
  std::size_t width = 0;       // values per row
  std::size_t conditions = 0;  // L*a*b* triples per row; 0 without pictures
};

// The pictures' values of row r, copied into the rows' L*a*b* store.
void keepLabs(Rows& rows, std::size_t r, const RowLayout& layout) {
  if (layout.conditions == 0) return;
  const double* extra = rows.results.data() + r * layout.width + layout.columns;
  for (std::size_t c = 0; c < layout.conditions; ++c) {
    rows.labs[r * layout.conditions + c] = {extra[3 * c], extra[3 * c + 1], extra[3 * c + 2]};
  }
}

// The report row of row r of `rows`, sample number `index`, read from `source`.
ReportRow rowOf(const Rows& rows, std::size_t r, const RowLayout& layout, std::size_t index,
                const SpecimenStream& source) {
  ReportRow row;
  row.index = index;
  row.name = rows.block.names[r];
  const double* values = rows.results.data() + r * layout.width;
  row.values = std::span<const double>(values, layout.columns);
  if (layout.conditions > 0) {
    const double* chromaHue = values + layout.columns + 3 * layout.conditions;
    row.labs = std::span<const std::array<double, 3>>(rows.labs.data() + r * layout.conditions,
                                                      layout.conditions);
    row.lab = row.labs.front();
    row.lch = {row.lab[0], chromaHue[0], chromaHue[1]};
  }
  if (rows.block.kind == SpecimenKind::kSpectrum) {
    const int first = source.firstNm();
    const int last = source.lastNm();
    const double* grid = rows.block.valuesOf(r);
    row.spectrum =
        std::span<const double>(grid + (first - kGridFirstNm) / kGridStepNm,
                                static_cast<std::size_t>((last - first) / kGridStepNm + 1));
    row.spectrumStart = first;
  }
  row.pass = rows.pass[r] != 0;
  row.failed = rows.failed[r];
  return row;
}

// Worker threads that live for the whole run and take the chunks of the blocks handed to them,
// block by block in the order given: a worker that finishes early goes on with the next block
// instead of waiting for the others. Stopped and joined on destruction, also when the calling
// thread leaves by an exception (blocks still queued are then left undone).
class ChunkPool {
 public:
  using Work = std::function<void(Job&, std::size_t chunk, std::size_t worker)>;

  ChunkPool(std::size_t workers, Work work) : m_work(std::move(work)) {
    for (std::size_t w = 0; w < workers; ++w) m_threads.emplace_back([this, w] { loop(w); });
  }
  ~ChunkPool() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_ready.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  // Hands a block (its chunks split) to the workers. It wakes one sleeping worker at most:
  // waking them all here costs the submitting thread, a serial stage, a few hundred
  // microseconds a block; the workers wake each other instead (loop).
  void submit(Job& job) {
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      job.nextChunk = 0;
      job.chunksLeft = job.errors.size();
      if (job.chunksLeft == 0) return;
      m_queue.push_back(&job);
      wake = m_sleeping > 0;
    }
    if (wake) m_ready.notify_one();
  }
  // Waits until every chunk of a submitted block is done.
  void wait(Job& job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&job] { return job.chunksLeft == 0; });
  }

 private:
  // A worker that takes a chunk while others are left wakes up to kWakeFanOut sleeping
  // workers, so that all are at work after a few rounds of wake-ups spread over the workers.
  static constexpr std::size_t kWakeFanOut = 2;

  void loop(std::size_t worker) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      if (!m_stop && m_queue.empty()) {
        ++m_sleeping;
        m_ready.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        --m_sleeping;
      }
      if (m_stop) return;
      Job& job = *m_queue.front();
      const std::size_t chunk = job.nextChunk++;
      const std::size_t untaken = job.errors.size() - job.nextChunk;
      if (untaken == 0) m_queue.pop_front();
      // Chunks left to take, as far as waking is concerned.
      const std::size_t left =
          m_queue.empty() ? 0 : (untaken == 0 || m_queue.size() > 1 ? kWakeFanOut : untaken);
      const std::size_t wake = std::min({kWakeFanOut, m_sleeping, left});
      lock.unlock();
      for (std::size_t i = 0; i < wake; ++i) m_ready.notify_one();
      m_work(job, chunk, worker);
      lock.lock();
      if (--job.chunksLeft == 0) m_done.notify_all();
    }
  }

  Work m_work;
  std::mutex m_mutex;
  std::condition_variable m_ready;  // a block was queued, or stop
  std::condition_variable m_done;   // a block was finished
  std::deque<Job*> m_queue;         // blocks with chunks not yet taken, in order
  std::size_t m_sleeping = 0;       // workers waiting for a block
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

// The blocks read ahead by the reading thread: it reads block k into slot k % kSlots once the
// calling thread has written block k - kSlots; stopped on destruction.
class ReadAhead {
 public:
  static constexpr std::size_t kSlots = 4;

  // The reading thread: waits for a free slot; false when stopped.
  bool awaitSlot(std::size_t k) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stop || k < m_written + kSlots; });
    return !m_stop;
  }
  // The reading thread: block k was read (or, with `last`, the reading ended before it).
  void publish(bool last, std::exception_ptr error = nullptr) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (last) {
        m_ended = true;
        m_error = error;
      } else {
        ++m_read;
      }
    }
    m_changed.notify_all();
  }
  // The calling thread: whether block k was read (false: the reading ended before it).
  bool awaitBlock(std::size_t k) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return k < m_read || m_ended; });
    if (k < m_read) return true;
    if (m_error) std::rethrow_exception(m_error);
    return false;
  }
  // A stage (writing the rows, feeding the statistics) is done with a block: its slot is free
  // once every stage is. The stages take the blocks in order, so the slots are freed in order.
  void done(std::atomic<int>& stagesLeft) {
    if (stagesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) freed();
  }
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
  }

 private:
  void freed() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      ++m_written;
    }
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_read = 0;     // blocks read
  std::size_t m_written = 0;  // blocks every stage is done with
  bool m_ended = false;
  bool m_stop = false;
  std::exception_ptr m_error;  // what the reading thread threw outside a block
};

// One stage of the blocks handed to it, in order, on a thread of its own (feeding the
// statistics). Once done with a block it tells the read-ahead, which frees
// the block's slot when every stage is done with it. After the work fails on a block it does
// nothing more but still lets the slots go, and gives the error back to the calling thread.
class BlockStage {
 public:
  using Work = std::function<void(const Job&)>;

  BlockStage(ReadAhead& ahead, Work work)
      : m_work(std::move(work)), m_ahead(ahead), m_thread([this] { loop(); }) {}
  ~BlockStage() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  BlockStage(const BlockStage&) = delete;
  BlockStage& operator=(const BlockStage&) = delete;

  void push(const Job& job) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(&job);
    }
    m_changed.notify_all();
  }
  // Rethrows the error of the work that failed.
  void check() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error) std::rethrow_exception(m_error);
  }
  // Waits until every block handed over is done; rethrows the error of the work that failed.
  void finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    if (m_error) std::rethrow_exception(m_error);
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopped
      const Job& job = *m_queue.front();
      m_queue.pop_front();
      m_busy = true;
      const bool failed = m_error != nullptr;
      lock.unlock();
      std::exception_ptr error;
      if (!failed) {
        try {
          m_work(job);
        } catch (...) {
          error = std::current_exception();
        }
      }
      m_ahead.done(job.stagesLeft);
      lock.lock();
      if (error) m_error = error;
      m_busy = false;
      m_changed.notify_all();
    }
  }

  Work m_work;
  ReadAhead& m_ahead;
  std::mutex m_mutex;
  std::condition_variable m_changed;  // a block queued or done, or stop
  std::deque<const Job*> m_queue;
  bool m_busy = false;  // a block is being worked on
  bool m_stop = false;
  std::exception_ptr m_error;
  std::thread m_thread;  // last: starts once the members above exist
};

// Fresh memory for the statistics' columns of each block, carved from large slabs, so that the
// C library maps memory once a slab instead of once a block: a mapping takes the process's
// memory lock for writing, which stalls every other thread's page faults. Each block gets a
// region on page bounds. The worker of a full block's first chunk touches the pages of the region
// kAhead blocks later: a page faulted by several threads at once costs every one of them the
// fault, and these are faulted by one thread while none writes them (the block kAhead later takes
// its slot only once this one is done). One thread a region, not the block's workers sharing it:
// a region lies within one or two page tables, whose lock the workers' faults would contend for
// (measured on 15 threads: a quarter less system time). The first chunk is taken first, so its
// longer work does not delay the block's end. The first kAhead regions, and
// those after short blocks (the end of a source), are faulted where they are written, so that a
// small batch touches no memory it does not use. A region keeps its slab alive.
class ColumnSlabs {
 public:
  static constexpr std::size_t kSlabValues = std::size_t{1} << 23;  // 64 MiB
  static constexpr std::size_t kPageValues = 512;                   // 4 KiB, or part of a page
  static constexpr std::size_t kAhead = ReadAhead::kSlots;

  // The region of `values` for the next block, and in `touch` the region its workers touch
  // when `full`.
  std::shared_ptr<double[]> take(std::size_t values, bool full, std::vector<TouchSpan>& touch) {
    touch.clear();
    if (values == 0) return nullptr;
    const std::size_t size = (values + kPageValues - 1) / kPageValues * kPageValues;
    if (size != m_size) {
      m_ahead.clear();  // regions of another size: begin again
      m_size = size;
    }
    while (m_ahead.size() < kAhead + 1) {
      m_ahead.push_back(carve(size));
      if (full && m_ahead.size() == kAhead + 1) touch.push_back({m_ahead.back().get(), size});
    }
    std::shared_ptr<double[]> region = std::move(m_ahead.front());
    m_ahead.pop_front();
    return region;
  }

  struct Slab {
    std::shared_ptr<double[]> memory;
    std::size_t values;
  };

  // Every slab made, for release(); the regions handed out keep theirs alive.
  std::vector<Slab> takeSlabs() {
    m_ahead.clear();
    m_slab.reset();
    return std::move(m_slabs);
  }

  // Gives the slabs' memory back to the system on up to `threads` threads at once, for the
  // slabs nothing else holds a part of any more, and frees them: the system's own teardown of a
  // process's memory at exit runs on one thread.
  static void release(std::vector<Slab> slabs, unsigned threads) {
#ifdef __linux__
    // Whole pages within the slabs, in pieces the threads take in turn.
    constexpr std::size_t kPieceBytes = std::size_t{16} << 20;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::vector<std::pair<char*, std::size_t>> pieces;
    for (const Slab& slab : slabs) {
      if (pageSize <= 0 || slab.memory.use_count() != 1) continue;
      const auto page = static_cast<std::uintptr_t>(pageSize);
      const auto begin = reinterpret_cast<std::uintptr_t>(slab.memory.get());
      const std::uintptr_t first = (begin + page - 1) / page * page;
      const std::uintptr_t last = (begin + slab.values * sizeof(double)) / page * page;
      for (std::uintptr_t at = first; at < last; at += kPieceBytes)
        pieces.emplace_back(reinterpret_cast<char*>(at),
                            std::min<std::size_t>(kPieceBytes, last - at));
    }
    std::atomic<std::size_t> next{0};
    const auto give = [&] {
      for (std::size_t i = next++; i < pieces.size(); i = next++)
        (void)::madvise(pieces[i].first, pieces[i].second, MADV_DONTNEED);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < pieces.size(); ++t) {
      try {
        helpers.emplace_back(give);
      } catch (const std::system_error&) {
        break;  // the threads there are do the rest
      }
    }
    give();
    for (std::thread& helper : helpers) helper.join();
#else
    (void)threads;
#endif
    slabs.clear();
  }

 private:
  std::shared_ptr<double[]> carve(std::size_t size) {
    if (m_slab == nullptr || m_end - m_used < size) {
      // Not value-initialised: pages are touched where said above. Room to start on a page.
      const std::size_t values = std::max(kSlabValues, size) + kPageValues;
      m_slab = std::make_shared_for_overwrite<double[]>(values);
      m_slabs.push_back({m_slab, values});
      const auto address = reinterpret_cast<std::uintptr_t>(m_slab.get());
      const std::size_t pageBytes = kPageValues * sizeof(double);
      m_used = (pageBytes - address % pageBytes) % pageBytes / sizeof(double);
      m_end = values;
    }
    std::shared_ptr<double[]> region(m_slab, m_slab.get() + m_used);
    m_used += size;
    return region;
  }

  std::vector<Slab> m_slabs;         // every slab made
  std::shared_ptr<double[]> m_slab;  // the one regions are carved from
  std::size_t m_used = 0;            // values of the slab handed out, or skipped to start on a page
  std::size_t m_end = 0;             // values in the slab
  std::size_t m_size = 0;            // values per region
  std::deque<std::shared_ptr<double[]>> m_ahead;  // the regions of the next blocks, in order
};

// What a worker keeps from chunk to chunk: the rows of its chunk (when it keeps them itself)
// and the strings it formats rows into, given back to it once written (several at once: the
// rows of a block are written while the workers format the next ones). The strings keep their
// room, so formatting allocates nothing once the run is under way.
struct WorkerState {
  Rows rows;

  std::string takeText() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (spare.empty()) return std::string();
    std::string text = std::move(spare.back());
    spare.pop_back();
    text.clear();
    return text;
  }
  void giveText(std::string&& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    spare.push_back(std::move(text));
  }

 private:
  std::mutex mutex;
  std::vector<std::string> spare;
};

constexpr std::size_t kNoWorker = static_cast<std::size_t>(-1);

class Pipeline {
 public:
  Pipeline(TintrateControl& control, const RunSetup& setup, const RunOptions& options,
           std::vector<std::unique_ptr<SpecimenStream>>& sources,
           const std::vector<ReportSink*>& sinks)
      : m_control(control),
        m_setup(setup),
        m_options(options),
        m_sources(sources),
        m_sinks(sinks),
        m_criterion(setup),
        m_columns(setup.items.size()),
        m_pictureIds(options.picture
                         ? pictureIds(static_cast<int>(setup.conditions.illuminants.size()))
                         : std::vector<int>()),
        m_layout{m_columns, m_columns + m_pictureIds.size(),
                 options.picture ? setup.conditions.illuminants.size() : 0},
        m_width(m_layout.width),
        m_threads(options.threads == 0 ? defaultWorkers() : options.threads),
        m_statisticsThreads(std::min(m_threads, kStatisticsThreads)),
        m_spectral(sources.front()->kind() == SpecimenKind::kSpectrum) {
    for (std::size_t i = 0; i < m_columns && options.summary; ++i) {
      if (!control.IsStatistics(setup.items[i], kStatisticsSet)) continue;
      m_statisticsColumns.push_back(i);
      m_statisticsIds.push_back(setup.items[i]);
    }
    for (ReportSink* sink : sinks) {
      if (m_formatter == nullptr) m_formatter = dynamic_cast<TextReportSink*>(sink);
    }
    m_textOnly = sinks.size() == 1 && m_formatter != nullptr;
    BatchSettings settings;
    settings.observer = setup.conditions.observer;
    for (const Illuminant& i : setup.conditions.illuminants) settings.illuminants.push_back(i.id);
    settings.cmcL = setup.cmcL;
    settings.cmcC = setup.cmcC;
    settings.items = setup.items;
    settings.items.insert(settings.items.end(), m_pictureIds.begin(), m_pictureIds.end());
    for (unsigned w = 0; w < m_threads; ++w) {
      m_batches.push_back(std::make_unique<BatchComparison>(settings));
      m_workers.push_back(std::make_unique<WorkerState>());
    }
    for (const auto& source : sources) {
      m_totalBytes += source->bytesTotal();
      m_readOnMain = m_readOnMain || source->readsThroughFacade();
    }
  }

  // Reads the standard (the first specimen of the first source), begins the report and
  // reports the standard.
  void readStandard(ReportHeader& header,
                    const std::function<std::string(const std::string&)>& title) {
    SpecimenStream& first = *m_sources.front();
    Job job;
    if (!first.read(job.rows.block, 1)) throw InputError(first.file(), 0, "the file holds no data");
    job.source = &first;
    m_standard.assign(job.rows.block.values.begin(), job.rows.block.values.end());
    job.rows.results.assign(m_width, kInvalidValue);
    if (m_spectral) {
      m_batches.front()->standardSpectrumValues(m_standard.data(), job.rows.results.data());
    } else {
      m_batches.front()->standardTristimulusValues(m_standard.data(), job.rows.results.data());
    }
    header.title = title(job.rows.block.names.front());
    for (ReportSink* sink : m_sinks) sink->begin(header);
    job.rows.pass = {1};
    job.rows.failed.resize(1);
    job.rows.labs.resize(m_layout.conditions);
    keepLabs(job.rows, 0, m_layout);
    const ReportRow row = rowOf(job.rows, 0, m_layout, 0, first);
    for (ReportSink* sink : m_sinks) sink->standard(row);
    m_next = 1;
  }

  // After the summary: the statistics set is emptied and the memory of its kept values given
  // back on the run's threads, instead of by the system's teardown at exit on one thread; on
  // the caller's thread after the run, where it gives one.
  void releaseStatistics() {
    if (!m_options.summary || m_threads <= 1) return;
    m_control.clearData(kStatisticsSet);
    std::vector<ColumnSlabs::Slab> slabs = m_slabs.takeSlabs();
    const unsigned threads = m_threads;
    if (m_options.afterRun != nullptr) {
      m_options.afterRun->start([slabs = std::move(slabs), threads]() mutable {
        ColumnSlabs::release(std::move(slabs), threads);
      });
    } else {
      ColumnSlabs::release(std::move(slabs), threads);
    }
  }

  RunTotals run() {
    Progress progress(m_totalBytes);
    if (m_threads <= 1) {
      Job job;
      while (fill(job)) {
        split(job, 1);
        for (std::size_t c = 0; c < job.errors.size(); ++c) process(job, c, 0);
        consume(job, progress);
      }
    } else {
      // The worker threads take chunks of the blocks in order while this thread writes the
      // blocks they finished and feeds their statistics.
      Job jobs[ReadAhead::kSlots];
      ChunkPool pool(m_threads, [this](Job& job, std::size_t chunk, std::size_t worker) {
        process(job, chunk, worker);
      });
      if (m_readOnMain) {
        // A reader that calls the facade: this thread reads too, between the blocks it writes.
        std::size_t read = 0;
        bool ended = false;
        for (std::size_t k = 0;; ++k) {
          while (!ended && read < k + ReadAhead::kSlots) {
            Job& job = jobs[read % ReadAhead::kSlots];
            if (fill(job)) {
              split(job, chunksOf(job.rows.block.count));
              pool.submit(job);
              ++read;
            } else {
              ended = true;
            }
          }
          if (k == read) break;
          Job& job = jobs[k % ReadAhead::kSlots];
          pool.wait(job);
          consume(job, progress);
        }
      } else {
        // A reading thread reads ahead into the free slots and hands each block to the pool.
        ReadAhead ahead;
        std::thread reader([&] {
          try {
            for (std::size_t k = 0; ahead.awaitSlot(k); ++k) {
              Job& job = jobs[k % ReadAhead::kSlots];
              if (!fill(job)) break;
              split(job, chunksOf(job.rows.block.count));
              pool.submit(job);
              ahead.publish(false);
            }
            ahead.publish(true);
          } catch (...) {
            ahead.publish(true, std::current_exception());
          }
        });
        // Stops and joins the reading thread before the pool and the blocks go, also when
        // writing fails.
        struct Join {
          ReadAhead& ahead;
          std::thread& thread;
          ~Join() {
            ahead.stop();
            thread.join();
          }
        } join{ahead, reader};
        // This thread writes the formatted rows of the blocks once it has taken stock of them
        // (one hand-over less on the way of every block), and a feeding thread feeds their
        // statistics beside it, the only calls of the facade while the blocks go through; the
        // slot of a block is free once both are done with it.
        std::optional<BlockStage> feeder;
        if (m_options.summary) feeder.emplace(ahead, [this](const Job& job) { feed(job); });
        std::vector<std::string> texts;  // the rows being written, out of their block's slot
        std::vector<std::size_t> formattedBy;
        for (std::size_t k = 0; ahead.awaitBlock(k); ++k) {
          if (feeder) feeder->check();
          Job& job = jobs[k % ReadAhead::kSlots];
          pool.wait(job);
          consume(job, progress, false, false);
          // The rows leave the slot (their strings swapped with those written last, whose room
          // the workers use again), so that the slot is free for the next block while they are
          // written.
          texts.swap(job.texts);
          formattedBy.swap(job.formattedBy);
          job.stagesLeft.store(feeder ? 2 : 1, std::memory_order_relaxed);
          if (feeder) feeder->push(job);
          ahead.done(job.stagesLeft);
          if (m_formatter != nullptr) m_formatter->writeSamples(texts);
          giveBack(texts, formattedBy);
        }
        if (feeder) feeder->finish();
      }
    }
    progress.finish();
    return m_totals;
  }

 private:
  // The next block of specimens of the sources, in order; false after the last.
  bool fill(Job& job) {
    job.lines = false;
    job.pending = nullptr;
    job.ended.clear();
    job.rows.block.count = 0;
    if (m_failed) return false;
    try {
      for (; m_current < m_sources.size(); ++m_current) {
        SpecimenStream& source = *m_sources[m_current];
        bool got = false;
        if (source.streamsLines()) {
          got = source.readLines(job.raw, m_options.blockSize);
          if (got) {
            // Sized here, filled by the workers.
            job.lines = true;
            job.rows.block.kind = source.kind();
            job.rows.block.count = job.raw.count;
            if (!m_textOnly) sizeForLines(job.rows.block, job.raw.count);
            if (job.raw.error) {
              job.pending = job.raw.error;
              m_failed = true;
            }
          } else {
            job.ended.push_back(&source);
          }
        } else {
          got = source.read(job.rows.block, m_options.blockSize);
        }
        if (got) {
          job.source = &source;
          job.first = m_next;
          m_next += job.rows.block.count;
          m_bytesRead = 0;
          for (const auto& s : m_sources) m_bytesRead += s->bytesRead();
          job.bytesRead = m_bytesRead;
          return true;
        }
      }
    } catch (...) {
      job.pending = std::current_exception();
      job.lines = false;
      job.rows.block.count = 0;
      m_failed = true;
      return true;
    }
    return !job.ended.empty();
  }

  // Rows per chunk: small enough that the workers share a block evenly, large enough that
  // taking a chunk costs nothing beside its work.
  static constexpr std::size_t kChunkRows = 32;
  // Values of a column in a cache line of 64 bytes.
  static constexpr std::size_t kLineRows = 64 / sizeof(double);

  // The chunks of a block of n rows: about four per worker.
  std::size_t chunksOf(std::size_t n) const {
    const std::size_t chunks =
        std::min<std::size_t>(4 * m_threads, (n + kChunkRows - 1) / kChunkRows);
    return std::max<std::size_t>(chunks, n == 0 ? 0 : 1);
  }

  void split(Job& job, std::size_t chunks) {
    const std::size_t n = job.rows.block.count;
    if (n == 0) chunks = 0;
    job.bounds.resize(chunks + 1);
    // Chunks begin on a multiple of kLineRows: the workers of neighbouring chunks then write
    // no cache line of a statistics column both.
    for (std::size_t c = 0; c <= chunks; ++c)
      job.bounds[c] = c == chunks ? n : n * c / chunks / kLineRows * kLineRows;
    job.errors.assign(chunks, nullptr);
    job.tallies.assign(chunks, ParseTally());
    job.texts.resize(chunks);
    job.formattedBy.assign(chunks, kNoWorker);
    job.passed.assign(chunks, 0);
    if (!ownRows(job)) sizeRows(job.rows, n);
    // A fresh buffer each block: the statistics keep the columns of the blocks before.
    const std::size_t kept = m_statisticsColumns.size();
    job.columns = m_slabs.take(n == 0 ? 0 : std::max(n, m_options.blockSize) * kept,
                               n >= m_options.blockSize, job.touch);
    job.judgements.resize(m_setup.tolerances.empty() ? 0 : n * kept);
  }

  // Whether the workers keep the rows of a block's chunks in rows of their own: when they parse
  // the lines themselves and nothing reads the rows after they are formatted (the one sink is
  // the text report). A worker's rows stay in its core's caches from chunk to chunk, while the
  // block's arrays pass from core to core with the chunks, and every row written there first
  // waits for the cache line from the core that wrote it last.
  bool ownRows(const Job& job) const { return job.lines && m_textOnly; }

  void sizeRows(Rows& rows, std::size_t n) const {
    rows.results.resize(n * m_width);
    rows.pass.resize(n);
    rows.failed.resize(n);
    rows.labs.resize(n * m_layout.conditions);
  }

  // Parses, compares and formats the rows of one chunk, with the engine of worker w.
  void process(Job& job, std::size_t chunk, std::size_t w) noexcept {
    try {
      const std::size_t from = job.bounds[chunk], to = job.bounds[chunk + 1];
      if (from == to) return;
      // The chunk's rows: rows [from, to) of the block, or [0, to − from) of the worker's own.
      const bool own = ownRows(job);
      Rows& rows = own ? m_workers[w]->rows : job.rows;
      const std::size_t base = own ? from : 0;
      if (own) {
        rows.block.kind = job.rows.block.kind;
        rows.block.count = to - from;
        sizeForLines(rows.block, to - from);
        if (rows.pass.size() < to - from) sizeRows(rows, to - from);
      }
      if (job.lines) {
        ParseTally tally;  // on this thread's stack: the chunks' entries share cache lines
        try {
          job.source->parseLines(job.raw, from, to, rows.block, from - base, tally);
        } catch (...) {
          job.tallies[chunk] = std::move(tally);  // what the lines before the error noticed
          throw;
        }
        job.tallies[chunk] = std::move(tally);
      }
      const double* samples = rows.block.valuesOf(from - base);
      double* results = rows.results.data() + (from - base) * m_width;
      if (m_spectral) {
        m_batches[w]->compareSpectra(m_standard.data(), samples, to - from, results, 1);
      } else {
        m_batches[w]->compareTristimulus(m_standard.data(), samples, to - from, results, 1);
      }
      std::size_t passed = 0;
      for (std::size_t r = from - base; r < to - base; ++r) {
        const bool pass =
            m_criterion.verdict(rows.results.data() + r * m_width, m_setup.items, rows.failed[r]);
        rows.pass[r] = pass ? 1 : 0;
        passed += pass ? 1 : 0;
        keepLabs(rows, r, m_layout);
      }
      job.passed[chunk] = passed;
      if (m_options.summary)
        keepColumns(job, rows.results.data() + (from - base) * m_width, from, to);
      if (m_formatter == nullptr) return;
      // Formatted into a string of this worker's own, given back to it once written.
      std::string text = m_workers[w]->takeText();
      for (std::size_t r = from; r < to; ++r) {
        m_formatter->formatSample(rowOf(rows, r - base, m_layout, job.first + r, *job.source),
                                  text);
      }
      job.texts[chunk] = std::move(text);
      job.formattedBy[chunk] = w;
    } catch (...) {
      job.errors[chunk] = std::current_exception();
    }
  }

  // The formatted rows of a block, once written, back to the workers that formatted them.
  void giveBack(std::vector<std::string>& texts, const std::vector<std::size_t>& formattedBy) {
    for (std::size_t c = 0; c < texts.size(); ++c) {
      if (c < formattedBy.size() && formattedBy[c] != kNoWorker) {
        m_workers[formattedBy[c]]->giveText(std::move(texts[c]));
      }
      texts[c].clear();
    }
  }

  // Rows [from, to) of the statistics' columns copied column by column, with their judgements;
  // `results` holds row `from`.
  void keepColumns(Job& job, const double* results, std::size_t from, std::size_t to) const {
    const std::size_t n = job.rows.block.count;
    if (from == 0) {
      for (const TouchSpan& span : job.touch) {
        const std::size_t pages = span.count / ColumnSlabs::kPageValues;
        for (std::size_t p = 0; p < pages; ++p) span.values[p * ColumnSlabs::kPageValues] = 0.0;
      }
    }
    for (std::size_t k = 0; k < m_statisticsColumns.size(); ++k) {
      const std::size_t i = m_statisticsColumns[k];
      double* column = job.columns.get() + k * n;
      // Each value judged as it is copied: the column's memory is fresh, and reading it back
      // waits for the stores.
      if (job.judgements.empty() || m_criterion.limits[i].empty()) {
        for (std::size_t r = from; r < to; ++r) column[r] = results[(r - from) * m_width + i];
        if (!job.judgements.empty())
          std::fill(job.judgements.begin() + k * n + from, job.judgements.begin() + k * n + to,
                    kNotJudged);  // no tolerance on this column
        continue;
      }
      int* judged = job.judgements.data() + k * n;
      for (std::size_t r = from; r < to; ++r) {
        const double value = results[(r - from) * m_width + i];
        column[r] = value;
        judged[r] = m_criterion.judgement(i, value);
      }
    }
  }

  // Writes the rows of a block in order and feeds the statistics (the calling thread).
  // Without `write` the formatted rows are left to the caller, without `feeds` the statistics
  // to the feeding thread.
  void consume(Job& job, Progress& progress, bool write = true, bool feeds = true) {
    // Errors in input order: a stream that ended before the block, the block's own lines,
    // then what stopped the reading after them.
    // The notes of the lines before an error are given as a serial read gives them.
    for (SpecimenStream* stream : job.ended) stream->finishLines();
    for (std::size_t w = 0; w < job.errors.size(); ++w) {
      if (job.lines) job.source->account(job.tallies[w]);
      if (job.errors[w]) std::rethrow_exception(job.errors[w]);
    }
    if (job.pending) std::rethrow_exception(job.pending);
    if (m_formatter != nullptr && write) {
      m_formatter->writeSamples(job.texts);
      giveBack(job.texts, job.formattedBy);
    }
    const std::size_t n = job.rows.block.count;
    if (m_options.summary && feeds) feed(job);
    for (const std::size_t passed : job.passed) m_totals.passed += passed;
    if (!m_textOnly) {
      for (std::size_t r = 0; r < n; ++r) {
        const ReportRow row = rowOf(job.rows, r, m_layout, job.first + r, *job.source);
        for (ReportSink* sink : m_sinks) {
          if (sink != m_formatter) sink->sample(row);
        }
      }
    }
    m_totals.samples += n;
    progress.update(job.bytesRead);
  }

  // Feeds the statistics of a block: every column at once, each item's values in sample order,
  // the columns spread over the library's threads; without tolerances no value is judged. The
  // statistics keep the block's columns instead of copying them.
  void feed(const Job& job) {
    m_control.addDataColumns(kStatisticsSet, m_statisticsIds.data(), m_statisticsIds.size(),
                             std::shared_ptr<const double[]>(job.columns),
                             job.judgements.empty() ? nullptr : job.judgements.data(),
                             job.rows.block.count, m_statisticsThreads);
  }

  TintrateControl& m_control;
  const RunSetup& m_setup;
  const RunOptions& m_options;
  std::vector<std::unique_ptr<SpecimenStream>>& m_sources;
  const std::vector<ReportSink*>& m_sinks;
  TextReportSink* m_formatter = nullptr;
  Criterion m_criterion;
  std::size_t m_columns;
  std::vector<int> m_pictureIds;  // computed after the columns, for the pictures
  RowLayout m_layout;
  std::size_t m_width;
  unsigned m_threads;
  unsigned m_statisticsThreads;  // threads that feed the statistics of a block
  // The report's columns whose items keep statistics, and their ids (none without a summary).
  std::vector<std::size_t> m_statisticsColumns;
  std::vector<int> m_statisticsIds;
  ColumnSlabs m_slabs;  // the statistics' columns of the blocks, taken by the reading thread
  bool m_spectral;
  std::vector<std::unique_ptr<BatchComparison>> m_batches;  // one per worker
  std::vector<std::unique_ptr<WorkerState>> m_workers;      // one per worker
  std::vector<double> m_standard;
  std::size_t m_current = 0;  // the source being read
  std::size_t m_next = 0;     // sample number of the next specimen read
  std::uint64_t m_totalBytes = 0;
  std::uint64_t m_bytesRead = 0;
  bool m_readOnMain = false;  // a reader calls the facade: no reading thread beside this one
  bool m_textOnly = false;    // the text report is the only sink: no row is read after formatting
  bool m_failed = false;      // reading stopped at an error
  RunTotals m_totals;
};

const char* kindName(SpecimenKind kind) {
  return kind == SpecimenKind::kSpectrum ? "spectra" : "tristimulus values";
}

// All sources hold one kind of data on one measured range.
void checkSameGrid(const std::vector<std::unique_ptr<SpecimenStream>>& sources) {
  const SpecimenStream& first = *sources.front();
  for (const auto& source : sources) {
    if (source->kind() != first.kind()) {
      throw InputError(source->file() + " holds " + kindName(source->kind()) + " while " +
                       first.file() + " holds " + kindName(first.kind()) +
                       "; all specimens must be of one kind");
    }
    if (source->firstNm() != first.firstNm() || source->lastNm() != first.lastNm()) {
      throw InputError(source->file() + " is measured on " + std::to_string(source->firstNm()) +
                       "-" + std::to_string(source->lastNm()) + " nm but " + first.file() + " on " +
                       std::to_string(first.firstNm()) + "-" + std::to_string(first.lastNm()) +
                       " nm; all specimens must share one wavelength range");
    }
  }
}

// A file's streaming reader.
class ReaderStream final : public SpecimenStream {
 public:
  explicit ReaderStream(std::unique_ptr<SpecimenReader> reader) : m_reader(std::move(reader)) {}
  bool read(SpecimenBlock& block, std::size_t capacity) override {
    return m_reader->read(block, capacity);
  }
  SpecimenKind kind() const override { return m_reader->kind(); }
  int firstNm() const override { return m_reader->measuredFirstNm(); }
  int lastNm() const override { return m_reader->measuredLastNm(); }
  const std::string& file() const override { return m_reader->path(); }
  std::uint64_t bytesRead() const override { return m_reader->bytesRead(); }
  std::uint64_t bytesTotal() const override { return m_reader->fileSize(); }
  bool readsThroughFacade() const override {
    return m_reader->data() == ColourData::kLab || m_reader->data() == ColourData::kLch;
  }
  bool streamsLines() const override { return m_reader->streamsLines(); }
  bool readLines(RawLines& raw, std::size_t capacity) override {
    return m_reader->readLines(raw, capacity);
  }
  void parseLines(const RawLines& raw, std::size_t from, std::size_t to, SpecimenBlock& block,
                  std::size_t at, ParseTally& tally) const override {
    m_reader->parseLines(raw, from, to, block, at, tally);
  }
  void account(const ParseTally& tally) override { m_reader->account(tally); }
  void finishLines() override { m_reader->finishLines(); }

 private:
  std::unique_ptr<SpecimenReader> m_reader;
};

// Specimens in memory, put on the library's grid as the readers do: the measured end values
// carried outward.
class MemoryStream final : public SpecimenStream {
 public:
  MemoryStream(std::string name, std::vector<Specimen> specimens)
      : m_name(std::move(name)), m_specimens(std::move(specimens)) {
    cli::checkSameGrid(m_specimens);
    if (!m_specimens.empty() && m_specimens.front().spectrum) {
      m_first = m_specimens.front().spectrum->start;
      m_last = m_specimens.front().spectrum->end;
    }
  }
  bool read(SpecimenBlock& block, std::size_t capacity) override {
    block.kind = kind();
    block.count = std::min(capacity, m_specimens.size() - m_next);
    block.names.resize(block.count);
    block.lines.assign(block.count, 0);
    block.values.resize(block.count * block.stride());
    for (std::size_t i = 0; i < block.count; ++i) {
      const Specimen& s = m_specimens[m_next + i];
      block.names[i] = s.name;
      double* out = block.values.data() + i * block.stride();
      if (s.spectrum) {
        const std::vector<double>& percent = s.spectrum->percent;
        for (std::size_t k = 0; k < kGridPoints; ++k) {
          const int nm = kGridFirstNm + kGridStepNm * static_cast<int>(k);
          const int at = std::clamp(nm, s.spectrum->start, s.spectrum->end);
          out[k] = percent[static_cast<std::size_t>((at - s.spectrum->start) / kGridStepNm)];
        }
      } else {
        std::copy(s.xyz->begin(), s.xyz->end(), out);
      }
    }
    m_next += block.count;
    return block.count > 0;
  }
  SpecimenKind kind() const override {
    return m_specimens.empty() || m_specimens.front().spectrum ? SpecimenKind::kSpectrum
                                                               : SpecimenKind::kTristimulus;
  }
  int firstNm() const override { return m_first; }
  int lastNm() const override { return m_last; }
  const std::string& file() const override { return m_name; }
  std::uint64_t bytesRead() const override { return 0; }
  std::uint64_t bytesTotal() const override { return 0; }
  bool readsThroughFacade() const override { return false; }

 private:
  std::string m_name;
  std::vector<Specimen> m_specimens;
  std::size_t m_next = 0;
  int m_first = 0;
  int m_last = 0;
};

std::vector<SummaryRow> summaryRows(TintrateControl& control, const RunSetup& setup) {
  std::vector<SummaryRow> rows;
  for (const int id : setup.items) {
    SummaryRow row;
    row.id = id;
    if (control.IsStatistics(id, kStatisticsSet)) {
      row.count = control.getAverage(kStatisticsSet, id, row.mean);
      control.getMin(kStatisticsSet, id, row.min);
      control.getMax(kStatisticsSet, id, row.max);
      control.getStdDiv(kStatisticsSet, id, row.stdDev);
      bool judged = false;
      for (const Tolerance& t : setup.tolerances) judged = judged || t.id == id;
      if (judged) control.getOKPercent(kStatisticsSet, id, row.passPercent);
      if (row.count == 0) row.mean = row.min = row.max = row.stdDev = kInvalidValue;
    }
    rows.push_back(row);
  }
  return rows;
}

// Keeps every row: the whole report in memory, for small batches.
class CollectingSink final : public ReportSink {
 public:
  explicit CollectingSink(Report& report) : m_report(report) {}
  void begin(const ReportHeader& header) override {
    m_report.title = header.title;
    m_report.columns = header.columns;
  }
  void standard(const ReportRow& row) override { m_report.standard = keep(row); }
  void sample(const ReportRow& row) override {
    m_report.samples.push_back(keep(row));
    if (row.pass) ++m_report.passed;
  }
  void end(const ReportSummary& summary) override { m_report.summary = summary.rows; }

 private:
  static SpecimenResult keep(const ReportRow& row) {
    SpecimenResult result;
    result.name = std::string(row.name);
    result.values.assign(row.values.begin(), row.values.end());
    result.lab = row.lab;
    result.lch = row.lch;
    result.labs.assign(row.labs.begin(), row.labs.end());
    result.pass = row.pass;
    result.failed.assign(row.failed.begin(), row.failed.end());
    return result;
  }

  Report& m_report;
};

}  // namespace

std::vector<int> defaultItems(int conditionCount) {
  std::vector<int> ids;
  for (int condition = 1; condition <= conditionCount; ++condition) {
    for (const int code : kDefaultCodes) {
      ids.push_back((code < 0 ? -1 : 1) * (kConditionStep * condition + std::abs(code)));
    }
  }
  for (int condition = 2; condition <= conditionCount; ++condition) {
    ids.push_back(kConditionStep * condition + kMetamerismCode);
  }
  return ids;
}

std::vector<Tolerance> parseTolerance(const Catalogue& catalogue, const std::string& text,
                                      int conditionCount) {
  const std::size_t equals = text.rfind('=');
  double limit = 0.0;
  if (equals == std::string::npos || !parseDouble(text.substr(equals + 1), limit) || limit < 0) {
    throw InputError("--tolerance: expected ITEM=VALUE with a non-negative number, got \"" + text +
                     "\"");
  }
  std::vector<Tolerance> tolerances;
  for (const int id : resolveItems(catalogue, text.substr(0, equals), conditionCount)) {
    tolerances.push_back({id, limit});
  }
  return tolerances;
}

std::vector<ItemColumn> reportColumns(const Catalogue& catalogue, const RunSetup& setup) {
  std::vector<ItemColumn> columns;
  for (const int id : setup.items) {
    columns.push_back({id, itemHeading(catalogue, id), catalogue.name(codeOf(id)),
                       itemConditionLabel(setup.conditions, id), catalogue.decimals(id),
                       id < 0 || isMetamerismIndex(id)});
  }
  return columns;
}

RunTotals runComparison(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                        const std::function<std::string(const std::string&)>& title,
                        std::vector<std::unique_ptr<SpecimenStream>>& sources,
                        const std::vector<ReportSink*>& sinks, const RunOptions& options) {
  if (sources.empty()) throw InputError("compare: give the standard's file");
  checkSameGrid(sources);
  ReportHeader header;
  header.conditions = setup.conditions;
  header.cmcL = setup.cmcL;
  header.cmcC = setup.cmcC;
  header.columns = reportColumns(catalogue, setup);
  header.tolerances = setup.tolerances;
  header.summary = options.summary;

  if (options.summary) {
    control.clearData(kStatisticsSet);
    control.setCalculateStyle(kStatisticsSet, true);
  }
  Pipeline pipeline(control, setup, options, sources, sinks);
  pipeline.readStandard(header, title);
  const RunTotals totals = pipeline.run();
  if (totals.samples == 0) {
    throw InputError(sources.front()->file() +
                     ": a comparison needs a standard and at least one sample; only one specimen "
                     "was found");
  }
  ReportSummary summary;
  if (options.summary) {
    // Every item's variance at once, on all the run's threads, before the rows ask for them.
    control.prepareVariances(kStatisticsSet, options.threads == 0
                                                 ? BatchComparison::defaultThreadCount()
                                                 : options.threads);
    summary.rows = summaryRows(control, setup);
  }
  summary.samples = totals.samples;
  summary.passed = totals.passed;
  for (ReportSink* sink : sinks) sink->end(summary);
  pipeline.releaseStatistics();
  return totals;
}

std::unique_ptr<SpecimenStream> readerStream(std::unique_ptr<SpecimenReader> reader) {
  return std::make_unique<ReaderStream>(std::move(reader));
}

std::unique_ptr<SpecimenStream> memoryStream(const std::string& name,
                                             std::vector<Specimen> specimens) {
  return std::make_unique<MemoryStream>(name, std::move(specimens));
}

Report runComparison(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                     const Specimen& standard, const std::vector<Specimen>& samples) {
  std::vector<Specimen> all{standard};
  all.insert(all.end(), samples.begin(), samples.end());
  std::vector<std::unique_ptr<SpecimenStream>> sources;
  sources.push_back(memoryStream(standard.origin, std::move(all)));
  Report report;
  report.setup = setup;
  CollectingSink sink(report);
  RunOptions options;
  options.threads = 1;
  options.picture = true;
  runComparison(
      control, catalogue, setup, [](const std::string&) { return std::string(); }, sources, {&sink},
      options);
  report.specimens.push_back(&standard);
  for (const Specimen& s : samples) report.specimens.push_back(&s);
  return report;
}

}  // namespace tintrate::cli
