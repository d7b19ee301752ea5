// The specimens of a file reader taken as `tintrate compare` takes them on several threads, for
// the readers' tests and their fuzz harness: the reading thread's raw lines in blocks, read into
// three RawLines in turn as the pipeline's slots hold them, each block's rows parsed in two
// ranges as two workers may (the later range first), the errors taken in file order.
#pragma once

#include <cstddef>
#include <exception>

#include "SpecimenReader.h"

namespace tintrate::hostsupport {

/// Every specimen of `reader` (one that streams lines) in blocks of at most `blockSize`:
/// `each(block)` sees each block's rows. The first error of a block's ranges, then what stopped
/// the reading after its lines, is rethrown (InputError, as read() throws it); the tallies are
/// taken back in file order and the end-of-file checks made after the last block.
template <class Each>
void readRowsByLines(cli::SpecimenReader& reader, std::size_t blockSize, Each&& each) {
  cli::RawLines raws[3];
  cli::SpecimenBlock block;
  for (std::size_t k = 0; reader.readLines(raws[k % 3], blockSize); ++k) {
    const cli::RawLines& raw = raws[k % 3];
    block.kind = reader.kind();
    block.count = raw.count;
    block.names.resize(raw.count);
    block.lines.resize(raw.count);
    block.values.resize(raw.count * block.stride());
    const std::size_t half = raw.count / 2;
    cli::ParseTally tallies[2];
    std::exception_ptr errors[2];
    for (const int part : {1, 0}) {
      try {
        const std::size_t from = part == 0 ? 0 : half;
        reader.parseLines(raw, from, part == 0 ? half : raw.count, block, from, tallies[part]);
      } catch (...) {
        errors[part] = std::current_exception();
      }
    }
    for (const std::exception_ptr& error : {errors[0], errors[1], raw.error}) {
      if (error) std::rethrow_exception(error);
    }
    for (const cli::ParseTally& tally : tallies) reader.account(tally);
    each(static_cast<const cli::SpecimenBlock&>(block));
  }
  reader.finishLines();
}

}  // namespace tintrate::hostsupport
