// The subcommands of the tintrate tool. Each returns the process exit status and throws
// InputError (status 2) or OutputError (status 1).
#pragma once

#include <string>
#include <vector>

namespace tintrate::cli {

/// Options shared by demo and compare.
struct ReportOptions {
  std::string format = "table";
  std::string output;  ///< report file; empty: standard output
  std::string svg;     ///< picture file; empty: none
  std::string html;    ///< HTML report file; empty: none
  std::vector<std::string> tolerances;
  std::string cmc = "2:1";
  unsigned threads = 0;    ///< worker threads; 0: the machine's cores
  bool noSummary = false;  ///< no statistics: memory stays constant in the number of samples
};

struct CompareOptions {
  ReportOptions report;
  std::vector<std::string> files;  ///< the standard's file first, then the samples' files
  std::string standard;            ///< name of the standard in the first file; empty: its first
  std::string observer;            ///< empty: the files' own, else 10
  std::vector<std::string> illuminants;
  std::vector<std::string> items;
  bool fraction = false;
  bool check = false;  ///< exit status 1 when a sample fails
};

struct ConvertOptions {
  std::string from;
  std::vector<std::string> values;
  std::string observer = "10";
  std::string illuminant = "D65";
  std::string format = "table";
  bool fraction = false;
};

int runDemo(const ReportOptions& options);
int runCompare(const CompareOptions& options);
int runItems(const std::string& format);
int runConvert(const ConvertOptions& options);
int runIlluminantSet(const std::string& slot, const std::string& name, const std::string& file);
int runIlluminantList(const std::string& format);

}  // namespace tintrate::cli
