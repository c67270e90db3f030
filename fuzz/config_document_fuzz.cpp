// The configuration document as a file holds it: read, prepared (merged, migrated, repaired),
// written and read again. The written document reads back equal, and preparing it again
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config_store.h"
#include "config/errors.h"
#include "config/value.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<Json> loaded = config::parse_json_text(bytes);
  if (!loaded || !loaded->is_object()) return 0;
  config::PreparedConfig prepared;
  try {
    prepared = config::prepare_loaded_config(*loaded);
  } catch (const ValidationError&) {
    return 0;  // the store then falls back to the backup or the defaults
  }
  const std::string written = config::config_file_text(prepared.config);
  fuzzcheck::require_utf8(written, "written document");
  std::optional<Json> again = config::parse_json_text(written);
  fuzzcheck::require(again.has_value() && *again == prepared.config, "written document reads back equal",
                     written);
  config::PreparedConfig second = config::prepare_loaded_config(*again);
  fuzzcheck::require(second.config == prepared.config, "a prepared document prepares to itself", written);
  fuzzcheck::require(!second.needs_save, "a prepared document needs no write-back", written);
  return 0;
}
