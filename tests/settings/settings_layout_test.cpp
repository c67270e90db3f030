// The settings window as built: launch page shown, navigation, footer, scrolling and widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_theme.h"
#include "settings_fixture.h"

namespace {

// Drives the built settings window through its public members and fixed widget paths, and compares
// what Tk reports with the expected layout. Showing a page changes several things together: the
// active key, the title variable, the one page packed in the scrolled content, the look of the
// navigation buttons and the scroll position. The scroll tests first make a page taller than the
// view, as a short page could not move. Wheel tests either call the handler directly or generate
// events, which also exercises the bindings.
const std::vector<std::string> kPageKeys = {"actions", "appearance", "launch", "settings", "words"};

class SettingsLayout : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    start();
    settle();
  }

  // std::map iterates in key order, so the result compares directly with kPageKeys, which must
  // therefore stay sorted.
  std::vector<std::string> keys_of(const std::map<std::string, std::string>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
  }

  // Only `key`'s button carries the selected look.
  void expect_selected_button(const std::string& key) {
    // Walks over the unselected buttons too, so a button that kept its highlight after a page
    // change is caught.
    for (const auto& [other, button] : app->settings().nav_buttons) {
      const bool shown = other == key;
      EXPECT_EQ(option(button, "-bg"), shown ? UI_ACCENT : UI_SIDEBAR) << other;
      EXPECT_EQ(option(button, "-fg"), shown ? "#ffffff" : UI_TEXT) << other;
      EXPECT_EQ(option(button, "-activebackground"), shown ? UI_ACCENT_HOVER : UI_SURFACE_ALT) << other;
      const std::vector<std::string> font = app->interp().call({button, "cget", "-font"}).strings();
      // The font must be a list of family, size and weight, as the lines below index it. A failure
      // here leaves this helper but not the calling test.
      ASSERT_EQ(font.size(), 3u) << other;
      EXPECT_EQ(font[0], app->settings().ui_font_family) << other;
      EXPECT_EQ(font[1], "10") << other;
      EXPECT_EQ(font[2], shown ? "bold" : "normal") << other;
    }
  }

  // A page taller than the visible area, so that the page area can scroll.
  void make_settings_page_tall() {
    // The window name is fixed, and Tk refuses a second window of the same name, so a test can
    // call this once.
    tcl({"frame", app->settings().pages.at("settings") + ".tall", "-height", 3000, "-width", 10});
    tcl({"pack", app->settings().pages.at("settings") + ".tall"});
    // Showing the page again puts the view at the top, where callers start from.
    app->settings().show_page("settings");
    settle();
  }

  // `yview` gives the fractions of the content at the top and bottom edge of the view; the first
  // is 0 when scrolled fully up.
  double view_top() {
    return app->interp().call({*app->settings().scroll_canvas, "yview"}).elements().at(0).to_double();
  }
};

TEST_F(SettingsLayout, Build_ShowsTheLaunchPage_WithItsButtonSelectedAndThePreviewDrawn) {
  EXPECT_EQ(app->settings().active_page, "launch");
  EXPECT_EQ(app->settings().page_title_var->get(), "启动 / 中心");
  EXPECT_EQ(packed(*app->settings().scroll_content),
            std::vector<std::string>{app->settings().pages.at("launch")});
  EXPECT_EQ(keys_of(app->settings().pages), kPageKeys);
  EXPECT_EQ(keys_of(app->settings().nav_buttons), kPageKeys);
  expect_selected_button("launch");
  ASSERT_TRUE(app->settings().preview_canvas.has_value());
  EXPECT_EQ(app->settings().preview_title_var->get(), "圆环预览");
  EXPECT_EQ(tcl({"winfo", "class", *app->settings().preview_canvas}), "Canvas");
  EXPECT_EQ(tcl({"ttk::style", "theme", "use"}), "clam");
  // Entries and lists write in the program's family, so their Chinese needs no second face.
  EXPECT_EQ(tcl({"font", "actual", "TkTextFont", "-family"}), app->settings().ui_font_family);
}

TEST_F(SettingsLayout, NavigationButtons_EachShowTheirOwnPageAndTitle) {
  struct Row {
    const char* label;
    const char* key;
    const char* title;
  };
  // The launch page comes last because it is the one shown at start: as the first row it would
  // pass even if its button did nothing.
  const std::vector<Row> rows = {
      {"外观", "appearance", "外观"},
      {"设置", "settings", "设置"},
      {"词库", "words", "词库"},
      {"动作集合", "actions", "动作集合"},
      {"启动 / 中心", "launch", "启动 / 中心"},
  };
  for (const Row& row : rows) {
    // Searches the sidebar alone, since the same words occur elsewhere, for instance in the page
    // title.
    const std::optional<std::string> button = find_by_text(".shell.body.sidebar", row.label);
    ASSERT_TRUE(button) << row.label;
    tcl({*button, "invoke"});
    EXPECT_EQ(app->settings().active_page, row.key) << row.label;
    EXPECT_EQ(app->settings().page_title_var->get(), row.title) << row.label;
    EXPECT_EQ(packed(*app->settings().scroll_content),
              std::vector<std::string>{app->settings().pages.at(row.key)})
        << row.label;
    expect_selected_button(row.key);
  }
}

TEST_F(SettingsLayout, ShowPage_WithAnUnknownKey_ChangesNothing) {
  app->settings().show_page("words");
  make_settings_page_tall();
  app->settings().show_page("words");
  app->settings().show_page("settings");
  // Moves away from the top first, because showing a page scrolls to 0 and an unwanted reset could
  // not be seen from there.
  tcl({*app->settings().scroll_canvas, "yview", "moveto", 0.5});
  const double top = view_top();
  app->settings().show_page("nonexistent");
  EXPECT_EQ(app->settings().active_page, "settings");
  EXPECT_EQ(app->settings().page_title_var->get(), "设置");
  EXPECT_EQ(packed(*app->settings().scroll_content),
            std::vector<std::string>{app->settings().pages.at("settings")});
  expect_selected_button("settings");
  EXPECT_DOUBLE_EQ(view_top(), top);
}

TEST_F(SettingsLayout, ScrollRegion_FollowsTheContent_AndShowingAPageAgainScrollsToTheTop) {
  make_settings_page_tall();
  const std::vector<tk::Obj> region =
      app->interp().call({*app->settings().scroll_canvas, "cget", "-scrollregion"}).elements();
  ASSERT_EQ(region.size(), 4u);
  // The region is left, top, right, bottom, so the difference is its height, which must cover at
  // least the 3000 pixels of the added frame.
  EXPECT_GE(region[3].to_int() - region[1].to_int(), 3000);
  // The region must equal the bounding box of the canvas items; a larger one would scroll into
  // emptiness, a smaller one would cut the page off.
  EXPECT_EQ(app->interp().call({*app->settings().scroll_canvas, "bbox", "all"}).strings(),
            app->interp().call({*app->settings().scroll_canvas, "cget", "-scrollregion"}).strings());

  tcl({*app->settings().scroll_canvas, "yview", "moveto", 0.5});
  EXPECT_GT(view_top(), 0.0);
  app->settings().show_page("settings");
  EXPECT_EQ(view_top(), 0.0);

  // Going to a shorter page shows that the region is computed anew and does not merely grow.
  app->settings().show_page("launch");
  settle();
  const std::vector<tk::Obj> shorter =
      app->interp().call({*app->settings().scroll_canvas, "cget", "-scrollregion"}).elements();
  EXPECT_LT(shorter.at(3).to_int(), 3000) << "the region shrinks with the page";
}

TEST_F(SettingsLayout, NarrowingTheWindow_NarrowsOnlyThePageColumn_AndThePagesFollowTheCanvasWidth) {
  auto width = [this](const std::string& widget) {
    return app->interp().call({"winfo", "width", widget}).to_int();
  };
  // Width given to the canvas item that holds the pages. A canvas does not stretch its window
  // items, so this has to be set to the canvas width whenever that changes.
  auto item_width = [this] {
    return app->interp()
        .call({*app->settings().scroll_canvas, "itemcget", *app->settings().scroll_window_item, "-width"})
        .to_int();
  };
  const std::string sidebar = ".shell.body.sidebar";
  const std::string preview = ".shell.body.workspace.preview";
  const std::string column = ".shell.body.workspace.left";
  EXPECT_EQ(width(sidebar), 154);
  EXPECT_EQ(width(preview), 420);
  EXPECT_EQ(item_width(), width(*app->settings().scroll_canvas));
  const long long wide_column = width(column);

  // The minimum is lowered first, as it would otherwise keep the window from shrinking to 1000
  // pixels.
  tcl({"wm", "minsize", app->root(), 600, 400});
  tcl({"wm", "geometry", app->root(), "1000x700"});
  // The new size arrives through window events, so the test pumps until the column has become
  // narrower before it compares the fixed widths.
  EXPECT_TRUE(pump_until([&] { return width(column) < wide_column; }));
  settle();
  EXPECT_EQ(width(sidebar), 154);
  EXPECT_EQ(width(preview), 420);
  EXPECT_EQ(item_width(), width(*app->settings().scroll_canvas));
}

TEST_F(SettingsLayout, Footer_HoldsTheCommandsAndTheStatusLine) {
  const std::string footer = ".shell.body.workspace.left.bottom.inner";
  std::vector<std::string> texts;
  for (const std::string& child : packed(footer)) {
    // Keeps the ttk buttons and passes over other slaves, such as the status line; the order
    // compared is the packing order.
    if (tcl({"winfo", "class", child}) == "TButton") texts.push_back(option(child, "-text"));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"保存设置", "测试圆环", "隐藏圆环", "使用说明", "关于"}));
  EXPECT_EQ(option(footer + ".save", "-style"), "Accent.TButton");
  EXPECT_EQ(option(footer + ".status", "-textvariable"), app->status_var().name());
  // Set through the application rather than the widget, which proves that the label follows the
  // shared variable.
  app->set_status("测试状态");
  EXPECT_EQ(option(footer + ".status", "-text"), "测试状态");
  EXPECT_EQ(packed(".shell.body.workspace.left"),
            (std::vector<std::string>{".shell.body.workspace.left.head", ".shell.body.workspace.left.content",
                                      ".shell.body.workspace.left.bottom"}));
}

TEST_F(SettingsLayout, MouseWheel_ScrollsByWholeStepsOf120_AndEndsTheEvent) {
  make_settings_page_tall();
  struct Row {
    const char* name;
    const char* delta;
    int units;  // positive: down
  };
  // Units are the delta divided by 120 with the sign turned, because a positive delta means up
  // while Tk counts down as positive: 360 gives -3 and -240 gives 2. A delta of 60 gives no whole
  // step, and text that is not a number counts as 0.
  const std::vector<Row> rows = {
      {"one step up", "120", -1}, {"one step down", "-120", 1}, {"three up", "360", -3},
      {"two down", "-240", 2},    {"under a step", "60", 0},    {"no delta", "0", 0},
      {"not a number", "??", 0},
  };
  const std::string page = app->settings().pages.at("settings");
  for (const Row& row : rows) {
    tcl({*app->settings().scroll_canvas, "yview", "moveto", 0.5});
    // Tk itself supplies the expected position: the same scroll is made from the middle, noted and
    // undone before the handler runs. This keeps the size of a unit out of the test.
    if (row.units != 0) tcl({*app->settings().scroll_canvas, "yview", "scroll", row.units, "units"});
    const double expected = view_top();
    tcl({*app->settings().scroll_canvas, "yview", "moveto", 0.5});
    // The handler answers "break" even when nothing moves, so a turn too small to scroll is still
    // used up.
    EXPECT_EQ(app->settings().on_settings_mousewheel(page, row.delta), "break") << row.name;
    EXPECT_DOUBLE_EQ(view_top(), expected) << row.name;
  }
}

TEST_F(SettingsLayout, MouseWheel_OverATextWidgetOrListBox_LeavesThePageAreaToThem) {
  make_settings_page_tall();
  const std::string page = app->settings().pages.at("settings");
  // Neither widget is packed: the handler gets a widget path as argument, so they need not be on
  // screen.
  tcl({"text", page + ".text"});
  tcl({"listbox", page + ".list"});
  for (const std::string& widget : {page + ".text", page + ".list"}) {
    tcl({*app->settings().scroll_canvas, "yview", "moveto", 0.5});
    const double top = view_top();
    // The empty answer, unlike "break", lets the event go on, and the page must stay where it was.
    EXPECT_EQ(app->settings().on_settings_mousewheel(widget, "-240"), "") << widget;
    EXPECT_DOUBLE_EQ(view_top(), top) << widget;
  }
}

TEST_F(SettingsLayout, WheelOverABoxOnThePage_ScrollsTheBoxWhileItCan_ThenThePage) {
  // The launch page's centre-segment box, five lines high, on a page taller than the view.
  app->settings().show_page("launch");
  const std::string page = app->settings().pages.at("launch");
  tcl({"frame", page + ".tall", "-height", 3000, "-width", 10});
  tcl({"pack", page + ".tall"});
  settle();
  const std::string box = *app->settings().center_segments_text;
  std::string long_text;
  // Sixty lines in a box five lines high leave it room to scroll, while the two-line content fits
  // completely.
  for (int line = 1; line <= 60; ++line) long_text += "分区" + std::to_string(line) + "\n";
  struct Row {
    const char* name;
    std::string content;
    const char* box_at;  // "top" or "end" before the turn
    int button;          // X11 wheel: 4 up, 5 down
    bool box_moves;
    bool page_moves;
  };
  const std::vector<Row> rows = {
      {"a short box passes the turn down", "甲\n乙", "top", 5, false, true},
      {"a short box passes the turn up", "甲\n乙", "top", 4, false, true},
      {"a long box at its top scrolls down itself", long_text, "top", 5, true, false},
      {"a long box at its end passes the turn down", long_text, "end", 5, false, true},
      {"a long box at its end scrolls up itself", long_text, "end", 4, true, false},
      {"a long box at its top passes the turn up", long_text, "top", 4, false, true},
  };
  const auto box_top = [&] { return app->interp().call({box, "yview"}).elements().at(0).to_double(); };
  for (const Row& row : rows) {
    tcl({box, "delete", "1.0", "end"});
    tcl({box, "insert", "1.0", row.content});
    // A fraction of 1.0 is held at the last full view, so the box ends up at its end.
    tcl({box, "yview", "moveto", std::string(row.box_at) == "top" ? 0.0 : 1.0});
    // At 0.3 the page can move both ways, so a page that stays still does so by decision and not
    // for lack of room.
    tcl({*app->settings().scroll_canvas, "yview", "moveto", 0.3});
    settle();
    const double page_before = view_top();
    const double box_before = box_top();
    // With "-when now" Tk handles the event before the command returns.
    tcl({"event", "generate", box, "<ButtonPress>", "-button", row.button, "-x", 10, "-y", 10, "-when",
         "now"});
    tcl({"event", "generate", box, "<ButtonRelease>", "-button", row.button, "-x", 10, "-y", 10, "-when",
         "now"});
    settle();
    // Compares who moved and not how far: in each row exactly one of box and page may take the
    // turn.
    EXPECT_EQ(box_top() != box_before, row.box_moves) << row.name;
    EXPECT_EQ(view_top() != page_before, row.page_moves) << row.name;
  }
}

TEST_F(SettingsLayout, MouseWheelEvent_OverAnyOtherWidget_ScrollsThroughTheAllBinding) {
  make_settings_page_tall();
  EXPECT_EQ(view_top(), 0.0);
  // The preview lies outside the page area, so the page can scroll only if the binding reaches
  // beyond its own widgets.
  tcl({"event", "generate", *app->settings().preview_canvas, "<MouseWheel>", "-delta", -240});
  EXPECT_GT(view_top(), 0.0);
  const std::string script = tcl({"bind", "all", "<MouseWheel>"});
  EXPECT_NE(script.find("break"), std::string::npos);
}

TEST_F(SettingsLayout, SidebarHideButton_HidesTheWindowInTheNotificationArea) {
  // The settings page has a button with the same text, so the search starts at the sidebar.
  const std::optional<std::string> button = find_by_text(".shell.body.sidebar", "后台隐藏");
  ASSERT_TRUE(button);
  // The muted colour sets this command apart from the unselected navigation buttons, which use
  // UI_TEXT.
  EXPECT_EQ(option(*button, "-fg"), UI_MUTED);
  tcl({*button, "invoke"});
  EXPECT_EQ(window_state(), "withdrawn");
  EXPECT_EQ(status(), "已在后台运行");
}

}  // namespace
