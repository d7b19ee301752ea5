// The comparison report as an aligned text table, as CSV or as JSON, written as the samples come
// (ReportModel.h). Values carry the catalogue's decimal places; a value the library cannot
// compute is "n/a", an empty CSV field or JSON null.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "ReportModel.h"

namespace tintrate::cli {

enum class Format { kTable, kCsv, kJson };

/// Parses "table", "csv" or "json". Throws InputError.
Format parseFormat(const std::string& text);

/// A writer of `format` onto `out` (which must outlive it).
std::unique_ptr<TextReportSink> makeReportWriter(Format format, OutputFile& out);

/// A plain table: a header row and rows of cells. The first `leftColumns` columns are
/// left-aligned, the others (numbers) right-aligned.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         std::size_t leftColumns = 1);
/// One CSV line (RFC 4180 quoting where needed), ending in "\n".
std::string csvLine(const std::vector<std::string>& fields);

}  // namespace tintrate::cli
