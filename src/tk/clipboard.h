// The clipboard through Tk (which owns the selection on X11 and the clipboard on Windows).
#pragma once

#include <optional>
#include <string>

#include "tk/interp.h"

namespace tk {

void clipboard_clear(Interp& interp);
void clipboard_append(Interp& interp, const std::string& text);
// Replaces the clipboard's contents with text.
void clipboard_set(Interp& interp, const std::string& text);
// The clipboard's text, or nothing when it holds none.
std::optional<std::string> clipboard_get(Interp& interp);

}  // namespace tk
