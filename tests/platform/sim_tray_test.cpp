// The notification area and popup menus of the simulated desktop, with a real Tk window as the
// icon's host: its window procedure runs on the Tk thread while that thread handles events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"
#include "support/tk_fixture.h"

namespace {

// Checks tray icons and popup menus against a real Tk window that acts as their host. The fixture
// creates the window and takes its handle; a test then puts host_procedure in place of the window
// procedure and adds an icon. Simulated clicks arrive as messages once the test handles Tk events,
// and are collected in g_received. Menus need no such step, as TrackPopupMenu returns the choice
// directly.
struct Received {
  win::DWORD thread;
  win::UINT message;
  win::WPARAM w_param;
  win::LPARAM l_param;
};
// Global because a window procedure is a plain function without a context pointer. It has no lock,
// since messages are expected on the thread that runs the test.
std::vector<Received> g_received;

win::LPARAM host_procedure(win::HWND, win::UINT message, win::WPARAM w_param, win::LPARAM l_param) {
  g_received.push_back({win::GetCurrentThreadId(), message, w_param, l_param});
  return 0;
}

class SimTray : public testsupport::TkTest {
 protected:
  // The base set-up comes first because the interpreter is used here. Handling idle tasks lets Tk
  // finish the new window before its id is read. Base 0 lets stoull accept the id in hexadecimal
  // with a 0x prefix.
  void SetUp() override {
    TkTest::SetUp();
    g_received.clear();
    interp().call({"toplevel", ".host"});
    interp().call({"update", "idletasks"});
    host = win::to_hwnd(std::stoull(interp().call({"winfo", "id", ".host"}).str(), nullptr, 0));
  }

  win::NOTIFYICONDATA icon_record() const {
    win::NOTIFYICONDATA nid{};
    nid.cbSize = sizeof(win::NOTIFYICONDATA);
    nid.hWnd = host;
    nid.uID = 1;
    nid.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    nid.uCallbackMessage = win::WM_TRAYICON;
    const std::u16string tip = win::to_utf16("圆环快捷输入");
    // The record was zeroed above, so the text stays terminated as long as it is shorter than
    // szTip.
    std::copy(tip.begin(), tip.end(), nid.szTip);
    return nid;
  }

  sim::Desktop desk;
  win::HWND host = nullptr;
};

TEST_F(SimTray, TkWindow_IsAWindowOfTheCallingThread) {
  EXPECT_TRUE(win::IsWindow(host));
  EXPECT_EQ(win::GetWindowThreadProcessId(host, nullptr), win::GetCurrentThreadId());
  const win::LONG_PTR style = win::GetWindowLongPtrW(host, win::GWL_EXSTYLE);
  win::SetWindowLongPtrW(host, win::GWL_EXSTYLE, style | win::WS_EX_TOOLWINDOW);
  EXPECT_EQ(desk.ex_style(host), style | win::WS_EX_TOOLWINDOW);
}

TEST_F(SimTray, IconClicks_ReachTheReplacedWindowProcedureOnTheTkThread) {
  // The old procedure is kept so that it can be put back before the test ends.
  const win::LONG_PTR previous =
      win::SetWindowLongPtrW(host, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&host_procedure));
  EXPECT_NE(previous, 0);
  win::NOTIFYICONDATA nid = icon_record();
  ASSERT_TRUE(win::Shell_NotifyIconW(win::NIM_ADD, &nid));
  EXPECT_FALSE(win::Shell_NotifyIconW(win::NIM_ADD, &nid)) << "the same icon twice";
  nid.uVersion = win::NOTIFYICON_VERSION_4;
  EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_SETVERSION, &nid));
  ASSERT_EQ(desk.tray_icons().size(), 1u);
  EXPECT_EQ(desk.tray_icons()[0].tip, "圆环快捷输入");
  // cbSize comes from sizeof, so this also fixes the size of the structure at 976 bytes.
  EXPECT_EQ(desk.tray_icons()[0].cb_size, 976u);

  desk.tray_click(sim::TrayClick::right);
  // The procedure runs on this very thread, so the messages arrive only while events are being
  // handled here.
  ASSERT_TRUE(pump_until([] { return g_received.size() >= 3; }));
  std::vector<win::UINT> codes;
  for (const auto& r : g_received) {
    EXPECT_EQ(r.thread, win::GetCurrentThreadId());
    EXPECT_EQ(r.message, win::WM_TRAYICON);
    EXPECT_EQ(static_cast<win::UINT>(r.l_param >> 16), 1u)
        << "version 4 carries the icon id in the high word";
    codes.push_back(static_cast<win::UINT>(r.l_param & 0xFFFF));
  }
  EXPECT_EQ(codes, (std::vector<win::UINT>{win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, win::WM_CONTEXTMENU}));

  g_received.clear();
  desk.tray_click(sim::TrayClick::double_left);
  ASSERT_TRUE(pump_until([] { return g_received.size() >= 4; }));
  // A double click gives four messages, and the third, the second press, is the one reported as a
  // double click.
  EXPECT_EQ(g_received[2].l_param & 0xFFFF, win::WM_LBUTTONDBLCLK);

  EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_DELETE, &nid));
  EXPECT_TRUE(desk.tray_icons().empty());
  EXPECT_EQ(win::SetWindowLongPtrW(host, win::GWLP_WNDPROC, previous),
            reinterpret_cast<win::LONG_PTR>(&host_procedure));
  std::vector<std::string> actions;
  for (const auto& t : desk.transcript("tray")) actions.push_back(t["action"]);
  // The refused second add leaves no record.
  EXPECT_EQ(actions, (std::vector<std::string>{"add", "setversion", "delete"}));
}

TEST_F(SimTray, PopupMenu_ReturnsTheChosenEntrysIdentifier_OrZeroWhenDismissed) {
  auto build = [] {
    win::HMENU menu = win::CreatePopupMenu();
    win::AppendMenuW(menu, win::MF_STRING, 1001, u"打开设置");
    win::AppendMenuW(menu, win::MF_SEPARATOR, 0, nullptr);
    win::AppendMenuW(menu, win::MF_STRING, 1008, win::to_utf16("退出").c_str());
    return menu;
  };
  // With TPM_RETURNCMD the call returns the chosen identifier, and 0 is left to mean that nothing
  // was chosen.
  const win::UINT flags = win::TPM_RIGHTBUTTON | win::TPM_RETURNCMD;
  desk.choose_menu_entry("退出");
  win::HMENU menu = build();
  EXPECT_EQ(win::TrackPopupMenu(menu, flags, 5, 6, 0, host, nullptr), 1008u);
  EXPECT_TRUE(win::DestroyMenu(menu));
  EXPECT_FALSE(win::DestroyMenu(menu));
  menu = build();
  // The choice made above served the first menu only, so this one counts as dismissed.
  EXPECT_EQ(win::TrackPopupMenu(menu, flags, 5, 6, 0, host, nullptr), 0u);
  win::DestroyMenu(menu);
  const auto menus = desk.transcript("menu");
  ASSERT_EQ(menus.size(), 2u);
  // The separator has no text and is listed as a dash.
  EXPECT_EQ(menus[0]["entries"], nlohmann::ordered_json({"打开设置", "-", "退出"}));
  EXPECT_EQ(menus[0]["chosen"], "退出");
  EXPECT_EQ(menus[1]["chosen"], "");
}

}  // namespace
