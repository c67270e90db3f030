// The application's settings window on the simulated desktop, with helpers to find its widgets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "controller/app_fixture.h"

namespace settingstest {

// Talks to the started application's Tcl interpreter and hands answers back as strings, so `app`
// must exist before a widget helper is called. Searches go down the tree through `winfo children`,
// while `pack slaves` gives the packing order. Paths become UTF-8 bytes.
inline std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class SettingsTest : public apptest::AppTest {
 protected:
  std::string tcl(std::initializer_list<tk::Obj> words) { return app->interp().call(words).str(); }
  std::string option(const std::string& widget, const std::string& name) {
    return tcl({widget, "cget", name});
  }
  std::vector<std::string> children(const std::string& widget) {
    return app->interp().call({"winfo", "children", widget}).strings();
  }
  std::vector<std::string> packed(const std::string& widget) {
    return app->interp().call({"pack", "slaves", widget}).strings();
  }
  // The first widget below `parent` (depth first) whose -text is `text`.
  std::optional<std::string> find_by_text(const std::string& parent, const std::string& text) {
    for (const std::string& child : children(parent)) {
      std::string own;
      // A widget class without -text makes cget throw; `own` then stays empty and the search goes
      // on below that widget.
      try {
        own = app->interp().call({child, "cget", "-text"}).str();
      } catch (const tk::TclError&) {
      }
      if (own == text) return child;
      if (auto found = find_by_text(child, text)) return found;
    }
    return std::nullopt;
  }
  // The second idle pass picks up idle work that the drained messages queued.
  void settle() {
    app->interp().update_idletasks();
    drain_window_messages();
    app->interp().update_idletasks();
  }
};

}  // namespace settingstest
