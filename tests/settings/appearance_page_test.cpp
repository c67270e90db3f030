// The page "外观": one text variable per appearance key, the opacity sliders kept in step with
// their texts, the colour swatches and the colour chooser.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings_fixture.h"

namespace {

// Reaches the page from two sides: the variables and sliders through the settings window's maps by
// key, and the widgets by their label and grid position. A change to the page's grid therefore has
// to be followed in these helpers.
class AppearancePage : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // A stored file is normalised on loading, so the derived centre radius shows.
    start(Json::object());
  }
  std::string page() { return app->settings().pages.at("appearance"); }
  tk::Var& var(const std::string& key) { return *app->settings().appearance_vars.at(key); }
  double slider(const std::string& key) {
    return app->settings().appearance_scale_vars.at(key)->get_double();
  }
  // A swatch is a canvas with exactly one item. Any other number is returned as text such as
  // "items: 2", which no colour equals, so a repaint that adds an item without removing the old
  // one fails with its count visible. The label must exist, since the lookup is dereferenced
  // unchecked.
  std::string swatch_fill(const std::string& key) {
    const std::string swatch = *find_swatch(key);
    const std::vector<std::string> items = app->interp().call({swatch, "find", "all"}).strings();
    if (items.size() != 1) return "items: " + std::to_string(items.size());
    return tcl({swatch, "itemcget", items[0], "-fill"});
  }
  // Finds the colour field two columns right of its label, after the entry. This fits the colour
  // rows only: in an opacity row the same column holds the entry. Returns nothing when the page
  // has no such label.
  std::optional<std::string> find_swatch(const std::string& key) {
    const std::optional<std::string> label = find_by_text(page(), labels().at(key));
    if (!label) return std::nullopt;
    const std::string info = tcl({"grid", "info", *label});
    const std::string row = tcl({"dict", "get", info, "-row"});
    const int column = std::stoi(tcl({"dict", "get", info, "-column"}));
    return tcl({"grid", "slaves", tcl({"winfo", "parent", *label}), "-row", row, "-column", column + 2});
  }
  // Maps each appearance key to its visible label, the starting point for finding the widgets of
  // that row. Looking up an unknown key throws.
  static const std::map<std::string, std::string>& labels() {
    static const std::map<std::string, std::string> table = {
        {"first_ring_radius", "最外环半径"}, {"ring_thickness", "环宽度"},
        {"inner_radius", "中心半径"},        {"ring_gap", "环间距"},
        {"line_width", "连线宽度"},          {"line_opacity", "连线透明度"},
        {"ring_opacity", "线环透明度"},      {"line_color", "连线颜色"},
        {"active_fill", "当前环颜色"},       {"inactive_fill", "非当前环颜色"},
        {"hover_fill", "高亮颜色"},          {"text_color", "当前文字颜色"},
        {"dim_text_color", "弱文字颜色"},    {"ring_name_color", "环名文字颜色"},
        {"divider_color", "分割线颜色"},     {"center_color", "圆心颜色"}};
    return table;
  }
};

TEST_F(AppearancePage, EveryKeyHasAnEntryBesideItsLabelWithTheStoredText) {
  const std::map<std::string, std::string> expected = {
      {"first_ring_radius", "126"},  {"ring_thickness", "58"},
      {"inner_radius", "68"},        {"ring_gap", "8"},
      {"line_width", "2"},           {"line_opacity", "1.0"},
      {"ring_opacity", "1.0"},       {"line_color", "#f5f5f5"},
      {"active_fill", "#f7f7f8"},    {"inactive_fill", "#303136"},
      {"hover_fill", "#ffffff"},     {"text_color", "#f4f4f5"},
      {"dim_text_color", "#a8a8ad"}, {"ring_name_color", "#ffffff"},
      {"divider_color", "#777a82"},  {"center_color", "#101114"}};
  // With equal sizes and each expected key found below, the two sets of keys are the same; a new
  // appearance key fails here until it is added to the table.
  ASSERT_EQ(app->settings().appearance_vars.size(), expected.size());
  for (const auto& [key, text] : expected) {
    EXPECT_EQ(var(key).get(), text) << key;
    const std::optional<std::string> label = find_by_text(page(), labels().at(key));
    ASSERT_TRUE(label) << key;
    const std::string info = tcl({"grid", "info", *label});
    const std::string row = tcl({"dict", "get", info, "-row"});
    const int column = std::stoi(tcl({"dict", "get", info, "-column"}));
    // Sizes and colours: the entry is next to the label; opacities: after the slider.
    const int entry_column = key.ends_with("_opacity") ? column + 2 : column + 1;
    const std::string entry =
        tcl({"grid", "slaves", tcl({"winfo", "parent", *label}), "-row", row, "-column", entry_column});
    // Compares the variable's name and not the text, which proves that the entry is bound to this
    // variable and not merely filled with an equal value.
    EXPECT_EQ(option(entry, "-textvariable"), var(key).name()) << key;
  }
  for (const char* title : {"尺寸", "透明度", "颜色"}) EXPECT_TRUE(find_by_text(page(), title)) << title;
}

TEST_F(AppearancePage, EveryWriteAsksForAPreviewRedraw) {
  for (const auto& [key, variable] : app->settings().appearance_vars) {
    // A redraw still pending from an earlier write would make the check pass by itself, so it is
    // cancelled and cleared before each write.
    if (app->settings().preview_redraw_job) {
      app->settings().preview_redraw_job->cancel();
      app->settings().preview_redraw_job.reset();
    }
    // "7" is no colour, so for the colour keys this also shows that the request does not wait for
    // a valid value.
    variable->set(std::string("7"));
    EXPECT_TRUE(app->settings().preview_redraw_job.has_value()) << key;
  }
}

TEST_F(AppearancePage, TypedOpacityMovesTheSliderAndStaysAsTyped) {
  EXPECT_DOUBLE_EQ(slider("line_opacity"), 1.0);
  EXPECT_DOUBLE_EQ(slider("ring_opacity"), 1.0);
  struct Case {
    const char* typed;
    double slider;
  };
  // The order of the rows matters, because the slider carries over. Values outside the range are
  // limited, "2" to 1.0 and "0" to 0.05; spaces around a number are ignored; "abc" and the empty
  // text leave the slider at the 0.4 of the row before. Full-width digits and point are read as
  // 0.6. The entry keeps the typed text in all cases.
  for (const Case& c : {Case{"0.3", 0.3}, Case{"2", 1.0}, Case{"0", 0.05}, Case{" 0.4 ", 0.4},
                        Case{"abc", 0.4}, Case{"", 0.4}, Case{"０．６", 0.6}}) {
    var("line_opacity").set(std::string(c.typed));
    EXPECT_DOUBLE_EQ(slider("line_opacity"), c.slider) << "'" << c.typed << "'";
    EXPECT_EQ(var("line_opacity").get(), c.typed);
  }
  // The other row's slider does not follow.
  EXPECT_DOUBLE_EQ(slider("ring_opacity"), 1.0);
}

TEST_F(AppearancePage, MovingTheSliderWritesTwoDecimals) {
  const std::optional<std::string> label = find_by_text(page(), "线环透明度");
  ASSERT_TRUE(label);
  const std::string row = tcl({"dict", "get", tcl({"grid", "info", *label}), "-row"});
  // In an opacity row the slider stands in column 1, between the label and the entry.
  const std::string scale =
      tcl({"grid", "slaves", tcl({"winfo", "parent", *label}), "-row", row, "-column", 1});
  EXPECT_EQ(option(scale, "-variable"), app->settings().appearance_scale_vars.at("ring_opacity")->name());
  struct Case {
    double position;
    const char* text;
  };
  // The slider writes a fixed two decimals, so full opacity becomes "1.00" where the stored text
  // was "1.0", and 0.333 is cut to "0.33".
  for (const Case& c : {Case{0.05, "0.05"}, Case{1.0, "1.00"}, Case{0.333, "0.33"}}) {
    tcl({scale, "set", c.position});
    EXPECT_EQ(var("ring_opacity").get(), c.text);
  }
  EXPECT_EQ(var("line_opacity").get(), "1.0");
}

TEST_F(AppearancePage, SwatchesPaintValidColoursAndWhiteOtherwise) {
  EXPECT_EQ(swatch_fill("inactive_fill"), "#303136");
  EXPECT_EQ(swatch_fill("center_color"), "#101114");
  struct Case {
    const char* typed;
    const char* fill;
  };
  // Only # with six hex digits counts, after trimming and with the letter case kept. "#12345" is
  // one digit short, and "red" is refused although Tk itself knows the name.
  for (const Case& c : {Case{"#12345", "#ffffff"}, Case{"#123456", "#123456"}, Case{"#ABCDEF", "#ABCDEF"},
                        Case{"  #0a0b0c ", "#0a0b0c"}, Case{"red", "#ffffff"}}) {
    var("divider_color").set(std::string(c.typed));
    EXPECT_EQ(swatch_fill("divider_color"), c.fill) << "'" << c.typed << "'";
  }
}

TEST_F(AppearancePage, ChooserStartsAtTheColourOrWhiteAndWritesOnlyAConfirmedColour) {
  var("hover_fill").set(std::string("not a colour"));
  // The answers are used in order: the direct call gets the cancellation, the button's click gets
  // the colour.
  app->dialogs().script({std::nullopt, std::string("#224466")});
  app->settings().pick_color("hover_fill");
  EXPECT_EQ(var("hover_fill").get(), "not a colour");
  // The button shares the swatch's grid row and stands in column 3, right after it.
  const std::string button =
      tcl({"grid", "slaves", tcl({"winfo", "parent", *find_swatch("hover_fill")}), "-row",
           tcl({"dict", "get", tcl({"grid", "info", *find_swatch("hover_fill")}), "-row"}), "-column", 3});
  EXPECT_EQ(option(button, "-text"), "选择");
  tcl({button, "invoke"});
  EXPECT_EQ(var("hover_fill").get(), "#224466");
  EXPECT_EQ(swatch_fill("hover_fill"), "#224466");
  const std::vector<tk::DialogRequest>& record = app->dialogs().record();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].kind, tk::DialogKind::Color);
  // The text was still no colour when either chooser opened, since the cancelled one left it
  // alone, so both start at white.
  EXPECT_EQ(record[0].text, "#ffffff");
  EXPECT_EQ(record[1].text, "#ffffff");
}

}  // namespace
