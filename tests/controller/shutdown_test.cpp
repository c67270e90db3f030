// The orderly end: exit from the notification-area menu during a real main loop.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "platform/winapi.h"

namespace {

// Ends the application both from the tray menu inside a running main loop and by a direct call,
// then checks that window, icon, hooks, jobs and guard are gone.
class Shutdown : public apptest::AppTest {};

TEST_F(Shutdown, ExitFromTheMenu_LeavesNoHookIconJobOrGuard_AndRunReturns) {
  auto guard = std::make_unique<SingleInstanceGuard>();
  ASSERT_TRUE(guard->acquire());
  start(std::nullopt, std::move(guard));
  // The choice and the click are prepared before run(), which does not return until the
  // application exits.
  desk.choose_menu_entry("退出");
  desk.tray_click(sim::TrayClick::right);
  app->run();

  EXPECT_TRUE(app->exiting());
  EXPECT_FALSE(app->interp().root_exists());
  EXPECT_TRUE(desk.tray_icons().empty());
  EXPECT_EQ(desk.hook_count(win::WH_KEYBOARD_LL), 0u);
  EXPECT_EQ(desk.hook_count(win::WH_MOUSE_LL), 0u);
  EXPECT_EQ(app->interp().pending_jobs(), 0u);
  EXPECT_FALSE(app->event_pump_armed());
  EXPECT_FALSE(app->has_single_instance_guard());
  EXPECT_EQ(desk.menus_shown().size(), 1u) << "one right click, one menu";

  // A new guard can be acquired only if the first one gave up its mutex, so this tests the release
  // from outside.
  SingleInstanceGuard next;
  EXPECT_TRUE(next.acquire()) << "the guard released its mutex";
  next.close();

  app->exit_app();  // a second exit touches nothing
  EXPECT_TRUE(desk.tray_icons().empty());
}

TEST_F(Shutdown, CloseWithoutAGuard_StillStopsEveryService) {
  start();
  app->exit_app();
  EXPECT_FALSE(app->interp().root_exists());
  EXPECT_TRUE(desk.tray_icons().empty());
  EXPECT_EQ(app->interp().pending_jobs(), 0u);
}

}  // namespace
