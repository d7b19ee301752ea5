// Small pieces of SVG and HTML markup shared by the pictures and the HTML report.
#pragma once

#include <string>
#include <string_view>

namespace tintrate::cli {

/// `text` as XML character data or attribute value: &, <, >, " and ' escaped; control
/// characters (other than tab and line feed) and bytes that are not UTF-8 replaced by U+FFFD,
/// so any specimen name gives a well-formed document.
std::string xmlText(std::string_view text);

/// A coordinate with one decimal, clamped to ±1e6 so an absurd value stays a short number.
std::string coord(double value);

/// The last component of a path ("lots/lot42.csv" → "lot42.csv").
std::string fileNameOf(const std::string& path);

/// Colour-blind safe colours (Okabe & Ito, 2008).
inline constexpr const char* kPassColour = "#0072B2";  // blue
inline constexpr const char* kFailColour = "#D55E00";  // vermillion
inline constexpr const char* kInkColour = "#222222";

}  // namespace tintrate::cli
