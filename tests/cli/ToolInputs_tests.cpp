// The tool on input files: CIELAB input under the file's own illuminant, conflicts with the
// command line, notes about resampling and encodings, warnings about scales, the standard
// chosen by name, and reports that stay valid UTF-8, JSON and XML whatever the names hold.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "TextInput.h"
#include "ToolRunner.h"

namespace tintrate::testing {
namespace {

using nlohmann::json;
// Exit status expected for conflicting options and also for input that is refused or cannot be
// read.
constexpr int kUsage = 2;

// A smooth tan reflectance in percent, and a second, slightly different one.
double tan(double nm) { return 30.0 + 20.0 * std::sin((nm - 400.0) / 120.0); }
// Scaled by 3 % and raised by 0.4, so at 400 nm, where the standard is 30, the batch is 31.3.
double batch(double nm) { return tan(nm) * 1.03 + 0.4; }

// The first name gets the standard's curve and the k-th after it the batch curve raised by k: at
// 400 nm the first two columns are 30 and 32.3. The last wavelength is included when the step hits
// it. Names are written unquoted, so they must not contain a comma.
std::string csv(int first, int step, int last, const std::vector<std::string>& names) {
  std::string out = "nm";
  for (const std::string& n : names) out += "," + n;
  out += "\n";
  for (int nm = first; nm <= last; nm += step) {
    out += std::to_string(nm);
    for (std::size_t k = 0; k < names.size(); ++k) {
      char cell[32];
      std::snprintf(cell, sizeof cell, ",%.6f", k == 0 ? tan(nm) : batch(nm) + k);
      out += cell;
    }
    out += "\n";
  }
  return out;
}

// Uses non-fatal checks because a fatal assertion cannot be used in a function that returns a
// value. Output that is not JSON is recorded as a failure together with its text, and a null value
// is returned.
json parsed(const ToolRun& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  try {
    return json::parse(r.out);
  } catch (const json::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << r.out;
    return {};
  }
}

using ToolInputs = ToolTest;

TEST_F(ToolInputs, ResampledSpectraGiveTheSameReportAsTenNanometreData) {
  // 5 nm and 1 nm data are decimated, so their report is the 10 nm data's exactly; a note on
  // standard error says so. 20 nm data go through Sprague's interpolation.
  write("ten.csv", csv(400, 10, 700, {"Standard", "Batch"}));
  write("five.csv", csv(400, 5, 700, {"Standard", "Batch"}));
  // The wider range of 380 to 730 nm is deliberate: the last check of this test needs a file whose
  // range differs from that of five.csv.
  write("one.csv", csv(380, 1, 730, {"Standard", "Batch"}));
  write("twenty.csv", csv(400, 20, 700, {"Standard", "Batch"}));
  const ToolRun ten = run({"compare", "ten.csv", "--format", "json"});
  // Data already at 10 nm must pass without a note, or the notes checked below would say nothing.
  EXPECT_EQ(ten.err, "");
  const ToolRun five = run({"compare", "five.csv", "--format", "json"});
  EXPECT_NE(five.err.find("five.csv: spectra at 5 nm from 400 nm to 700 nm resampled to 10 nm "
                          "by decimation"),
            std::string::npos)
      << five.err;
  // Exact equality is possible because both files print the same digits at the shared wavelengths
  // and decimation only picks those rows. Only the samples are compared, since the reports come
  // from different input files.
  EXPECT_EQ(parsed(five)["samples"], parsed(ten)["samples"]);
  const ToolRun twenty = run({"compare", "twenty.csv", "--format", "json"});
  EXPECT_NE(twenty.err.find("by Sprague interpolation (CIE 167:2005)"), std::string::npos)
      << twenty.err;
  // A smooth curve interpolated from 20 nm gives ΔE00 within 0.01 of the 10 nm data's.
  const json a = parsed(ten)["samples"][0]["values"], b = parsed(twenty)["samples"][0]["values"];
  // Interpolated values are not identical to the computed ones, so this comparison has a
  // tolerance, unlike the decimated case.
  EXPECT_NEAR(a["-16003"].get<double>(), b["-16003"].get<double>(), 0.011);
  const ToolRun one = run({"compare", "one.csv", "five.csv", "--format", "json"});
  EXPECT_EQ(one.status, kUsage);
  EXPECT_NE(one.err.find("must share one wavelength range"), std::string::npos) << one.err;
}

TEST_F(ToolInputs, CielabInputUsesTheFilesIlluminantAndRefusesAnother) {
  write("lab.cie",
        "CGATS.17\nILLUMINANT \"D50\"\nOBSERVER \"2\"\nBEGIN_DATA_FORMAT\n"
        "SAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
        "std 52.25 10.5 -20.75\nlot1 53 11.25 -19.5\nEND_DATA\n");
  const json report =
      parsed(run({"compare", "lab.cie", "--items", "L*,a*,b*", "--format", "json"}));
  EXPECT_EQ(report["conditions"][0]["illuminant"], "D50");
  EXPECT_EQ(report["observer"], 2);
  // CIELAB input has to come out as it went in, not recomputed through a spectrum. The numbers
  // chosen are exact in binary, so rounding in the parser cannot blur the comparison.
  EXPECT_DOUBLE_EQ(report["standard"]["values"]["11101"].get<double>(), 52.25);
  EXPECT_DOUBLE_EQ(report["standard"]["values"]["11103"].get<double>(), -20.75);
  EXPECT_DOUBLE_EQ(report["samples"][0]["values"]["11102"].get<double>(), 11.25);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // A second illuminant is refused even when the first one agrees with the file, because the given
  // L*a*b* values hold for one illuminant only. Two files that declare different illuminants
  // conflict in the same way, and the message then names the other file instead of an option.
  const Case kCases[] = {
      {{"compare", "lab.cie", "-i", "D65"},
       "lab.cie:3: the file's values are for illuminant D50, not D65 of --illuminant"},
      {{"compare", "lab.cie", "--observer", "10"},
       "lab.cie:3: the file's values are for the 2\xC2\xB0 observer, not the 10\xC2\xB0 of "
       "--observer"},
      {{"compare", "lab.cie", "-i", "D50", "-i", "A"}, "the file's values are for illuminant D50"},
      {{"compare", "lab.cie", "lab-a.cie"},
       "lab-a.cie:2: the file's values are for illuminant A, not D50 of lab.cie"},
  };
  write("lab-a.cie",
        "CGATS.17\nILLUMINANT \"A\"\nBEGIN_DATA_FORMAT\nSAMPLE_NAME LAB_L LAB_A LAB_B\n"
        "END_DATA_FORMAT\nBEGIN_DATA\nlot2 53 11 -19\nEND_DATA\n");
  for (const Case& c : kCases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, kUsage) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Without a declaration the command line's illuminant holds, and two of them are refused.
  write("lab.csv", "name,L*,a*,b*\nstd,50,0,0\nlot,51,1,1\n");
  EXPECT_EQ(parsed(run({"compare", "lab.csv", "-i", "A", "--format", "json"}))["conditions"][0]
                ["illuminant"],
            "A");
  // A file without a declaration leaves the choice to the command line, but its values can belong
  // to only one illuminant, so two are ambiguous.
  const ToolRun two = run({"compare", "lab.csv", "-i", "A", "-i", "D65"});
  EXPECT_NE(two.err.find("give a single --illuminant"), std::string::npos) << two.err;
}

TEST_F(ToolInputs, ScaleWarningsAndErrors) {
  write("fractions.csv", [] {
    std::string t = "nm,a,b\n";
    for (int nm = 400; nm <= 700; nm += 10) t += std::to_string(nm) + ",0.4,0.5\n";
    return t;
  }());
  // One spectrum clearly in percent beside one that looks like a fraction: here the warning has to
  // name the odd spectrum instead of speaking of the whole file.
  write("mixed.csv", [] {
    std::string t = "nm,a,b\n";
    for (int nm = 400; nm <= 700; nm += 10) t += std::to_string(nm) + ",40,0.5\n";
    return t;
  }());
  const ToolRun fractions = run({"compare", "fractions.csv"});
  // A low scale only earns a warning, since a very dark specimen can really have such values; the
  // comparison still runs.
  EXPECT_EQ(fractions.status, 0);
  EXPECT_NE(fractions.err.find("fractions.csv: every reflectance is at most 1.5 %; if the values "
                               "are fractions of 1, pass --fraction"),
            std::string::npos)
      << fractions.err;
  const ToolRun mixed = run({"compare", "mixed.csv"});
  EXPECT_NE(mixed.err.find("1 of 2 spectra, the first \"b\" (mixed.csv:2), stay at or below"),
            std::string::npos)
      << mixed.err;
  // With --fraction the 40 of the first spectrum would mean 4000 %, so the option cannot be right
  // and the run is refused.
  const ToolRun percent = run({"compare", "mixed.csv", "--fraction", "--output", "out.json"});
  EXPECT_EQ(percent.status, kUsage);
  EXPECT_NE(percent.err.find("drop --fraction"), std::string::npos) << percent.err;
  // A refused run must not leave an output file that could be taken for a result.
  EXPECT_FALSE(std::filesystem::exists(path("out.json")));
}

TEST_F(ToolInputs, NotesOfTheLinesBeforeAnErrorAreGiven) {
  // A sample's Windows-1252 name, then a bad cell two rows later: on any number of threads the
  // note of the name comes before the error, as reading line by line gives them.
  std::string text = "name";
  for (int nm = 400; nm <= 700; nm += 10) text += "," + std::to_string(nm);
  const char* const names[] = {"Standard", "Probe 20\xB0" "C", "b", "c", "d", "e"};
  for (int k = 0; k < 6; ++k) {
    text += std::string("\n") + names[k];
    for (int nm = 400; nm <= 700; nm += 10) {
      // The bad cell is the first value of row k = 3. Column 1 holds the name, hence the "column
      // 2" in the error.
      text += k == 3 && nm == 400 ? ",4x" : "," + std::to_string(20 + k + nm % 7);
    }
  }
  text += "\n";
  write("late.csv", text);
  // One thread reads in order by nature; four show that the messages are put back in order when
  // the rows are parsed in parallel.
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const ToolRun r = run({"compare", "late.csv", "--threads", threads, "--output", "o.csv"});
    EXPECT_EQ(r.status, kUsage);
    const std::size_t note = r.err.find("names that are not UTF-8 are read as Windows-1252 "
                                        "(first: \"Probe 20\xC2\xB0" "C\", line 3)");
    const std::size_t error = r.err.find("late.csv:5: column 2");
    EXPECT_NE(note, std::string::npos) << r.err;
    // Needed before the order check: a missing error would give npos, the largest value, and the
    // note would still compare as earlier.
    EXPECT_NE(error, std::string::npos) << r.err;
    EXPECT_LT(note, error) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("o.csv")));
  }
}

TEST_F(ToolInputs, ReportsStayValidWhateverTheNamesHold) {
  // Windows-1252 names, markup characters and a control character in names: every output
  // parses (JSON with nlohmann-json, SVG with pugixml) and is valid UTF-8.
  write("names.csv", csv(400, 10, 700, {"Probe 20\xB0" "C", "<b>&\"x\"</b>", "bell\x07"}));
  // This variable hides the json alias of the namespace, which is why the parser is named in full
  // below.
  const ToolRun json = run({"compare", "names.csv", "--format", "json", "--svg", "p.svg"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.err.find("names that are not UTF-8 are read as Windows-1252 (first: \"Probe "
                          "20\xC2\xB0" "C\", line 2)"),
            std::string::npos)
      << json.err;
  EXPECT_TRUE(cli::isValidUtf8(json.out));
  const nlohmann::json report = nlohmann::json::parse(json.out);
  // The single byte B0 of Windows-1252 is the degree sign, which takes the two bytes C2 B0 in
  // UTF-8.
  EXPECT_EQ(report["standard"]["name"], "Probe 20\xC2\xB0" "C");
  EXPECT_EQ(report["samples"][0]["name"], "<b>&\"x\"</b>");
  const std::string svg = readFile(path("p.svg"));
  EXPECT_TRUE(cli::isValidUtf8(svg));
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(svg.c_str())) << svg.substr(0, 400);
  // These formats have no parser here, so the checks are that the bytes are valid UTF-8 and that
  // the converted name appears.
  for (const char* format : {"csv", "table"}) {
    const ToolRun r = run({"compare", "names.csv", "--format", format});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(cli::isValidUtf8(r.out)) << format;
    EXPECT_NE(r.out.find("Probe 20\xC2\xB0" "C"), std::string::npos) << format;
  }
  // A user illuminant's name from the command line, in Windows-1252.
  write("spd.csv", [] {
    std::string t = "nm,power\n";
    for (int nm = 360; nm <= 780; nm += 5) t += std::to_string(nm) + ",100\n";
    return t;
  }());
  // The name is stored by this run and read back by the next, a separate process, so the
  // conversion has to happen before or during storage.
  EXPECT_EQ(run({"illuminant", "set", "1", "Lampe 3000\xB0K", "spd.csv"}).status, 0);
  const ToolRun list = run({"illuminant", "list", "--format", "json"});
  EXPECT_EQ(list.status, 0) << list.err;
  // Searching the dumped text finds the name wherever the list puts it, so the check does not
  // depend on the layout of the JSON.
  EXPECT_NE(nlohmann::json::parse(list.out).dump().find("Lampe 3000\xC2\xB0K"), std::string::npos);
}

TEST_F(ToolInputs, CxfObjectsAndTheStandardByName) {
  std::string cxf =
      "<?xml version=\"1.0\"?>\n<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">"
      "<cc:Resources><cc:ObjectCollection>\n";
  // The reference sits in the middle, so taking the first object and taking the named one give
  // different standards.
  for (const char* name : {"Lot 7", "Reference", "Lot 8"}) {
    cxf += "<cc:Object Name=\"" + std::string(name) +
           "\"><cc:ColorValues><cc:ReflectanceSpectrum ColorSpecification=\"m\">";
    for (int nm = 400; nm <= 700; nm += 10) {
      // The reflectances are written as fractions of 1, unlike the percent of the CSV files. The
      // first letter tells the reference from the two lots, which are 2 % higher.
      cxf += std::to_string(tan(nm) / 100.0 * (name[0] == 'R' ? 1.0 : 1.02)) + " ";
    }
    cxf += "</cc:ReflectanceSpectrum></cc:ColorValues></cc:Object>\n";
  }
  // The wavelength range comes after the objects that refer to it by the id "m", so a reader
  // cannot place the values until it has seen the whole file. Only start and increment are given;
  // the 31 values imply the end at 700 nm.
  cxf += "</cc:ObjectCollection><cc:ColorSpecificationCollection><cc:ColorSpecification "
         "Id=\"m\"><cc:MeasurementSpec><cc:WavelengthRange StartWL=\"400\" Increment=\"10\"/>"
         "</cc:MeasurementSpec></cc:ColorSpecification></cc:ColorSpecificationCollection>"
         "</cc:Resources></cc:CxF>\n";
  write("lot.cxf", cxf);
  const nlohmann::json first = parsed(run({"compare", "lot.cxf", "--format", "json"}));
  EXPECT_EQ(first["standard"]["name"], "Lot 7");
  const nlohmann::json named =
      parsed(run({"compare", "lot.cxf", "--standard", "Reference", "--format", "json"}));
  EXPECT_EQ(named["standard"]["name"], "Reference");
  // The named standard is taken out of the samples, and the others keep their order in the file.
  ASSERT_EQ(named["samples"].size(), 2u);
  EXPECT_EQ(named["samples"][0]["name"], "Lot 7");
  EXPECT_EQ(named["samples"][1]["name"], "Lot 8");
  const ToolRun missing = run({"compare", "lot.cxf", "--standard", "Other"});
  EXPECT_EQ(missing.status, kUsage);
  EXPECT_NE(missing.err.find("lot.cxf: no specimen is called \"Other\" (--standard)"),
            std::string::npos)
      << missing.err;
}

TEST_F(ToolInputs, FilesThatCannotBeReadAreNamed) {
  std::filesystem::create_directory(path("folder.csv"));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The same wording is expected from compare, illuminant set and convert, so the message must not
  // depend on the command that opens the file.
  const Case kCases[] = {
      {{"compare", "folder.csv"}, "tintrate: folder.csv: is a folder, not a file\n"},
      {{"compare", "nothing.csv"}, "tintrate: nothing.csv: no such file\n"},
      {{"illuminant", "set", "1", "x", "folder.csv"},
       "tintrate: folder.csv: is a folder, not a file\n"},
      {{"convert", "spectrum", "nothing.ti3"}, "tintrate: nothing.ti3: no such file\n"},
  };
  for (const Case& c : kCases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, kUsage);
    // Compares the whole of standard error, so an extra note or a usage text after the message
    // would fail the test.
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
}  // namespace tintrate::testing
