/*
 * Escapes text for markup, formats coordinates and takes file names out of paths. xmlText walks
 * its input once, handling ASCII byte by byte and passing everything else to utf8Length, which
 * decides what is copied unchanged.
 */
#include "PlotMarkup.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr double kCoordLimit = 1e6;
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // lowest is the smallest code point that needs this length, so overlong forms fail: E0 80 AF
  // would decode to 0x2F, below 0x800.
  std::size_t length = 0;
  unsigned int lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  // The mask keeps the payload bits of the lead byte. E2 89 A4 gives 2, then 0x89, then 0x2264.
  unsigned int code = lead & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // XML 1.0 allows neither surrogates nor U+FFFE and U+FFFF.
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool nonCharacter = code == 0xFFFE || code == 0xFFFF;
  if (code < lowest || code > 0x10FFFF || surrogate || nonCharacter) return 0;
  return length;
}

}  // namespace

std::string xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
          if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            out += kReplacement;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8Length(text, i);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is skipped, so a valid character right after a broken sequence survives.
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string coord(double value) {
  // clamp would let NaN through, and infinity would land on the limit.
  if (!std::isfinite(value)) value = 0.0;
  return formatFixed(std::clamp(value, -kCoordLimit, kCoordLimit), 1);
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tintrate::cli
