// The centre layer's shortcut: it follows the number of rings while automatic, keeps what the
// user typed otherwise, and writes both configuration keys at once.
#include <gtest/gtest.h>

#include <string>

#include "words_fixture.h"

namespace {

// Drives the settings form through its own widgets and, after each step, compares the field's
// variable, both configuration keys and the Tk state of the entry and its record button. All four
// must agree, whichever way the mode or the number of rings changed.
class CenterSquareShortcut : public settingstest::WordsTest {
 protected:
  // Three rings are the basis of every number below: the automatic key starts at 3 + 1 = 4.
  void SetUp() override {
    WordsTest::SetUp();
    start(settingstest::rings_config(3));
    settle();
  }
  std::string check_box() { return *find_by_text(app->settings().pages.at("launch"), "自动使用 N+1"); }
  std::string state_of(const std::optional<std::string>& widget) { return option(*widget, "-state"); }
  void expect_mode(bool automatic, const std::string& shortcut) {
    EXPECT_EQ(app->settings().center_square_shortcut_var->get(), shortcut);
    EXPECT_EQ(app->config()["center_square_shortcut"], shortcut);
    EXPECT_EQ(app->config()["center_square_shortcut_auto"], automatic);
    // In automatic mode the number is computed, so both ways of entering a key are expected to be
    // locked.
    const std::string state = automatic ? "disabled" : "normal";
    EXPECT_EQ(state_of(app->settings().center_square_shortcut_entry), state);
    EXPECT_EQ(state_of(app->settings().center_square_record_button), state);
  }
};

TEST_F(CenterSquareShortcut, Automatic_IsTheNumberOfRingsPlusOne_AndFollowsAnAddedRing) {
  expect_mode(true, "4");
  tcl({*find_by_text(app->settings().pages.at("words"), "新增"), "invoke"});
  expect_mode(true, "5");
}

TEST_F(CenterSquareShortcut, TheCheckBox_SwitchesModes_KeepingOrRestoringTheNumber) {
  tcl({check_box(), "invoke"});
  expect_mode(false, "4");
  app->settings().center_square_shortcut_var->set("");
  EXPECT_EQ(app->config()["center_square_shortcut"], "") << "an emptied field is stored empty";
  // In manual mode an added ring must not refill the emptied field. The fourth ring counts only
  // once the box is ticked again: 4 + 1 = 5.
  tcl({*find_by_text(app->settings().pages.at("words"), "新增"), "invoke"});
  expect_mode(false, "");
  tcl({check_box(), "invoke"});
  expect_mode(true, "5");
}

TEST_F(CenterSquareShortcut, TypingInManualMode_StoresTheTrimmedText_AndRedrawsThePreviewOnce) {
  tcl({check_box(), "invoke"});
  // Wait until the redraw already scheduled has run, or it would be counted in draws.
  ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job.has_value(); }));
  int draws = 0;
  app->settings().preview_title_var->on_write([&] { ++draws; });
  // The three writes come without the event loop running in between, so they are expected to share
  // one pending redraw job. The last text, " F6 ", is stored as "F6".
  for (const char* text : {" F", " F6", " F6 "}) app->settings().center_square_shortcut_var->set(text);
  EXPECT_EQ(app->config()["center_square_shortcut"], "F6");
  EXPECT_EQ(app->config()["center_square_shortcut_auto"], false);
  ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job.has_value(); }));
  EXPECT_EQ(draws, 1);
}

}  // namespace
