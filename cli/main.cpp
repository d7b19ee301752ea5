// tintrate: colour-QC comparisons, item catalogue, conversions and user illuminants from the
// command line, through the library's public facade.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "Commands.h"
#include "Errors.h"
#include "OutputFile.h"

namespace {

using tintrate::cli::kExitFailure;
using tintrate::cli::kExitUsage;

// Shared by demo and compare, so both take the same report flags. CLI11 keeps references to the
// fields of `options` and writes them only while the arguments are parsed, so the object must
// outlive app.parse(). A field whose option is not given keeps the value it had before.
void addReportOptions(CLI::App* command, tintrate::cli::ReportOptions& options) {
  // The check runs during parsing: `--format xml` raises a ParseError, so main returns kExitUsage
  // before any command starts.
  command->add_option("--format", options.format, "table, csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  command
      ->add_option("--output,-o", options.output,
                   "write the report to FILE (- for standard output)")
      ->type_name("FILE");
  command->add_option("--svg", options.svg, "draw the curves and the a*b* plane into FILE")
      ->type_name("FILE");
  command->add_option("--html", options.html, "write the report as a self-contained HTML page")
      ->type_name("FILE");
  command
      ->add_option("--tolerance", options.tolerances,
                   "pass/fail limit on |value|, ITEM=VALUE (repeatable)")
      ->type_name("ITEM=VALUE");
  command->add_option("--cmc", options.cmc, "CMC(l:c) factors, default 2:1")->type_name("L:C");
  // The range has both ends included: 0 and 1025 are refused by the parser, so a count given by
  // the user is from 1 to 1024.
  command
      ->add_option("--threads", options.threads,
                   "worker threads (default: four in five cores, the rest left to the pipeline)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  command->add_flag("--no-summary", options.noSummary,
                    "no statistics: memory stays the same for any number of samples");
}

// Returns the subcommand, which `app` owns, so that main can ask after parsing whether it was the
// one chosen.
CLI::App* addCompareCommand(CLI::App& app, tintrate::cli::CompareOptions& compare) {
  CLI::App* command =
      app.add_subcommand("compare", "compare samples with a standard (CSV or CGATS files)");
  // Order matters here: the first path is the standard's file and the later ones are samples. At
  // least one path is required.
  command
      ->add_option("files", compare.files,
                   "the standard's file (its first specimen is the standard, any others are "
                   "samples), then the samples' files")
      ->required()
      ->type_name("STANDARD SAMPLES...");
  command->add_option("--observer", compare.observer, "2 or 10 (default: the files' own, else 10)");
  command
      ->add_option("--standard", compare.standard,
                   "the standard is the specimen of this name in the first file (default: its "
                   "first specimen)")
      ->type_name("NAME");
  command
      ->add_option("--illuminant,-i", compare.illuminants,
                   "D65, A, C, F2, F11, D50 ... or a user illuminant; up to three (default D65)")
      ->type_name("NAME");
  // The delimiter lets one argument carry several items: `--items A,B` arrives as the two entries
  // A and B.
  command
      ->add_option("--items", compare.items,
                   "short names (NAME for every condition, NAME@N for condition N) or item ids")
      ->delimiter(',')
      ->type_name("LIST");
  command->add_flag("--fraction", compare.fraction, "reflectance given as 0..1");
  command->add_flag("--check", compare.check, "exit with status 1 when a sample fails");
  addReportOptions(command, compare.report);
  return command;
}

CLI::App* addConvertCommand(CLI::App& app, tintrate::cli::ConvertOptions& convert) {
  CLI::App* command = app.add_subcommand(
      "convert",
      "convert yxy, lab, lch, hlab or yuv values to XYZ, or xyz values or a spectrum file to "
      "the fifteen values of the quick conversion");
  // Names outside these seven stop at the parser, so runConvert sees no others. Being declared
  // first, this positional takes the first free argument, and `values` takes what follows.
  command->add_option("from", convert.from, "yxy, lab, lch, hlab, yuv, xyz or spectrum")
      ->required()
      ->check(CLI::IsMember({"yxy", "lab", "lch", "hlab", "yuv", "xyz", "spectrum"}));
  // How many values are right depends on `from`: three numbers, or one file for a spectrum. The
  // parser is not told this and enforces only that something is given.
  command->add_option("values", convert.values, "three values, or the spectrum's file")->required();
  command->add_option("--observer", convert.observer, "2 or 10 (default 10)");
  command->add_option("--illuminant,-i", convert.illuminant, "white point (default D65)");
  command->add_option("--format", convert.format, "table, csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  command->add_flag("--fraction", convert.fraction, "reflectance given as 0..1");
  return command;
}

// The arguments of the user-illuminant commands.
struct IlluminantArguments {
  // The slot stays text here: the parser does not limit it to 1, 2 or 3, and main hands it on to
  // runIlluminantSet as typed.
  std::string slot, name, file;
  std::string listFormat = "table";
  // Both pointers are null until addIlluminantCommands fills them, and main dereferences them
  // after parsing. The App objects belong to their parent command.
  CLI::App* set = nullptr;
  CLI::App* list = nullptr;
};

void addIlluminantCommands(CLI::App& app, IlluminantArguments& a) {
  CLI::App* illuminantCommand = app.add_subcommand("illuminant", "user illuminants");
  // Exactly one of set and list must follow, so a bare `illuminant` is a parse error.
  illuminantCommand->require_subcommand(1);
  a.set = illuminantCommand->add_subcommand(
      "set", "store 85 values at 5 nm (360-780 nm) from a CSV or CGATS file in a user slot");
  a.set->add_option("slot", a.slot, "1, 2 or 3")->required();
  a.set->add_option("name", a.name, "the illuminant's name")->required();
  a.set->add_option("file", a.file, "CSV or CGATS file")->required();
  a.list = illuminantCommand->add_subcommand("list", "list the illuminants");
  a.list->add_option("--format", a.listFormat, "table, csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output is kept in one large buffer, so that a write error shows up, with its
  // reason, when it is flushed at the end.
  static char outputBuffer[1 << 16];
  // This must come before anything is written to stdout. The buffer is static because the C
  // library still flushes stdout after main has returned.
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  CLI::App app{"tintrate: colour-QC comparisons of reflectance spectra and colour values"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "tintrate 1.0.0");

  tintrate::cli::ReportOptions demo;
  CLI::App* demoCommand = app.add_subcommand(
      "demo",
      "compare built-in measurements: a standard and three batch samples under D65, A "
      "and F11 (10\xC2\xB0)");
  addReportOptions(demoCommand, demo);

  tintrate::cli::CompareOptions compare;
  CLI::App* compareCommand = addCompareCommand(app, compare);
  std::string itemsFormat = "table";
  CLI::App* itemsCommand = app.add_subcommand("items", "list the item catalogue");
  itemsCommand->add_option("--format", itemsFormat, "table, csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  tintrate::cli::ConvertOptions convert;
  CLI::App* convertCommand = addConvertCommand(app, convert);
  IlluminantArguments illuminant;
  addIlluminantCommands(app, illuminant);

  try {
    // Every option target above has to be alive at this point, as this call fills them.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive as ParseError. exit() prints their text or the error
    // message and returns 0 for those two; CLI11's other codes, such as 105 for a failed check,
    // all become kExitUsage.
    const int status = app.exit(e);
    return status == 0 ? 0 : kExitUsage;
  }

  try {
    int status = kExitUsage;
    // The dereference matters: an App converts to true when it was parsed, while the bare pointer
    // would be true for every command. One command is required, so one of these tests sets the
    // status.
    if (*demoCommand) status = tintrate::cli::runDemo(demo);
    if (*compareCommand) status = tintrate::cli::runCompare(compare);
    if (*itemsCommand) status = tintrate::cli::runItems(itemsFormat);
    if (*convertCommand) status = tintrate::cli::runConvert(convert);
    if (*illuminant.set) {
      status = tintrate::cli::runIlluminantSet(illuminant.slot, illuminant.name, illuminant.file);
    }
    if (*illuminant.list) status = tintrate::cli::runIlluminantList(illuminant.listFormat);
    // Whatever a command printed must have reached standard output (a full disk, /dev/full).
    tintrate::cli::finishStandardOutput();
    // Reached only if the flush above did not throw; otherwise a handler below picks the exit
    // status and the command's own result is dropped.
    return status;
  } catch (const tintrate::cli::InputError& e) {
    // Handlers are tried in order, so InputError is matched here, ahead of std::exception, and
    // gets the usage status instead of kExitFailure.
    std::cerr << "tintrate: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "tintrate: " << e.what() << "\n";
    return kExitFailure;
  }
  return kExitUsage;
}
