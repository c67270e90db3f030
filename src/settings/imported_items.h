// The stored form of a text that came from outside (an imported file, a template, an item title)
// and must be typed as it stands.
#pragma once

#include <string>
#include <string_view>

#include "config/value.h"

namespace settings {

// The text without U+0000, which would cut a pasted text short.
std::string without_nul(std::string_view text);

// The plain string when the item model reads it back as this very text (or as the web address
// it is), else an explicit text item: "报表=>open:C:\a.exe" or "x|hotkey:win+r" stays text that
// is typed, not an action whose label hides what it does.
Json literal_text_item(const std::string& text);

// A text item with this title and value: the editor's form when it reads back as this very
// text, else an explicit text object ("open:C:\a.exe" as a value stays text that is typed).
Json text_item(const std::string& title, const std::string& value);

}  // namespace settings
