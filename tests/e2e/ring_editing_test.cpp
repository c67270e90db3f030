// Editing a ring from the user's hand: the settings window is brought back from the
// notification area, the second ring is chosen by a click in the ring list, an item's title is
// typed, a new switch key is recorded by pressing it on the keyboard, and the configuration
// document holds the edits once the user moves on to another ring.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "controller/app_fixture.h"
#include "platform/sim/desktop.h"

namespace {

class RingEditing : public apptest::AppTest {
 protected:
  std::string tcl(std::initializer_list<tk::Obj> words) { return app->interp().call(words).str(); }
  void settle() {
    app->interp().update();
    drain_window_messages();
  }
  // Tk's windows get their keys and clicks from the X server, not from the simulated desktop.
  void click_at(const std::string& widget, int x, int y) {
    tcl({"event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y, "-when", "now"});
    tcl({"event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y, "-when", "now"});
    settle();
  }
  void click_entry(int index) {
    const std::vector<tk::Obj> box =
        app->interp().call({*app->settings().ring_list, "bbox", index}).elements();
    ASSERT_EQ(box.size(), 4u);
    click_at(*app->settings().ring_list, static_cast<int>(box[0].to_int() + 5),
             static_cast<int>(box[1].to_int() + box[3].to_int() / 2));
  }
  void type_into(const std::string& entry, const std::vector<std::string>& keysyms) {
    tcl({"focus", "-force", entry});
    for (int step = 0; step < 2000 && tcl({"focus"}) != entry; ++step) {
      app->interp().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(tcl({"focus"}), entry);
    for (const std::string& keysym : keysyms) {
      tcl({"event", "generate", entry, "<KeyPress>", "-keysym", keysym, "-when", "now"});
      tcl({"event", "generate", entry, "<KeyRelease>", "-keysym", keysym, "-when", "now"});
    }
    settle();
  }
  std::string find_button(const std::string& parent, const std::string& text) {
    for (const std::string& child : app->interp().call({"winfo", "children", parent}).strings()) {
      if (app->interp().try_call({child, "cget", "-text"}) && tcl({child, "cget", "-text"}) == text)
        return child;
      const std::string below = find_button(child, text);
      if (!below.empty()) return below;
    }
    return {};
  }
};

TEST_F(RingEditing, ClickTheSecondRing_TypeAnItem_RecordTheSwitchKeyByKeyboard_AndTheDocumentHoldsThem) {
  const Json rings = Json::array({
      Json{{"name", "常用"}, {"shortcut", "1"}, {"items", {"你好", "谢谢"}}},
      Json{{"name", "地址"}, {"shortcut", "2"}, {"items", {"家", "公司"}}},
  });
  start(Json{{"rings", rings}, {"hotkey", "ctrl+alt+k"}});

  // The settings window went to the notification area; a double click brings it back.
  app->hide_to_tray();
  desk.tray_click(sim::TrayClick::double_left);
  ASSERT_TRUE(pump_until([&] { return status() == "设置窗口已打开"; }));
  tcl({find_button(app->root(), "词库"), "invoke"});
  settle();
  EXPECT_EQ(app->settings().ring_list
                ? app->interp().call({*app->settings().ring_list, "get", 0, "end"}).strings()
                : std::vector<std::string>{},
            (std::vector<std::string>{"1 · 常用 · 2项", "2 · 地址 · 2项"}));

  click_entry(1);
  ASSERT_EQ(app->settings().ring_name_var->get(), "地址");
  ASSERT_EQ(app->settings().item_entries.size(), 2u);
  const std::string title_entry = app->settings().item_row_shown(1)->frame + ".title";
  type_into(title_entry, {"End", "A", "B"});
  EXPECT_EQ(app->settings().item_row_shown(1)->title_var->get(), "公司AB");

  // 录制, then the key combination on the keyboard: the hotkey hook swallows the armed
  // trigger and the recorder takes it, instead of the overlay opening.
  tcl({*app->settings().ring_shortcut_record_button, "invoke"});
  ASSERT_TRUE(app->settings().shortcut_recorder_dialog.has_value());
  desk.press("ctrl+alt+k");
  ASSERT_TRUE(desk.settle());
  ASSERT_TRUE(pump_until([&] { return !app->settings().shortcut_recorder_dialog.has_value(); }));
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "ctrl+alt+k");
  EXPECT_EQ(status(), "已录制快捷键：ctrl+alt+k");
  EXPECT_FALSE(app->overlay().visible);

  // Moving on to the first ring writes the second back into the document.
  click_entry(0);
  EXPECT_EQ(app->config()["rings"][1],
            (Json{{"name", "地址"}, {"shortcut", "ctrl+alt+k"}, {"items", {"家", "公司AB"}}}));
  EXPECT_EQ(app->config()["rings"][0], rings[0]);
  EXPECT_EQ(app->settings().ring_name_var->get(), "常用");
}

}  // namespace
