// The page "动作集合": the read-only list of the configuration's action collections and the two
// buttons that only say the entry is reserved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/defaults.h"
#include "form_hand.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads the list back through the Tk interpreter, so the tests compare what the widget holds and
// not what the settings window meant to put there.
class ActionCollectionsPage : public settingstest::FormHand {
 protected:
  void TearDown() override {
    // A test may already have reset app, as the table test does after each row. The check runs
    // before the base class's TearDown, while the application can still be asked; a leftover
    // answer means that an expected dialog never opened.
    if (app) {
      EXPECT_EQ(app->dialogs().unused_answers(), 0u);
    }
    FormHand::TearDown();
  }

  std::string tree() { return app->settings().action_collection_tree.value_or(""); }
  // Asks for the children of the root item, whose name is the empty string, and takes the column
  // values of each. The result has one inner list per displayed collection, in display order.
  Rows rows() {
    Rows shown;
    for (const std::string& item : app->interp().call({tree(), "children", ""}).strings())
      shown.push_back(app->interp().call({tree(), "item", item, "-values"}).strings());
    return shown;
  }
};

TEST_F(ActionCollectionsPage, ShowsFourLeftAlignedColumnsUnderHeadings_InOneCardWithTwoButtons) {
  start();
  const std::string page = app->settings().pages.at("actions");
  EXPECT_TRUE(find_by_text(page, "动作集合"));
  EXPECT_EQ(app->interp().call({tree(), "cget", "-columns"}).strings(),
            (std::vector<std::string>{"name", "trigger", "steps", "status"}));
  EXPECT_EQ(option(tree(), "-show"), "headings");
  EXPECT_EQ(option(tree(), "-height"), "12");
  EXPECT_EQ(option(tree(), "-selectmode"), "browse");
  struct Column {
    const char* key;
    const char* heading;
    const char* width;
  };
  for (const Column& column : {Column{"name", "名称", "240"}, Column{"trigger", "触发方式", "180"},
                               Column{"steps", "动作数量", "100"}, Column{"status", "状态", "120"}}) {
    EXPECT_EQ(tcl({tree(), "heading", column.key, "-text"}), column.heading) << column.key;
    EXPECT_EQ(tcl({tree(), "column", column.key, "-width"}), column.width) << column.key;
    EXPECT_EQ(tcl({tree(), "column", column.key, "-minwidth"}), "80") << column.key;
    EXPECT_EQ(tcl({tree(), "column", column.key, "-anchor"}), "w") << column.key;
  }
  // The toolbar is found as the parent of one known button, and all its packed children are
  // compared in packing order. An extra button or a swapped order therefore fails.
  const std::string toolbar = tcl({"winfo", "parent", button("新建动作集合")});
  std::vector<std::string> texts;
  for (const std::string& widget : packed(toolbar)) texts.push_back(option(widget, "-text"));
  EXPECT_EQ(texts, (std::vector<std::string>{"新建动作集合", "导入脚本"}));
  // The built-in defaults carry no collections.
  EXPECT_TRUE(rows().empty());
}

TEST_F(ActionCollectionsPage, ListsEachCollectionObject_WithTheDefaultsOfItsMissingKeys) {
  struct Row {
    const char* name;
    Json collections;
    Rows shown;
  };
  // A default name counts the position in the stored list, not in the displayed one: after the
  // skipped "text" the object is number 2. Only a missing name gets the default, an empty one is
  // kept. Steps count only when they are a list. "enabled" goes by truthiness, so the non-empty
  // text "false" is enabled while 0 is not, and the value true in a text column reads "True". A
  // value that is no list at all shows no rows.
  const std::vector<Row> table = {
      {"one complete collection",
       Json::array(
           {{{"name", "A"}, {"trigger", "ctrl+1"}, {"steps", {{{"t", 1}}, {{"t", 2}}}}, {"enabled", true}}}),
       {{"A", "ctrl+1", "2", "已启用"}}},
      {"an entry that is no object keeps its number",
       Json::array({"text", Json::object()}),
       {{"动作集合 2", "", "0", "未启用"}}},
      {"an empty name stays empty", Json::array({{{"name", ""}}}), {{"", "", "0", "未启用"}}},
      {"steps of another kind count 0",
       Json::array({{{"steps", {{"a", 1}}}}, {{"steps", "abc"}}}),
       {{"动作集合 1", "", "0", "未启用"}, {"动作集合 2", "", "0", "未启用"}}},
      {"enabled as a text, even false, and as 0",
       Json::array({{{"enabled", "false"}}, {{"enabled", 0}}}),
       {{"动作集合 1", "", "0", "已启用"}, {"动作集合 2", "", "0", "未启用"}}},
      {"a name that is no text in its text form",
       Json::array({{{"name", 7}, {"trigger", true}}}),
       {{"7", "True", "0", "未启用"}}},
      {"an object instead of a list", Json{{"name", "A"}}, {}},
      {"a text instead of a list", "abc", {}},
      {"true instead of a list", true, {}},
  };
  for (const Row& row : table) {
    Json document = config::builtin_default_config();
    document["action_collections"] = row.collections;
    start(document);
    EXPECT_EQ(rows(), row.shown) << row.name;
    // Refreshing must replace the rows; if it appended them, the second comparison would find each
    // one twice.
    app->settings().refresh_action_collection_list();
    EXPECT_EQ(rows(), row.shown) << row.name << " (refreshed again)";
    // Ends this application so that the next row can start one with its own document.
    app.reset();
  }
}

TEST_F(ActionCollectionsPage, ARefreshWithoutTheList_DoesNothing) {
  start();
  const std::optional<std::string> built = app->settings().action_collection_tree;
  // Puts the window into the state in which the page has no list widget. The path is put back
  // afterwards, so the fixture's tree() finds the widget again.
  app->settings().action_collection_tree.reset();
  EXPECT_NO_THROW(app->settings().refresh_action_collection_list());
  app->settings().action_collection_tree = built;
}

TEST_F(ActionCollectionsPage, EachButtonOnlyExplainsThatTheEntryIsReserved) {
  Json document = config::builtin_default_config();
  document["action_collections"] = Json::array({{{"name", "A"}}});
  start(document);
  app->settings().show_page("actions");
  // The configuration, the list and the status line are taken before the clicks and compared after
  // both, so a side effect of either button shows.
  const Json running = app->config();
  const Rows listed = rows();
  const std::string line = status();
  const std::string reserved =
      "入口已经预留。本测试版暂不执行宏或外部脚本，避免未经确认的自动操作影响当前软件。";
  for (const char* operation : {"新建动作集合", "导入脚本"}) {
    // The answer has to be waiting before the click that opens the box. TearDown then confirms
    // that both answers were used.
    app->dialogs().script({"ok"});
    click(button(operation));
    ASSERT_FALSE(app->dialogs().record().empty());
    const tk::DialogRequest& box = app->dialogs().record().back();
    EXPECT_EQ(box.kind, tk::DialogKind::Message);
    EXPECT_EQ(box.title, "动作集合");
    // The message starts with the label of the clicked button, so each button needs its own text
    // although the explanation is shared.
    EXPECT_EQ(box.text, operation + reserved);
    EXPECT_EQ(box.options.at("icon"), "info");
  }
  EXPECT_EQ(app->config(), running);
  EXPECT_EQ(rows(), listed);
  EXPECT_EQ(status(), line);
}

}  // namespace
