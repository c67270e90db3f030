// The header's logo from app_icon.png (reduced to at most 54 pixels) or the drawn stand-in,
// and the theme's styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/constants.h"
#include "settings/settings_theme.h"
#include "settings_fixture.h"
#include "support/temp_dir.h"

namespace {

// Starts the application with different app_icon.png files in the test folder and checks which
// logo the header builds: a reduced picture, or a canvas drawing when the file is missing or
// unreadable. The file has to be in place before start(), so the tests start the application
// themselves instead of in a set-up. The remaining tests read the header's texts and packing
// order, and ask ttk for the style values that result from inheritance and state maps.
const std::string kBrand = ".shell.header.inner.brand";

class SettingsHeader : public settingstest::SettingsTest {
 protected:
  // A PNG of the given size, written with a Tk of its own before the application starts.
  void write_png(int width, int height) {
    tk::Interp painter;
    const std::string image =
        painter.call({"image", "create", "photo", "-width", width, "-height", height}).str();
    // With two corners after -to, Tk repeats the single colour over the whole rectangle; with none
    // it would set one pixel.
    painter.call({image, "put", "#336699", "-to", 0, 0, width, height});
    painter.call({image, "write", settingstest::path_text(dir / "app_icon.png"), "-format", "png"});
  }
  // Dereferences icon_image, so callers first assert that it has a value.
  long long image_size(const char* which) {
    return app->interp().call({"image", which, *app->settings().icon_image}).to_int();
  }
  void expect_drawn_logo() {
    EXPECT_FALSE(app->settings().icon_image.has_value());
    EXPECT_FALSE(app->settings().icon_image_source.has_value());
    EXPECT_EQ(children(kBrand), std::vector<std::string>{kBrand + ".fallback_logo"});
    EXPECT_EQ(app->interp().call({kBrand + ".fallback_logo", "find", "all"}).elements().size(), 3u);
  }
};

// The factor is the smallest whole number that brings the longer side to 54 or less, and sizes
// round up. 256 needs 5, as 256/4 is 64, and gives 51.2, so 52. 109 just misses factor 2 and gives
// 37 with factor 3. For 200x50 the width decides: factor 4 gives 50x13.
TEST_F(SettingsHeader, IconPng_IsReducedByAWholeFactor_ToAtMost54Pixels) {
  struct Row {
    const char* name;
    int width, height;
    int shown_width, shown_height;
  };
  const std::vector<Row> rows = {
      {"256 square", 256, 256, 52, 52}, {"108 square", 108, 108, 54, 54}, {"109 square", 109, 109, 37, 37},
      {"wide", 200, 50, 50, 13},        {"54 unchanged", 54, 54, 54, 54}, {"small unchanged", 20, 30, 20, 30},
  };
  for (const Row& row : rows) {
    write_png(row.width, row.height);
    start();
    ASSERT_TRUE(app->settings().icon_image.has_value()) << row.name;
    ASSERT_TRUE(app->settings().icon_image_source.has_value()) << row.name;
    EXPECT_EQ(image_size("width"), row.shown_width) << row.name;
    EXPECT_EQ(image_size("height"), row.shown_height) << row.name;
    EXPECT_EQ(children(kBrand), std::vector<std::string>{kBrand + ".logo"}) << row.name;
    settle();
    // The holder measures 78x62 for every row, even for the 20x30 picture, so the logo's size must
    // not move the rest of the header.
    EXPECT_EQ(app->interp().call({"winfo", "width", kBrand}).to_int(), 78) << row.name;
    EXPECT_EQ(app->interp().call({"winfo", "height", kBrand}).to_int(), 62) << row.name;
    // Ends this application before the next row overwrites the picture and starts another.
    app.reset();
  }
}

TEST_F(SettingsHeader, IconPng_ThatIsNoImage_ShowsTheDrawnLogo) {
  testsupport::write_file(dir / "app_icon.png", "this is text, not a picture\n");
  start();
  expect_drawn_logo();
}

TEST_F(SettingsHeader, IconPng_Missing_ShowsTheDrawnLogo) {
  start();
  expect_drawn_logo();
}

TEST_F(SettingsHeader, Header_ShowsNameSubtitleAndVersion_WithThePillPackedBeforeTheTitles) {
  start();
  const std::string inner = ".shell.header.inner";
  EXPECT_EQ(option(inner + ".titles.title", "-text"), "Revivov");
  EXPECT_EQ(option(inner + ".titles.subtitle", "-text"), "效率工具 · 后台托盘运行 · 关闭窗口不退出");
  EXPECT_EQ(option(inner + ".version", "-text"), "1.0.1");
  // Pack hands out space in this order, so the version gets its room before the titles take what
  // is left.
  EXPECT_EQ(packed(inner),
            (std::vector<std::string>{inner + ".brand", inner + ".version", inner + ".titles"}));
}

TEST_F(SettingsHeader, Theme_AccentButtonInheritsTheBorderColour_AndMapsHoverBeforePressed) {
  start();
  auto lookup = [this](const char* style, const char* name, std::vector<tk::Obj> state = {}) {
    std::vector<tk::Obj> words{"ttk::style", "lookup", style, name};
    if (!state.empty()) words.push_back(tk::Obj::list(state));
    return app->interp().call(words).str();
  };
  EXPECT_EQ(lookup("Accent.TButton", "-borderwidth"), "0");
  // ttk looks for a value under Accent.TButton, then TButton, then the root style.
  EXPECT_EQ(lookup("Accent.TButton", "-bordercolor"), UI_BORDER);
  EXPECT_EQ(lookup("Accent.TButton", "-foreground"), "#ffffff");
  // A state map uses its first matching entry. With both states set the hover colour must win, so
  // "active" has to come before "pressed"; pressed alone gives the darker colour.
  EXPECT_EQ(lookup("TButton", "-background", {"active", "pressed"}), UI_SURFACE_ALT);
  EXPECT_EQ(lookup("TButton", "-background", {"pressed"}), "#e8e8eb");
  EXPECT_EQ(lookup("Accent.TButton", "-background", {"active", "pressed"}), UI_ACCENT_HOVER);
  EXPECT_EQ(lookup("Accent.TButton", "-background", {"pressed"}), "#000000");
  EXPECT_EQ(lookup("TButton", "-background", {"disabled"}), UI_SURFACE);
  EXPECT_EQ(lookup("TLabel", "-foreground"), UI_TEXT);
  EXPECT_EQ(app->interp().call({"ttk::style", "lookup", ".", "-font"}).strings(),
            (std::vector<std::string>{app->settings().ui_font_family, "9"}));
}

}  // namespace
