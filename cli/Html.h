// The comparison report as one self-contained HTML page (inline CSS and SVG, no network, no
// fonts or scripts from elsewhere) that a QC engineer can open, print on A4 and mail: the
// verdict first, then the conditions, a table per condition with the failing values marked,
// the statistics, the metamerism indices and the pictures. A small inline script makes the
// tables sortable; the page works without it.
#pragma once

#include <cstddef>
#include <string>

#include "Comparison.h"
#include "PlotData.h"

namespace tintrate::cli {

/// Sample rows the page's tables hold: the first kHtmlTableRows samples, then failing samples
/// up to kHtmlFailRows more (the page says when rows are left out).
inline constexpr std::size_t kHtmlTableRows = 500;
inline constexpr std::size_t kHtmlFailRows = 500;

/// The HTML page of `report` with the pictures of `plots`.
std::string renderHtml(const Report& report, const PlotData& plots);

}  // namespace tintrate::cli
