// The page "启动 / 中心": its cards, the controls bound to the form's variables, the widgets
// kept on the application object and the centre segment lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings_fixture.h"

namespace {

// The tests call start themselves, because several of them need a configuration of their own.
// Widgets are found by the variable they are bound to or by their text, so most tests do not
// depend on widget paths.
class LaunchPage : public settingstest::SettingsTest {
 protected:
  std::string page() { return app->settings().pages.at("launch"); }
  // Every widget below `parent` whose `option` names `variable`.
  std::vector<std::string> bound_to(const std::string& parent, const std::string& option,
                                    const std::string& variable) {
    std::vector<std::string> found;
    // Walks the tree depth first and reports a widget before those below it. The parent itself is
    // not tested, only what lies under it.
    for (const std::string& child : children(parent)) {
      try {
        // Not every widget class knows the option, and cget then raises an error. It is swallowed
        // so that the walk goes on, since a frame without the option may still contain widgets
        // that have it.
        if (tcl({child, "cget", option}) == variable) found.push_back(child);
      } catch (const tk::TclError&) {
      }
      for (const std::string& below : bound_to(child, option, variable)) found.push_back(below);
    }
    return found;
  }
  std::string label_text_of(const std::string& widget) {
    // Finds the label through the grid: the row comes from the widget's own grid data, and the
    // widget in column 0 of that row is taken as its label. This needs exactly one widget in that
    // cell, as the answer is used as a single path.
    const std::string row = tcl({"dict", "get", tcl({"grid", "info", widget}), "-row"});
    const std::string label =
        tcl({"grid", "slaves", tcl({"winfo", "parent", widget}), "-row", row, "-column", 0});
    return option(label, "-text");
  }
};

TEST_F(LaunchPage, ShowsItsFiveCardsInOrder) {
  start();
  for (const char* title : {"显示与行为", "唤起位置", "选择方式", "中心圆分区", "无分区兜底动作"})
    EXPECT_TRUE(find_by_text(page(), title)) << title;
  EXPECT_TRUE(find_by_text(page(), "每一行是一个中心分区；文本、快捷键、快捷启动、网址都可以添加。"));
  // The top grid, then the three cards below it.
  EXPECT_EQ(packed(page()).size(), 4u);
}

TEST_F(LaunchPage, EntriesAndBoxesAreBoundToTheirVariablesBesideTheirLabels) {
  start();
  struct Row {
    const char* label;
    tk::Var* var;
  };
  const std::vector<Row> rows = {
      {"唤起快捷键", app->settings().hotkey_var.get()},
      {"悬停延迟 ms", app->settings().hover_delay_var.get()},
      {"输入后追加", app->settings().insert_suffix_var.get()},
      {"呈现方式", app->settings().presentation_mode_var.get()},
      {"方形每行数量", app->settings().square_items_per_row_var.get()},
      {"内容", app->settings().center_action_value_var.get()},
  };
  for (const Row& row : rows) {
    // Exactly one widget may be bound to each variable. None would mean a lost control, and two
    // would make the label check below ambiguous.
    const std::vector<std::string> widgets = bound_to(page(), "-textvariable", row.var->name());
    ASSERT_EQ(widgets.size(), 1u) << row.label;
    EXPECT_EQ(label_text_of(widgets[0]), row.label);
  }
  // Entries that share a cell with their label or sit in a frame of their own.
  for (tk::Var* var :
       {app->settings().fixed_x_var.get(), app->settings().fixed_y_var.get(),
        app->settings().center_trigger_var.get(), app->settings().center_square_shortcut_var.get(),
        app->settings().center_action_type_var.get()})
    EXPECT_EQ(bound_to(page(), "-textvariable", var->name()).size(), 1u) << var->name();
}

TEST_F(LaunchPage, CheckAndRadioButtonsAreBoundToTheirVariables) {
  start();
  struct Row {
    const char* text;
    tk::Var* var;
  };
  // Both placement radio buttons share one variable, so the variable alone cannot tell them apart.
  // Their values, "cursor" and "fixed", are checked after the loop.
  const std::vector<Row> rows = {
      {"选择后自动隐藏圆环", app->settings().hide_after_select_var.get()},
      {"悬停自动输入", app->settings().hover_auto_var.get()},
      {"以管理员身份运行", app->settings().run_as_admin_var.get()},
      {"按住鼠标右键唤起，松开右键执行", app->settings().selection_mode_var.get()},
      {"自动使用 N+1", app->settings().center_square_shortcut_auto_var.get()},
      {"鼠标指针位置", app->settings().placement_mode_var.get()},
      {"固定位置", app->settings().placement_mode_var.get()},
  };
  for (const Row& row : rows) {
    const std::optional<std::string> widget = find_by_text(page(), row.text);
    ASSERT_TRUE(widget) << row.text;
    EXPECT_EQ(option(*widget, "-variable"), row.var->name()) << row.text;
  }
  EXPECT_EQ(option(*find_by_text(page(), "鼠标指针位置"), "-value"), "cursor");
  EXPECT_EQ(option(*find_by_text(page(), "固定位置"), "-value"), "fixed");

  // Clicking a check box writes its variable.
  const bool before = app->settings().hover_auto_var->get_bool();
  tcl({*find_by_text(page(), "悬停自动输入"), "invoke"});
  EXPECT_EQ(app->settings().hover_auto_var->get_bool(), !before);
}

TEST_F(LaunchPage, ComboboxesOfferTheirLabelsInOrder) {
  start();
  const std::vector<std::string> presentation =
      app->interp()
          .call({bound_to(page(), "-textvariable", app->settings().presentation_mode_var->name())[0], "cget",
                 "-values"})
          .strings();
  EXPECT_EQ(presentation, (std::vector<std::string>{"圆环", "方形输入法"}));
  const std::string action =
      bound_to(page(), "-textvariable", app->settings().center_action_type_var->name())[0];
  // Unlike the type box of the item table, this one also offers "无", so the centre may have no
  // action at all.
  EXPECT_EQ(app->interp().call({action, "cget", "-values"}).strings(),
            (std::vector<std::string>{"无", "输入文字", "发送快捷键", "打开应用/文件夹", "打开网址"}));
  EXPECT_EQ(option(action, "-state"), "readonly");
}

TEST_F(LaunchPage, KeepsItsWidgetsOnTheApplication) {
  start();
  for (const std::optional<std::string>* button :
       {&app->settings().hotkey_record_button, &app->settings().center_square_record_button,
        &app->settings().center_trigger_record_button, &app->settings().center_action_record_button}) {
    // This must stop the test, because the next line dereferences the optional.
    ASSERT_TRUE(button->has_value());
    EXPECT_EQ(option(**button, "-text"), "录制");
  }
  // The order is fixed: X entry, Y entry, placement button. Code that reads the list by position
  // depends on it.
  ASSERT_EQ(app->settings().fixed_position_widgets.size(), 3u);
  EXPECT_EQ(option(app->settings().fixed_position_widgets[0], "-textvariable"),
            app->settings().fixed_x_var->name());
  EXPECT_EQ(option(app->settings().fixed_position_widgets[1], "-textvariable"),
            app->settings().fixed_y_var->name());
  // If the button were not set, the empty string would make this comparison fail, where
  // dereferencing the optional would be undefined.
  EXPECT_EQ(app->settings().fixed_position_widgets[2], app->settings().capture_position_button.value_or(""));
  EXPECT_EQ(option(*app->settings().center_square_shortcut_entry, "-textvariable"),
            app->settings().center_square_shortcut_var->name());
  EXPECT_EQ(tcl({"winfo", "class", *app->settings().center_segments_text}), "Text");
}

TEST_F(LaunchPage, ThePlacementButtonNamesThePresentation) {
  struct Case {
    const char* name;
    const char* mode;
    const char* text;
  };
  for (const Case& c : {Case{"radial", "radial", "调整圆环位置"}, Case{"square", "square", "调整方形位置"}}) {
    // The mode comes from the configuration at the start, so each case needs a new application,
    // and the old one is released before the next is started.
    start(Json{{"presentation_mode", c.mode}});
    EXPECT_EQ(option(*app->settings().capture_position_button, "-text"), c.text) << c.name;
    app.reset();
  }
}

TEST_F(LaunchPage, TriggerEntriesRecordTabAndTheContentEntryDoesNot) {
  start();
  const std::vector<std::string> captured = {
      bound_to(page(), "-textvariable", app->settings().hotkey_var->name())[0],
      *app->settings().center_square_shortcut_entry,
      bound_to(page(), "-textvariable", app->settings().center_trigger_var->name())[0]};
  for (const std::string& entry : captured)
    for (const char* sequence : {"<Tab>", "<Shift-Tab>", "<Control-Tab>"})
      EXPECT_NE(tcl({"bind", entry, sequence}), "") << entry << " " << sequence;
  const std::string content =
      bound_to(page(), "-textvariable", app->settings().center_action_value_var->name())[0];
  // Without a binding of its own, Tab keeps its ordinary meaning in this entry and moves on to the
  // next control.
  EXPECT_EQ(tcl({"bind", content, "<Tab>"}), "");
}

TEST_F(LaunchPage, CentreSegmentsShowOneEditorLinePerSegment) {
  struct Case {
    const char* name;
    Json segments;
    const char* text;
  };
  // Each segment takes one line, "label => type:value", and lines are joined without a final
  // break. A break inside a value would split one segment into two lines, so "a\nb" is shown as "a
  // b". When label and value are equal, the label alone is enough.
  const std::vector<Case> cases = {
      {"none", Json::array(), ""},
      {"kinds",
       Json::array({Json{{"label", "保存"}, {"type", "hotkey"}, {"value", "ctrl+s"}},
                    Json{{"label", "官网"}, {"type", "url"}, {"value", "https://www.example.com"}}}),
       "保存 => hotkey:ctrl+s\n官网 => url:https://www.example.com"},
      {"line breaks become blanks",
       Json::array({Json{{"label", "地址"}, {"type", "text"}, {"value", "a\nb"}}}), "地址 => text:a b"},
      {"label equal to value", Json::array({Json{{"label", "好"}, {"type", "text"}, {"value", "好"}}}), "好"},
  };
  for (const Case& c : cases) {
    start(Json{{"center_segments", c.segments}});
    // A Text widget ends with a newline of its own, and "end-1c" leaves it out. Read up to "end",
    // even the empty case would give "\n".
    EXPECT_EQ(tcl({*app->settings().center_segments_text, "get", "1.0", "end-1c"}), c.text) << c.name;
    app.reset();
  }
}

}  // namespace
