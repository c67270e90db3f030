// The one entry of the file import, its reader chosen by suffix (the first byte picks one):
// either the user's message, or unique, valid UTF-8 items and at least one. Legacy Office
// files are left out: they go to an Office export, not to a parser of ours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "config/errors.h"
#include "fuzz_check.h"
#include "textimport/import_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::array<std::string_view, 10> kSuffixes{".txt",  ".csv",  ".tsv", ".rtf", ".xlsx",
                                                              ".xlsm", ".docx", ".md",  ".TXT", ""};
  const std::string_view suffix = kSuffixes[data[0] % kSuffixes.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const auto items = textimport::extract_items_from_file(fuzzcheck::write_scratch(suffix, bytes));
    fuzzcheck::require(!items.empty(), "at least one item");
    std::set<std::string> seen;
    for (const std::string& item : items) {
      fuzzcheck::require_utf8(item, "item");
      fuzzcheck::require(seen.insert(item).second, "items are unique", item);
    }
  } catch (const ValidationError&) {
  } catch (const OsError&) {
  }
  return 0;
}
