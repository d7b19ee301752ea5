// Block-buffered line input, byte-order marks and text encodings of the tool's readers.
#include "TextInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Cp1252Table.h"
#include "Errors.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;  // bytes read at a time
constexpr std::size_t kLeastRead = std::size_t{16} << 10;  // a block's smallest read
constexpr std::size_t kScanPiece = std::size_t{16} << 10;  // bytes searched for line ends at once
constexpr std::size_t kProbeSize = 4096;                  // bytes checked for NUL bytes
constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at text[i], or 0 (RFC 3629: no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t next = unit(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        i += 2;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  if (i < bytes.size()) appendUtf8(out, kReplacement);  // an odd byte at the end
  return out;
}

[[noreturn]] void throwOpenError(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      throw InputError(path, 0, "no such file");
    case EACCES:
      throw InputError(path, 0, "cannot read the file: permission denied");
    case EISDIR:
      throw InputError(path, 0, "is a folder, not a file");
    default:
      throw InputError(path, 0, std::string("cannot read the file: ") + std::strerror(error));
  }
}

}  // namespace

std::unique_ptr<TextInput> TextInput::openFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throwOpenError(path, errno);
  if (S_ISDIR(info.st_mode)) throwOpenError(path, EISDIR);
  std::unique_ptr<TextInput> input(new TextInput());
  input->m_name = path;
  input->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (input->m_fd < 0) throwOpenError(path, errno);
  if (S_ISREG(info.st_mode)) input->m_size = static_cast<std::uint64_t>(info.st_size);
  reserve(input->m_own, kBlockSize);
  input->prepare();
  return input;
}

std::unique_ptr<TextInput> TextInput::fromMemory(const std::string& name, std::string bytes,
                                                 std::size_t readLimit) {
  std::unique_ptr<TextInput> input(new TextInput());
  input->m_name = name;
  input->m_size = bytes.size();
  if (readLimit > 0) {
    input->m_memory = std::move(bytes);
    input->m_readLimit = readLimit;
    reserve(input->m_own, kProbeSize);
  } else {
    input->setWhole(bytes);
  }
  input->prepare();
  return input;
}

TextInput::~TextInput() {
  if (m_fd >= 0) ::close(m_fd);
}

void TextInput::setWhole(std::string_view text) {
  m_own.m_size = 0;
  m_own.m_next = 0;
  reserve(m_own, text.size());
  std::copy(text.begin(), text.end(), m_own.m_bytes.get());
  m_own.m_size = text.size();
  restart(m_own);
  m_eof = true;
}

void TextInput::reserve(TextBlock& block, std::size_t bytes) {
  const std::size_t needed = block.m_size + bytes + TextBlock::kPadding;
  if (block.m_capacity >= needed) return;
  // An eighth more, so that the next blocks of about the same lines fit; a long line, whose
  // reads double, grows it in few steps. The room is left unwritten until text is read into
  // it, so that it takes no memory before.
  const std::size_t capacity = needed + needed / 8;
  std::unique_ptr<char[]> grown(new char[capacity]);
  std::copy_n(block.m_bytes.get(), block.m_size, grown.get());
  block.m_bytes = std::move(grown);
  block.m_capacity = capacity;
}

void TextInput::restart(TextBlock& block) {
  block.m_scanned = block.m_next;
  block.m_endsUsed = 0;
  block.m_endsFound = 0;
}

namespace {

// The line-end masks of `chunks` pieces of 64 bytes from p: bit i of masks[k] is set where
// p[64 k + i] is a CR or an LF. The widest vectors the processor has are used (chosen once).
using LineEndMasks = void (*)(const char* p, std::size_t chunks, std::uint64_t* masks);

void lineEndMasksPlain(const char* p, std::size_t chunks, std::uint64_t* masks) {
  for (std::size_t k = 0; k < chunks; ++k, p += 64) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t mask = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
      const auto bits = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
      mask |= std::uint64_t{bits} << (16 * q);
    }
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= std::uint64_t{p[i] == '\n' || p[i] == '\r'} << i;
#endif
    masks[k] = mask;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void lineEndMasksAvx2(const char* p, std::size_t chunks,
                                                      std::uint64_t* masks) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (std::size_t k = 0; k < chunks; ++k, p += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(a, cr))));
    const auto high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(b, cr))));
    masks[k] = std::uint64_t{low} | std::uint64_t{high} << 32;
  }
}

__attribute__((target("avx512bw"))) void lineEndMasksAvx512(const char* p, std::size_t chunks,
                                                            std::uint64_t* masks) {
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i cr = _mm512_set1_epi8('\r');
  for (std::size_t k = 0; k < chunks; ++k, p += 64) {
    const __m512i v = _mm512_loadu_si512(p);
    masks[k] = _mm512_cmpeq_epi8_mask(v, lf) | _mm512_cmpeq_epi8_mask(v, cr);
  }
}

LineEndMasks chooseLineEndMasks() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) return lineEndMasksAvx512;
  if (__builtin_cpu_supports("avx2")) return lineEndMasksAvx2;
  return lineEndMasksPlain;
}
#else
LineEndMasks chooseLineEndMasks() { return lineEndMasksPlain; }
#endif

const LineEndMasks kLineEndMasks = chooseLineEndMasks();

}  // namespace

void TextInput::scan(TextBlock& block) {
  // The offsets not yet used (at most a CR ending the text so far) move to the front.
  std::size_t found = block.m_endsFound - block.m_endsUsed;
  std::copy(block.m_ends.begin() + static_cast<std::ptrdiff_t>(block.m_endsUsed),
            block.m_ends.begin() + static_cast<std::ptrdiff_t>(block.m_endsFound),
            block.m_ends.begin());
  // A piece at a time, so that the lines are taken while their bytes are still in the cache.
  const std::size_t from = block.m_scanned;
  const std::size_t to = std::min(block.m_size, from + kScanPiece);
  const std::size_t chunks = (to - from + 63) / 64;
  std::uint64_t masks[kScanPiece / 64];
  char* const data = block.m_bytes.get();
  if (to == block.m_size) std::fill_n(data + to, TextBlock::kPadding, '\0');  // searched too
  kLineEndMasks(data + from, chunks, masks);
  if ((to - from) % 64 != 0) masks[chunks - 1] &= (std::uint64_t{1} << ((to - from) % 64)) - 1;
  // Room for one line end per 64 bytes and the one carried over; more is made where needed.
  if (block.m_ends.size() < found + chunks + 1) block.m_ends.resize(found + chunks + 1);
  std::size_t* ends = block.m_ends.data();
  for (std::size_t k = 0; k < chunks; ++k) {
    // The first line end of each piece is written whether there is one or not, so that lines
    // longer than 64 bytes take no branch; further ones (short lines, CR LF) are added after.
    std::uint64_t mask = masks[k];
    const std::size_t at = from + 64 * k;
    ends[found] = at + static_cast<std::size_t>(__builtin_ctzll(mask | (std::uint64_t{1} << 63)));
    found += mask != 0 ? 1 : 0;
    for (mask &= mask - 1; mask != 0; mask &= mask - 1) {
      if (found + (chunks - k) + 1 > block.m_ends.size()) {
        block.m_ends.resize(2 * block.m_ends.size());
        ends = block.m_ends.data();
      }
      ends[found++] = at + static_cast<std::size_t>(__builtin_ctzll(mask));
    }
  }
  block.m_endsUsed = 0;
  block.m_endsFound = found;
  block.m_scanned = to;
}

std::size_t TextInput::readSome(char* into, std::size_t count) {
  if (m_readLimit > 0) count = std::min(count, m_readLimit);
  if (m_fd < 0) {
    const std::size_t n = std::min(count, m_memory.size() - m_memoryRead);
    std::copy_n(m_memory.data() + m_memoryRead, n, into);
    m_memoryRead += n;
    return n;
  }
  for (;;) {
    const ssize_t n = ::read(m_fd, into, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw InputError(m_name, m_line + 1,
                       std::string("cannot read the file: ") + std::strerror(errno));
    }
    return static_cast<std::size_t>(n);
  }
}

bool TextInput::more(TextBlock& block) {
  std::size_t n = 0;
  if (&block == &m_own) {
    if (m_eof) return false;
    // The lines handed out go; what is left of a line moves to the front.
    if (block.m_next > 0) {
      std::copy(block.m_bytes.get() + block.m_next, block.m_bytes.get() + block.m_size,
                block.m_bytes.get());
      block.m_size -= block.m_next;
      block.m_next = 0;
      restart(block);
    }
    std::size_t room = block.m_capacity - block.m_size - TextBlock::kPadding;
    if (room < kLeastRead) {  // a very long line
      reserve(block, std::max(kBlockSize, block.m_size));
      room = block.m_capacity - block.m_size - TextBlock::kPadding;
    }
    n = readSome(block.m_bytes.get() + block.m_size, room);
  } else {
    // About what the block still needs (as its lines so far average, or as the target has
    // it before the first), at least kLeastRead, and as much again as a line longer than that
    // has so far.
    const auto taken = static_cast<std::size_t>(m_line - block.m_firstLine);
    std::size_t needs = block.m_target > block.m_size ? block.m_target - block.m_size : 0;
    if (taken > 0) {
      const std::size_t average = block.m_next / taken + 1;
      const std::size_t left = block.m_lines > taken ? block.m_lines - taken : 0;
      const std::size_t unread = (std::min(left, TextBlock::kBlockBytes / average) + 1) * average;
      const std::size_t held = block.m_size - block.m_next;  // read, not yet taken
      needs = unread > held ? unread - held : 0;
    }
    const std::size_t wanted = std::max({kLeastRead, needs, block.m_size - block.m_next});
    if (m_own.m_next < m_own.m_size) {
      // What the own buffer read ahead comes first.
      n = std::min(wanted, m_own.m_size - m_own.m_next);
      reserve(block, n);
      std::copy_n(m_own.m_bytes.get() + m_own.m_next, n, block.m_bytes.get() + block.m_size);
      m_own.m_next += n;
      restart(m_own);
    } else {
      if (m_eof) return false;
      reserve(block, wanted);
      n = readSome(block.m_bytes.get() + block.m_size, wanted);
    }
  }
  if (n == 0) {
    m_eof = true;
    return false;
  }
  block.m_size += n;
  return true;
}

bool TextInput::fill() { return more(m_own); }

void TextInput::prepare() {
  // Enough bytes for the byte-order mark and the NUL probe.
  while (!m_eof && m_own.m_size < kProbeSize && fill()) {
  }
  const std::string_view start(m_own.m_bytes.get(), m_own.m_size);
  if (start.substr(0, 3) == "\xEF\xBB\xBF") {
    m_own.m_next = 3;
    restart(m_own);
    m_consumed = 3;
  } else if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF") {
    const bool bigEndian = start[0] == '\xFE';
    const std::string all = readAll();
    setWhole(decodeUtf16(std::string_view(all).substr(2), bigEndian));
    m_consumed = 0;
    return;
  }
  const std::string_view probe = head().substr(0, kProbeSize);
  if (probe.find('\0') == std::string_view::npos) return;
  // ASCII text in UTF-16 has a NUL in every other byte.
  std::size_t evenNuls = 0, oddNuls = 0;
  for (std::size_t i = 0; i < probe.size(); ++i) {
    if (probe[i] == '\0') ++(i % 2 == 0 ? evenNuls : oddNuls);
  }
  const std::size_t pairs = probe.size() / 2;
  if (pairs > 0 && (evenNuls * 4 >= pairs * 3 || oddNuls * 4 >= pairs * 3)) {
    throw InputError(m_name, 0, "UTF-16 file: save it as UTF-8");
  }
  throw InputError(m_name, 0, "not a text file (it holds NUL bytes)");
}

bool TextInput::nextLine(std::string_view& line) {
  std::size_t begin = 0, end = 0;
  if (!nextLine(m_own, begin, end)) return false;
  line = m_own.text(begin, end);
  return true;
}

bool TextInput::nextLineSlow(TextBlock& block, std::size_t& begin, std::size_t& end) {
  bool ended = false;  // the text has no more bytes
  for (;;) {
    // A CR is taken only with the byte after it searched (or at the end of the text), so that
    // the LF of a CR LF is among the offsets found.
    if (block.m_scanned < block.m_size) scan(block);
    if (block.m_endsUsed < block.m_endsFound) {
      const std::size_t at = block.m_ends[block.m_endsUsed];
      if (at + 1 < block.m_scanned || block.m_bytes[at] == '\n' || ended) {
        takeLine(block, at, begin, end);
        return true;
      }
    }
    if (block.m_scanned < block.m_size) continue;  // more of what was read to search first
    if (ended) break;
    ended = !more(block);
  }
  // The last line has no end of line.
  if (block.m_next >= block.m_size) return false;
  begin = block.m_next;
  end = block.m_size;
  m_consumed += end - begin;
  block.m_next = block.m_size;
  ++m_line;
  return true;
}

void TextInput::beginBlock(TextBlock& block, std::size_t lines) {
  block.m_size = 0;
  block.m_next = 0;
  block.m_lines = lines;
  block.m_firstLine = m_line;
  restart(block);
  // The lines' bytes as the lines so far averaged, one line more, up to the block's limit.
  const std::size_t average = m_line > 0
                                  ? std::max<std::size_t>(1, static_cast<std::size_t>(m_consumed) /
                                                                 static_cast<std::size_t>(m_line))
                                  : kLeastRead;
  const std::size_t limit = TextBlock::kBlockBytes / average + 1;
  block.m_target = (std::min(lines, limit) + 1) * average;
  reserve(block, block.m_target + kLeastRead);
}

void TextInput::endBlock(TextBlock& block) {
  const std::size_t tail = block.m_size - block.m_next;
  if (tail == 0) return;
  if (m_own.m_next < m_own.m_size) {
    // The own buffer still holds unread bytes, so the block took all its bytes from it: the
    // tail is still there, just before them.
    m_own.m_next -= tail;
  } else {
    m_own.m_size = 0;
    m_own.m_next = 0;
    reserve(m_own, tail);
    std::copy_n(block.m_bytes.get() + block.m_next, tail, m_own.m_bytes.get());
    m_own.m_size = tail;
  }
  restart(m_own);
}

std::string_view TextInput::head() const { return m_own.text(m_own.m_next, m_own.m_size); }

std::string TextInput::readAll() {
  while (fill()) {
  }
  std::string text(head());
  m_consumed += text.size();
  m_own.m_next = m_own.m_size;
  restart(m_own);
  return text;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string validUtf8(std::string_view text, bool* converted) {
  std::string out;
  assignValidUtf8(text, out, converted);
  return out;
}

void assignValidUtf8(std::string_view text, std::string& out, bool* converted) {
  bool plain = true;  // printable ASCII and tabs only: nothing to change
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    plain = plain && byte < 0x80 && (byte >= 0x20 || byte == '\t');
  }
  if (plain) {
    if (converted != nullptr) *converted = false;
    out.assign(text);
    return;
  }
  const bool utf8 = isValidUtf8(text);
  if (converted != nullptr) *converted = !utf8;
  out.clear();
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 && byte != '\t') {
      appendUtf8(out, kReplacement);
    } else if (utf8 || byte < 0x80) {
      out += ch;
    } else if (byte < 0xA0) {
      appendUtf8(out, cp1252::kHighControls[byte - 0x80]);
    } else {
      appendUtf8(out, byte);
    }
  }
}

bool splitBlankSeparated(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) break;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      fields.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    fields.push_back(line.substr(start, i - start));
  }
  return true;
}

bool splitDelimited(std::string_view line, char delimiter, std::vector<std::string_view>& fields,
                    std::string& scratch) {
  fields.clear();
  scratch.clear();
  scratch.reserve(line.size());
  std::size_t i = 0;
  for (;;) {
    // One field from i.
    std::size_t start = i;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t') &&
           line[start] != delimiter) {
      ++start;
    }
    if (start < line.size() && line[start] == '"') {
      const std::size_t from = scratch.size();
      std::size_t p = start + 1;
      bool closed = false;
      bool copied = false;
      std::size_t plainEnd = p;
      while (p < line.size()) {
        if (line[p] == '"' && p + 1 < line.size() && line[p + 1] == '"') {
          if (!copied) {
            scratch.append(line.substr(start + 1, p - start - 1));
            copied = true;
          }
          scratch += '"';
          p += 2;
          continue;
        }
        if (line[p] == '"') {
          closed = true;
          plainEnd = p;
          break;
        }
        if (copied) scratch += line[p];
        ++p;
      }
      if (!closed) return false;
      fields.push_back(copied ? std::string_view(scratch).substr(from)
                              : line.substr(start + 1, plainEnd - start - 1));
      i = p + 1;
      while (i < line.size() && line[i] != delimiter) ++i;  // blanks after the quote
    } else {
      // Fields are short: a plain scan beats a library search per field.
      std::size_t end = start;
      while (end < line.size() && line[end] != delimiter) ++end;
      std::size_t last = end;
      while (last > start && (line[last - 1] == ' ' || line[last - 1] == '\t' ||
                              line[last - 1] == '\r' || line[last - 1] == '\n')) {
        --last;
      }
      fields.push_back(line.substr(start, last - start));
      i = end;
    }
    if (i >= line.size()) break;
    ++i;  // the delimiter
  }
  return true;
}

}  // namespace tintrate::cli
