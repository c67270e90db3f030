// Template files from outside: what imports, exported again, imports to the same rings, centre
// segments and appearance.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/defaults.h"
#include "config/errors.h"
#include "config/templates.h"
#include "config/value.h"
#include "fuzz_check.h"

// Runs an input through import, export and a second import, and aborts when the two imports
// differ. Input that is not JSON, or that the first import refuses with ValidationError, ends the
// run quietly; once a template was accepted, its export must be accepted too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<Json> payload = config::parse_json_text(bytes);
  if (!payload) return 0;
  config::TemplateImport first;
  try {
    first = config::normalize_library_appearance_template(*payload);
  } catch (const ValidationError&) {
    return 0;
  }
  Json config = config::DEFAULT_CONFIG();
  // The imported parts replace those of the default document, so the export starts from a full
  // configuration.
  for (const char* key : {"rings", "center_segments", "appearance"}) config[key] = first.imported[key];
  const std::string exported = config::config_file_text(config::build_library_appearance_template(config));
  fuzzcheck::require_utf8(exported, "exported template");
  std::optional<Json> reread = config::parse_json_text(exported);
  fuzzcheck::require(reread.has_value(), "exported template is JSON", exported);
  config::TemplateImport second;
  try {
    second = config::normalize_library_appearance_template(*reread);
  } catch (const ValidationError& error) {
    // fail does not return, so the comparisons below see a filled second import.
    fuzzcheck::fail("an exported template imports again", error.what());
  }
  fuzzcheck::require(second.imported == first.imported, "re-import gives the same document", exported);
  fuzzcheck::require(second.totals == first.totals, "re-import gives the same action counts", exported);
  return 0;
}
