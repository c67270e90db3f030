#include "tk/clipboard.h"

namespace tk {

void clipboard_clear(Interp& interp) {
  interp.call({"clipboard", "clear"});
}

void clipboard_append(Interp& interp, const std::string& text) {
  // "--" keeps a text that starts with "-" from being read as an option.
  interp.call({"clipboard", "append", "--", text});
}

void clipboard_set(Interp& interp, const std::string& text) {
  clipboard_clear(interp);
  clipboard_append(interp, text);
}

std::optional<std::string> clipboard_get(Interp& interp) {
  try {
    return interp.call({"clipboard", "get"}).str();
  } catch (const TclError&) {
    return std::nullopt;
  }
}

}  // namespace tk
