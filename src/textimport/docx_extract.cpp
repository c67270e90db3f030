/*
 * Reads the paragraphs of a DOCX package part by part. extract_docx_values walks the entries in
 * archive order and has read_paragraphs parse each text part, appending to one shared vector.
 * Trimming and the dropping of empty paragraphs wait until the whole package is read.
 */
#include "textimport/docx_extract.h"

#include "config/text.h"
#include "textimport/ooxml_package.h"

namespace textimport {

namespace {

const std::string kP = qualified_name(kWordNamespace, "p");
const std::string kT = qualified_name(kWordNamespace, "t");

bool is_text_part(std::string_view name) {
  return name == "word/document.xml" || is_numbered_part(name, "word/header", ".xml") ||
         is_numbered_part(name, "word/footer", ".xml");
}

enum class Kind : char { Other, Paragraph, Text };

// Appends the part's paragraph texts, unstripped, in the order of the paragraphs' starts.
void read_paragraphs(const ZipPackage& package, size_t index, std::vector<std::string>& paragraphs) {
  // Holds one entry for each open element, so that the end event, which ignores the name, knows
  // what it closes.
  std::vector<Kind> open;
  // Indexes, not pointers, since emplace_back can move the strings while an outer paragraph is
  // still open.
  std::vector<size_t> open_paragraphs;  // outermost first
  XmlPartEvents events;
  events.start = [&](std::string_view name, const char**) {
    Kind kind = Kind::Other;
    // A p that is the part's root element is not taken as a paragraph.
    if (name == kP && !open.empty()) {
      open_paragraphs.push_back(paragraphs.size());
      paragraphs.emplace_back();
      kind = Kind::Paragraph;
    } else if (name == kT && !open_paragraphs.empty()) {
      kind = Kind::Text;
    }
    open.push_back(kind);
  };
  events.end = [&](std::string_view) {
    if (open.back() == Kind::Paragraph) open_paragraphs.pop_back();
    open.pop_back();
  };
  events.text = [&](std::string_view data) {
    // Only text directly inside a t counts; white space between elements is dropped.
    if (open.back() != Kind::Text) return;
    for (size_t paragraph : open_paragraphs) paragraphs[paragraph] += data;
  };
  parse_xml_part(package.read(index), package.entry_names()[index], events);
}

}  // namespace

std::vector<std::string> extract_docx_values(const std::filesystem::path& path, std::uint64_t entry_limit) {
  ZipPackage package(path, entry_limit);
  std::vector<std::string> paragraphs;
  const auto& names = package.entry_names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (is_text_part(names[i])) read_paragraphs(package, i, paragraphs);
  }
  std::vector<std::string> values;
  for (const std::string& paragraph : paragraphs) {
    std::string text = text::trim(paragraph);
    if (!text.empty()) values.push_back(std::move(text));
  }
  return values;
}

}  // namespace textimport
