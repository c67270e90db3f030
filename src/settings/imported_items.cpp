/*
 * Builds stored items from outside texts by parsing each candidate back with the item model and
 * falling back to an explicit text object when the result differs.
 */
#include "settings/imported_items.h"

#include <algorithm>

#include "config/items.h"

namespace settings {

std::string without_nul(std::string_view text) {
  std::string out(text);
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

Json literal_text_item(const std::string& text) {
  Json plain(text);
  const Json action = config::parse_item_action(plain);
  const std::string& kind = action["type"].get_ref<const std::string&>();
  // Label and value must both match; otherwise part of the text was read as item syntax.
  if ((kind == "text" || kind == "url") && action["label"] == text && action["value"] == text) return plain;
  return Json{{"label", text}, {"type", "text"}, {"value", text}};
}

Json text_item(const std::string& title, const std::string& value) {
  Json item = config::make_item_from_editor(title, value);
  const Json action = config::parse_item_action(item);
  // Only the value is compared, so the title may read back differently.
  if (action["type"] == "text" && action["value"] == value) return item;
  return Json{{"label", title}, {"type", "text"}, {"value", value}};
}

}  // namespace settings
