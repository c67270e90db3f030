// The application's side of the hook listeners: their start with its status texts, the events
// their callbacks post, and the mouse hook's swallowing predicates over published state.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/winapi.h"

namespace {

// Runs the real hook listeners against simulated input and checks the events they post, then asks
// the swallowing predicates directly. The first fixture launches the application with its pump and
// wake off, so that events stay in the queue, start reports included, until a test takes them out.
// Hooks run on their own threads, so tests wait for hook counts and queue sizes before they
// compare. The second fixture writes a whole scene into the configuration, the overlay's flags and
// the cursor, publishes it, and then queries the predicates row by row.
class AppHooks : public apptest::AppTest {
 protected:
  // Builds the application and leaves the hooks' start-up reports in the queue.
  void launch(const std::optional<Json>& config = std::nullopt) {
    // The file has to exist before the application is constructed, which is when the hooks start
    // with the configured trigger.
    if (config) testsupport::write_file(dir / "config.json", config->dump());
    app = std::make_unique<RadialInputApp>();
    app->interp().set_background_error_handler(
        [this](const std::string& m) { background_errors.push_back(m); });
    app->dialogs().script({});
    // Runs are driven by hand here.
    app->cancel_event_pump();
    app->stop_event_wake();  // the queue is read by the test
  }

  // Waits until `count` events are queued and takes them all out, in their order.
  std::vector<AppEvent> take_events(std::size_t count) {
    // The result is not checked: after about four seconds the events present are returned, so
    // callers compare the size or the content. The loop below takes out everything queued, so an
    // unexpected extra event shows up as well.
    wait_for([&] { return app->app_events().size() >= count; });
    std::vector<AppEvent> events;
    while (auto event = app->app_events().try_pop()) events.push_back(std::move(*event));
    return events;
  }

  static std::string describe(const AppEvent& event) {
    std::string text = event.kind;
    for (const Json& arg : event.args) text += " " + (arg.is_string() ? arg.get<std::string>() : arg.dump());
    return text;
  }
  std::vector<std::string> take_described(std::size_t count) {
    std::vector<std::string> texts;
    for (const AppEvent& event : take_events(count)) texts.push_back(describe(event));
    return texts;
  }

  // Waits until both counts match exactly at the same moment. With a keyboard trigger there are
  // two keyboard hooks, the hotkey's and the overlay's; with a mouse trigger or an empty one only
  // the overlay's remains.
  bool hooks_are(std::size_t keyboard, std::size_t mouse) {
    return wait_for([&] {
      return desk.hook_count(win::WH_KEYBOARD_LL) == keyboard && desk.hook_count(win::WH_MOUSE_LL) == mouse;
    });
  }
};

TEST_F(AppHooks, DefaultTrigger_AllThreeHooksRun_AndTheStatusLineShowsTheTrigger) {
  launch();
  ASSERT_TRUE(hooks_are(2, 1));
  ASSERT_TRUE(wait_for([&] { return app->app_events().size() == 1; }));
  // The pump is off, so the report reaches the status line only through this call.
  app->process_app_events();
  EXPECT_EQ(status(), "快捷键已启用：ctrl+alt+space");
  EXPECT_EQ(app->app_events().size(), 0u) << "the mouse and overlay keyboard hooks report nothing on success";
}

TEST_F(AppHooks, TriggerTextThatStartsNoKeyboardHook_IsReportedAtOnce_TheOtherHooksRun) {
  struct Row {
    const char* hotkey;
    const char* status;
  };
  for (const Row row : {Row{"mouse_right", "鼠标启动键已启用：mouse_right"}, Row{"", "快捷键不能为空"}}) {
    launch(Json{{"hotkey", row.hotkey}});
    EXPECT_EQ(take_described(1), std::vector<std::string>{std::string("status ") + row.status}) << row.hotkey;
    EXPECT_TRUE(hooks_are(1, 1)) << row.hotkey << ": the mouse and overlay keyboard hooks";
    EXPECT_EQ(app->hotkey_listener().thread_id(), 0u) << row.hotkey;
    // Destroys the application before the next row. launch() constructs the new one before it
    // replaces the old, so otherwise the hooks of both would be counted together.
    app.reset();
  }
}

TEST_F(AppHooks, RefusedHooks_EachReportTheirTextWithTheErrorCode) {
  // Has to come before launch(), because the hooks are installed as the application starts.
  desk.refuse_hooks(5);
  launch();
  const std::vector<std::string> texts = take_described(3);
  // Compared as sets, since the three listeners start independently and their reports can arrive
  // in any order.
  EXPECT_EQ(
      std::set<std::string>(texts.begin(), texts.end()),
      (std::set<std::string>{"status 鼠标快捷键监听启动失败（错误 5）", "status 键盘监听启动失败（错误 5）",
                             "status 快捷键监听启动失败：ctrl+alt+space（错误 5）"}));
}

TEST_F(AppHooks, MouseTriggerConfigured_OverlayKeyboardHookTakesTheKeys_WhileTheOverlayHoldsThem) {
  launch(Json{{"hotkey", "mouse_middle"}});
  ASSERT_TRUE(hooks_are(1, 1));
  // Takes out the trigger's start report, so that the next event taken is the key.
  take_events(1);
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  // Setting the flag is enough for the hook to capture keys; the overlay window itself need not be
  // shown.
  app->overlay().visible = true;
  desk.press("a");
  ASSERT_TRUE(desk.settle());
  const std::vector<AppEvent> events = take_events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "overlay_key");
  ASSERT_EQ(events[0].args.size(), 8u) << "the key, its time, whether it repeats, the cursor";
  // The key arrives as the code of the capital letter, although "a" was pressed.
  EXPECT_EQ(events[0].args[0].get<int>(), 'A');
  EXPECT_EQ(events[0].args[6].get<int>(), desk.cursor().x);
  EXPECT_EQ(events[0].args[7].get<int>(), desk.cursor().y);
  // The window in front received nothing, so the hook swallowed the key as well as reporting it.
  EXPECT_EQ(desk.received_text(target), "");

  app->overlay().capture_paused = true;
  desk.press("b");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(target), "b") << "a paused capture lets keys reach the window";
}

TEST_F(AppHooks, KeyboardTrigger_OnlyTheHotkeyHookCapturesForTheOverlay) {
  launch();
  ASSERT_TRUE(hooks_are(2, 1));
  take_events(1);
  desk.press("ctrl+alt+space");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(take_described(1), std::vector<std::string>{"hotkey"});

  // Both keyboard hooks are running now and see the same press, so without a division of work
  // between them the key would be posted twice.
  app->overlay().visible = true;
  desk.press("a");
  ASSERT_TRUE(desk.settle());
  const std::vector<AppEvent> events = take_events(1);
  ASSERT_EQ(events.size(), 1u) << "one overlay key, not one from each keyboard hook";
  EXPECT_EQ(events[0].kind, "overlay_key");
}

TEST_F(AppHooks, MouseHook_PostsButtonStatesAndTriggers) {
  launch();
  ASSERT_TRUE(hooks_are(2, 1));
  take_events(1);
  desk.set_cursor(700, 300);
  desk.click(sim::Button::right);  // right-hold mode, cursor in the work area: claimed
  desk.click(sim::Button::middle);
  ASSERT_TRUE(desk.settle());
  // The right click gives three events: the button state, the trigger and the release. The middle
  // click gives only its trigger, which makes four.
  EXPECT_EQ(take_described(4),
            (std::vector<std::string>{"mouse_event mouse_right_down 700 300", "mouse mouse_right 700 300",
                                      "mouse_event mouse_right_up 700 300", "mouse mouse_middle 700 300"}))
      << "each with the point where the hook saw it";
}

TEST_F(AppHooks, Shutdown_StopsEveryHook) {
  launch();
  ASSERT_TRUE(hooks_are(2, 1));
  app->exit_app();
  // Checked without waiting: the hooks have to be gone by the time exit_app returns.
  EXPECT_EQ(desk.hook_count(win::WH_KEYBOARD_LL), 0u);
  EXPECT_EQ(desk.hook_count(win::WH_MOUSE_LL), 0u);
}

// --- The predicates, asked directly; each row sets the published state first ---

struct Scene {
  bool right_hold = true;
  std::string hotkey = "ctrl+alt+space";
  bool visible = false;
  bool paused = false;
  bool placement_editor = false;
  bool hold_pending = false;
  bool hold_active = false;
  // Ends at y 1040, so by default the overlay does not reach a cursor over the task bar at y 1060.
  platform::ScreenRect overlay_screen{0, 0, 1920, 1040};
  win::POINT cursor{960, 540};  // in the work area; y 1060 is over the task bar
};

// A hook thread still busy when the application stops and is destroyed: what it calls after
// that reaches nothing of the application (AddressSanitizer would report the freed object).
TEST_F(AppHooks, HookThreadOutlivingTheApplication_CallsNothingOfIt) {
  launch();
  ASSERT_TRUE(hooks_are(2, 1));
  struct Stuck {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;
  };
  // Shared with the clock callback, which holds its own reference, because the hook thread still
  // uses the mutex and the flags after the application is gone.
  auto stuck = std::make_shared<Stuck>();
  // The clock is read when the trigger goes down, just before its press is reported.
  app->hotkey_listener().monotonic_clock = [stuck] {
    std::unique_lock lock(stuck->mutex);
    stuck->entered = true;
    stuck->cv.notify_all();
    stuck->cv.wait(lock, [&] { return stuck->released; });
    return 100.0;
  };
  // Starts the listener again with the blocking clock in place. This posts a second start report,
  // which is why two are awaited next.
  app->hotkey_listener().start("ctrl+alt+space");
  ASSERT_TRUE(wait_for([&] { return app->app_events().size() >= 2; })) << "both starts reported";
  desk.press("ctrl+alt+space");
  {
    std::unique_lock lock(stuck->mutex);
    // The thread has to be inside the clock before the application is destroyed; otherwise it
    // would still be idle and would stop in the normal way.
    ASSERT_TRUE(stuck->cv.wait_for(lock, std::chrono::seconds(4), [&] { return stuck->entered; }));
  }

  app.reset();  // the stop gives up on the busy thread
  // The overlay's keyboard hook has gone with the application, so the one left belongs to the
  // blocked thread.
  EXPECT_EQ(desk.hook_count(win::WH_KEYBOARD_LL), 1u) << "the busy thread outlived the application";
  {
    std::lock_guard lock(stuck->mutex);
    // Set under the mutex, so the waiting thread cannot check the flag and then miss the
    // notification.
    stuck->released = true;
  }
  stuck->cv.notify_all();
  EXPECT_TRUE(wait_for([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 0; }))
      << "the late thread ended and removed its hook";
}

class AppPredicates : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
  }
  // Writes every field of the scene, defaults included, so nothing is carried over from the row
  // before.
  void set(const Scene& scene) {
    app->config()["selection_mode"] = scene.right_hold ? "right_hold_release" : "direct";
    app->config()["hotkey"] = scene.hotkey;
    // Has to follow the two configuration writes: the predicates read the published state, not the
    // configuration itself.
    app->publish_hook_state();
    app->overlay().visible = scene.visible;
    app->overlay().capture_paused = scene.paused;
    app->overlay().placement_editor_active = scene.placement_editor;
    app->overlay().screen.set(scene.overlay_screen);
    app->set_right_hold_flags(scene.hold_pending, scene.hold_active);
    desk.set_cursor(scene.cursor.x, scene.cursor.y);
  }
};

constexpr win::POINT kTaskBar{960, 1060};

TEST_F(AppPredicates, ShouldBlockMouseEvent_RightHoldClaimsTheRightButton_ElseOnlyOverTheOpenOverlay) {
  struct Row {
    const char* name;
    Scene scene;
    const char* event;
    bool blocked;
  };
  Scene open;
  open.visible = true;
  // Stretched down to y 1080, the overlay covers the cursor over the task bar, so the press is
  // claimed there even though the point is outside the work area.
  Scene open_everywhere = open;
  open_everywhere.overlay_screen = {0, 0, 1920, 1080};
  open_everywhere.cursor = kTaskBar;
  Scene over_task_bar;
  over_task_bar.cursor = kTaskBar;
  // A hold that began earlier claims the release wherever the cursor is by then. Without the flag
  // a release over the task bar passes through, as the row with over_task_bar shows.
  Scene pending = over_task_bar;
  pending.hold_pending = true;
  Scene active = over_task_bar;
  active.hold_active = true;
  // Without right-hold mode the right button has no claim of its own, so in the direct scenes only
  // the open overlay can block an event.
  Scene direct;
  direct.right_hold = false;
  Scene direct_open = open;
  direct_open.right_hold = false;
  Scene paused = direct_open;
  paused.paused = true;
  // The overlay begins at x 1920 while the cursor is at x 960, so it is open but not under the
  // cursor.
  Scene open_elsewhere = direct_open;
  open_elsewhere.overlay_screen = {1920, 0, 1920, 1040};
  // An empty scene in a row means the defaults: right-hold mode, overlay hidden, cursor in the
  // work area.
  const std::vector<Row> rows{
      {"right down in a work area", {}, "mouse_right_down", true},
      {"right down over the task bar", over_task_bar, "mouse_right_down", false},
      {"right down over the task bar inside the overlay", open_everywhere, "mouse_right_down", true},
      {"right up of a pending hold over the task bar", pending, "mouse_right_up", true},
      {"right up of an active hold over the task bar", active, "mouse_right_up", true},
      {"right up in a work area without a hold", {}, "mouse_right_up", true},
      {"right up over the task bar without a hold", over_task_bar, "mouse_right_up", false},
      {"left down, overlay hidden", {}, "mouse_left_down", false},
      {"left down over the open overlay", open, "mouse_left_down", true},
      {"direct: right down in a work area", direct, "mouse_right_down", false},
      {"direct: wheel over the open overlay", direct_open, "mouse_wheel", true},
      {"direct: wheel while the capture is paused", paused, "mouse_wheel", false},
      {"direct: left down beside the overlay", open_elsewhere, "mouse_left_down", false},
      {"a name that is no button state", direct_open, "wheel", false},
  };
  for (const Row& row : rows) {
    set(row.scene);
    EXPECT_EQ(app->should_block_mouse_event(row.event), row.blocked) << row.name;
  }
}

TEST_F(AppPredicates, ShouldBlockMouseTrigger_TakesTheConfiguredTrigger_AndEveryPressOverTheOpenOverlay) {
  struct Row {
    const char* name;
    Scene scene;
    const char* trigger;
    bool blocked;
  };
  Scene middle;
  middle.hotkey = "mouse_middle";
  Scene editor = middle;
  editor.placement_editor = true;
  // With a double as the trigger its single presses are swallowed too, but a configured single
  // leaves the double form alone.
  Scene double_middle;
  double_middle.hotkey = "double+mouse_middle";
  Scene over_task_bar;
  over_task_bar.cursor = kTaskBar;
  // The overlay keeps its default rectangle, which ends above the cursor. The press is still
  // blocked, so in right-hold mode an open overlay claims the right button outside its own area
  // too.
  Scene open_over_task_bar = over_task_bar;
  open_over_task_bar.visible = true;
  // The cursor is over the task bar, where right-hold mode alone lets a right press pass, so the
  // block can only come from the configured trigger. It also shows that "Double+右键" is matched as
  // "double+mouse_right".
  Scene double_right = over_task_bar;
  double_right.hotkey = "Double+右键";
  Scene open;
  open.visible = true;
  // Once the overlay is open, the configured trigger is no longer claimed everywhere: beside the
  // overlay, or while its capture is paused, it passes through.
  Scene open_elsewhere = middle;
  open_elsewhere.visible = true;
  open_elsewhere.overlay_screen = {1920, 0, 1920, 1040};
  Scene paused = middle;
  paused.visible = true;
  paused.paused = true;
  Scene direct;
  direct.right_hold = false;
  // The first match does not settle a row: the placement editor, the position of the cursor and a
  // paused capture can each release a trigger that is configured.
  const std::vector<Row> rows{
      {"the configured trigger, overlay hidden", middle, "mouse_middle", true},
      {"the configured trigger while the placement editor is open", editor, "mouse_middle", false},
      {"a configured double swallows each single press", double_middle, "mouse_middle", true},
      {"a configured double swallows its double form", double_middle, "double+mouse_middle", true},
      {"a configured single does not swallow the double form", middle, "double+mouse_middle", false},
      {"another button, overlay hidden", middle, "mouse_x1", false},
      {"right-hold: right press in a work area", {}, "mouse_right", true},
      {"right-hold: right press over the task bar", over_task_bar, "mouse_right", false},
      {"right-hold: right press over the task bar, overlay open", open_over_task_bar, "mouse_right", true},
      {"right-hold: a configured double right over the task bar", double_right, "double+mouse_right", true},
      {"direct: right press in a work area", direct, "mouse_right", false},
      {"overlay open over the cursor: any press", open, "mouse_left", true},
      {"overlay open beside the cursor: the configured trigger passes", open_elsewhere, "mouse_middle",
       false},
      {"overlay paused: the configured trigger passes", paused, "mouse_middle", false},
  };
  for (const Row& row : rows) {
    set(row.scene);
    EXPECT_EQ(app->should_block_mouse_trigger(row.trigger), row.blocked) << row.name;
  }
}

TEST_F(AppPredicates, ConfigurationWithoutHotkey_FallsBackToTheTriggerField_AsItChanges) {
  set(Scene{});
  app->config().erase("hotkey");
  // Publishes the state without the key, so the trigger now comes from the settings field, which
  // does not hold mouse_x2 yet.
  app->publish_hook_state();
  EXPECT_FALSE(app->should_block_mouse_trigger("mouse_x2"));
  // No publish_hook_state() call follows, since writing the field has to publish the new trigger
  // by itself.
  app->settings().hotkey_var->set("mouse_x2");
  EXPECT_TRUE(app->should_block_mouse_trigger("mouse_x2")) << "a write of the field publishes it";
}

TEST_F(AppPredicates, CursorQueries_TaskBarLiesOutsideTheWorkArea_AnEmptyOverlayHoldsNoPoint) {
  set(Scene{});
  EXPECT_TRUE(app->cursor_is_in_work_area());
  desk.set_cursor(960, 1060);
  EXPECT_FALSE(app->cursor_is_in_work_area()) << "over the task bar";
  app->overlay().visible = true;
  app->overlay().screen.set({0, 0, 0, 0});
  // The cursor is exactly on the corner of the empty rectangle, where a comparison that included
  // the far edges would wrongly count it as inside.
  desk.set_cursor(0, 0);
  EXPECT_FALSE(app->overlay_captures_cursor()) << "an empty rectangle holds no point";
}

}  // namespace
