// Trigger texts from the settings, templates and hand-edited files: the normal form is valid
// UTF-8 and stable when normalised again, keeps its kind and its verdict, and a keyboard
// trigger that validates parses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/errors.h"
#include "fuzz_check.h"
#include "triggers/trigger_grammar.h"

namespace {

std::string verdict(std::string_view text) {
  try {
    triggers::validate_trigger(text);
    return {};
  } catch (const ValidationError& error) {
    return error.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string once = triggers::normalize_trigger(text);
  fuzzcheck::require_utf8(once, "normal form");
  fuzzcheck::require(triggers::normalize_trigger(once) == once, "normal form is stable", once);
  fuzzcheck::require(triggers::is_mouse_trigger(once) == triggers::is_mouse_trigger(text), "kind kept", once);
  const std::string accepted = verdict(text);
  fuzzcheck::require(verdict(once) == accepted, "verdict kept", once);
  if (accepted.empty() && !triggers::is_mouse_trigger(once)) {
    try {
      triggers::parse_hotkey(once);
    } catch (const ValidationError& error) {
      fuzzcheck::fail("what validates parses", error.what());
    }
  }
  try {
    triggers::parse_hotkey(text);  // the key sender's road: any failure is the user's message
  } catch (const ValidationError&) {
  }
  return 0;
}
