// Text input of the tool's readers: a file (or text in memory) read in blocks and handed out
// line by line as views into the buffer, the byte-order marks of UTF-8 and UTF-16, and names
// that are not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tintrate::cli {

/// Bytes of a text held for splitting into lines: a run of the file as read, followed by
/// padding that the search for line ends may load. The search runs over each run of bytes once,
/// as it arrives, and records where every CR and LF lies. A reader that hands lines to other
/// threads reads each block of lines into a TextBlock of its own (TextInput::beginBlock) and
/// passes the lines on as [begin, end) offsets into it.
class TextBlock {
 public:
  std::string_view text(std::size_t begin, std::size_t end) const {
    return std::string_view(m_bytes.get() + begin, end - begin);
  }
  /// Whether the lines taken so far fill the block (kBlockBytes): a reader takes no more.
  bool full() const { return m_next >= kBlockBytes; }

  /// Bytes of lines after which a block takes no more, whatever their count, so that its
  /// buffer stays bounded by this plus one line.
  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
  /// Bytes beyond the text that the search for line ends may load (64 at a time).
  static constexpr std::size_t kPadding = 64;

 private:
  friend class TextInput;
  std::unique_ptr<char[]> m_bytes;  // m_size bytes of text, then room (at least kPadding)
  std::size_t m_capacity = 0;
  std::size_t m_size = 0;     // bytes of text
  std::size_t m_next = 0;     // the first byte not yet handed out as part of a line
  std::size_t m_scanned = 0;  // bytes searched for line ends, from m_next on
  // Offsets of the CRs and LFs in [m_next, m_scanned), in order: [m_endsUsed, m_endsFound).
  std::vector<std::size_t> m_ends;
  std::size_t m_endsUsed = 0;
  std::size_t m_endsFound = 0;
  std::size_t m_lines = 0;   // lines the block is to take
  int m_firstLine = 0;       // the input's line count when the block began
  std::size_t m_target = 0;  // bytes the block is expected to need
};

/// Lines of a text file in order. The file is read in blocks of a fixed size (a line longer
/// than a block grows the buffer), so memory does not grow with the file. A UTF-8 byte-order
/// mark is skipped; a UTF-16 file with a byte-order mark is decoded to UTF-8 (whole, in
/// memory); a file holding NUL bytes otherwise is refused. Every failure throws InputError
/// naming the file in the tool's own words (a folder, a missing or unreadable file).
///
/// A line ends at LF, CR LF or a lone CR. Lines are handed out one at a time as views into the
/// input's own buffer (nextLine), or a block of them at a time read straight from the file into
/// a buffer the caller owns (beginBlock, nextLine(TextBlock&, …), endBlock), so that other
/// threads can parse them while the next block is read; the two ways may follow each other.
class TextInput {
 public:
  /// Opens `path` for reading.
  static std::unique_ptr<TextInput> openFile(const std::string& path);
  /// Text already in memory; `name` is used in messages. With `readLimit` > 0 the text is
  /// taken as if read from a file in pieces of at most that many bytes (for tests of lines
  /// split between reads); otherwise it is all there from the start.
  static std::unique_ptr<TextInput> fromMemory(const std::string& name, std::string bytes,
                                               std::size_t readLimit = 0);

  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  const std::string& name() const { return m_name; }
  /// The next line without its end of line (LF, CR LF or a lone CR); false at the end. The view
  /// stays valid until the next call.
  bool nextLine(std::string_view& line);
  /// Number (from 1) of the line nextLine() returned last.
  int lineNumber() const { return m_line; }
  /// The first bytes of the file (after any byte-order mark), for telling formats apart.
  std::string_view head() const;
  /// The whole remaining text (for formats read as a whole, such as XML).
  std::string readAll();
  /// Bytes consumed so far and the file's size (0 when unknown), for progress reports.
  std::uint64_t bytesRead() const { return m_consumed; }
  std::uint64_t size() const { return m_size; }

  /// Starts reading the next lines into `block` (emptied; its buffer kept), about `lines` of
  /// them: the bytes of the file go from read() straight into the block's buffer.
  void beginBlock(TextBlock& block, std::size_t lines);
  /// The next line as block.text(begin, end), without its end of line; false at the end.
  bool nextLine(TextBlock& block, std::size_t& begin, std::size_t& end);
  /// Ends the block: the bytes it read beyond its last line are the next lines' again.
  void endBlock(TextBlock& block);

 private:
  TextInput() = default;
  bool fill();  // reads more into the own buffer; false at the end of the file
  void prepare();
  void setWhole(std::string_view text);                 // the whole text into the own buffer
  std::size_t readSome(char* into, std::size_t count);  // 0 at the end of the file
  // More text appended to `block` (the own buffer first drops the lines handed out); false
  // at the end of the text.
  bool more(TextBlock& block);
  bool nextLineSlow(TextBlock& block, std::size_t& begin, std::size_t& end);
  // The line ending at the CR or LF at `at`, the next offset found.
  void takeLine(TextBlock& block, std::size_t at, std::size_t& begin, std::size_t& end);
  static void scan(TextBlock& block);     // finds the line ends in [m_scanned, m_size)
  static void restart(TextBlock& block);  // forgets the line ends found: m_next moved
  static void reserve(TextBlock& block, std::size_t bytes);  // room for `bytes` more

  std::string m_name;
  int m_fd = -1;
  std::string m_memory;  // text read from memory in pieces (readLimit)
  std::size_t m_memoryRead = 0;
  std::size_t m_readLimit = 0;
  TextBlock m_own;  // bytes read ahead: the header, or all of a text in memory
  bool m_eof = false;
  int m_line = 0;
  std::uint64_t m_consumed = 0;
  std::uint64_t m_size = 0;
};

inline bool TextInput::nextLine(TextBlock& block, std::size_t& begin, std::size_t& end) {
  if (block.m_endsUsed < block.m_endsFound) {
    const std::size_t at = block.m_ends[block.m_endsUsed];
    // Complete when it is an LF or a searched byte follows (CR LF or a lone CR is then
    // known).
    if (at + 1 < block.m_scanned || block.m_bytes[at] == '\n') {
      takeLine(block, at, begin, end);
      return true;
    }
  }
  return nextLineSlow(block, begin, end);
}

inline void TextInput::takeLine(TextBlock& block, std::size_t at, std::size_t& begin,
                                std::size_t& end) {
  begin = block.m_next;
  end = at;
  std::size_t next = at + 1;
  ++block.m_endsUsed;
  if (block.m_bytes[at] == '\r' && next < block.m_scanned && block.m_bytes[next] == '\n') {
    ++next;  // CR LF: the LF is the next offset found
    ++block.m_endsUsed;
  }
  m_consumed += next - begin;
  block.m_next = next;
  ++m_line;
}

/// `text` as valid UTF-8: unchanged when it is UTF-8, otherwise read as Windows-1252 (the
/// encoding exported files use most); `converted` is set when it was not UTF-8. Control
/// characters other than tab become U+FFFD, so the text is valid in JSON, CSV and XML alike.
std::string validUtf8(std::string_view text, bool* converted = nullptr);
/// The same into `out` (which keeps its capacity).
void assignValidUtf8(std::string_view text, std::string& out, bool* converted = nullptr);

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
/// U+10FFFF).
bool isValidUtf8(std::string_view text);

/// Splits `line` at runs of blanks (space, tab) into views; "quoted strings" keep their blanks
/// and lose their quotes. Returns false on an unterminated quote.
bool splitBlankSeparated(std::string_view line, std::vector<std::string_view>& fields);

/// Splits a CSV line at `delimiter` into trimmed views. A quoted field loses its quotes; a
/// doubled quote inside it is written once into `scratch`, whose capacity is reserved for the
/// line first so that the views stay valid. Returns false on an unterminated quote.
bool splitDelimited(std::string_view line, char delimiter, std::vector<std::string_view>& fields,
                    std::string& scratch);

}  // namespace tintrate::cli
