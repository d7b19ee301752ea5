// Block-buffered line input, byte-order marks and text encodings of the tool's readers.
#include "TextInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Cp1252Table.h"
#include "Errors.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;  // bytes read at a time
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
  input->m_buffer.resize(kBlockSize);
  input->prepare();
  return input;
}

std::unique_ptr<TextInput> TextInput::fromMemory(const std::string& name, std::string bytes) {
  std::unique_ptr<TextInput> input(new TextInput());
  input->m_name = name;
  input->m_size = bytes.size();
  input->m_buffer.assign(bytes.begin(), bytes.end());
  input->m_end = input->m_buffer.size();
  input->m_eof = true;
  input->prepare();
  return input;
}

TextInput::~TextInput() {
  if (m_fd >= 0) ::close(m_fd);
}

bool TextInput::fill() {
  if (m_eof) return false;
  if (m_begin > 0) {
    std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_begin),
              m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end), m_buffer.begin());
    m_end -= m_begin;
    m_begin = 0;
  }
  if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);  // a very long line
  for (;;) {
    const ssize_t n = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw InputError(m_name, m_line + 1,
                       std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (n == 0) {
      m_eof = true;
      return false;
    }
    m_end += static_cast<std::size_t>(n);
    return true;
  }
}

void TextInput::prepare() {
  // Enough bytes for the byte-order mark and the NUL probe.
  while (!m_eof && m_end < kProbeSize && fill()) {
  }
  const std::string_view start(m_buffer.data(), m_end);
  if (start.substr(0, 3) == "\xEF\xBB\xBF") {
    m_begin = 3;
    m_consumed = 3;
  } else if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF") {
    const bool bigEndian = start[0] == '\xFE';
    std::string all = readAll();
    const std::string text = decodeUtf16(std::string_view(all).substr(2), bigEndian);
    m_buffer.assign(text.begin(), text.end());
    m_begin = 0;
    m_end = m_buffer.size();
    m_eof = true;
    m_consumed = 0;
    return;
  }
  const std::string_view probe = std::string_view(m_buffer.data(), m_end).substr(m_begin, kProbeSize);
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
  std::size_t searched = m_begin;
  for (;;) {
    const char* data = m_buffer.data();
    // The first LF, and a CR before it (CR LF, or a lone CR ending the line).
    const void* lf = m_end > searched ? std::memchr(data + searched, '\n', m_end - searched)
                                      : nullptr;
    const std::size_t limit =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : m_end;
    const void* cr = limit > searched ? std::memchr(data + searched, '\r', limit - searched)
                                      : nullptr;
    std::size_t p = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data)
                                  : limit;
    const bool split = p + 1 == m_end && data[p] == '\r' && !m_eof;  // CR LF across blocks
    if (p < m_end && !split) {
      std::size_t next = p + 1;
      if (data[p] == '\r' && next < m_end && data[next] == '\n') ++next;
      line = std::string_view(data + m_begin, p - m_begin);
      m_consumed += next - m_begin;
      m_begin = next;
      ++m_line;
      return true;
    }
    if (m_eof) {
      if (m_begin >= m_end) return false;
      line = std::string_view(data + m_begin, m_end - m_begin);
      m_consumed += m_end - m_begin;
      m_begin = m_end;
      ++m_line;
      return true;
    }
    const std::size_t scanned = m_end - m_begin;
    fill();
    searched = m_begin + (scanned > 0 ? scanned - 1 : 0);
  }
}

std::string_view TextInput::head() const {
  return std::string_view(m_buffer.data() + m_begin, m_end - m_begin);
}

std::string TextInput::readAll() {
  while (fill()) {
  }
  std::string text(m_buffer.data() + m_begin, m_end - m_begin);
  m_consumed += m_end - m_begin;
  m_begin = m_end;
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
