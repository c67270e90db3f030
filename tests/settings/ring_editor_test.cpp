// The ring list and the ring editor: list entries, loading and writing back, selection by
// pointer and keys, adding, deleting and moving rings, and the busy flags.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "words_fixture.h"

namespace {

// Each test starts the app on a generated configuration, opens the words page and then drives it
// through the settings window's fields or through simulated clicks and keys. Results are read from
// two sides: the stored configuration and what the widgets show.
class RingEditor : public settingstest::WordsTest {
 protected:
  void begin(int rings) {
    start(settingstest::rings_config(rings));
    show_words();
  }
  // Reads the stored configuration and not the list widget, so a name typed in the editor appears
  // here only after a write-back.
  std::vector<std::string> ring_names() {
    std::vector<std::string> names;
    for (const Json& ring : app->config()["rings"]) names.push_back(ring["name"].get<std::string>());
    return names;
  }
  // The editor shows this ring, the list selects it and both indexes agree.
  void expect_editor_on(int index, const std::string& name) {
    // The two indexes are checked apart because they can differ: a layer switch on the overlay
    // moves the selected index and leaves the editor's index alone.
    EXPECT_EQ(app->settings().editor_ring_index, index);
    EXPECT_EQ(app->settings().selected_ring_index, index);
    EXPECT_EQ(list_selection(), std::vector<std::string>{std::to_string(index)});
    EXPECT_EQ(app->settings().ring_name_var->get(), name);
  }
  std::string button(const std::string& text) {
    return *find_by_text(app->settings().pages.at("words"), text);
  }
  void press_button(const std::string& text) {
    // Runs the button's command directly, without a pointer press, so neither the layout nor the
    // focus has a part in it.
    tcl({button(text), "invoke"});
    settle();
  }
};

TEST_F(RingEditor, ListEntriesShowKeyNameAndItemCount_AndTheEditorShowsStoredFieldsAsTheyAre) {
  Json config = settingstest::rings_config(2);
  // This ring has neither name nor key. The list fills both from the position, so index 2 shows as
  // "3 · 环3", while the editor shows the empty fields.
  config["rings"].push_back(Json{{"name", ""}, {"shortcut", ""}, {"items", {"a", "b", "c", "d"}}});
  config["rings"].push_back(Json{{"name", "空环"}, {"shortcut", "f4"}, {"items", Json::array()}});
  start(config);
  show_words();
  EXPECT_EQ(list_entries(),
            (std::vector<std::string>{"1 · 甲 · 2项", "2 · 乙 · 2项", "3 · 环3 · 4项", "f4 · 空环 · 0项"}));
  expect_editor_on(0, "甲");
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "1");
  EXPECT_EQ(row_texts(), (std::vector<std::string>{"一|输入文字|", "二|输入文字|"}));

  app->settings().load_ring_editor(2);
  EXPECT_EQ(app->settings().ring_name_var->get(), "") << "an empty name is shown empty";
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "");
  // Writing back stores the fallbacks the list had only displayed: the empty name becomes 环3 and
  // the empty key becomes 3.
  app->settings().save_ring_editor();
  EXPECT_EQ(ring(2)["name"], "环3");
  EXPECT_EQ(ring(2)["shortcut"], "3");

  app->settings().load_ring_editor(3);
  EXPECT_EQ(row_texts(), std::vector<std::string>{"|输入文字|"}) << "a ring without items: one empty row";
  app->settings().save_ring_editor();
  // The one empty row shown for a ring without items is stored as a numbered default item, so
  // loading and saving such a ring changes it.
  EXPECT_EQ(ring(3), (Json{{"name", "空环"}, {"shortcut", "f4"}, {"items", {"词条1"}}}));
}

TEST_F(RingEditor, LoadClampsTheIndex_AndWriteBackReplacesTheRingWithThreeKeys) {
  Json config = settingstest::rings_config(3);
  // A key the editor doesn't know. Write-back replaces the whole ring object, so this key is gone
  // from the comparison at the end.
  config["rings"][1]["extra"] = "dropped";
  start(config);
  show_words();
  // With three rings the valid indexes are 0 to 2, so 7 loads ring 2 and -1 loads ring 0.
  app->settings().load_ring_editor(7);
  expect_editor_on(2, "丙");
  app->settings().load_ring_editor(-1);
  expect_editor_on(0, "甲");
  app->settings().load_ring_editor(1);
  // The spaces around the name and the key are trimmed on write-back, but the capital F of the key
  // is kept.
  app->settings().ring_name_var->set("  新名  ");
  app->settings().ring_shortcut_var->set(" F2 ");
  app->settings().item_row_shown(0)->title_var->set("改过");
  app->settings().save_ring_editor();
  EXPECT_EQ(ring(1), (Json{{"name", "新名"}, {"shortcut", "F2"}, {"items", {"改过", "二"}}}));
}

TEST_F(RingEditor, WithoutRings_NothingLoadsOrWritesBack_AndAddCreatesTheFirstRing) {
  begin(2);
  // Empties the rings behind the window's back, so the list must be refreshed by hand before it
  // agrees with the configuration.
  app->config()["rings"] = Json::array();
  app->settings().refresh_ring_list();
  EXPECT_TRUE(list_entries().empty());
  // With no ring to act on, these three calls must neither throw nor create a ring; the array is
  // still empty afterwards.
  app->settings().load_ring_editor(0);
  app->settings().save_ring_editor();
  app->settings().select_ring_editor(1);
  EXPECT_EQ(app->config()["rings"], Json::array());
  focus_on(*app->settings().ring_list);
  press_key(*app->settings().ring_list, "Down");
  press_button("新增");
  // The new ring takes its number from the new ring count: none before, so 新环1 with key 1 and four
  // default items.
  EXPECT_EQ(app->config()["rings"],
            Json::array({Json{
                {"name", "新环1"}, {"shortcut", "1"}, {"items", {"词条1", "词条2", "词条3", "词条4"}}}}));
  expect_editor_on(0, "新环1");
  EXPECT_EQ(list_entries(), std::vector<std::string>{"1 · 新环1 · 4项"});
}

TEST_F(RingEditor, ClickOnAnotherEntry_WritesTheRingBackAndLoadsThePressedOne) {
  begin(3);
  app->settings().ring_name_var->set("甲改");
  click_ring_entry(1);
  expect_editor_on(1, "乙");
  // The typed name was never saved explicitly, so finding it here shows that the click wrote ring
  // 0 back before loading ring 1.
  EXPECT_EQ(ring(0)["name"], "甲改");
  EXPECT_EQ(list_entries()[0], "1 · 甲 · 2项") << "the list is rebuilt only by a refresh";
}

TEST_F(RingEditor, ClickOnTheEditorsOwnEntryOrBelowTheLast_ChangesNothing) {
  begin(3);
  // The unsaved name detects both mistakes: a reload would put 甲 back in the field, and a
  // write-back would store 未保存 in the ring.
  app->settings().ring_name_var->set("未保存");
  click_ring_entry(0);
  expect_editor_on(0, "未保存");
  EXPECT_EQ(ring(0)["name"], "甲") << "no write-back";
  const int height = std::stoi(tcl({"winfo", "height", *app->settings().ring_list}));
  // Four pixels above the lower edge of the list is below its three entries, so the press hits no
  // entry.
  click_at(*app->settings().ring_list, 10, height - 4);
  expect_editor_on(0, "未保存");
  EXPECT_EQ(tcl({"focus"}), *app->settings().ring_list) << "the press gave the list the focus";
}

TEST_F(RingEditor, ListKeys_MoveFromTheEditorsRing_AndStopAtTheEnds) {
  begin(4);
  struct Row {
    const char* keysym;
    int from;
    int to;
  };
  // Four rings give indexes 0 to 3. Up at 0 and Down at 3 stay put and don't wrap round; Next from
  // 1 stops at 3 and Prior from 1 at 0.
  const std::vector<Row> rows = {
      {"Down", 1, 2},  {"Up", 1, 0},   {"Up", 0, 0},   {"Down", 3, 3}, {"Next", 1, 3},
      {"Prior", 1, 0}, {"Next", 3, 3}, {"Home", 2, 0}, {"End", 1, 3},
  };
  static const char* const kNames[] = {"甲", "乙", "丙", "丁"};
  for (const Row& row : rows) {
    // Loading first makes each row independent of where the previous one ended.
    app->settings().load_ring_editor(row.from);
    focus_on(*app->settings().ring_list);
    press_key(*app->settings().ring_list, row.keysym);
    SCOPED_TRACE(std::string(row.keysym) + " from " + std::to_string(row.from));
    expect_editor_on(row.to, kNames[row.to]);
  }
}

TEST_F(RingEditor, WhileTheEditorIsBusy_PressesAndKeysChangeNothing_NotEvenTheListsOwnSelection) {
  begin(3);
  // Each flag is raised by hand and tried alone, so one flag must be enough to block both the
  // click and the key.
  for (bool SettingsWindow::*flag : {&SettingsWindow::loading_ring, &SettingsWindow::ring_switching,
                                     &SettingsWindow::ring_list_refreshing}) {
    app->settings().*flag = true;
    click_ring_entry(2);
    focus_on(*app->settings().ring_list);
    press_key(*app->settings().ring_list, "Down");
    // Lowered again before the check, so the next pass tests its own flag only.
    app->settings().*flag = false;
    expect_editor_on(0, "甲");
  }
}

TEST_F(RingEditor, AFailingStep_LeavesNoBusyFlagSet) {
  begin(3);
  // Without the table's canvas every row fails to build.
  tcl({"destroy", *app->settings().item_table_canvas});
  EXPECT_THROW(app->settings().load_ring_editor(1), tk::TclError);
  EXPECT_FALSE(app->settings().loading_ring);
  // Puts the editor's index back by hand after the failed load, so that choosing ring 2 is a real
  // switch from ring 0.
  app->settings().editor_ring_index = 0;
  EXPECT_THROW(app->settings().select_ring_editor(2), tk::TclError);
  EXPECT_FALSE(app->settings().ring_switching);
  EXPECT_FALSE(app->settings().loading_ring);
  // Destroyed last, because the steps above are meant to fail on the missing canvas and not on a
  // missing list.
  tcl({"destroy", *app->settings().ring_list});
  EXPECT_THROW(app->settings().refresh_ring_list(), tk::TclError);
  EXPECT_FALSE(app->settings().ring_list_refreshing);
}

TEST_F(RingEditor, AddAppendsANumberedRing_AndSavesTheEditorFirst) {
  begin(3);
  app->settings().ring_name_var->set("甲改");
  press_button("新增");
  // The name typed for ring 0 is stored although only the add button was pressed, and the new ring
  // is numbered 4 because three existed.
  EXPECT_EQ(ring_names(), (std::vector<std::string>{"甲改", "乙", "丙", "新环4"}));
  EXPECT_EQ(ring(3)["shortcut"], "4");
  expect_editor_on(3, "新环4");
  EXPECT_EQ(row_texts().size(), 4u);
  EXPECT_EQ(list_entries().back(), "4 · 新环4 · 4项");
}

TEST_F(RingEditor, Delete_SelectsTheRingBefore_AndRefusesTheLastRing) {
  struct Row {
    const char* name;
    int rings;
    int deleted;
    std::vector<std::string> after;
    int shown;
  };
  // The ring shown afterwards is the deleted index minus one, but not below 0: deleting 3 shows 2,
  // deleting 2 shows 1, deleting 0 shows the new ring 0.
  const std::vector<Row> rows = {
      {"the first ring", 3, 0, {"乙", "丙"}, 0},
      {"the ring at index 3", 4, 3, {"甲", "乙", "丙"}, 2},
      {"a ring in the middle", 4, 2, {"甲", "乙", "丁"}, 1},
  };
  for (const Row& row : rows) {
    app.reset();
    begin(row.rings);
    app->settings().load_ring_editor(row.deleted);
    press_button("删除");
    EXPECT_EQ(ring_names(), row.after) << row.name;
    SCOPED_TRACE(row.name);
    expect_editor_on(row.shown, row.after[static_cast<size_t>(row.shown)]);
  }
  app.reset();
  begin(1);
  // The answer is queued before the press, since the refusal opens a message box while the
  // button's command runs.
  app->dialogs().script({""});
  press_button("删除");
  EXPECT_EQ(ring_names(), std::vector<std::string>{"甲"});
  ASSERT_EQ(app->dialogs().record().size(), 1u);
  EXPECT_EQ(app->dialogs().record()[0].title, "圆环快捷输入");
  EXPECT_EQ(app->dialogs().record()[0].text, "至少保留一个环。");
}

TEST_F(RingEditor, Move_SwapsWithTheNeighbour_AndAtTheEndsOnlyWritesBack) {
  struct Row {
    const char* name;
    int from;
    const char* button;
    std::vector<std::string> after;
    int shown;
  };
  // The typed name 改 marks the moved ring. In the two end rows the order stays as it was, yet 改 is
  // stored, which shows the write-back.
  const std::vector<Row> rows = {
      {"up on the first", 0, "上移", {"改", "乙", "丙"}, 0},
      {"down on the last", 2, "下移", {"甲", "乙", "改"}, 2},
      {"down in the middle", 1, "下移", {"甲", "丙", "改"}, 2},
      {"up in the middle", 1, "上移", {"改", "甲", "丙"}, 0},
  };
  for (const Row& row : rows) {
    app.reset();
    begin(3);
    app->settings().load_ring_editor(row.from);
    // Read before the move: ring 1 has key 2 and must still have it at index 2, so keys follow the
    // ring and not the position.
    const std::string key = app->settings().ring_shortcut_var->get();
    app->settings().ring_name_var->set("改");
    press_button(row.button);
    EXPECT_EQ(ring_names(), row.after) << row.name;
    SCOPED_TRACE(row.name);
    expect_editor_on(row.shown, "改");
    EXPECT_EQ(app->settings().ring_shortcut_var->get(), key) << "a moved ring keeps its switch key";
  }
}

TEST_F(RingEditor, TypedSwitchKeyTabs_AreRecordedInTheSwitchKeyField) {
  begin(2);
  focus_on(*app->settings().ring_shortcut_entry);
  // The state value 4 is X's Control bit, so this is Control with Tab.
  press_key(*app->settings().ring_shortcut_entry, "Tab", 4);
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "ctrl+tab");
  // Tk normally moves the focus on with Tab; here the field must take the key and keep the focus.
  EXPECT_EQ(tcl({"focus"}), *app->settings().ring_shortcut_entry);
}

// The square overlay's layer switching moves selected_ring_index only; deleting and moving then
// act on the ring the editor shows and the list highlights, and keep its unsaved edits.
TEST_F(RingEditor, AfterALayerSwitchOnTheSquareOverlay_TheListTheEditorAndTheButtonsKeepToOneRing) {
  struct Row {
    const char* name;
    const char* button;
    bool save_first;  // "保存设置" refreshes the list before the button is pressed
    std::vector<std::string> after;
  };
  // The expected orders tell the two indexes apart. The editor is on 1 and the overlay leaves the
  // selection on 3: using 3, delete would remove 丁 and move down would change no order.
  const std::vector<Row> rows = {
      {"delete", "删除", false, {"甲", "丙", "丁"}},
      {"move down", "下移", false, {"甲", "丙", "乙改", "丁"}},
      {"delete after a save", "删除", true, {"甲", "丙", "丁"}},
      {"move down after a save", "下移", true, {"甲", "丙", "乙改", "丁"}},
  };
  for (const Row& row : rows) {
    app.reset();
    Json config = settingstest::rings_config(4);
    config["presentation_mode"] = "square";
    config["center_segments"] = Json::array();
    start(config);
    show_words();
    click_ring_entry(1);
    app->settings().ring_name_var->set("乙改");
    // The user opens the square overlay with the trigger, points the fourth layer, closes it.
    desk.press("ctrl+alt+space");
    ASSERT_TRUE(desk.settle());
    // The key press takes effect in the app after a delay, so each step waits for its result
    // before the next key is sent.
    ASSERT_TRUE(pump_until([&] { return app->overlay().visible.load(); })) << row.name;
    desk.press("4");
    ASSERT_TRUE(desk.settle());
    ASSERT_TRUE(pump_until([&] { return app->settings().selected_ring_index == 3; })) << row.name;
    desk.press("esc");
    ASSERT_TRUE(desk.settle());
    ASSERT_TRUE(pump_until([&] { return !app->overlay().visible; })) << row.name;
    EXPECT_EQ(app->settings().editor_ring_index, 1) << row.name;
    EXPECT_EQ(list_selection(), std::vector<std::string>{"1"}) << row.name;
    if (row.save_first) {
      const std::string save = *find_by_text(".", "保存设置");
      // Presses the middle of the save button with the pointer, unlike press_button, which only
      // invokes the command.
      click_at(save, std::stoi(tcl({"winfo", "width", save})) / 2,
               std::stoi(tcl({"winfo", "height", save})) / 2);
      ASSERT_EQ(ring(1)["name"], "乙改") << row.name << ": not saved";
      EXPECT_EQ(app->settings().editor_ring_index, 1) << row.name;
      EXPECT_EQ(list_selection(), std::vector<std::string>{"1"}) << row.name;
      // The new name appears in the list because saving refreshed it; a plain switch between rings
      // leaves the old text.
      EXPECT_EQ(list_entries().at(1), "2 · 乙改 · 2项") << row.name;
    }

    press_button(row.button);
    EXPECT_EQ(ring_names(), row.after) << row.name;
  }
}

}  // namespace
