// The page "词库": its two cards, the ring list's look and bindings, the ring fields, the
// commands of the ring buttons and the item table's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_theme.h"
#include "words_fixture.h"

namespace {

// Each test starts from three rings (甲, 乙, 丙 with switch keys 1 to 3 and two items each) and the
// words page already in view, so the names and selections expected below are counted from that
// state.
class WordsPage : public settingstest::WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    start(settingstest::rings_config(3));
    show_words();
  }
  std::string page() { return app->settings().pages.at("words"); }
};

TEST_F(WordsPage, ShowsTheRingCardBesideTheItemCard_WithTheirTitles) {
  EXPECT_TRUE(find_by_text(page(), "环层"));
  EXPECT_TRUE(find_by_text(page(), "词条配置"));
  EXPECT_TRUE(find_by_text(page(), "左侧是圆环显示标题，右侧是实际输入内容或动作内容。"));
  // The list sits in an inner frame, so two steps up the widget tree lead to the card that the
  // page's grid manages.
  const std::string rings_card =
      tcl({"winfo", "parent", tcl({"winfo", "parent", *app->settings().ring_list})});
  const std::string info = tcl({"grid", "info", rings_card});
  EXPECT_EQ(tcl({"dict", "get", info, "-column"}), "0");
  EXPECT_EQ(tcl({"dict", "get", info, "-sticky"}), "ns");
  // Only the weight of column 1 is checked here: that column takes up extra width, while the ring
  // card in column 0 stretches from top to bottom.
  EXPECT_EQ(tcl({"grid", "columnconfigure", tcl({"winfo", "parent", rings_card}), 1, "-weight"}), "1");
}

TEST_F(WordsPage, RingListHasItsLook_AndKeepsItsSelectionWhenTextIsSelectedElsewhere) {
  const std::string list = *app->settings().ring_list;
  struct Row {
    const char* option;
    std::string value;
  };
  const std::vector<Row> rows = {
      {"-width", "16"},  // narrow, so the item table beside it shows every column
      {"-height", "14"},    {"-exportselection", "0"},        {"-bg", UI_FIELD},
      {"-fg", UI_TEXT},     {"-selectbackground", UI_ACCENT}, {"-activestyle", "none"},
      {"-relief", "solid"}, {"-highlightcolor", UI_ACCENT},   {"-highlightbackground", UI_BORDER},
  };
  for (const Row& row : rows) EXPECT_EQ(option(list, row.option), row.value) << row.option;
  const std::string entry = app->settings().pages.at("words") + ".select_test";
  // The entry needs some text, because selecting a range in an empty entry selects nothing and the
  // check below would prove nothing.
  tk::Var text(app->interp(), "words_select_test", "选中的文字");
  tcl({"ttk::entry", entry, "-textvariable", text.name()});
  tcl({entry, "selection", "range", 0, "end"});
  // A ttk entry exports its selection by default, and a listbox that exported its own would lose
  // it at this moment. With -exportselection 0 the first ring stays selected.
  EXPECT_EQ(list_selection(), std::vector<std::string>{"0"});
}

TEST_F(WordsPage, RingButtonsCallTheirEditorCommands) {
  struct Row {
    const char* text;
    std::vector<std::string> names_after;
  };
  // The rows are steps of one sequence and can't be reordered: each works on the rings the one
  // before left. 新增 appends 新环4 and must leave it selected, since 上移 then moves it before 丙, 下移
  // moves it back and 删除 removes it.
  const std::vector<Row> rows = {
      {"新增", {"甲", "乙", "丙", "新环4"}},
      {"上移", {"甲", "乙", "新环4", "丙"}},
      {"下移", {"甲", "乙", "丙", "新环4"}},
      {"删除", {"甲", "乙", "丙"}},
  };
  for (const Row& row : rows) {
    tcl({*find_by_text(page(), row.text), "invoke"});
    std::vector<std::string> names;
    for (const Json& ring : app->config()["rings"]) names.push_back(ring["name"].get<std::string>());
    EXPECT_EQ(names, row.names_after) << row.text;
  }
  // The import and template buttons open their commands' file dialogs (cancelled here).
  for (const char* text : {"导入文件成环", "导入词库模板", "导出词库模板"}) {
    // One empty answer is queued for each button before it is invoked, so its command sees a
    // cancelled dialog and no real dialog has to be operated.
    app->dialogs().script({std::nullopt});
    tcl({*find_by_text(page(), text), "invoke"});
  }
  std::vector<std::string> titles;
  for (const tk::DialogRequest& request : app->dialogs().record()) titles.push_back(request.title);
  // The whole record is compared, in order. The titles differ from the button texts for the two
  // template commands, so they are listed here in full.
  EXPECT_EQ(titles, (std::vector<std::string>{"导入文件成环", "导入词库和外观", "导出词库和外观"}));
}

TEST_F(WordsPage, RingFieldsAreBoundToTheRingVariables_AndTheRecordButtonTakesMouseTriggers) {
  // The entry's parent is the frame that holds the ring fields; the other widgets are reached from
  // it by their path names.
  const std::string fields = tcl({"winfo", "parent", *app->settings().ring_shortcut_entry});
  EXPECT_EQ(option(fields + ".name", "-textvariable"), app->settings().ring_name_var->name());
  EXPECT_EQ(option(*app->settings().ring_shortcut_entry, "-textvariable"),
            app->settings().ring_shortcut_var->name());
  EXPECT_EQ(option(fields + ".name_label", "-text"), "环名");
  EXPECT_EQ(option(fields + ".shortcut_label", "-text"), "切换键");
  // The clock is set by hand, so the mouse triggers come at a fixed distance after the start of
  // the recording, whatever the speed of the machine.
  app->set_clock([] { return 1e9; });
  tcl({*app->settings().ring_shortcut_record_button, "invoke"});
  app->set_clock([] { return 2e9; });
  EXPECT_TRUE(app->settings().handle_shortcut_recording_mouse("mouse_middle"));
  // The second trigger is still accepted after the first and replaces it, so a double click ends
  // as one value and not as the single click it began with.
  EXPECT_TRUE(app->settings().handle_shortcut_recording_mouse("double+mouse_middle"));
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "double+mouse_middle");
}

TEST_F(WordsPage, AddItemMenuOffersTheFourKinds_AndTheTableHeaderHasItsFourColumns) {
  const std::string menu = *find_by_text(page(), "添加词条") + ".menu";
  EXPECT_EQ(option(menu, "-tearoff"), "0");
  std::vector<std::string> entries;
  // Tk gives the index of the last entry, not a count, hence the <=: four entries give 3 and the
  // loop reads 0 to 3.
  for (int i = 0; i <= std::stoi(tcl({menu, "index", "end"})); ++i)
    entries.push_back(tcl({menu, "entrycget", i, "-label"}));
  EXPECT_EQ(entries, (std::vector<std::string>{"文本", "快捷键", "快捷启动", "网址"}));
  EXPECT_TRUE(find_by_text(page(), "删除空行"));
  for (const char* heading : {"#", "显示标题", "类型", "子文本 / 快捷键 / 路径 / 网址"})
    EXPECT_TRUE(find_by_text(page(), heading)) << heading;
  EXPECT_EQ(option(*app->settings().item_table_canvas, "-bg"), UI_FIELD);
  ASSERT_NE(app->settings().item_row_shown(0), nullptr);
  // A row's frame is a child of the canvas and is placed by a canvas window item. With anchor nw
  // and coordinates 0.0 0.0, the first row's top left corner lies at the canvas origin.
  EXPECT_EQ(tcl({"winfo", "parent", app->settings().item_row_shown(0)->frame}),
            *app->settings().item_table_canvas);
  EXPECT_EQ(tcl({*app->settings().item_table_canvas, "type", app->settings().item_row_shown(0)->window_item}),
            "window");
  EXPECT_EQ(
      tcl({*app->settings().item_table_canvas, "coords", app->settings().item_row_shown(0)->window_item}),
      "0.0 0.0");
  EXPECT_EQ(tcl({*app->settings().item_table_canvas, "itemcget",
                 app->settings().item_row_shown(0)->window_item, "-anchor"}),
            "nw");
}

TEST_F(WordsPage, TheWheelOverTheRingListScrollsTheList_NotThePage) {
  // In Tk, "break" from a binding stops the bindings that follow, while an empty result lets them
  // run, here the listbox's own scrolling.
  EXPECT_EQ(app->settings().on_settings_mousewheel(*app->settings().ring_list, "-120"), "");
  EXPECT_EQ(app->settings().on_settings_mousewheel(*app->settings().item_table_canvas, "-120"), "break");
}

}  // namespace
