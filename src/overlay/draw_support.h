// Small readers the drawing files share: configuration values as the drawing takes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/items.h"
#include "config/value.h"

namespace overlay::draw_support {

// The member's text form, or `fallback` when the member is absent.
inline std::string text_of(const Json& object, std::string_view key, std::string_view fallback = "") {
  const Json* value = config::find_member(object, key);
  return value == nullptr ? std::string(fallback) : config::text_form(*value);
}

// A list member, or nullptr when it is absent, Missing or no list.
inline const Json* list_of(const Json& object, std::string_view key) {
  const Json* value = config::find_member(object, key);
  if (value == nullptr || config::is_missing(*value) || !value->is_array()) return nullptr;
  return value;
}

// The display label of every item, through the item reading rule.
inline std::vector<std::string> item_labels(const Json& items) {
  std::vector<std::string> labels;
  labels.reserve(items.size());
  for (const Json& item : items) labels.push_back(text_of(config::parse_item_action(item), "label"));
  return labels;
}

inline bool same_index(const std::optional<int>& index, size_t value) {
  return index.has_value() && *index >= 0 && static_cast<size_t>(*index) == value;
}

}  // namespace overlay::draw_support
