// CxF3 files (ISO 17972-1, .cxf and .mxf): the objects of the file's ObjectCollection with a
// ReflectanceSpectrum, a ColorCIEXYZ or a ColorCIELab. A spectrum's wavelengths start at its
// StartWL (or its ColorSpecification's) and step by the Increment of the ColorSpecification's
// MeasurementSpec/WavelengthRange; its values are reflectance factors (fractions of 1). The
// TristimulusSpec of a colorimetric value's ColorSpecification gives its illuminant and
// observer. Elements are matched by local name, whatever namespace prefix the file uses.
//
// The XML is parsed with pugixml: a small DOM parser that reads from memory only (no network or
// file access for external entities), does not expand a document type's entities, and reports
// the offset of a malformed construct. CxF3 files are small, so the DOM costs little.
#include <pugixml.hpp>

#include <cstring>
#include <map>

#include "Errors.h"
#include "FormatParser.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

// The part after the first colon, so "cc:Object" gives "Object" and a name without a prefix is
// returned whole. The view points into the document's own memory, so the document must outlive it.
std::string_view localName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only. An empty node has no children and gives an empty node back, so
// lookups can be chained and tested once at the end.
pugi::xml_node child(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_node c : node.children()) {
    if (c.type() == pugi::node_element && localName(c) == name) return c;
  }
  return {};
}

// The first element called `name` below `node`, depth first.
pugi::xml_node descendant(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_node c : node.children()) {
    if (c.type() != pugi::node_element) continue;
    if (localName(c) == name) return c;
    // A child's whole subtree is searched before its next sibling, so the result is the first
    // match in document order, however deeply it is nested.
    if (const pugi::xml_node found = descendant(c, name)) return found;
  }
  return {};
}

// Null means the attribute is absent, while an attribute that is present but empty gives "".
// Callers rely on the difference to choose their fallbacks.
const char* attribute(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_attribute a : node.attributes()) {
    std::string_view n = a.name();
    if (const std::size_t colon = n.find(':'); colon != std::string_view::npos) {
      n = n.substr(colon + 1);
    }
    if (n == name) return a.value();
  }
  return nullptr;
}

// What one ColorSpecification contributes. Zero in startWl or increment means not stated;
// readValues() refuses a spectrum whose start or step is still zero after its own StartWL has been
// considered.
struct MeasurementSetup {
  double startWl = 0.0;
  double increment = 0.0;
  DeclaredConditions conditions;
};

// The constructor reads and checks the whole file, and next() only hands out the finished records.
// An inconsistent object near the end is therefore reported before the first record is delivered.
class CxfParser final : public FormatParser {
 public:
  explicit CxfParser(std::unique_ptr<TextInput> input) : FormatParser(std::move(input)) {
    // Kept as a member because lineAt() counts line breaks in it to turn parser offsets into line
    // numbers.
    m_text = m_input->readAll();
    // pugixml parses in place from its own copy; DOCTYPE declarations are skipped unparsed.
    const pugi::xml_parse_result parsed = m_document.load_buffer(
        m_text.data(), m_text.size(), pugi::parse_default & ~pugi::parse_doctype,
        pugi::encoding_utf8);
    if (!parsed) {
      throw InputError(path(), lineAt(static_cast<std::size_t>(parsed.offset)),
                       std::string("not well-formed XML: ") + parsed.description());
    }
    const pugi::xml_node root = m_document.document_element();
    if (localName(root) != "CxF") {
      throw InputError(path(), lineAt(static_cast<std::size_t>(root.offset_debug())),
                       "not a CxF3 file: the root element is <" + validUtf8(root.name()) +
                           ">, not <CxF>");
    }
    // The setups must come first: readObjects() resolves each value's ColorSpecification reference
    // against m_setups, and an Id not yet in the map would be reported as an error.
    readMeasurementSetups(root);
    readObjects(root);
  }

  const ParsedHeader& header() const override { return m_header; }

  bool next(ParsedRecord& record) override {
    if (m_next >= m_objects.size()) return false;
    // The record is moved out, so each one can be delivered only once; m_next never goes back.
    record = std::move(m_objects[m_next++]);
    return true;
  }

 private:
  int lineAt(std::size_t offset) const {
    // pugixml gives offset -1 for a node without a known position. Cast to size_t that is huge,
    // and the limit turns it into the end of the text instead of a read past it.
    if (offset > m_text.size()) offset = m_text.size();
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i) line += m_text[i] == '\n' ? 1 : 0;
    return line;
  }
  int lineOf(const pugi::xml_node& node) const {
    return lineAt(static_cast<std::size_t>(node.offset_debug()));
  }

  // Null text is passed on as empty text. Column 0 stands for no column, since an element or
  // attribute has none; real columns are counted from 1.
  double number(const pugi::xml_node& node, std::string_view what, const char* text) const {
    return parseNumberField(path(), lineOf(node), 0, what, text != nullptr ? text : "");
  }

  void readMeasurementSetups(const pugi::xml_node& root) {
    const pugi::xml_node collection = descendant(root, "ColorSpecificationCollection");
    for (const pugi::xml_node entry : collection.children()) {
      if (entry.type() != pugi::node_element || localName(entry) != "ColorSpecification") continue;
      const char* id = attribute(entry, "Id");
      // Values refer to a specification by its Id alone, so an entry without one could never be
      // looked up.
      if (id == nullptr) continue;
      MeasurementSetup s;
      // The range is searched at any depth below the entry, so the elements between them are not
      // checked. Without a range both numbers stay 0.
      if (const pugi::xml_node range = descendant(entry, "WavelengthRange")) {
        if (const char* start = attribute(range, "StartWL")) {
          s.startWl = number(range, "StartWL", start);
        }
        if (const char* increment = attribute(range, "Increment")) {
          s.increment = number(range, "Increment", increment);
        }
      }
      if (const pugi::xml_node tristimulus = descendant(entry, "TristimulusSpec")) {
        // A missing Illuminant or Observer child yields empty text, which leaves the illuminant
        // empty and the observer 0.
        s.conditions.illuminant = trim(child(tristimulus, "Illuminant").text().as_string());
        const std::string observer = child(tristimulus, "Observer").text().as_string();
        // Only the digits are looked for: "10_Degree" gives 10, "2_Degree" gives 2, and text with
        // neither gives 0. "10" is tested first, so it wins where both occur.
        s.conditions.observer = observer.find("10") != std::string::npos  ? 10
                                : observer.find('2') != std::string::npos ? 2
                                                                          : 0;
        s.conditions.line = lineOf(tristimulus);
      }
      // If an Id occurs twice, the later entry replaces the earlier one.
      m_setups[id] = s;
    }
  }

  // Null means that the value names no specification, which is allowed; naming an unknown one is
  // an error. The pointer leads into m_setups, which does not change once readMeasurementSetups()
  // is done.
  const MeasurementSetup* setupOf(const pugi::xml_node& value) const {
    const char* id = attribute(value, "ColorSpecification");
    if (id == nullptr) return nullptr;
    const auto found = m_setups.find(id);
    if (found == m_setups.end()) {
      throw InputError(path(), lineOf(value),
                       "ColorSpecification \"" + validUtf8(id) +
                           "\" is not in the file's ColorSpecificationCollection");
    }
    return &found->second;
  }

  // The values of one object, or false when it holds none of the kind the file is read for.
  bool readValues(const pugi::xml_node& values, ColourData data, ParsedRecord& record,
                  std::vector<double>& wavelengths, DeclaredConditions& conditions) const {
    // Indexed by the numeric value of ColourData, as are kComponents below and the tables in
    // readObjects(). A change to the order of the enumerators must be made in all of them.
    static const char* const kElement[] = {"ReflectanceSpectrum", "ColorCIEXYZ", "ColorCIELab",
                                           "ColorCIELCh"};
    const pugi::xml_node value = child(values, kElement[static_cast<int>(data)]);
    if (!value) return false;
    const MeasurementSetup* setup = setupOf(value);
    if (data == ColourData::kSpectrum) {
      std::vector<std::string_view> fields;
      const std::string_view text = value.text().as_string();
      // The list of values may run over several lines. Line breaks become blanks in a copy, so
      // that the whole list is split as one row.
      std::string flat(text);
      for (char& c : flat) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      splitBlankSeparated(flat, fields);
      record.values.clear();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        record.values.push_back(parseNumberField(path(), lineOf(value), static_cast<int>(i) + 1,
                                                 "ReflectanceSpectrum", fields[i]));
      }
      // The spectrum's own StartWL takes precedence over the one from its specification. The
      // increment has no such override and comes from the specification alone.
      double start = setup != nullptr ? setup->startWl : 0.0;
      if (const char* own = attribute(value, "StartWL")) {
        start = number(value, "StartWL", own);
      }
      const double increment = setup != nullptr ? setup->increment : 0.0;
      // Written as negated comparisons so that a NaN is refused along with zero and negative
      // numbers.
      if (!(start > 0.0) || !(increment > 0.0)) {
        throw InputError(path(), lineOf(value),
                         "the spectrum's wavelengths are not stated: it needs a StartWL and a "
                         "ColorSpecification whose WavelengthRange gives the Increment");
      }
      wavelengths.clear();
      for (std::size_t i = 0; i < record.values.size(); ++i) {
        // Each wavelength is computed from the start, not from the one before, so rounding errors
        // do not add up. With start 400 and increment 10, the value at index 30 lies at 700 nm.
        wavelengths.push_back(start + increment * static_cast<double>(i));
      }
      return true;
    }
    // The first row only keeps the index in step with ColourData; spectra have already returned
    // above.
    static const char* const kComponents[][3] = {
        {"", "", ""}, {"X", "Y", "Z"}, {"L", "A", "B"}, {"L", "C", "H"}};
    record.values.assign(3, 0.0);
    for (int k = 0; k < 3; ++k) {
      const char* name = kComponents[static_cast<int>(data)][k];
      const pugi::xml_node component = child(value, name);
      if (!component) {
        throw InputError(path(), lineOf(value),
                         std::string("<") + kElement[static_cast<int>(data)] + "> has no <" +
                             name + ">");
      }
      record.values[static_cast<std::size_t>(k)] =
          number(component, name, component.text().as_string());
    }
    // Only colorimetric values report conditions; for a spectrum the caller's defaults stay as
    // they are.
    conditions = setup != nullptr ? setup->conditions : DeclaredConditions{};
    return true;
  }

  // Works in three steps: collect the objects, choose one kind of value for the file, then read
  // that kind from each object and hold it against the first.
  void readObjects(const pugi::xml_node& root) {
    std::vector<pugi::xml_node> objects;
    const pugi::xml_node collection = descendant(root, "ObjectCollection");
    for (const pugi::xml_node object : collection.children()) {
      if (object.type() == pugi::node_element && localName(object) == "Object") {
        objects.push_back(object);
      }
    }
    if (objects.empty()) throw InputError(path(), 0, "the CxF3 file holds no <Object>");
    // The kind of the first object that has colour values decides; spectra come first.
    const ColourData kOrder[] = {ColourData::kSpectrum, ColourData::kXyz, ColourData::kLab,
                                 ColourData::kLch};
    bool chosen = false;
    for (const pugi::xml_node& object : objects) {
      const pugi::xml_node values = child(object, "ColorValues");
      for (const ColourData data : kOrder) {
        static const char* const kElement[] = {"ReflectanceSpectrum", "ColorCIEXYZ",
                                               "ColorCIELab", "ColorCIELCh"};
        // The inner loop runs on after a match, so !chosen keeps the earliest kind in kOrder. An
        // object with both a spectrum and CIELab values is read as a spectrum.
        if (!chosen && child(values, kElement[static_cast<int>(data)])) {
          m_header.data = data;
          chosen = true;
        }
      }
      if (chosen) break;
    }
    if (!chosen) {
      throw InputError(path(), lineOf(objects.front()),
                       "no object holds a ReflectanceSpectrum, ColorCIEXYZ, ColorCIELab or "
                       "ColorCIELCh");
    }
    for (const pugi::xml_node& object : objects) {
      ParsedRecord record;
      record.line = lineOf(object);
      const char* name = attribute(object, "Name");
      const char* id = attribute(object, "Id");
      // An empty Name counts as missing, then the Id is used, then the position. Each earlier
      // object has been stored by now, so size() + 1 is this object's one-based place.
      record.name = name != nullptr && *name != '\0' ? name
                    : id != nullptr                  ? id
                                                     : "object " + std::to_string(m_objects.size() + 1);
      std::vector<double> wavelengths;
      DeclaredConditions conditions;
      if (!readValues(child(object, "ColorValues"), m_header.data, record, wavelengths,
                      conditions)) {
        static const char* const kWhat[] = {"ReflectanceSpectrum", "ColorCIEXYZ",
                                            "ColorCIELab", "ColorCIELCh"};
        throw InputError(path(), record.line,
                         "object \"" + validUtf8(record.name) + "\" has no " +
                             kWhat[static_cast<int>(m_header.data)] +
                             " while the first object has one; all objects must hold the same "
                             "kind of values");
      }
      // The first object sets the wavelengths, grid line and conditions that the later ones are
      // compared with.
      if (m_objects.empty()) {
        m_header.wavelengths = wavelengths;
        m_header.gridLine = record.line;
        m_header.declared = conditions;
      } else if (wavelengths != m_header.wavelengths) {
        throw InputError(path(), record.line,
                         "object \"" + validUtf8(record.name) +
                             "\" is measured on other wavelengths than the first object");
      } else if (m_header.data != ColourData::kSpectrum &&
                 (conditions.illuminant != m_header.declared.illuminant ||
                  conditions.observer != m_header.declared.observer)) {
        throw InputError(path(), record.line,
                         "object \"" + validUtf8(record.name) +
                             "\" is given under another illuminant or observer than the first "
                             "object; a comparison holds one");
      }
      m_objects.push_back(std::move(record));
    }
    const std::size_t count = m_header.data == ColourData::kSpectrum ? m_header.wavelengths.size() : 3;
    for (std::size_t i = 0; i < count; ++i) {
      m_header.columns.push_back(static_cast<int>(i) + 1);
      m_header.columnNames.push_back(m_header.data == ColourData::kSpectrum
                                         ? formatShortest(m_header.wavelengths[i]) + " nm"
                                         : std::string(1, "XYZ"[i]));
    }
    // Fractions of 1 times 100 are percent, so 0.5 becomes 50. For colorimetric data the header's
    // scale fields keep their defaults.
    if (m_header.data == ColourData::kSpectrum) {
      m_header.toPercent = 100.0;
      m_header.scaleStated = true;
      m_header.scaleStatement = "CxF3 reflectance factors, fractions of 1";
    }
  }

  std::string m_text;
  pugi::xml_document m_document;
  std::map<std::string, MeasurementSetup> m_setups;
  ParsedHeader m_header;
  // Filled by readObjects() and emptied record by record through next(); m_next is the index of
  // the next one to deliver.
  std::vector<ParsedRecord> m_objects;
  std::size_t m_next = 0;
};

}  // namespace

// Reading happens during construction, so input errors are thrown from this call.
std::unique_ptr<FormatParser> makeCxfParser(std::unique_ptr<TextInput> input) {
  return std::make_unique<CxfParser>(std::move(input));
}

}  // namespace tintrate::cli
