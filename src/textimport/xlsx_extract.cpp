/*
 * Reads a workbook package into one flat list of cell texts. Shared strings and number styles are
 * loaded first, because worksheet cells refer to both by index; then one SheetReader per worksheet
 * appends to two parallel vectors, slots and kept, which run on from sheet to sheet. Parsing is
 * event driven: a start handler pushes a kind for the opened element, the text handler looks at
 * the innermost kind to decide where characters go, and the end handler pops it. A last pass drops
 * the slots that ended up without text.
 */
#include "textimport/xlsx_extract.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>

#include "config/text.h"
#include "textimport/number_format.h"
#include "textimport/ooxml_package.h"

namespace textimport {

namespace {

const std::string kSi = qualified_name(kSpreadsheetNamespace, "si");
const std::string kT = qualified_name(kSpreadsheetNamespace, "t");
const std::string kC = qualified_name(kSpreadsheetNamespace, "c");
const std::string kV = qualified_name(kSpreadsheetNamespace, "v");

const std::string kNumFmt = qualified_name(kSpreadsheetNamespace, "numFmt");
const std::string kCellXfs = qualified_name(kSpreadsheetNamespace, "cellXfs");
const std::string kXf = qualified_name(kSpreadsheetNamespace, "xf");
const std::string kWorkbookPr = qualified_name(kSpreadsheetNamespace, "workbookPr");

constexpr std::string_view kSharedStringsPart = "xl/sharedStrings.xml";
constexpr std::string_view kStylesPart = "xl/styles.xml";
constexpr std::string_view kWorkbookPart = "xl/workbook.xml";

// The array alternates names and values and ends with a null, hence the step of two. The result is
// a pointer out of that array, so callers copy or parse it at once.
const char* attribute(const char** attributes, std::string_view name) {
  for (const char** a = attributes; *a != nullptr; a += 2) {
    if (std::string_view(a[0]) == name) return a[1];
  }
  return nullptr;
}

std::optional<size_t> entry_index(const ZipPackage& package, std::string_view name) {
  const auto& names = package.entry_names();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<size_t>(found - names.begin());
}

// A missing attribute, text that does not start with a number and a value too large for int all
// give 0, because from_chars leaves n alone on failure. Trailing characters are ignored: "12x"
// gives 12.
int number_attribute(const char** attributes, std::string_view name) {
  const char* value = attribute(attributes, name);
  int n = 0;
  if (value != nullptr) std::from_chars(value, value + std::char_traits<char>::length(value), n);
  return n;
}

// How the workbook shows its numbers: the number format of each cell style, and whether its
// dates count from 1904.
struct NumberStyles {
  std::vector<NumberFormat> cell_formats;
  bool date1904 = false;

  // A style index past the table gets the default format, which also covers a workbook with no
  // styles part. The static object keeps the returned reference valid.
  const NumberFormat& of(size_t style) const {
    static const NumberFormat general;
    return style < cell_formats.size() ? cell_formats[style] : general;
  }
};

NumberStyles read_number_styles(const ZipPackage& package) {
  NumberStyles styles;
  if (const auto index = entry_index(package, kStylesPart)) {
    std::map<int, std::string> codes;
    std::vector<int> ids;
    int depth = 0;
    // With -1 the test for an xf asks for depth 0, which no open element has, so nothing matches
    // outside cellXfs.
    int cell_xfs_depth = -1;
    XmlPartEvents events;
    events.start = [&](std::string_view name, const char** attributes) {
      ++depth;
      if (name == kNumFmt) {
        const char* code = attribute(attributes, "formatCode");
        codes[number_attribute(attributes, "numFmtId")] = code != nullptr ? code : "";
      } else if (name == kCellXfs) {
        cell_xfs_depth = depth;
      } else if (name == kXf && depth == cell_xfs_depth + 1) {
        ids.push_back(number_attribute(attributes, "numFmtId"));
      }
    };
    events.end = [&](std::string_view name) {
      if (name == kCellXfs) cell_xfs_depth = -1;
      --depth;
    };
    events.text = [](std::string_view) {};
    parse_xml_part(package.read(*index), std::string(kStylesPart), events);
    // Ids are resolved after the whole part is parsed, so it does not matter whether a numFmt
    // comes before or after the xf that uses it. A code defined in the workbook wins over the
    // built-in one of the same id.
    for (int id : ids) {
      const auto custom = codes.find(id);
      styles.cell_formats.push_back(custom != codes.end() ? NumberFormat{custom->second}
                                                          : builtin_number_format(id));
    }
  }
  if (const auto index = entry_index(package, kWorkbookPart)) {
    XmlPartEvents events;
    events.start = [&](std::string_view name, const char** attributes) {
      if (name != kWorkbookPr) return;
      const char* value = attribute(attributes, "date1904");
      styles.date1904 =
          value != nullptr && (std::string_view(value) == "1" || std::string_view(value) == "true");
    };
    events.end = [](std::string_view) {};
    events.text = [](std::string_view) {};
    parse_xml_part(package.read(*index), std::string(kWorkbookPart), events);
  }
  return styles;
}

// What an open element is to the extraction; its leading text goes where its kind says.
enum class Kind : char { Other, Item, Text, FirstValue, Cell };

std::vector<std::string> read_shared_strings(const ZipPackage& package) {
  std::vector<std::string> table;
  const auto& names = package.entry_names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != kSharedStringsPart) continue;
    std::vector<Kind> open;
    std::vector<size_t> open_items;  // entries of the si elements now open, outermost first
    XmlPartEvents events;
    events.start = [&](std::string_view name, const char**) {
      Kind kind = Kind::Other;
      if (name == kSi && !open.empty()) {
        // The entry is made when the si opens, so table order is the order of start tags and
        // matches the indexes in the cells, even for an si without text.
        open_items.push_back(table.size());
        table.emplace_back();
        kind = Kind::Item;
      } else if (name == kT && !open_items.empty()) {
        kind = Kind::Text;
      }
      open.push_back(kind);
    };
    events.end = [&](std::string_view) {
      if (open.back() == Kind::Item) open_items.pop_back();
      open.pop_back();
    };
    events.text = [&](std::string_view data) {
      if (open.back() != Kind::Text) return;
      // A t at any depth inside an si counts, which joins the runs of rich text. When si elements
      // are nested, the outer entries receive the inner text too.
      for (size_t item : open_items) table[item] += data;
    };
    parse_xml_part(package.read(i), names[i], events);
    break;
  }
  return table;
}

// A base-10 integer with white space around it and an optional sign.
std::optional<long long> parse_index(std::string_view raw) {
  std::string digits = text::trim(raw);
  std::string_view s = digits;
  bool negative = false;
  // The sign is taken off by hand because from_chars does not accept a leading "+".
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Checked before the range error: from_chars moves past all the digits even on overflow, so a
  // huge number followed by other characters is still refused.
  if (end != s.data() + s.size()) return std::nullopt;
  // Too large for any table: treated as beyond its end.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<long long>::max();
  if (error != std::errc()) return std::nullopt;
  return negative ? -value : value;
}

// A c element between its start and end tags. slot is its reserved place in the output; type and
// style come from its t and s attributes, and an empty type is handled like "n".
struct OpenCell {
  size_t slot = 0;
  std::string type;
  size_t style = 0;
  bool has_value = false;  // its first v child has been seen
  std::string value;       // that child's text
  std::string inline_text;
};

// Collects the cells of one worksheet. It keeps references to the caller's tables and vectors,
// which must outlive it, and its handlers capture this, so a reader must stay where it was built
// while its events are in use.
class SheetReader {
 public:
  SheetReader(const std::vector<std::string>& shared, const NumberStyles& styles,
              std::vector<std::string>& slots, std::vector<bool>& kept)
      : shared_(shared), styles_(styles), slots_(slots), kept_(kept) {
    events_.start = [this](std::string_view name, const char** attributes) { start(name, attributes); };
    events_.end = [this](std::string_view) { end(); };
    events_.text = [this](std::string_view data) { text(data); };
  }
  const XmlPartEvents& events() const { return events_; }

 private:
  void start(std::string_view name, const char** attributes) {
    const Kind parent = open_.empty() ? Kind::Other : open_.back();
    Kind kind = Kind::Other;
    if (name == kC && !open_.empty()) {
      // Cells keep their document order even when one is nested in another.
      OpenCell cell;
      // The place is reserved at the start tag because a nested cell finishes before the one
      // around it. slots_ and kept_ grow together, so one index serves both.
      cell.slot = slots_.size();
      if (const char* type = attribute(attributes, "t")) cell.type = type;
      cell.style = static_cast<size_t>(std::max(0, number_attribute(attributes, "s")));
      if (cell.type == "inlineStr") ++inline_cells_;
      slots_.emplace_back();
      kept_.push_back(false);
      cells_.push_back(std::move(cell));
      kind = Kind::Cell;
    } else if (name == kT && inline_cells_ > 0) {
      kind = Kind::Text;
    } else if (name == kV && parent == Kind::Cell && !cells_.back().has_value) {
      cells_.back().has_value = true;
      kind = Kind::FirstValue;
    }
    open_.push_back(kind);
  }

  void text(std::string_view data) {
    if (open_.back() == Kind::FirstValue) {
      cells_.back().value += data;
    } else if (open_.back() == Kind::Text) {
      for (OpenCell& cell : cells_) {
        if (cell.type == "inlineStr") cell.inline_text += data;
      }
    }
  }

  void end() {
    if (open_.back() == Kind::Cell) {
      finish(std::move(cells_.back()));
      cells_.pop_back();
    }
    open_.pop_back();
  }

  void finish(OpenCell cell) {
    std::string text;
    if (cell.type == "inlineStr") {
      --inline_cells_;
      text = std::move(cell.inline_text);
    } else {
      // Returning early leaves kept_ false for the slot, so the cell vanishes from the result.
      if (cell.value.empty()) return;
      text = std::move(cell.value);
      if (cell.type == "s") {
        const auto index = parse_index(text);
        // An index that is no number or lies outside the table leaves the stored text in place:
        // with three shared strings, "2" gives the last one and "7" stays "7".
        if (index && *index >= 0 && static_cast<unsigned long long>(*index) < shared_.size()) {
          text = shared_[static_cast<size_t>(*index)];
        }
      } else if (cell.type == "b") {
        // As the spreadsheet shows it; a value that is no boolean stays as stored.
        const std::string stored = text::trim(text);
        if (stored == "1") text = "TRUE";
        if (stored == "0") text = "FALSE";
      } else if (cell.type.empty() || cell.type == "n") {
        text = format_number_text(text, styles_.of(cell.style), styles_.date1904);
      }
    }
    text = text::trim(text);
    if (text.empty()) return;
    slots_[cell.slot] = std::move(text);
    kept_[cell.slot] = true;
  }

  const std::vector<std::string>& shared_;
  const NumberStyles& styles_;
  std::vector<std::string>& slots_;
  std::vector<bool>& kept_;
  std::vector<Kind> open_;
  std::vector<OpenCell> cells_;
  // Number of open cells of type "inlineStr"; a t element is ignored while it is zero.
  int inline_cells_ = 0;
  XmlPartEvents events_;
};

}  // namespace

std::vector<std::string> extract_xlsx_values(const std::filesystem::path& path, std::uint64_t entry_limit) {
  ZipPackage package(path, entry_limit);
  const std::vector<std::string> shared = read_shared_strings(package);
  const NumberStyles styles = read_number_styles(package);

  std::vector<size_t> sheets;
  const auto& names = package.entry_names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (is_numbered_part(names[i], "xl/worksheets/sheet", ".xml")) sheets.push_back(i);
  }
  // Plain string order: sheet10 before sheet2.
  std::stable_sort(sheets.begin(), sheets.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });

  std::vector<std::string> slots;
  std::vector<bool> kept;
  for (size_t index : sheets) {
    SheetReader reader(shared, styles, slots, kept);
    parse_xml_part(package.read(index), names[index], reader.events());
  }
  std::vector<std::string> values;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (kept[i]) values.push_back(std::move(slots[i]));
  }
  return values;
}

}  // namespace textimport
