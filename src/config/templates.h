// Template documents: a user's rings, centre segments and appearance carried between
// installations. Building one for export, and the rules an imported one must pass before any
// of it reaches the settings. Pure: no files, no user interface, arguments never changed.
#pragma once

#include <string_view>

#include "config/value.h"

namespace config {

inline constexpr std::string_view TEMPLATE_FORMAT = "revivov-template";
inline constexpr int TEMPLATE_FORMAT_VERSION = 1;

// A new Template document from the configuration's rings, centre segments and appearance.
Json build_library_appearance_template(const Json& config);

struct TemplateImport {
  Json imported;  // exactly "rings", "center_segments", "appearance"
  Json totals;    // counts under "hotkey", "open", "url" over all rings and centre segments
};
// Throws ValidationError with the message of the first rule the document breaks.
TemplateImport normalize_library_appearance_template(const Json& payload);

struct TemplateItems {
  Json items;
  Json action_counts;  // "hotkey", "open", "url"
};
// One list of items; `context` stands in front of the list's own messages.
// Throws ValidationError.
TemplateItems normalize_template_items(const Json& raw_items, std::string_view context);

}  // namespace config
