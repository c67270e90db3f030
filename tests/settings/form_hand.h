// The user's hand on the settings window: typing into the entry bound to a variable and clicking
// a button, as X events that Tk's own class bindings handle; and the files a save writes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "config/config_store.h"
#include "config/constants.h"
#include "settings/settings_fixture.h"
#include "support/temp_dir.h"

namespace settingstest {

class FormHand : public SettingsTest {
 protected:
  // The first widget below `parent` whose `option` names the variable.
  std::optional<std::string> bound_widget(const std::string& parent, const std::string& option,
                                          const std::string& variable) {
    for (const std::string& child : children(parent)) {
      try {
        if (tcl({child, "cget", option}) == variable) return child;
      } catch (const tk::TclError&) {
      }
      if (auto found = bound_widget(child, option, variable)) return found;
    }
    return std::nullopt;
  }

  // Shows the page, then moves the keyboard focus to the widget and waits for the server.
  void focus_on(const std::string& page, const std::string& widget) {
    app->settings().show_page(page);
    settle();
    tcl({"focus", "-force", widget});
    for (int step = 0; step < 2000 && tcl({"focus"}) != widget; ++step) {
      app->interp().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(tcl({"focus"}), widget);
  }

  void key(const std::string& widget, const std::string& keysym) {
    tcl({"event", "generate", widget, "<KeyPress>", "-keysym", keysym, "-when", "now"});
    tcl({"event", "generate", widget, "<KeyRelease>", "-keysym", keysym, "-when", "now"});
  }

  // Replaces the entry's text key by key: to the end, erase, then one key per character.
  void type_into(const std::string& page, const tk::Var& variable, const std::string& text) {
    const std::optional<std::string> entry =
        bound_widget(app->settings().pages.at(page), "-textvariable", variable.name());
    ASSERT_TRUE(entry) << variable.name();
    focus_on(page, *entry);
    key(*entry, "End");
    for (size_t erase = variable.get().size(); erase > 0; --erase) key(*entry, "BackSpace");
    for (char c : text) key(*entry, keysym_of(c));
    settle();
    ASSERT_EQ(variable.get(), text);
  }

  // Presses and releases the first mouse button over the middle of the button. The command has
  // run when this returns, and nothing else has: the event pump has not shown a later report.
  void click(const std::string& button) {
    settle();
    const int x = std::stoi(tcl({"winfo", "width", button})) / 2;
    const int y = std::stoi(tcl({"winfo", "height", button})) / 2;
    tcl({"event", "generate", button, "<Enter>", "-x", x, "-y", y, "-when", "now"});
    tcl({"event", "generate", button, "<ButtonPress-1>", "-x", x, "-y", y, "-button", 1, "-when", "now"});
    tcl({"event", "generate", button, "<ButtonRelease-1>", "-x", x, "-y", y, "-button", 1, "-when", "now"});
  }
  // The footer's or a page's button with this text.
  std::string button(const std::string& text) {
    const std::optional<std::string> found = find_by_text(".", text);
    EXPECT_TRUE(found) << text;
    return found.value_or("");
  }

  static std::string keysym_of(char c) {
    switch (c) {
      case '+':
        return "plus";
      case '-':
        return "minus";
      case '.':
        return "period";
      case ' ':
        return "space";
      case '#':
        return "numbersign";
      default:
        return std::string(1, c);
    }
  }

  std::string config_bytes() { return testsupport::read_file(config::CONFIG_FILE()); }
  std::string backup_bytes() { return testsupport::read_file(config::config_backup_path()); }
  Json saved() { return Json::parse(config_bytes()); }
};

// The window started for each test; a test may fail the file store's rename, which is put back,
// and every scripted dialog answer must have been used.
class StartedForm : public FormHand {
 protected:
  void SetUp() override {
    FormHand::SetUp();
    start();
  }
  void TearDown() override {
    if (app) {
      EXPECT_EQ(app->dialogs().unused_answers(), 0u);
    }
    config::replace_file_step() = saved_replace_;
    FormHand::TearDown();
  }

  config::ReplaceFileFn saved_replace_ = config::replace_file_step();
};

}  // namespace settingstest
