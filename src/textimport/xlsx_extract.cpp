#include "textimport/xlsx_extract.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "config/text.h"
#include "textimport/ooxml_package.h"

namespace textimport {

namespace {

const std::string kSi = qualified_name(kSpreadsheetNamespace, "si");
const std::string kT = qualified_name(kSpreadsheetNamespace, "t");
const std::string kC = qualified_name(kSpreadsheetNamespace, "c");
const std::string kV = qualified_name(kSpreadsheetNamespace, "v");

constexpr std::string_view kSharedStringsPart = "xl/sharedStrings.xml";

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
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (end != s.data() + s.size()) return std::nullopt;
  // Too large for any table: treated as beyond its end.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<long long>::max();
  if (error != std::errc()) return std::nullopt;
  return negative ? -value : value;
}

struct OpenCell {
  size_t slot = 0;
  std::string type;
  bool has_value = false;  // its first v child has been seen
  std::string value;       // that child's text
  std::string inline_text;
};

class SheetReader {
 public:
  SheetReader(const std::vector<std::string>& shared, std::vector<std::string>& slots,
              std::vector<bool>& kept)
      : shared_(shared), slots_(slots), kept_(kept) {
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
      cell.slot = slots_.size();
      for (const char** a = attributes; *a != nullptr; a += 2) {
        if (std::string_view(a[0]) == "t") cell.type = a[1];
      }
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
      if (cell.value.empty()) return;
      text = std::move(cell.value);
      if (cell.type == "s") {
        const auto index = parse_index(text);
        if (index && *index >= 0 && static_cast<unsigned long long>(*index) < shared_.size()) {
          text = shared_[static_cast<size_t>(*index)];
        }
      }
    }
    text = text::trim(text);
    if (text.empty()) return;
    slots_[cell.slot] = std::move(text);
    kept_[cell.slot] = true;
  }

  const std::vector<std::string>& shared_;
  std::vector<std::string>& slots_;
  std::vector<bool>& kept_;
  std::vector<Kind> open_;
  std::vector<OpenCell> cells_;
  int inline_cells_ = 0;
  XmlPartEvents events_;
};

}  // namespace

std::vector<std::string> extract_xlsx_values(const std::filesystem::path& path, std::uint64_t entry_limit) {
  ZipPackage package(path, entry_limit);
  const std::vector<std::string> shared = read_shared_strings(package);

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
    SheetReader reader(shared, slots, kept);
    parse_xml_part(package.read(index), names[index], reader.events());
  }
  std::vector<std::string> values;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (kept[i]) values.push_back(std::move(slots[i]));
  }
  return values;
}

}  // namespace textimport
