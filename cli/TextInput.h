// Text input of the tool's readers: a file (or text in memory) read in blocks and handed out
// line by line as views into the buffer, the byte-order marks of UTF-8 and UTF-16, and names
// that are not UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tintrate::cli {

/// Lines of a text file in order. The file is read in blocks of a fixed size (a line longer
/// than a block grows the buffer), so memory does not grow with the file. A UTF-8 byte-order
/// mark is skipped; a UTF-16 file with a byte-order mark is decoded to UTF-8 (whole, in
/// memory); a file holding NUL bytes otherwise is refused. Every failure throws InputError
/// naming the file in the tool's own words (a folder, a missing or unreadable file).
class TextInput {
 public:
  /// Opens `path` for reading.
  static std::unique_ptr<TextInput> openFile(const std::string& path);
  /// Text already in memory; `name` is used in messages.
  static std::unique_ptr<TextInput> fromMemory(const std::string& name, std::string bytes);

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

 private:
  TextInput() = default;
  bool fill();  // reads more into the buffer; false at the end of the file
  void prepare();

  std::string m_name;
  int m_fd = -1;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;  // first unread byte
  std::size_t m_end = 0;    // one past the last byte read
  bool m_eof = false;
  int m_line = 0;
  std::uint64_t m_consumed = 0;
  std::uint64_t m_size = 0;
};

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
