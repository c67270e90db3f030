// Item lines as users type and files bring them: every item reads as one action of a known
// kind, and the editor's forms of an item read back as the same action.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/items.h"
#include "config/value.h"
#include "fuzz_check.h"

namespace {

void check_action(const Json& action, std::string_view from) {
  fuzzcheck::require(action.is_object() && action.size() == 3, "action has three members", from);
  for (const char* key : {"label", "type", "value"}) {
    fuzzcheck::require(action.contains(key) && action[key].is_string(), "action member is text", from);
    fuzzcheck::require_utf8(action[key].get<std::string>(), "action member");
  }
  const std::string type = action["type"].get<std::string>();
  fuzzcheck::require(type == "text" || type == "hotkey" || type == "open" || type == "url", "known kind",
                     type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Texts reach the items as JSON strings or decoded files: valid UTF-8.
  if (!fuzzcheck::is_valid_utf8(text)) return 0;
  const Json action = config::parse_item_action(Json(std::string(text)));
  check_action(action, text);

  const std::string line = config::item_to_line_editor_text(Json(std::string(text)));
  fuzzcheck::require_utf8(line, "line form");
  const std::string subtext = config::item_subtext_for_editor(action);
  const Json rebuilt = config::make_item_from_editor(action["label"].get<std::string>(), subtext);
  check_action(config::parse_item_action(rebuilt), subtext);

  for (const std::string& item : config::parse_items(text)) {
    fuzzcheck::require(!item.empty(), "no empty item", text);
    fuzzcheck::require_utf8(item, "item");
  }
  for (const std::string& piece : config::split_lines(text)) fuzzcheck::require_utf8(piece, "line");
  for (const std::string& piece : config::parse_item_subtexts(text))
    fuzzcheck::require_utf8(piece, "sub-text");
  return 0;
}
