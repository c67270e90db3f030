// The settings window with a configuration of rings, and the words page's widgets as a user
// reaches them: keys to the focused window, clicks on ring list entries, the item rows' fields.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "settings_fixture.h"

namespace settingstest {

// Rings named 甲, 乙, 丙 … with switch keys 1, 2, 3 … and the given items each.
inline Json rings_config(int count, const Json& items = Json::array({"一", "二"})) {
  static const char* const kNames[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"};
  Json rings = Json::array();
  for (int i = 0; i < count; ++i)
    rings.push_back(Json{{"name", kNames[i % 8]}, {"shortcut", std::to_string(i + 1)}, {"items", items}});
  return Json{{"rings", rings}};
}

class WordsTest : public SettingsTest {
 protected:
  // Moves the keyboard focus into `window` and waits until the server has put it there.
  void focus_on(const std::string& window) {
    tcl({"focus", "-force", window});
    for (int step = 0; step < 2000 && tcl({"focus"}) != window; ++step) {
      app->interp().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(tcl({"focus"}), window);
    settle();
  }
  // A key press (X11 state bits: 1 Shift, 4 Control) in the focused window.
  void press_key(const std::string& window, const std::string& keysym, int state = 0) {
    tcl({"event", "generate", window, "<KeyPress>", "-keysym", keysym, "-state", state, "-when", "now"});
    // The press may have closed the window (a recording that completed).
    if (tcl({"winfo", "exists", window}) == "1")
      tcl({"event", "generate", window, "<KeyRelease>", "-keysym", keysym, "-state", state, "-when", "now"});
    settle();
  }
  // A left click at (x, y) of a widget.
  void click_at(const std::string& widget, int x, int y) {
    tcl({"event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y, "-when", "now"});
    tcl({"event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y, "-when", "now"});
    settle();
  }
  // A click in the middle of the ring list's entry `index`.
  void click_ring_entry(int index) {
    show_words();
    const std::vector<tk::Obj> box =
        app->interp().call({*app->settings().ring_list, "bbox", index}).elements();
    ASSERT_EQ(box.size(), 4u) << "entry " << index << " is not shown";
    click_at(*app->settings().ring_list, static_cast<int>(box[0].to_int() + 5),
             static_cast<int>(box[1].to_int() + box[3].to_int() / 2));
  }
  void show_words() {
    app->settings().show_page("words");
    tcl({"update"});
    settle();
  }
  // The ring list's entries and its selected entries.
  std::vector<std::string> list_entries() {
    return app->interp().call({*app->settings().ring_list, "get", 0, "end"}).strings();
  }
  std::vector<std::string> list_selection() {
    return app->interp().call({*app->settings().ring_list, "curselection"}).strings();
  }
  // The item rows as "title|type label|value", read from the widgets of each row (a row out of
  // view reads "(not shown)").
  std::vector<std::string> row_texts() {
    std::vector<std::string> rows;
    for (size_t i = 0; i < app->settings().item_entries.size(); ++i) {
      const ItemRow* row = app->settings().item_row_shown(i);
      rows.push_back(row == nullptr ? "(not shown)"
                                    : row->title_var->get() + "|" + row->type_var->get() + "|" +
                                          app->settings().item_row_value(*row));
    }
    return rows;
  }
  std::vector<std::string> index_labels() {
    std::vector<std::string> labels;
    for (size_t i = 0; i < app->settings().item_entries.size(); ++i) {
      const ItemRow* row = app->settings().item_row_shown(i);
      labels.push_back(row == nullptr ? "(not shown)" : option(row->index_label, "-text"));
    }
    return labels;
  }
  // The widget `part` of the row that shows item `row`; the row must be in view.
  std::string row_widget(size_t row, const std::string& part) {
    const ItemRow* shown = app->settings().item_row_shown(row);
    EXPECT_NE(shown, nullptr) << "item " << row << " has no row in view";
    return shown == nullptr ? std::string(".none") : shown->frame + "." + part;
  }
  const Json& ring(size_t index) { return app->config()["rings"][index]; }
};

}  // namespace settingstest
