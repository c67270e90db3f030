// The notification-area icon on the simulated desktop: the icon record, the host window, the
// messages its window procedure turns into App events, and the menu's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app_fixture.h"
#include "platform/tray_icon.h"
#include "platform/winapi.h"

namespace {

// Exercises the tray icon from the shell's messages to the commands they lead to. The icon's
// hidden host window receives a notification, its window procedure posts an application event, and
// process_app_events shows the menu and carries out the choice. Tests that look at the queue or
// run the menu themselves first call hold_pump, or the events would be taken before they are seen.
// Passed and g_passed record what the window procedure hands on to the procedure it replaced. The
// simulated desktop keeps the icons, menus and shell requests that the tests compare.
struct Passed {
  win::HWND hwnd;
  win::UINT message;
  win::WPARAM w_param;
  win::LPARAM l_param;
};
// Global because a window procedure is a plain function and cannot carry a test's state. SetUp
// clears it for each test.
std::vector<Passed> g_passed;

// Takes the place of the procedure that was there before the tray's own. Its answer of 77 differs
// from the tray's 0, so the result alone tells which of the two handled a message.
win::LPARAM previous_procedure(win::HWND hwnd, win::UINT message, win::WPARAM w_param, win::LPARAM l_param) {
  g_passed.push_back({hwnd, message, w_param, l_param});
  return 77;
}

class Tray : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    g_passed.clear();
    start();
  }

  // Stops the pump so that posted events stay in the queue where the test can see them.
  void hold_pump() {
    app->cancel_event_pump();
    app->stop_event_wake();  // the queue is read by the test
  }

  // Chooses the entry (none: the menu is dismissed) and lets the pump show the menu.
  void run_menu(const std::optional<std::string>& entry) {
    // The choice is laid ready first, because showing the menu waits for an answer. Processing the
    // events by hand makes this work with the pump stopped.
    if (entry) desk.choose_menu_entry(*entry);
    app->post_app_event("tray_menu");
    app->process_app_events();
  }

  win::HWND host() const { return win::to_hwnd(app->tray().hwnd); }
};

TEST_F(Tray, Install_AddsTheIconWithItsTip_ToAHiddenToolWindowHost) {
  ASSERT_EQ(desk.tray_icons().size(), 1u);
  const sim::TrayIconState icon = desk.tray_icons()[0];
  EXPECT_EQ(icon.hwnd, host());
  EXPECT_EQ(icon.id, 1u);
  EXPECT_EQ(icon.flags, win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP);
  EXPECT_EQ(icon.callback_message, win::WM_TRAYICON);
  EXPECT_EQ(icon.tip, "圆环快捷输入");
  EXPECT_EQ(icon.cb_size, sizeof(win::NOTIFYICONDATA));
  // The version decides how the shell packs its notifications, so the window procedure has to read
  // them to match.
  EXPECT_EQ(icon.version, win::NOTIFYICON_VERSION_4);
  EXPECT_NE(icon.icon, nullptr);
  EXPECT_TRUE(app->tray().installed);
  // The tool window style keeps the host out of the task bar and the window switcher.
  EXPECT_NE(desk.ex_style(host()) & win::WS_EX_TOOLWINDOW, 0);
  const std::string path = *app->tray().host;
  EXPECT_EQ(app->interp().call({"wm", "title", path}).str(), "WendrixTrayHost");
  EXPECT_EQ(app->interp().call({"wm", "overrideredirect", path}).to_int(), 1);
  EXPECT_EQ(app->interp().call({"winfo", "parent", path}).str(), ".");
  for (const auto& entry : desk.transcript("tray")) EXPECT_EQ(entry["tip"], "圆环快捷输入");

  // Installing again must not add a second icon or replace the host.
  app->tray().install();
  EXPECT_EQ(desk.tray_icons().size(), 1u) << "a second install does nothing";
}

TEST_F(Tray, IconClicks_PostTheirAppEvents) {
  struct Row {
    const char* name;
    sim::TrayClick click;
    std::vector<std::string> kinds;
  };
  // A right click may reach the host as both a button release and a context-menu notification, yet
  // the menu must be asked for once.
  const std::vector<Row> rows = {
      {"right click opens the menu once", sim::TrayClick::right, {"tray_menu"}},
      {"double click shows the settings", sim::TrayClick::double_left, {"tray_show_settings"}},
      {"single left click does nothing", sim::TrayClick::left, {}},
  };
  hold_pump();
  for (const Row& row : rows) {
    desk.tray_click(row.click);
    drain_window_messages();
    // Taking the kinds also empties the queue, so each row sees its own events alone.
    EXPECT_EQ(take_queued_kinds(), row.kinds) << row.name;
  }
}

TEST_F(Tray, WindowProcedure_AnswersZeroForItsNotifications_AndPassesTheRestOn) {
  hold_pump();
  // Kept so that it can be put back: the window still needs its real procedure after this test.
  const win::LONG_PTR real_previous = app->tray().old_wndproc;
  app->tray().old_wndproc = reinterpret_cast<win::LONG_PTR>(&previous_procedure);
  TrayIcon& tray = app->tray();
  const win::HWND hwnd = host();

  // Under version 4 the low word of l_param is the notification and the high word the icon's id,
  // here 1. The handler has to separate them before it compares.
  EXPECT_EQ(tray.handle_message(hwnd, win::WM_TRAYICON, 5, win::WM_CONTEXTMENU | (1 << 16)), 0);
  EXPECT_EQ(tray.handle_message(hwnd, win::WM_TRAYICON, 5, win::WM_LBUTTONDBLCLK), 0);
  EXPECT_EQ(tray.handle_message(hwnd, win::WM_TRAYICON, 5, win::WM_RBUTTONUP), 0);
  EXPECT_EQ(take_queued_kinds(), (std::vector<std::string>{"tray_menu", "tray_show_settings"}))
      << "under version 4 the button release leaves the menu to the context-menu notification";
  EXPECT_TRUE(g_passed.empty());

  // From here the handler must treat the button release as the request for the menu, since no
  // context-menu notification will follow.
  tray.version_4 = false;
  EXPECT_EQ(tray.handle_message(hwnd, win::WM_TRAYICON, 0, win::WM_RBUTTONUP), 0);
  EXPECT_EQ(take_queued_kinds(), std::vector<std::string>{"tray_menu"})
      << "an older shell sends only the release";

  // A tray notification with no action of its own is passed on, just like a message that does not
  // belong to the tray. The -4 shows that the sign of l_param survives.
  EXPECT_EQ(tray.handle_message(hwnd, win::WM_TRAYICON, 3, win::WM_LBUTTONUP), 77);
  EXPECT_EQ(tray.handle_message(hwnd, 0x0113, 9, -4), 77);
  ASSERT_EQ(g_passed.size(), 2u);
  EXPECT_EQ(g_passed[0].message, win::WM_TRAYICON);
  EXPECT_EQ(g_passed[0].l_param, win::WM_LBUTTONUP);
  EXPECT_EQ(g_passed[1].hwnd, hwnd);
  EXPECT_EQ(g_passed[1].message, 0x0113u);
  EXPECT_EQ(g_passed[1].w_param, 9u);
  EXPECT_EQ(g_passed[1].l_param, -4);
  EXPECT_TRUE(take_queued_kinds().empty());
  // Restored before the window is destroyed, which sends it further messages.
  app->tray().old_wndproc = real_previous;
}

TEST_F(Tray, ShellRestart_AddsTheIconAgain) {
  // A copy, so that the call cannot change the application's own record.
  win::NOTIFYICONDATA lost = *app->tray().nid;
  ASSERT_TRUE(win::Shell_NotifyIconW(win::NIM_DELETE, &lost));  // the restarted shell has no icon
  ASSERT_TRUE(desk.tray_icons().empty());
  // Windows gives the same number for the same text throughout a session, so this is the message
  // the application listens for.
  const win::UINT taskbar_created = win::RegisterWindowMessageW(u"TaskbarCreated");
  // The application still counts its icon as installed, and a plain second install does nothing.
  // The restart message therefore has to add the icon in spite of that flag.
  ASSERT_TRUE(win::PostMessageW(host(), taskbar_created, 0, 0));
  ASSERT_TRUE(pump_until([&] { return desk.tray_icons().size() == 1; }));
  EXPECT_EQ(desk.tray_icons()[0].tip, "圆环快捷输入");
  EXPECT_EQ(desk.tray_icons()[0].version, win::NOTIFYICON_VERSION_4);
  EXPECT_TRUE(app->tray().installed);
}

TEST_F(Tray, Menu_HasItsNineEntriesInOrder) {
  hold_pump();
  run_menu(std::nullopt);
  ASSERT_EQ(desk.menus_shown().size(), 1u);
  const std::vector<sim::MenuEntry> entries = desk.menus_shown()[0].entries;
  // Seven commands and two separators. A separator has id 0 and no text, and the command ids are
  // not consecutive: 1006 does not occur.
  const std::vector<std::pair<win::ULONG_PTR, std::string>> expected = {
      {1001, "打开设置"}, {1002, "测试圆环"},     {1003, "隐藏圆环"}, {0, ""},
      {1004, "使用说明"}, {1005, "打开安装目录"}, {1007, "关于"},     {0, ""},
      {1008, "退出"},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].id, expected[i].first) << i;
    EXPECT_EQ(entries[i].text, expected[i].second) << i;
    EXPECT_EQ(entries[i].flags, expected[i].first == 0 ? win::MF_SEPARATOR : win::MF_STRING) << i;
  }
  EXPECT_EQ(desk.menus_shown()[0].at.x, 960) << "the menu opens at the cursor";
  EXPECT_EQ(desk.menus_shown()[0].at.y, 540);
}

TEST_F(Tray, MenuOpensAtTheOrigin_WhenTheCursorCannotBeRead) {
  hold_pump();
  // A failed cursor query must not keep the menu from opening; it falls back to (0, 0).
  desk.fail_cursor_pos(true);
  run_menu(std::nullopt);
  ASSERT_EQ(desk.menus_shown().size(), 1u);
  EXPECT_EQ(desk.menus_shown()[0].at.x, 0);
  EXPECT_EQ(desk.menus_shown()[0].at.y, 0);
}

TEST_F(Tray, MenuCommands_ShowSettingsOpenTheGuideAndTheFolder) {
  hold_pump();
  const std::string app_dir = config::APP_DIR().string();
  const std::string readme = config::README_FILE().string();

  // Hidden first, so that the normal state below is the work of the menu command.
  app->interp().call({"wm", "withdraw", app->root()});
  run_menu("打开设置");
  EXPECT_EQ(status(), "设置窗口已打开");
  EXPECT_EQ(window_state(), "normal");

  // The guide does not exist yet, so the installation folder is opened in its place and the status
  // says so.
  run_menu("使用说明");
  EXPECT_EQ(status(), "使用说明不存在，已打开安装目录");
  testsupport::write_file(config::README_FILE(), "# 使用说明\n");
  run_menu("使用说明");
  EXPECT_EQ(status(), "已打开使用说明");
  run_menu("打开安装目录");
  EXPECT_EQ(status(), "已打开安装目录");

  const std::vector<sim::ShellRequest> requests = desk.shell_requests();
  // Three requests from four commands: showing the settings does not involve the shell.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].file, app_dir);
  EXPECT_EQ(requests[1].file, readme);
  EXPECT_EQ(requests[2].file, app_dir);
  for (const sim::ShellRequest& request : requests) EXPECT_EQ(request.verb, "") << "the default action";

  // ShellExecute reports failure with values up to 32, so 2 makes the following requests fail.
  desk.set_shell_result(2);
  run_menu("打开安装目录");
  // A search from position 0 that finds its text at 0 is a test for the beginning; the detail
  // after it is left open.
  EXPECT_EQ(status().rfind("打开安装目录失败：", 0), 0u) << status();
  run_menu("使用说明");
  EXPECT_EQ(status().rfind("打开使用说明失败：", 0), 0u) << status();
}

TEST_F(Tray, Guide_WithNoProgramForMdFiles_OpensInNotepad_AndSaysWhenEvenThatFails) {
  hold_pump();
  const std::string readme = config::README_FILE().string();
  testsupport::write_file(config::README_FILE(), "# 使用说明\n");
  // The file exists but no program opens it, which is a different failure from a missing file and
  // leads to Notepad.
  desk.remove_file_association(".md");
  run_menu("使用说明");
  EXPECT_EQ(status(), "已用记事本打开使用说明");
  std::vector<sim::ShellRequest> requests = desk.shell_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, readme);
  EXPECT_EQ(requests[0].result, win::SE_ERR_NOASSOC);
  EXPECT_EQ(requests[1].verb, "open");
  EXPECT_EQ(requests[1].file, "notepad.exe");
  EXPECT_EQ(requests[1].params, app::quote_windows_argument(readme))
      << "one argument, however the path reads";

  // Now Notepad fails as well. The status has to carry both errors: 31 for the missing association
  // and 2 for Notepad.
  desk.set_shell_result(2);
  run_menu("使用说明");
  EXPECT_EQ(status().rfind("打开使用说明失败：Windows 无法打开目标（错误 31）", 0), 0u) << status();
  EXPECT_NE(status().find("用记事本打开也失败：Windows 无法打开目标（错误 2）：notepad.exe"),
            std::string::npos)
      << status();
}

TEST_F(Tray, AboutBox_NamesTheVersionFolderAndConfigurationFile) {
  hold_pump();
  // The box waits for an answer, so one is scripted before the menu opens it.
  app->dialogs().script({std::string("ok")});
  run_menu("关于");
  ASSERT_EQ(app->dialogs().record().size(), 1u);
  const tk::DialogRequest& box = app->dialogs().record()[0];
  EXPECT_EQ(box.title, "关于 Revivov");
  EXPECT_EQ(box.options.at("icon"), "info");
  EXPECT_EQ(box.text, "Revivov 1.0.1\n\n安装目录：" + config::APP_DIR().string() + "\n配置文件：" +
                          config::CONFIG_FILE().string() +
                          "\n\n关闭设置窗口会隐藏到托盘；退出请使用托盘右键菜单。");
  EXPECT_TRUE(config::APP_DIR().is_absolute());
}

TEST_F(Tray, ShowMenu_DoesNothingWithoutTheHost) {
  // Removing the icon also takes away the host that a menu needs as its owner.
  app->tray().remove();
  EXPECT_TRUE(desk.tray_icons().empty());
  app->tray().show_menu();
  EXPECT_TRUE(desk.menus_shown().empty());
  EXPECT_EQ(status(), "已就绪");
  app->tray().remove();  // a second remove does nothing
}

TEST_F(Tray, CloseButton_HidesToTheTray_AndADoubleClickBringsTheWindowBack) {
  // Without a command argument Tk returns the handler registered for the close button. Running
  // that handler has the effect of a click on the button.
  const std::string command = app->interp().call({"wm", "protocol", app->root(), "WM_DELETE_WINDOW"}).str();
  app->interp().eval_constant(command);
  EXPECT_EQ(window_state(), "withdrawn");
  EXPECT_EQ(status(), "已在后台运行");
  EXPECT_EQ(desk.tray_icons().size(), 1u) << "the icon stays";

  desk.tray_click(sim::TrayClick::double_left);
  // The double click travels through the host window and the event queue, so the status changes
  // only after pumping.
  ASSERT_TRUE(pump_until([&] { return status() == "设置窗口已打开"; }));
  EXPECT_EQ(window_state(), "normal");
}

TEST_F(Tray, ShowSettings_RestoresAMinimisedWindow) {
  // A minimised window is in a different state from a withdrawn one, and showing the settings has
  // to bring back both.
  app->interp().call({"wm", "iconify", app->root()});
  app->show_settings();
  EXPECT_EQ(window_state(), "normal");
}

}  // namespace
