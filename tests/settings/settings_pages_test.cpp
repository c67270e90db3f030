// Cards, the deferred preview redraw and trigger fields that record the Tab key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_theme.h"
#include "settings_fixture.h"

namespace {

// Runs the started settings app and checks three separate parts: the delayed preview redraw, the
// card builder and the entry binding that turns Tab into trigger text. Redraw tests follow one
// path: a write or a direct call stores a job in preview_redraw_job, the event loop runs it, and
// the drawing empties that optional again. The fixture counts drawings in draws, so a test can
// tell one merged drawing from several. Tests must pump events before they expect a delayed
// drawing, while a direct drawing counts at once.
class SettingsPages : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    start();
    // Settling before the write handler is attached keeps drawings made during the start out of
    // the count.
    settle();
    // Every preview drawing sets the preview's title: count the drawings by its writes.
    app->settings().preview_title_var->on_write([this] { ++draws; });
  }
  int draws = 0;
};

TEST_F(SettingsPages, ItemsPerRowWrite_SchedulesAPreviewRedraw) {
  app->settings().square_items_per_row_var->set("7");
  // No event has run since the write, so the job must have been stored by the variable's write
  // handler itself.
  ASSERT_TRUE(app->settings().preview_redraw_job.has_value());
  EXPECT_TRUE(app->settings().preview_redraw_job->pending());
  ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job.has_value(); }));
  EXPECT_EQ(draws, 1);
}

TEST_F(SettingsPages, ScheduledRedraws_InABurst_MergeIntoOneJobAndOneDrawing) {
  app->settings().schedule_preview_redraw();
  // Copies are taken because each new schedule replaces the stored job. A copy still reports on
  // its own job, which shows that the replaced one was cancelled and not just forgotten.
  const tk::Job first = *app->settings().preview_redraw_job;
  app->settings().schedule_preview_redraw();
  const tk::Job second = *app->settings().preview_redraw_job;
  app->settings().schedule_preview_redraw();
  EXPECT_FALSE(first.pending());
  EXPECT_FALSE(second.pending());
  ASSERT_TRUE(app->settings().preview_redraw_job.has_value());
  EXPECT_TRUE(app->settings().preview_redraw_job->pending());
  EXPECT_EQ(draws, 0) << "nothing is drawn before the delay";

  ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job.has_value(); }));
  EXPECT_EQ(draws, 1);
  // A replaced job that was still alive would draw during these extra event steps and raise the
  // count to 2.
  for (int step = 0; step < 200; ++step) app->interp().do_one_event();
  EXPECT_EQ(draws, 1) << "no second drawing follows";
}

TEST_F(SettingsPages, DirectDrawing_WhileARedrawIsPending_CancelsIt) {
  app->settings().schedule_preview_redraw();
  const tk::Job pending = *app->settings().preview_redraw_job;
  app->settings().show_page("words");  // draws the preview at once
  EXPECT_EQ(draws, 1);
  EXPECT_FALSE(pending.pending());
  EXPECT_FALSE(app->settings().preview_redraw_job.has_value());
}

TEST_F(SettingsPages, ScheduledRedraw_StartsNoJob_OnceExiting) {
  // With the optional emptied first, a job found after exit_app could only come from the schedule
  // call below.
  app->settings().draw_preview();  // ends a redraw the start may have left pending
  ASSERT_FALSE(app->settings().preview_redraw_job.has_value());
  app->exit_app();
  app->settings().schedule_preview_redraw();
  EXPECT_FALSE(app->settings().preview_redraw_job.has_value());
}

TEST_F(SettingsPages, Shutdown_CancelsThePendingRedraw) {
  app->settings().schedule_preview_redraw();
  const tk::Job pending = *app->settings().preview_redraw_job;
  app->exit_app();
  EXPECT_FALSE(pending.pending());
  EXPECT_FALSE(app->settings().preview_redraw_job.has_value());
  // The pending redraw is dropped at exit, not carried out early.
  EXPECT_EQ(draws, 0);
}

TEST_F(SettingsPages, CreateCard_BuildsAnUnplacedCardWithItsTitle_AndASubtitleOnlyWhenGiven) {
  const std::string page = app->settings().pages.at("settings");
  // create_card returns two widget paths: the outer card, which the caller places, and the body
  // frame for its content.
  const auto [plain, plain_body] = app->settings().create_card(page, "标题");
  const auto [full, full_body] = app->settings().create_card(page, "标题", "说明文字");
  for (const std::string& card : {plain, full}) {
    EXPECT_EQ(tcl({"winfo", "manager", card}), "") << "the caller places the card";
    EXPECT_EQ(option(card, "-bg"), UI_SURFACE);
    EXPECT_EQ(option(card, "-highlightbackground"), UI_BORDER);
    EXPECT_EQ(option(card, "-highlightthickness"), "1");
  }
  EXPECT_EQ(children(plain + ".header").size(), 1u);
  EXPECT_EQ(option(plain + ".header.title", "-text"), "标题");
  ASSERT_EQ(children(full + ".header").size(), 2u);
  EXPECT_EQ(option(full + ".header.subtitle", "-text"), "说明文字");
  EXPECT_EQ(option(full + ".header.subtitle", "-fg"), UI_MUTED);
  EXPECT_EQ(option(full_body, "-style"), "Card.TFrame");
  // Ttk reads four padding values as left, top, right, bottom, so only the top differs, with 12.
  EXPECT_EQ(app->interp().call({full_body, "cget", "-padding"}).strings(),
            (std::vector<std::string>{"14", "12", "14", "14"}));
}

// Tk normally moves the focus on Tab. The binding has to write the text and also stop that
// traversal, so each row checks both the variable and the focus.
TEST_F(SettingsPages, TabInABoundEntry_BecomesTheTriggerText_AndKeepsTheFocus) {
  const std::string entry = app->settings().pages.at("launch") + ".trigger";
  tk::Var value(app->interp(), "settings_test_trigger", "ctrl+alt+space");
  tcl({"ttk::entry", entry, "-textvariable", value.name()});
  tcl({"pack", entry});
  app->settings().bind_tab_as_key(entry, value);
  settle();
  struct Row {
    const char* name;
    const char* keysym;
    int state;  // X11 modifier bits
    const char* trigger;
  };
  // State is a sum of modifier bits: 5 is shift (1) plus control (4) and gives ctrl+shift+tab,
  // with ctrl named first. X servers commonly report shift with Tab as ISO_Left_Tab, so both
  // keysyms must give the same text.
  const std::vector<Row> rows = {
      {"tab alone", "Tab", 0, "tab"},
      {"shift", "Tab", 1, "shift+tab"},
      {"shift as ISO_Left_Tab", "ISO_Left_Tab", 1, "shift+tab"},
      {"ctrl", "Tab", 4, "ctrl+tab"},
      {"ctrl and shift", "ISO_Left_Tab", 5, "ctrl+shift+tab"},
      {"num lock does not count", "Tab", 16, "tab"},
      {"caps lock does not count", "Tab", 2, "tab"},
      {"alt is Mod1", "Tab", 8, "alt+tab"},
      {"win is Mod4", "Tab", 64, "win+tab"},
  };
  for (const Row& row : rows) {
    // Neighbouring rows expect equal texts, such as the two shift rows. The reset keeps a result
    // left by the row before from passing for a new one.
    value.set("x");
    tcl({"focus", "-force", entry});
    // Key events go to the focus window: wait until the server has moved the focus there.
    for (int step = 0; step < 2000 && tcl({"focus"}) != entry; ++step) {
      app->interp().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without the focus the generated key would not reach this entry, so the test stops here
    // instead of reporting a wrong trigger text.
    ASSERT_EQ(tcl({"focus"}), entry) << row.name;
    settle();
    tcl({"event", "generate", entry, "<KeyPress>", "-keysym", row.keysym, "-state", row.state});
    settle();
    EXPECT_EQ(value.get(), row.trigger) << row.name;
    EXPECT_EQ(tcl({"focus"}), entry) << row.name;
  }
}

}  // namespace
