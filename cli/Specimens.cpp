// Whole-file reading on top of the streaming reader, the choice of conditions for
// colorimetric input, and user-illuminant spectra.
#include "Specimens.h"

#include <algorithm>
#include <cstdio>

#include "Errors.h"
#include "FormatParser.h"
#include "tintrate/ArrayRoutines.h"
#include "tintrate/Resampling.h"

namespace tintrate::cli {

namespace {

// This sets how many specimens go through the reusable block per read. It does not limit the
// file's size, since readAllSpecimens keeps every specimen.
constexpr std::size_t kBlock = 1024;
constexpr double kSpdFirst = 360.0;  // nm: user illuminants, 85 values at 5 nm
constexpr double kSpdStep = 5.0;
// The count includes both ends: (780 - 360) / 5 + 1 = 85.
constexpr std::size_t kSpdCount = 85;
constexpr int kDefaultObserver = 10;
const char* const kDefaultIlluminant = "D65";

// The two escaped bytes are the degree sign in UTF-8, so 10 gives "10°".
std::string observerText(int observer) { return std::to_string(observer) + "\xC2\xB0"; }

}  // namespace

// Drains the reader block by block and copies each row into a Specimen of its own, because the
// next read() replaces the block's content. The measured range is taken once, as it holds for the
// whole file. A reader with nothing left gives an empty vector.
std::vector<Specimen> readAllSpecimens(SpecimenReader& reader) {
  std::vector<Specimen> specimens;
  SpecimenBlock block;
  const int first = reader.measuredFirstNm();
  const int last = reader.measuredLastNm();
  while (reader.read(block, kBlock)) {
    for (std::size_t i = 0; i < block.count; ++i) {
      Specimen s;
      s.name = block.names[i];
      s.origin = reader.origin(block.lines[i]);
      const double* values = block.valuesOf(i);
      if (block.kind == SpecimenKind::kSpectrum) {
        Spectrum spectrum{first, last, {}};
        // The block carries all 43 grid values, including end values carried outward; only the
        // measured part is kept. For 400 to 700 nm, from = 4 and to = 34, and since `to` is
        // inclusive the copy takes 31 values.
        const auto from = static_cast<std::size_t>((first - kGridFirstNm) / kGridStepNm);
        const auto to = static_cast<std::size_t>((last - kGridFirstNm) / kGridStepNm);
        spectrum.percent.assign(values + from, values + to + 1);
        s.spectrum = std::move(spectrum);
      } else {
        s.xyz = std::array<double, 3>{values[0], values[1], values[2]};
      }
      specimens.push_back(std::move(s));
    }
  }
  return specimens;
}

// An empty toXyz means the caller cannot convert CIELAB or LCh, so such files are refused before
// any specimen is read. Otherwise the conversion has to be set ahead of the first read().
std::vector<Specimen> readSpecimens(const std::string& path, const ReadOptions& options,
                                    const ToXyz& toXyz) {
  const auto reader = openSpecimenReader(path, options);
  if (toXyz) reader->setToXyz(toXyz);
  if (!toXyz && (reader->data() == ColourData::kLab || reader->data() == ColourData::kLch)) {
    throw InputError(path, 0, "this command reads spectra or X, Y, Z, not L*a*b* or L*C*h");
  }
  return readAllSpecimens(*reader);
}

// Works on the parser directly instead of a SpecimenReader, which would put the values on the
// 43-point reflectance grid. The result holds 85 values, 360 to 780 nm in 5 nm steps. Only the
// first record is used; later ones are not read.
std::vector<double> readIlluminantSpd(const std::string& path) {
  const auto parser = makeParser(TextInput::openFile(path));
  const ParsedHeader& header = parser->header();
  if (header.data != ColourData::kSpectrum) {
    throw InputError(path, 0, "the file holds no spectral data");
  }
  checkSpectralGrid(path, header.gridLine, header.wavelengths);
  ParsedRecord record;
  if (!parser->next(record)) throw InputError(path, 0, "the file holds no spectrum");
  std::vector<double> spd(kSpdCount);
  const SpectralGrid grid = describeSpectralGrid(header.wavelengths.data(), header.wavelengths.size());
  const ResamplingMethod method = resampleSpectrum(header.wavelengths.data(), record.values.data(),
                                                   record.values.size(), kSpdFirst, kSpdStep,
                                                   kSpdCount, spd.data());
  if (method == ResamplingMethod::kFailed) {
    throw InputError(path, record.line, "the spectrum cannot be resampled");
  }
  // The last target wavelength is 360 + 5 × 84 = 780 nm. A file from 380 to 730 nm does not cover
  // the range, so the note is printed whatever the method, and says that the end values were
  // carried outward.
  const bool covers = grid.first <= kSpdFirst &&
                      grid.last >= kSpdFirst + kSpdStep * static_cast<double>(kSpdCount - 1);
  if (method != ResamplingMethod::kIdentity || !covers) {
    std::fprintf(stderr,
                 "tintrate: note: %s: illuminant spectrum at %s resampled to 5 nm from 360 to "
                 "780 nm by %s%s\n",
                 validUtf8(path).c_str(), describeGrid(header.wavelengths).c_str(),
                 resamplingMethodName(method),
                 covers ? "" : ", the end values carried outward");
  }
  return spd;
}

// Looks for the name only among the first inFirstFile specimens, so a specimen of the same name in
// a later file is neither chosen nor counted as a duplicate. Two matches within that part are an
// error, as is none.
void moveStandardFirst(std::vector<Specimen>& specimens, std::size_t inFirstFile,
                       const std::string& name) {
  inFirstFile = std::min(inFirstFile, specimens.size());
  // An index one past the searched part stands for "not found yet".
  std::size_t found = inFirstFile;
  for (std::size_t i = 0; i < inFirstFile; ++i) {
    if (specimens[i].name != name) continue;
    if (found != inFirstFile) {
      throw InputError(specimens[i].origin + ": --standard \"" + validUtf8(name) +
                       "\" names two specimens (also " + specimens[found].origin + ")");
    }
    found = i;
  }
  if (found == inFirstFile) {
    // An origin reads "FILE:LINE", so the text before the last colon is the file. Where there is
    // no colon, rfind gives npos and substr keeps the whole string.
    const std::string file =
        specimens.empty() ? std::string() : specimens.front().origin.substr(
                                                0, specimens.front().origin.rfind(':'));
    throw InputError(file + ": no specimen is called \"" + validUtf8(name) + "\" (--standard)");
  }
  // Rotating, unlike swapping, keeps the other specimens in file order: with found = 2, a b S c
  // becomes S a b c.
  std::rotate(specimens.begin(), specimens.begin() + static_cast<std::ptrdiff_t>(found),
              specimens.begin() + static_cast<std::ptrdiff_t>(found) + 1);
}

// Comparing each specimen with the first is enough, since equality with it makes them all equal to
// each other. An empty list passes.
void checkSameGrid(const std::vector<Specimen>& specimens) {
  if (specimens.empty()) return;
  const Specimen& first = specimens.front();
  for (const Specimen& s : specimens) {
    if (s.spectrum.has_value() != first.spectrum.has_value()) {
      throw InputError(s.origin + ": specimen \"" + s.name + "\" holds " +
                       (s.spectrum ? "a spectrum" : "tristimulus values") + " while \"" +
                       first.name + "\" (" + first.origin + ") holds " +
                       (first.spectrum ? "a spectrum" : "tristimulus values") +
                       "; all specimens must be of one kind");
    }
    // The kind check above has already thrown on a mix, so if s has a spectrum here, first has one
    // too and can be dereferenced.
    if (s.spectrum &&
        (s.spectrum->start != first.spectrum->start || s.spectrum->end != first.spectrum->end)) {
      throw InputError(s.origin + ": specimen \"" + s.name + "\" is measured on " +
                       std::to_string(s.spectrum->start) + "-" + std::to_string(s.spectrum->end) +
                       " nm but \"" + first.name + "\" (" + first.origin + ") on " +
                       std::to_string(first.spectrum->start) + "-" +
                       std::to_string(first.spectrum->end) +
                       " nm; all specimens must share one wavelength range");
    }
  }
}

// Settles observer and illuminants in order of precedence: the command line, then the first
// colorimetric file that declares one, then the defaults. Observer and illuminant are settled
// separately, so they may come from different files. A later declaration that disagrees throws
// instead of overriding. Spectral files are skipped, whatever they declare.
Conditions chooseConditions(TintrateControl& control,
                            const std::vector<std::unique_ptr<SpecimenReader>>& readers,
                            const std::string& observer,
                            const std::vector<std::string>& illuminants) {
  Conditions conditions;
  // 0 stands for "not chosen yet" until the default is filled in after the loop.
  conditions.observer = observer.empty() ? 0 : parseObserver(observer);
  for (const std::string& name : illuminants) {
    conditions.illuminants.push_back(resolveIlluminant(control, name));
  }
  // What the colorimetric files declare; the first declaring file sets it for the others.
  const SpecimenReader* observerFile = nullptr;
  const SpecimenReader* illuminantFile = nullptr;
  Illuminant declaredIlluminant;
  bool colorimetric = false;
  for (const auto& reader : readers) {
    if (reader->kind() != SpecimenKind::kTristimulus) continue;
    colorimetric = true;
    const DeclaredConditions& d = reader->declared();
    const std::string where = reader->origin(d.line);
    if (d.observer != 0) {
      if (conditions.observer != 0 && d.observer != conditions.observer) {
        throw InputError(where + ": the file's values are for the " + observerText(d.observer) +
                         " observer, not the " + observerText(conditions.observer) +
                         (observerFile != nullptr ? " of " + observerFile->path()
                                                  : std::string(" of --observer")));
      }
      // Recorded only when this file supplies the value. A null observerFile at a conflict
      // therefore means the value came from --observer, and the message says so.
      if (conditions.observer == 0) observerFile = reader.get();
      conditions.observer = d.observer;
    }
    if (!d.illuminant.empty()) {
      Illuminant stated;
      // The error is rethrown so that it names the file and line of the declaration.
      try {
        stated = resolveIlluminant(control, d.illuminant);
      } catch (const InputError&) {
        throw InputError(where + ": the file's illuminant \"" + validUtf8(d.illuminant) +
                         "\" is not one the tool knows (see tintrate illuminant list)");
      }
      // Resolved ids are compared, not the text as written. With several illuminants requested, a
      // declaring file is refused even if its own is among them.
      if (!conditions.illuminants.empty() &&
          (conditions.illuminants.size() > 1 || conditions.illuminants.front().id != stated.id)) {
        const std::string given = conditions.illuminants.front().name;
        throw InputError(where + ": the file's values are for illuminant " + stated.name +
                         ", not " + given +
                         (illuminantFile != nullptr ? " of " + illuminantFile->path()
                                                    : std::string(" of --illuminant")));
      }
      if (conditions.illuminants.empty()) {
        conditions.illuminants.push_back(stated);
        illuminantFile = reader.get();
      }
    }
  }
  // Defaults wait until every file has been seen; set earlier, they would clash with a file
  // declaring, say, the 2° observer.
  if (conditions.observer == 0) conditions.observer = kDefaultObserver;
  if (conditions.illuminants.empty()) {
    conditions.illuminants.push_back(resolveIlluminant(control, kDefaultIlluminant));
  }
  // Catches what the loop cannot: several illuminants requested while the colorimetric files
  // declare none.
  if (colorimetric && conditions.illuminants.size() > 1) {
    for (const auto& reader : readers) {
      if (reader->kind() == SpecimenKind::kTristimulus) {
        throw InputError(reader->path() +
                         ": tristimulus and L*a*b* values hold one illuminant; give a single "
                         "--illuminant (the one they were measured under)");
      }
    }
  }
  return conditions;
}

// The returned function holds `control` by reference, so the control must outlive it; observer and
// illuminant are copied.
ToXyz libraryToXyz(TintrateControl& control, int observer, int illuminant) {
  return [&control, observer, illuminant](ColourData from, const double in[3], double xyz[3]) {
    // Set on every call, so the result does not depend on what the shared control was last used
    // for. The setting stays in place afterwards.
    control.setObsIll(observer, illuminant);
    double lab[3] = {in[0], in[1], in[2]};
    if (from == ColourData::kLch) lchToLab(in, 1, lab);
    // If the conversion fails without writing, the caller finds kInvalidValue here and not
    // leftover numbers.
    xyz[0] = xyz[1] = xyz[2] = kInvalidValue;
    return control.convertLabToXYZ(lab, xyz);
  };
}

}  // namespace tintrate::cli
