// The item table: how stored items load into rows and rows read back into items, rows added
// by type and deleted, the per-row buttons and Tab capture, and the table's width and height.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screenshot.h"
#include "words_fixture.h"

namespace {

// Appends the NUL as a single char, so it counts towards the string's length and the text after it
// survives. Spelled inside one literal and passed as a C string, the text would end at the NUL.
std::string nul_between(const std::string& before, const std::string& after) {
  return before + '\0' + after;
}

// Every test starts with two rings and the words page showing, then loads the rows it needs. The
// helpers address rows by their zero-based index and dereference item_row_shown, which gives null
// for a row scrolled out of view, so they may only be used on rows in view.
class ItemTable : public settingstest::WordsTest {
 protected:
  // The order matters: the base fixture is set up first, then the application starts with its
  // configuration, and only then can the page that holds the table be shown.
  void SetUp() override {
    WordsTest::SetUp();
    start(settingstest::rings_config(2));
    show_words();
  }
  // Fills a row as the user would: the title entry, a choice in the type box, the value box.
  void fill_row(size_t index, const std::string& title, const std::string& type_label,
                const std::string& value) {
    ItemRow& row = *app->settings().item_row_shown(index);
    row.title_var->set(title);
    // The combobox command "set" changes the value without sending <<ComboboxSelected>>. The table
    // therefore has to follow the value itself, and no event from a user's choice helps it along
    // here.
    tcl({row.frame + ".type", "set", type_label});
    // The old text goes first, because an insert at 1.0 would otherwise put the new value in front
    // of it. With an empty value this leaves the box empty.
    tcl({row.subtext, "delete", "1.0", "end"});
    tcl({row.subtext, "insert", "1.0", value});
  }
  // The menu is a child of the button that carries this text, so its path is the button's path
  // plus ".menu". The words page must be built before this is called, as the search result is
  // dereferenced unchecked.
  std::string add_menu() { return *find_by_text(app->settings().pages.at("words"), "添加词条") + ".menu"; }
  void add_by_menu(const std::string& entry) {
    // Tk looks up a menu entry by its label when the index is neither a number nor a keyword, so
    // the tests need not know the entries' order. Settling afterwards lets the new row get its
    // place before the caller reads it.
    tcl({add_menu(), "invoke", entry});
    settle();
  }
  // Reads only the buttons packed at this moment. A type shows or hides its buttons by packing, so
  // the result is the list of texts that fits the row's present type, and it is empty for a type
  // without buttons.
  std::vector<std::string> shown_buttons(size_t index) {
    std::vector<std::string> texts;
    for (const std::string& button : packed(app->settings().item_row_shown(index)->path_buttons))
      texts.push_back(option(button, "-text"));
    return texts;
  }
  // A Text widget counts its height in lines, not pixels, and the option comes back as a string,
  // which is why callers compare with "3" or "1".
  std::string value_height(size_t index) {
    return option(app->settings().item_row_shown(index)->subtext, "-height");
  }
  // A window item's coordinates are x and then y, so element 1 is the top. They are canvas
  // coordinates and stay the same when the view scrolls, which makes them fit for comparing rows.
  double row_top(size_t index) {
    return app->interp()
        .call({*app->settings().item_table_canvas, "coords",
               app->settings().item_row_shown(index)->window_item})
        .elements()
        .at(1)
        .to_double();
  }
  // Each row on a line of its own, in order, at one pitch that holds the tallest row.
  void expect_rows_stacked() {
    const size_t count = app->settings().item_entries.size();
    // The pitch is the distance between the first two rows, so fewer than two cannot be measured.
    // A failed ASSERT in a helper ends the helper only; the calling test goes on and is reported
    // as failed.
    ASSERT_GE(count, 2u);
    const double pitch = row_top(1) - row_top(0);
    for (size_t i = 1; i < count; ++i) {
      // The requested height is what the row's contents need, whatever room the row was given. A
      // row squeezed into too small a space is thus still measured at its full height.
      const double height =
          std::stod(tcl({"winfo", "reqheight", app->settings().item_row_shown(i - 1)->frame}));
      // Every row must keep the pitch of the first pair exactly. With tops at 0 and 100, the third
      // row has to stand at 200, whatever its type.
      EXPECT_EQ(row_top(i), row_top(i - 1) + pitch) << "row " << i;
      // At least 6 px must stay free below a row: with a pitch of 100 a row asking for 94 px
      // passes and one asking for 95 px fails.
      EXPECT_GE(pitch, height + 6) << "row " << i - 1 << " overlaps the next";
    }
  }
};

TEST_F(ItemTable, StoredItems_LoadIntoRowsOfTitleTypeAndValue) {
  struct Row {
    const char* name;
    Json item;
    std::string row;  // title|type label|value
  };
  // These cases fix the loading rules. Blanks around a plain text go, "title => type:value" is
  // split into its parts, a web address becomes a url row with the address in both fields, and the
  // types none and bogus fall back to a text row that keeps its value. A text whose value equals
  // its label shows an empty value box.
  const std::vector<Row> rows = {
      {"a plain text", "你好", "你好|输入文字|"},
      {"a plain text with blanks", "  你好  ", "你好|输入文字|"},
      {"an item line with a key combination", "复制 => hotkey:ctrl+c", "复制|发送快捷键|ctrl+c"},
      {"a web address as plain text", "www.example.com", "www.example.com|打开网址|www.example.com"},
      {"a text object whose text differs", Json{{"label", "签名"}, {"type", "text"}, {"value", "此致\n敬礼"}},
       "签名|输入文字|此致\n敬礼"},
      {"a text object that types its label", Json{{"label", "甲"}, {"type", "text"}, {"value", "甲"}},
       "甲|输入文字|"},
      {"an object of type none", Json{{"label", "无"}, {"type", "none"}, {"value", "x"}}, "无|输入文字|x"},
      {"an object of an unknown type", Json{{"label", "奇"}, {"type", "bogus"}, {"value", "y"}},
       "奇|输入文字|y"},
      {"an open object without a path", Json{{"label", "文件"}, {"type", "open"}, {"value", ""}},
       "文件|打开应用/文件夹|"},
      {"a url object", Json{{"label", "官网"}, {"type", "url"}, {"value", "https://a.example"}},
       "官网|打开网址|https://a.example"},
  };
  for (const Row& row : rows) {
    // Setting the rows replaces the earlier ones, so each case sees exactly one row, with nothing
    // left over from the case before.
    app->settings().set_item_editor_rows(Json::array({row.item}));
    EXPECT_EQ(row_texts(), std::vector<std::string>{row.row}) << row.name;
  }
  app->settings().set_item_editor_rows(Json::array());
  EXPECT_EQ(row_texts(), std::vector<std::string>{"|输入文字|"}) << "an empty ring shows one empty text row";
  EXPECT_EQ(index_labels(), std::vector<std::string>{"1"});
}

TEST_F(ItemTable, Rows_ReadBackIntoItems) {
  struct Row {
    const char* name;
    std::string title;
    std::string type_label;
    std::string value;
    std::optional<Json> item;  // none: the row is skipped
  };
  // Reading back trims title and value, and an empty title is filled from the first line of the
  // value: "第一行\n第二行" gets the label "第一行". The type box alone decides the type, so prefixes such
  // as "url:" or "text:" in a text row stay part of the value. A row is skipped when title and
  // value are both blank.
  const std::vector<Row> rows = {
      {"a title alone is a plain string", "  标题 ", "输入文字", "", Json("标题")},
      {"a text with its own value", "签名", "输入文字", " 此致敬礼 ",
       Json{{"label", "签名"}, {"type", "text"}, {"value", "此致敬礼"}}},
      {"a key combination without a title takes the value as label", "", "发送快捷键", "ctrl+alt+space",
       Json{{"label", "ctrl+alt+space"}, {"type", "hotkey"}, {"value", "ctrl+alt+space"}}},
      {"a text without a title takes the first line", "", "输入文字", "第一行\n第二行",
       Json{{"label", "第一行"}, {"type", "text"}, {"value", "第一行\n第二行"}}},
      {"a kind prefix in a text row stays text", "保存", "输入文字", "快捷键:ctrl+s",
       Json{{"label", "保存"}, {"type", "text"}, {"value", "快捷键:ctrl+s"}}},
      {"an address in a text row stays text", "站", "输入文字", "url:file:///C:/Windows/System32/cmd.exe",
       Json{{"label", "站"}, {"type", "text"}, {"value", "url:file:///C:/Windows/System32/cmd.exe"}}},
      {"a text prefix in a text row is kept", "问候", "输入文字", "text:你好",
       Json{{"label", "问候"}, {"type", "text"}, {"value", "text:你好"}}},
      {"an open row keeps an empty path", "文件", "打开应用/文件夹", "",
       Json{{"label", "文件"}, {"type", "open"}, {"value", ""}}},
      {"an empty key-combination row is skipped", " ", "发送快捷键", "  ", std::nullopt},
  };
  for (const Row& row : rows) {
    // Each case starts from one filled text row, and fill_row then overwrites its title, type and
    // value, so even the empty fields of a case are really written.
    app->settings().set_item_editor_rows(Json::array({"x"}));
    fill_row(0, row.title, row.type_label, row.value);
    // A skipped row leaves no trace in the result: the expected value is then an empty array, not
    // an array holding a null or an empty item.
    const Json expected = row.item ? Json::array({*row.item}) : Json::array();
    EXPECT_EQ(app->settings().get_item_editor_items(), expected) << row.name;
  }
}

TEST_F(ItemTable, LoadThenReadBack_GivesTheItemsAgain_WithNulAndCharactersBeyondTheBmp) {
  // Each item is in the form that reading back writes, or the comparison would fail. A text object
  // whose label and value are both "甲", for instance, loads with an empty value box and would come
  // back as the plain string "甲".
  const Json items = Json::array({
      "纯文本",
      Json{{"label", "签名"}, {"type", "text"}, {"value", "此致敬礼"}},
      Json{{"label", "保存"}, {"type", "hotkey"}, {"value", "ctrl+s"}},
      Json{{"label", "素材"}, {"type", "open"}, {"value", "D:\\素材"}},
      Json{{"label", "官网"}, {"type", "url"}, {"value", "https://www.example.com"}},
      // Imported files keep U+0000 and characters outside the BMP.
      Json{{"label", nul_between("空", "字😀")}, {"type", "text"}, {"value", nul_between("a", "b𠀀😀")}},
      nul_between("x", "y🎉"),
  });
  app->settings().set_item_editor_rows(items);
  EXPECT_EQ(app->settings().get_item_editor_items(), items);
  // Through the row's Tk variable and its Text widget themselves.
  const std::string odd = nul_between("前", "后𝄞");
  app->settings().item_row_shown(0)->title_var->set(odd);
  // Two lines are written so that the line break inside the value is covered too. A Text widget
  // keeps a newline of its own at its end, and the value read back must not include it.
  app->settings().set_item_value(0, odd + "\n" + odd);
  EXPECT_EQ(app->settings().item_row_shown(0)->title_var->get(), odd);
  EXPECT_EQ(app->settings().item_row_value(*app->settings().item_row_shown(0)), odd + "\n" + odd);
}

TEST_F(ItemTable, AddingByType_ShowsTheTypesControls_AndChangingTheTypeKeepsTheTexts) {
  struct Row {
    const char* entry;
    const char* type_label;
    const char* height;
    std::vector<std::string> buttons;
  };
  // Only the text type gets a box of three lines; the other types take one. The buttons are listed
  // in the order in which they are packed.
  const std::vector<Row> rows = {
      {"文本", "输入文字", "3", {}},
      {"快捷键", "发送快捷键", "1", {"录制"}},
      {"快捷启动", "打开应用/文件夹", "1", {"文件", "文件夹"}},
      {"网址", "打开网址", "1", {}},
  };
  // One row is there from the start, so the four added rows take the indexes 1 to 4 and show the
  // numbers 2 to 5.
  app->settings().set_item_editor_rows(Json::array({"原有"}));
  for (const Row& row : rows) {
    add_by_menu(row.entry);
    // New rows go to the end of the table, so the row just added is found by the count of entries:
    // with two entries it has index 1.
    const size_t last = app->settings().item_entries.size() - 1;
    EXPECT_EQ(row_texts().back(), std::string("|") + row.type_label + "|") << row.entry;
    EXPECT_EQ(value_height(last), row.height) << row.entry;
    EXPECT_EQ(shown_buttons(last), row.buttons) << row.entry;
    EXPECT_EQ(option(app->settings().item_row_shown(last)->index_label, "-text"), std::to_string(last + 1))
        << row.entry;
  }
  // The first row changes type through its type box; title and value stay.
  fill_row(0, "标题", "输入文字", "内容");
  // The same row passes through all four types in turn. Its value box shrinks from three lines to
  // one and its buttons come and go, while the title and the value typed before the loop must
  // outlast each change.
  for (const Row& row : rows) {
    tcl({row_widget(0, "type"), "set", row.type_label});
    settle();
    EXPECT_EQ(value_height(0), row.height) << row.type_label;
    EXPECT_EQ(shown_buttons(0), row.buttons) << row.type_label;
    EXPECT_EQ(row_texts().front(), std::string("标题|") + row.type_label + "|内容") << row.type_label;
  }
  const std::vector<std::string> offered =
      app->interp().call({row_widget(0, "type"), "cget", "-values"}).strings();
  // A stored item of type none has no choice of its own here, as it is shown as a text row. The
  // read-only state keeps the user from typing a label that stands for no type.
  EXPECT_EQ(offered, (std::vector<std::string>{"输入文字", "发送快捷键", "打开应用/文件夹", "打开网址"}));
  EXPECT_EQ(option(row_widget(0, "type"), "-state"), "readonly");
}

TEST_F(ItemTable, DeletingRows_RenumbersThem_AndNeverLeavesTheTableEmpty) {
  app->settings().set_item_editor_rows(Json::array({"一", "二", "三", "四"}));
  // Index 1 is the second row, "二". The rows after it move up by one and are numbered again, so
  // the labels have no gap.
  tcl({row_widget(1, "delete"), "invoke"});
  EXPECT_EQ(row_texts(), (std::vector<std::string>{"一|输入文字|", "三|输入文字|", "四|输入文字|"}));
  EXPECT_EQ(index_labels(), (std::vector<std::string>{"1", "2", "3"}));
  // After a deletion the new row must get the next number, 4, and not one more than the highest
  // number that was ever given, which would be 5.
  add_by_menu("文本");
  EXPECT_EQ(index_labels(), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Each row stands on its own line, below the rows before it.
  expect_rows_stacked();

  app->settings().set_item_editor_rows(Json::array({"唯一"}));
  // Deleting the only row puts an empty text row in its place, the same state as loading an empty
  // ring gives.
  tcl({row_widget(0, "delete"), "invoke"});
  EXPECT_EQ(row_texts(), std::vector<std::string>{"|输入文字|"});
  EXPECT_EQ(index_labels(), std::vector<std::string>{"1"});
}

TEST_F(ItemTable, DeleteEmptyRows_RemovesRowsWithoutTitleAndValue_WhateverTheirType) {
  struct Row {
    const char* name;
    std::vector<std::vector<std::string>> rows;  // title, type label, value
    std::vector<std::string> after;
  };
  // Blanks count as empty, so the key-combination row with " " and "  " goes as well. The type has
  // no say: in the second case only the middle row is removed, since a title or a value alone is
  // enough to keep a row.
  const std::vector<Row> rows = {
      {"all empty leaves one fresh text row",
       {{"", "输入文字", ""}, {" ", "发送快捷键", "  "}, {"", "打开网址", ""}},
       {"|输入文字|"}},
      {"a title alone or a value alone stays",
       {{"标题", "发送快捷键", ""}, {"", "输入文字", ""}, {"", "打开应用/文件夹", "D:\\x"}},
       {"标题|发送快捷键|", "|打开应用/文件夹|D:\\x"}},
  };
  const std::string button = *find_by_text(app->settings().pages.at("words"), "删除空行");
  for (const Row& row : rows) {
    app->settings().set_item_editor_rows(Json::array());
    // Loading an empty array already gives one row, so adding starts at 1: for three rows the menu
    // is used twice. The rows are filled only once all of them exist.
    for (size_t i = 1; i < row.rows.size(); ++i) add_by_menu("文本");
    for (size_t i = 0; i < row.rows.size(); ++i) fill_row(i, row.rows[i][0], row.rows[i][1], row.rows[i][2]);
    tcl({button, "invoke"});
    EXPECT_EQ(row_texts(), row.after) << row.name;
    std::vector<std::string> numbers;
    // The expected numbers run from 1 to the count of rows left, so two remaining rows must show
    // "1" and "2".
    for (size_t i = 1; i <= row.after.size(); ++i) numbers.push_back(std::to_string(i));
    EXPECT_EQ(index_labels(), numbers) << row.name;
  }
}

TEST_F(ItemTable, TabKeysInAKeyCombinationsValueBox_RecordTab_OtherRowsKeepTheirTabs) {
  app->settings().set_item_editor_rows(
      Json::array({Json{{"label", "键"}, {"type", "hotkey"}, {"value", "ctrl+c"}}, "文本"}));
  struct Row {
    const char* keysym;
    int state;
  };
  // The states are X modifier bits: 1 is Shift and 4 is Control. ISO_Left_Tab is the keysym X
  // commonly sends for Shift+Tab. All four forms are recorded as plain "tab", without their
  // modifier.
  for (const Row& row : {Row{"Tab", 0}, Row{"Tab", 1}, Row{"ISO_Left_Tab", 1}, Row{"Tab", 4}}) {
    // The value is reset on each pass, since the "tab" recorded by the pass before would otherwise
    // satisfy the check even if the key did nothing.
    app->settings().set_item_value(0, "ctrl+c");
    focus_on(app->settings().item_row_shown(0)->subtext);
    press_key(app->settings().item_row_shown(0)->subtext, row.keysym, row.state);
    EXPECT_EQ(app->settings().item_row_value(*app->settings().item_row_shown(0)), "tab")
        << row.keysym << " " << row.state;
    // Tk's own Text bindings move the focus on Control+Tab, so the capture has to stop the key
    // from reaching them.
    EXPECT_EQ(tcl({"focus"}), app->settings().item_row_shown(0)->subtext) << "the focus stays";
  }
  focus_on(app->settings().item_row_shown(1)->subtext);
  press_key(app->settings().item_row_shown(1)->subtext, "Tab");
  EXPECT_NE(app->settings().item_row_value(*app->settings().item_row_shown(1)), "tab");
}

TEST_F(ItemTable, FileAndFolderButtons_PutTheChosenPathIntoTheValue_AndCancelChangesNothing) {
  app->settings().set_item_editor_rows(
      Json::array({Json{{"label", "打开"}, {"type", "open"}, {"value", "旧"}}}));
  // The scripted answers are used up in order, one for each dialog, and an empty one stands for
  // cancelling. The three button presses below must therefore match these three answers.
  app->dialogs().script({"/home/用户/文档.txt", std::nullopt, "/home/用户/素材"});
  tcl({app->settings().item_row_shown(0)->file_button, "invoke"});
  EXPECT_EQ(app->settings().item_row_value(*app->settings().item_row_shown(0)), "/home/用户/文档.txt");
  tcl({app->settings().item_row_shown(0)->folder_button, "invoke"});  // cancelled
  EXPECT_EQ(app->settings().item_row_value(*app->settings().item_row_shown(0)), "/home/用户/文档.txt");
  tcl({app->settings().item_row_shown(0)->folder_button, "invoke"});
  EXPECT_EQ(app->settings().item_row_value(*app->settings().item_row_shown(0)), "/home/用户/素材");
  const auto& record = app->dialogs().record();
  ASSERT_EQ(record.size(), 3u);
  // The kinds tell the two buttons apart: the file button asks for a file to open, the folder
  // button for a folder. The cancelled dialog is recorded as well, hence three entries.
  EXPECT_EQ(record[0].kind, tk::DialogKind::OpenFile);
  EXPECT_EQ(record[1].kind, tk::DialogKind::Folder);
  EXPECT_EQ(record[0].title, "");
}

TEST_F(ItemTable, RecordButtonOfAKeyCombinationRow_RecordsKeysOnly_IntoItsValue) {
  app->settings().set_item_editor_rows(
      Json::array({Json{{"label", "键"}, {"type", "hotkey"}, {"value", ""}}}));
  tcl({app->settings().item_row_shown(0)->record_button, "invoke"});
  ASSERT_TRUE(app->settings().shortcut_recorder_dialog.has_value());
  app->set_clock([] { return 1e9; });
  EXPECT_FALSE(app->settings().handle_shortcut_recording_mouse("mouse_middle"))
      << "mouse triggers are not taken";
  focus_on(*app->settings().shortcut_recorder_dialog);
  // State 1 is Shift. The recorder writes the modifier first and all in lower case, so Shift with
  // F5 gives "shift+f5".
  press_key(*app->settings().shortcut_recorder_dialog, "F5", 1);
  EXPECT_EQ(app->settings().item_row_value(*app->settings().item_row_shown(0)), "shift+f5");
}

TEST_F(ItemTable, RowsStandAtOnePitch_WhateverTheirType_AndAChangeOfTypeMovesNoRow) {
  app->settings().set_item_editor_rows(Json::array({
      "一",
      Json{{"label", "键"}, {"type", "hotkey"}, {"value", "ctrl+c"}},
      Json{{"label", "开"}, {"type", "open"}, {"value", "D:\\x"}},
      Json{{"label", "网"}, {"type", "url"}, {"value", "https://a.example"}},
  }));
  settle();
  expect_rows_stacked();
  // The top of the second row is noted while the first still has three lines. Since the pitch does
  // not follow a single row's height, shrinking the first row to one line must leave this number
  // unchanged.
  const double before = row_top(1);
  tcl({row_widget(0, "type"), "set", "发送快捷键"});  // three lines become one
  settle();
  EXPECT_EQ(value_height(0), "1");
  EXPECT_EQ(row_top(1), before);
  expect_rows_stacked();
}

// Every column of a row in view at the least and the default window size, each heading over
// its column, the value box taking the width the fixed columns leave.
TEST_F(ItemTable, EveryColumnOfARow_IsInView_AndEachHeadingStandsOverItsColumn) {
  // One row of each type, because the types differ in their buttons, and a long title in the first
  // to show that a text cannot push the other columns out of view. The open row has index 2 and
  // the widest buttons, which the checks below use as their measure.
  app->settings().set_item_editor_rows(Json::array({
      Json{{"label", "很长的显示标题很长的显示标题"}, {"type", "text"}, {"value", "内容"}},
      Json{{"label", "键"}, {"type", "hotkey"}, {"value", "ctrl+c"}},
      Json{{"label", "开"}, {"type", "open"}, {"value", "D:\\x"}},
      Json{{"label", "网"}, {"type", "url"}, {"value", "https://a.example"}},
  }));
  struct Size {
    const char* name;
    int width;
    int height;
  };
  const auto number = [&](std::initializer_list<tk::Obj> words) {
    return app->interp().call(words).to_int();
  };
  const auto left = [&](const std::string& widget) { return number({"winfo", "rootx", widget}); };
  const auto right = [&](const std::string& widget) {
    return left(widget) + number({"winfo", "width", widget});
  };
  const std::string canvas = *app->settings().item_table_canvas;
  const std::string header = *app->settings().item_table_header;
  for (const Size& size : std::vector<Size>{{"least", 1280, 760}, {"default", 1480, 840}}) {
    tcl({"wm", "geometry", app->root(), std::to_string(size.width) + "x" + std::to_string(size.height)});
    // A change of geometry is only a request that takes effect later, so the window's real size is
    // awaited before anything is measured.
    ASSERT_TRUE(pump_until([&] {
      return number({"winfo", "width", app->root()}) == size.width &&
             number({"winfo", "height", app->root()}) == size.height;
    }));
    tcl({"update"});
    settle();
    for (size_t item = 0; item < 4; ++item) {
      // The row at the top of the view, as the scroll bar's arrow brings it.
      tcl({canvas, "yview", "moveto", 0});
      // The view was put back to the top just before, so scrolling by the row's index is counted
      // from row 0 and not from the row of the previous pass.
      tcl({canvas, "yview", "scroll", static_cast<int>(item), "units"});
      tcl({"update"});
      settle();
      for (const char* part : {"index", "title", "type", "value", "buttons", "delete"}) {
        const std::string widget = row_widget(item, part);
        // Text and url rows pack no buttons, so there is nothing whose edges could be compared.
        if (std::string(part) == "buttons" && packed(widget).empty()) continue;
        EXPECT_GE(left(widget), left(canvas)) << size.name << ": row " << item << " " << part;
        EXPECT_LE(right(widget), right(canvas)) << size.name << ": row " << item << " " << part;
        // A widget narrower than it asks to be is cut, even if its edges lie within the canvas.
        EXPECT_GE(number({"winfo", "width", widget}), number({"winfo", "reqwidth", widget}))
            << size.name << ": row " << item << " " << part << " is cut";
      }
      // Title over value, type beside the title, the buttons' column at the right edge.
      EXPECT_EQ(left(row_widget(item, "value")), left(row_widget(item, "title"))) << size.name;
      EXPECT_EQ(right(row_widget(item, "value")), right(row_widget(item, "type"))) << size.name;
      EXPECT_EQ(right(row_widget(item, "type")) + 8, left(row_widget(item, "delete"))) << size.name;
      EXPECT_GE(right(canvas) - left(row_widget(item, "delete")),
                number({"winfo", "reqwidth", row_widget(2, "buttons")}))
          << size.name << ": the buttons' column holds the widest buttons";
      // Together with the check before it this allows one pixel of slack: if the open row's
      // buttons ask for 120 px, the column must take 120 or 121. More would be width withheld from
      // the value box.
      EXPECT_LE(right(canvas) - left(row_widget(item, "delete")),
                number({"winfo", "reqwidth", row_widget(2, "buttons")}) + 1)
          << size.name << ": the value takes the width that is left";
    }
    const std::vector<std::pair<std::string, std::string>> over = {
        {"c0", "index"}, {"c1", "title"}, {"c2", "type"}, {"c3", "value"}};
    // The value stands below the title and shares its left edge, so the headings c1 and c3 begin
    // at the same x.
    for (const auto& [heading, part] : over)
      EXPECT_EQ(left(header + "." + heading), left(row_widget(0, part))) << size.name << ": " << part;
    EXPECT_GE(number({"winfo", "width", row_widget(0, "value")}), 250)
        << size.name << ": room to read a value";
    tcl({"update"});
    const std::optional<std::string> failed = settingstest::save_window_picture(
        tcl({"winfo", "id", app->root()}),
        settingstest::artefacts_folder() / (std::string("item-table-") + size.name + ".ppm"));
    // The optional holds a message only when saving failed, so an empty one means the picture was
    // written. The size's name is part of the file name, which keeps the two pictures apart.
    EXPECT_FALSE(failed) << failed.value_or("");
  }
}

// A ring of 100,000 items: widgets only for the rows in view, and every row edited, deleted
// and read back as on a short ring once the scroll bar has brought it into view.
TEST_F(ItemTable, ALongRing_HasWidgetsOnlyForTheRowsInView_AndEveryRowWorksOnceScrolledTo) {
  Json items = Json::array();
  // Even indexes become plain strings and odd ones open objects with the value "旧". The parity
  // tells the type of every row used below: 99998 is a text, 99997 and 99999 are open rows.
  for (int i = 0; i < 100000; ++i)
    items.push_back(i % 2 == 0
                        ? Json("词" + std::to_string(i))
                        : Json{{"label", "开" + std::to_string(i)}, {"type", "open"}, {"value", "旧"}});
  app->config()["rings"][1]["items"] = items;
  // The items were put into the configuration behind the table's back. Choosing the second ring is
  // what loads them into the table.
  click_ring_entry(1);
  // item_entries holds every item of the ring, while item_rows holds only the rows that have
  // widgets. The first must grow with the ring and the second must not.
  ASSERT_EQ(app->settings().item_entries.size(), 100000u);
  EXPECT_LT(app->settings().item_rows.size(), 40u) << "rows with widgets";
  EXPECT_EQ(index_labels().front(), "1");

  // What dragging the scroll bar's thumb sends the canvas.
  const auto scroll_to = [&](double fraction) {
    tcl({*app->settings().item_table_canvas, "yview", "moveto", fraction});
    tcl({"update"});
    settle();
  };
  scroll_to(1.0);
  ASSERT_NE(app->settings().item_row_shown(99999), nullptr) << "the last row is in view";
  EXPECT_EQ(app->settings().item_row_shown(0), nullptr);
  EXPECT_EQ(option(app->settings().item_row_shown(99999)->index_label, "-text"), "100000");
  EXPECT_LT(app->settings().item_rows.size(), 40u) << "rows with widgets";

  // Typed into the last row's title and an earlier row's value box.
  focus_on(row_widget(99999, "title"));
  // End puts the cursor behind the existing text, so the title "开99999" becomes "开99999a".
  for (const char* key : {"End", "a"}) press_key(row_widget(99999, "title"), key);
  focus_on(row_widget(99998, "value"));
  // Row 99998 was a plain string, so its value box is empty and ends up holding "b". This turns
  // the item from a string into a text object when it is read back.
  for (const char* key : {"End", "b"}) press_key(row_widget(99998, "value"), key);
  // 文件 of an open row far down the ring.
  app->dialogs().script({"/home/用户/新.txt"});
  tcl({row_widget(99997, "buttons.file"), "invoke"});
  // The row before them is deleted: the rows below move up and are numbered again.
  tcl({row_widget(99996, "delete"), "invoke"});
  settle();
  ASSERT_EQ(app->settings().item_entries.size(), 99999u);
  EXPECT_EQ(option(app->settings().item_row_shown(99998)->index_label, "-text"), "99999");

  // Scrolled away and back, the edits stay.
  scroll_to(0.0);
  // The row loses its widgets here, so after scrolling back its title can only come from what was
  // stored for the entry.
  EXPECT_EQ(app->settings().item_row_shown(99998), nullptr);
  scroll_to(1.0);
  ASSERT_NE(app->settings().item_row_shown(99998), nullptr);
  EXPECT_EQ(app->settings().item_row_shown(99998)->title_var->get(), "开99999a");

  const Json back = app->settings().get_item_editor_items();
  ASSERT_EQ(back.size(), 99999u);
  EXPECT_EQ(back[0], items[0]);
  // Index 99995 lies just above the deleted row and keeps its place. From 99996 on, each index
  // holds the item that was one further down: 99997 is now at 99996, 99998 at 99997 and 99999 at
  // 99998.
  EXPECT_EQ(back[99995], items[99995]);
  EXPECT_EQ(back[99996], (Json{{"label", "开99997"}, {"type", "open"}, {"value", "/home/用户/新.txt"}}));
  EXPECT_EQ(back[99997], (Json{{"label", "词99998"}, {"type", "text"}, {"value", "b"}}));
  EXPECT_EQ(back[99998], (Json{{"label", "开99999a"}, {"type", "open"}, {"value", "旧"}}));
}

TEST_F(ItemTable, AddingARow_BeforeTheTableExists_DoesNothing) {
  const std::optional<std::string> canvas = app->settings().item_table_canvas;
  const size_t rows = app->settings().item_entries.size();
  // An empty canvas path is how the settings tell that the table is not there yet. The copy taken
  // above is put back at the end, since the real canvas still exists.
  app->settings().item_table_canvas.reset();
  app->settings().add_item_editor_row("x", "y", "text");
  EXPECT_EQ(app->settings().item_entries.size(), rows);
  app->settings().item_table_canvas = canvas;
}

}  // namespace
