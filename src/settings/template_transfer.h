// Template files on disk: the bytes an export writes and the checks an import makes before any
// of the file reaches the settings. The dialogs and the transfer into the settings window are
// members of SettingsWindow (template_transfer.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/templates.h"
#include "config/value.h"

namespace settings {

// The largest template file an import reads, in bytes (10 MiB).
inline constexpr std::uintmax_t kTemplateFileSizeLimit = 10485760;
// A template is a few levels deep (document, rings, ring, items, item); deeper nesting is refused
// while parsing, so nothing after the parser walks a tree deep enough to exhaust the stack.
inline constexpr int kTemplateMaxDepth = 16;

// The file's bytes: two-space JSON without a final line break, the system's line ends.
std::string template_file_bytes(const Json& document);

// Reads, decodes, parses and checks a template file; U+0000 is taken out of every text before
// the template rules see it, and each ring keeps at most kImportedItemsPerFile items (the
// count of those left out goes to `left_out`). Throws ValidationError or OsError with a message
// for the user.
config::TemplateImport read_template_file(const std::filesystem::path& path, size_t* left_out = nullptr);

// The counts under "hotkey", "open" and "url" of the items that will run something once the
// imported template is in the settings: ring items keep their kind through the item table, and
// the centre segments are read back from the lines of their text area, where a text item whose
// line reads as an action becomes one.
Json action_counts_once_imported(const Json& imported);

// The centre segments as the launch page's text area holds them: one item line each.
std::string centre_segment_lines(const Json& segments);

// The confirmation text for a template with the given action counts.
std::string template_action_question(const Json& counts);

// An appearance value as its field shows it: integers in decimal, real numbers in their
// shortest form with a digit after the point, texts as they are.
std::string appearance_field_text(const Json& value);

}  // namespace settings
