// What a chosen item or the centre action does: text pasted into the target window, key
// combinations, files and web addresses opened through the shell, the statuses, the clipboard's
// restore, and the hide-after-select answer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "insertion_fixture.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

// Adds clipboard helpers to the insertion fixture. Sending runs in scheduled jobs, so the tests
// have to pump the event loop before they look at what arrived.
class Actions : public apptest::InsertionTest {
 protected:
  // The clipboard as the user left it: their copy, by another application.
  void user_copies(const std::string& text) { desk.set_clipboard_text(text); }
  // The placeholder keeps a clipboard without text apart from one that holds an empty text.
  std::string clipboard() { return desk.clipboard_text().value_or("<none>"); }
  // Waits until no restore job is left. That means the job has ended, not that it succeeded: after
  // a clipboard that stayed busy it also returns true, with the inserted text still there.
  bool wait_for_restore() {
    return pump_until([&] { return !app->insertion().restore_job().has_value(); }, 40000);
  }
};

// One action and what it must cause. The received fields hold what this row adds at the target,
// not the total since launch.
struct ItemRow {
  const char* name;
  Json action;
  bool apply_suffix;
  std::string status;
  std::string received_text;
  std::vector<std::string> received_combos;
};

// The type is compared exactly, and a missing or unknown one falls back to text, so "Hotkey" with
// a capital inserts the words "ctrl+c". The suffix is added only if the caller asks for it and the
// item is text.
TEST_F(Actions, ItemAction_RunsByType_WithTheSuffixOnlyForText) {
  launch(Json{{"insert_suffix", "，"}});
  const std::vector<ItemRow> rows = {
      {"text item with the suffix",
       {{"type", "text"}, {"value", "中景"}},
       true,
       "已输入：中景，",
       "中景，",
       {}},
      {"text item, suffix not asked for",
       {{"type", "text"}, {"value", "中景"}},
       false,
       "已输入：中景",
       "中景",
       {}},
      {"missing type is text", {{"value", "ab"}}, true, "已输入：ab，", "ab，", {}},
      {"type compared exactly: other case is text",
       {{"type", "Hotkey"}, {"value", "ctrl+c"}},
       false,
       "已输入：ctrl+c",
       "ctrl+c",
       {}},
      {"blanks are a value", {{"type", "text"}, {"value", "  "}}, false, "已输入：  ", "  ", {}},
      {"key combination never gets the suffix",
       {{"type", "hotkey"}, {"value", "ctrl+shift+s"}},
       true,
       "已发送快捷键：ctrl+shift+s",
       "",
       {"ctrl+shift+s"}},
      {"combination that does not parse sends nothing",
       {{"type", "hotkey"}, {"value", "ctrl+nosuchkey"}},
       false,
       "快捷键发送失败：不认识的按键：nosuchkey",
       "",
       {}},
  };
  for (const ItemRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Puts another window in front, so that the foreground check at the end of the row proves
    // something.
    desk.activate(front);
    // The rows share one running app and one target, so the earlier text and combinations are
    // measured here and cut off below.
    const std::string before_text = desk.received_text(target);
    const std::size_t before_combos = desk.received_combos(target).size();
    const std::size_t seen = statuses.size();
    app->perform_item_action(row.action, target_id(), 0, row.apply_suffix);
    // The status is reported by the sending job, which runs later; the assertion stops the test if
    // it never comes.
    ASSERT_TRUE(wait_for_statuses(1, seen));
    EXPECT_EQ(last_status(), row.status);
    EXPECT_EQ(desk.received_text(target).substr(before_text.size()), row.received_text);
    std::vector<std::string> combos = desk.received_combos(target);
    combos.erase(combos.begin(), combos.begin() + static_cast<long>(before_combos));
    // A text row leaves received_combos empty, since the paste itself shows up as ctrl+v; other
    // rows compare with their own list.
    if (!row.received_text.empty()) {
      EXPECT_EQ(combos, std::vector<std::string>{"ctrl+v"}) << "text travels by a paste";
    } else {
      EXPECT_EQ(combos, row.received_combos);
    }
    // This holds for the combination that does not parse as well: the target is in front even when
    // nothing is sent.
    EXPECT_EQ(desk.foreground(), target);
  }
}

// The value is checked before anything is queued. The status is there without pumping, and the
// count of pending jobs stays the same although a refocus was requested.
TEST_F(Actions, EmptyValue_OnlyReports_NothingIsScheduled) {
  launch();
  const std::size_t jobs = app->interp().pending_jobs();
  app->perform_item_action(Json{{"type", "text"}, {"value", ""}}, target_id(), 0, true, true);
  EXPECT_EQ(last_status(), "动作内容为空");
  EXPECT_EQ(app->interp().pending_jobs(), jobs) << "no send and no refocus";
}

// Opening happens inside the call, unlike sending keys, so each status can be read straight away.
TEST_F(Actions, OpenAndAddress_GoToTheShell_AndReportTheTargetOrTheFailure) {
  launch();
  testsupport::write_file(dir / "notes.txt", "x");
  app->perform_item_action(Json{{"type", "open"}, {"value", "notes.txt"}}, target_id());
  EXPECT_TRUE(last_status().starts_with("已打开：")) << last_status();
  EXPECT_TRUE(last_status().ends_with("notes.txt")) << last_status();

  app->perform_item_action(Json{{"type", "url"}, {"value", "example.com/a"}}, target_id());
  EXPECT_EQ(last_status(), "已打开网址：https://example.com/a") << "reported in its normalised form";

  // The address is refused while it is being normalised, so this call adds no shell request.
  app->perform_item_action(Json{{"type", "url"}, {"value", "example.com/a b"}}, target_id());
  EXPECT_EQ(last_status(), "打开网址失败：网址中不能包含空格");

  // Stays in force for both calls that follow; the code turns up in their messages.
  desk.set_shell_result(2);
  app->perform_item_action(Json{{"type", "open"}, {"value", "notes.txt"}}, target_id());
  EXPECT_TRUE(last_status().starts_with("打开失败：Windows 无法打开目标（错误 2）：")) << last_status();
  app->perform_item_action(Json{{"type", "url"}, {"value", "https://example.com"}}, target_id());
  EXPECT_EQ(last_status(), "打开网址失败：Windows 无法打开网址（错误 2）：https://example.com");

  const std::vector<sim::ShellRequest> requests = desk.shell_requests();
  // Two successful and two failed openings make four, as a request is recorded even when the shell
  // reports an error.
  ASSERT_EQ(requests.size(), 4u) << "an address with a space never reaches the shell";
  EXPECT_EQ(requests[0].verb, "open");
  EXPECT_EQ(requests[1].verb, "") << "web addresses take the default verb";
  EXPECT_EQ(requests[1].file, "https://example.com/a");
  EXPECT_EQ(desk.foreground(), front) << "opening never focuses the target";
}

struct CenterRow {
  const char* name;
  Json center_action;
  std::string status;
};

// Here a missing type means none and an unknown one is reported, while item actions treat both as
// text. Empty text is answered at once, but an empty combination, path or address goes to its own
// handler and returns that handler's message.
TEST_F(Actions, CenterAction_RunsItsType_EmptyValuesAnsweredByEachType) {
  launch(Json{{"insert_suffix", "，"}});
  const std::vector<CenterRow> rows = {
      {"none", {{"type", "none"}, {"value", "x"}}, "中心区没有设置动作"},
      {"missing type is none", Json::object(), "中心区没有设置动作"},
      {"letter case differs", {{"type", "Text"}, {"value", "x"}}, "未知中心区动作"},
      {"surrounding blanks", {{"type", " text"}, {"value", "x"}}, "未知中心区动作"},
      {"text never gets the suffix", {{"type", "text"}, {"value", "中景"}}, "已输入：中景"},
      {"empty text does nothing", {{"type", "text"}, {"value", ""}}, "动作内容为空"},
      {"empty combination", {{"type", "hotkey"}, {"value", ""}}, "快捷键发送失败：快捷键不能为空"},
      {"empty path", {{"type", "open"}, {"value", ""}}, "打开失败：文件或文件夹路径不能为空"},
      {"empty address", {{"type", "url"}, {"value", ""}}, "打开网址失败：网址不能为空"},
  };
  for (const CenterRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The action is read from the configuration when it runs, so changing it between rows needs no
    // relaunch.
    app->config()["center_action"] = row.center_action;
    const std::size_t seen = statuses.size();
    app->perform_center_action(target_id());
    // Counts from the number seen before the call, so it works for statuses reported at once and
    // for those that arrive after a send.
    ASSERT_TRUE(wait_for_statuses(1, seen));
    EXPECT_EQ(last_status(), row.status);
  }
  // A single row delivers text, and it arrives without the suffix although one is configured.
  EXPECT_EQ(desk.received_text(target), "中景");
}

// The wording tells three outcomes apart. "已输入" is used when the target was in front; "已发送" with a
// hint when the keys went out but the target could not be confirmed; a failure when the system did
// not take the input.
TEST_F(Actions, Statuses_TellAcceptedInputFromATargetThatStayedBehind_AndFromRefusedInput) {
  launch();
  const std::string text_hint = "（如果目标未收到，请用管理员权限启动本软件）";
  const std::string combo_hint = "（如果目标未响应，请用管理员权限启动本软件）";

  app->insertion().insert_text("甲", 0);
  ASSERT_TRUE(wait_for_statuses(1));
  EXPECT_EQ(last_status(), "已发送输入：甲" + text_hint) << "handle 0: the keys go where the focus is";
  EXPECT_EQ(desk.received_text(front), "甲");

  desk.refuse_foreground(true);
  // The fake clock is set to zero so that its later value is the time this one send waited.
  fake_now = 0;
  // Refusing the foreground does not cancel the send: the keys still go out once the wait is over.
  app->insertion().send_hotkey("ctrl+b", target_id());
  ASSERT_TRUE(wait_for_statuses(1, 1));
  EXPECT_EQ(last_status(), "已发送快捷键：ctrl+b" + combo_hint);
  // 1.2 of waiting plus the 0.1 pause makes 1.3, and the tolerance accepts 1.25 to 1.35.
  EXPECT_NEAR(fake_now, 1.2 + 0.1, 0.05) << "the whole foreground wait, then the pause";
  desk.refuse_foreground(false);

  // The system now accepts no key events, so both kinds of sending must report failure and not
  // claim that something was sent.
  desk.limit_send_input(0);
  app->insertion().insert_text("乙", target_id());
  ASSERT_TRUE(wait_for_statuses(1, 2));
  EXPECT_EQ(last_status(), "输入失败：无法发送按键");
  app->insertion().send_hotkey("ctrl+b", target_id());
  ASSERT_TRUE(wait_for_statuses(1, 3));
  EXPECT_EQ(last_status(), "快捷键发送失败");
}

// Modifiers the user still holds would change the combination, so they are released in a batch of
// their own first.
TEST_F(Actions, KeyCombination_ModifiersReleasedFirst_ThenOneBatchInOrder) {
  launch();
  desk.record_calls(true);
  app->insertion().send_hotkey("ctrl+shift+s", target_id());
  ASSERT_TRUE(wait_for_statuses(1));
  const auto calls = desk.send_input_calls();
  ASSERT_GE(calls.size(), 2u);
  // Reduces each event to its key code and whether it goes up, which is what the comparisons need.
  auto keys = [](const std::vector<win::INPUT>& batch) {
    std::vector<std::pair<int, bool>> out;
    for (const win::INPUT& input : batch)
      out.emplace_back(input.ki.wVk, (input.ki.dwFlags & win::KEYEVENTF_KEYUP) != 0);
    return out;
  };
  // The release is the last batch but one; counting from the end ignores anything sent earlier.
  const std::vector<std::pair<int, bool>> release = keys(calls[calls.size() - 2]);
  ASSERT_EQ(release.size(), 5u);
  for (const auto& [vk, up] : release) EXPECT_TRUE(up) << vk;
  // Modifiers go down in the order written and come up in reverse, around the key. A single batch
  // keeps other keyboard input from slipping in between.
  const std::vector<std::pair<int, bool>> combo = keys(calls.back());
  const std::vector<std::pair<int, bool>> expected = {
      {win::VK_CONTROL, false}, {win::VK_SHIFT, false}, {'S', false}, {'S', true},
      {win::VK_SHIFT, true},    {win::VK_CONTROL, true}};
  EXPECT_EQ(combo, expected);
}

struct RestoreRow {
  const char* name;
  std::function<void(sim::Desktop&)> meanwhile;  // between the paste and the restore
  std::string clipboard_after;
};

// The user's text is put back only while the clipboard still holds our own write. The third row
// shows why comparing texts is not enough: another application copied the same "A", which belongs
// to the user now and must stay.
TEST_F(Actions, ClipboardHoldingText_IsRestoredAfterThePaste_UnlessSomeoneCopiedMeanwhile) {
  launch();
  const std::vector<RestoreRow> rows = {
      {"nothing copied meanwhile", [](sim::Desktop&) {}, "T"},
      {"another application copied text", [](sim::Desktop& d) { d.set_clipboard_text("新复制的"); },
       "新复制的"},
      {"another application copied the same text as ours", [](sim::Desktop& d) { d.set_clipboard_text("A"); },
       "A"},
  };
  for (const RestoreRow& row : rows) {
    SCOPED_TRACE(row.name);
    user_copies("T");
    const std::size_t seen = statuses.size();
    app->insertion().insert_text("A", target_id());
    // Read without pumping: the clipboard is taken over inside insert_text, before the paste is
    // sent.
    EXPECT_EQ(clipboard(), "A");
    ASSERT_TRUE(wait_for_statuses(1, seen));
    EXPECT_TRUE(desk.received_text(target).ends_with("A"));
    // The status comes before the restore, and that gap is where the row's own copy takes place.
    ASSERT_TRUE(app->insertion().restore_job() && app->insertion().restore_job()->pending());
    row.meanwhile(desk);
    ASSERT_TRUE(wait_for_restore());
    EXPECT_EQ(clipboard(), row.clipboard_after);
  }
}

TEST_F(Actions, EmptyClipboard_KeepsTheInsertedText) {
  launch();
  // Confirms the starting point. With nothing to save there is nothing to put back, so the
  // inserted text stays.
  ASSERT_EQ(win::read_clipboard().kind, win::ClipboardKind::empty);
  app->insertion().insert_text("A", target_id());
  ASSERT_TRUE(wait_for_statuses(1));
  ASSERT_TRUE(wait_for_restore());
  EXPECT_EQ(clipboard(), "A");
}

// Saving and restoring text alone would lose the image, the file list or the formatting. Such a
// clipboard is not borrowed, even when it also offers plain text as in the last case, and the
// characters are sent as key events.
TEST_F(Actions, ClipboardWithMoreThanText_IsLeftAlone_AndTheTextIsTyped) {
  launch();
  const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> contents = {
      {std::nullopt, {"image"}}, {std::nullopt, {"files"}}, {"粗体", {"rich text"}}};
  for (const auto& [text, formats] : contents) {
    SCOPED_TRACE(formats.front());
    desk.set_clipboard_content(text, formats);
    // Windows changes this number whenever the clipboard's contents change, so an equal number
    // afterwards rules out even a write that was later undone.
    const win::DWORD sequence = win::GetClipboardSequenceNumber();
    const std::size_t seen = statuses.size();
    desk.record_calls(true);
    app->insertion().insert_text("乙", target_id());
    ASSERT_TRUE(wait_for_statuses(1, seen));
    EXPECT_EQ(last_status(), "已输入：乙");
    EXPECT_TRUE(desk.received_text(target).ends_with("乙"));
    EXPECT_EQ(desk.send_input_calls().back().size(), 2u) << "typed as one Unicode unit, down and up";
    EXPECT_EQ(win::GetClipboardSequenceNumber(), sequence) << "nobody wrote the clipboard";
    EXPECT_EQ(desk.clipboard_formats(), formats);
    EXPECT_EQ(desk.clipboard_text(), text);
    // Nothing was borrowed, so no restore may be scheduled.
    EXPECT_FALSE(app->insertion().restore_job().has_value());
    desk.record_calls(false);
  }
}

// A saves "T". When C comes the clipboard holds an inserted text, and saving that would later give
// the user the wrong content. The first saved text is therefore handed on from one insertion to
// the next until a restore succeeds.
TEST_F(Actions, SecondInsertionBeforeTheFirstRestore_RestoresTheUsersText_AndEachPasteDeliversItsOwn) {
  launch();
  user_copies("T");
  // B is requested while A still waits for its sending step: it waits for A's paste.
  app->insertion().insert_text("A", target_id());
  app->insertion().insert_text("B", target_id());
  // Both must be done before the order is checked; a B that overwrote the clipboard too early
  // would make A's paste deliver "B".
  ASSERT_TRUE(wait_for_statuses(2));
  EXPECT_EQ(statuses, (std::vector<std::string>{"已输入：A", "已输入：B"}));
  EXPECT_EQ(desk.received_text(target), "AB");
  // C comes after B's paste, while B's restore waits: it takes over what A saved.
  ASSERT_TRUE(app->insertion().restore_job().has_value());
  app->insertion().insert_text("C", target_id());
  ASSERT_TRUE(wait_for_statuses(1, 2));
  EXPECT_EQ(desk.received_text(target), "ABC");
  ASSERT_TRUE(wait_for_restore());
  EXPECT_EQ(clipboard(), "T") << "the user's text, not an inserted one";
}

// When the clipboard cannot be opened the text is typed instead. That path must not cancel the
// restore which an earlier insertion still owes.
TEST_F(Actions, ClipboardThatCannotBeUsed_TypesTheText_AndLeavesAnEarlierRestorePending) {
  launch();
  user_copies("T");
  app->insertion().insert_text("A", target_id());
  ASSERT_TRUE(wait_for_statuses(1));
  ASSERT_TRUE(app->insertion().restore_job().has_value());
  // A copy of the handle, so the check below is about this very job and not a replacement.
  const tk::Job earlier = *app->insertion().restore_job();
  desk.set_clipboard_busy(true);
  desk.record_calls(true);
  app->insertion().insert_text("𝄞中", target_id());
  ASSERT_TRUE(wait_for_statuses(1, 1));
  EXPECT_EQ(last_status(), "已输入：𝄞中");
  EXPECT_EQ(desk.received_text(target), "A𝄞中");
  const auto calls = desk.send_input_calls();
  ASSERT_FALSE(calls.empty());
  // The clef lies outside the basic plane and takes two UTF-16 units, the other character one: 3
  // units with 2 events each make 6.
  EXPECT_EQ(calls.back().size(), 6u) << "three UTF-16 units, each down and up";
  EXPECT_TRUE(earlier.pending());
  // Freed before pumping on, since the restore needs the clipboard to put "T" back.
  desk.set_clipboard_busy(false);
  ASSERT_TRUE(wait_for_restore());
  EXPECT_EQ(clipboard(), "T");
}

TEST_F(Actions, RestoreThatFindsTheClipboardBusyForLongerThanItsRetries_LeavesItToTheNextInsertion) {
  launch();
  user_copies("T");
  app->insertion().insert_text("A", target_id());
  ASSERT_TRUE(wait_for_statuses(1));
  desk.set_clipboard_busy(true);
  // The job gives up and ends here, with the user's text still remembered by the insertion code.
  ASSERT_TRUE(wait_for_restore());
  desk.set_clipboard_busy(false);
  // Makes sure the restore really failed; otherwise the next insertion would simply save "T"
  // afresh and prove nothing.
  ASSERT_EQ(clipboard(), "A");
  app->insertion().insert_text("B", target_id());
  ASSERT_TRUE(wait_for_statuses(1, 1));
  ASSERT_TRUE(wait_for_restore());
  EXPECT_EQ(clipboard(), "T") << "B took over the text A could not put back";
}

// In Tk a destroy handler bound to the root window also receives the events of its children.
// Cleaning up on any such event would drop the restore while the app is still running.
TEST_F(Actions, WidgetDestroyedInTheWindow_KeepsThePendingRestore) {
  launch();
  user_copies("T");
  app->insertion().insert_text("A", target_id());
  ASSERT_TRUE(wait_for_statuses(1));
  ASSERT_TRUE(app->insertion().restore_job().has_value());
  // A throwaway child of the root, created just to be destroyed.
  app->interp().call({"frame", ".probe"});
  app->interp().call({"destroy", ".probe"});
  EXPECT_TRUE(app->insertion().restore_job().has_value() && app->insertion().restore_job()->pending());
  ASSERT_TRUE(wait_for_restore());
  EXPECT_EQ(clipboard(), "T");
}

// after_paste decides whether the exit comes after the sending status or while the paste is still
// waiting.
struct ExitRow {
  const char* name;
  bool after_paste;
  std::function<void(sim::Desktop&)> meanwhile;
  std::string clipboard_after;
};

// Exit has to finish two debts in order: the paste first, since it needs the borrowed clipboard,
// then the restore. A copy made by another application in the meantime still wins over the
// restore.
TEST_F(Actions, ExitWhileTheClipboardIsBorrowed_DeliversTheChosenText_ThenPutsTheUsersTextBack) {
  const std::vector<ExitRow> rows = {
      {"after the paste", true, [](sim::Desktop&) {}, "T"},
      {"before the paste", false, [](sim::Desktop&) {}, "T"},
      {"after another application copied", true, [](sim::Desktop& d) { d.set_clipboard_text("新的"); },
       "新的"},
  };
  for (const ExitRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts a new app, and the wait below counts statuses from zero.
    statuses.clear();
    launch();
    user_copies("T");
    app->insertion().insert_text("A", target_id());
    if (row.after_paste) {
      ASSERT_TRUE(wait_for_statuses(1));
    }
    row.meanwhile(desk);
    app->exit_app();
    // The window does not close within exit_app; the event loop has to run until the pending work
    // is done and the root is gone.
    ASSERT_TRUE(pump_until([&] { return !app->interp().root_exists(); }));
    EXPECT_EQ(desk.received_text(target), "A") << "chosen before the exit: it still arrives";
    EXPECT_EQ(clipboard(), row.clipboard_after);
    // The app object outlives its window, so its state can still be read until the reset.
    EXPECT_FALSE(app->insertion().restore_job().has_value());
    app.reset();
  }
}

// Sending brings the target to the front, so an overlay that stays open would lose its keys. The
// last argument of perform_item_action asks for the focus to come back, and the bad address shows
// that this also happens after a refusal.
TEST_F(Actions, OverlayThatStaysOpen_TakesTheKeyboardFocusBack_AfterSendingAndAfterOpening) {
  launch();
  testsupport::write_file(dir / "notes.txt", "x");
  app->overlay().show();
  ASSERT_TRUE(app->overlay().visible);
  const std::string canvas = *app->overlay().canvas;
  auto focus = [&] { return app->interp().call({"focus"}).str(); };
  const std::vector<Json> actions = {
      Json{{"type", "text"}, {"value", "甲"}}, Json{{"type", "hotkey"}, {"value", "ctrl+b"}},
      Json{{"type", "open"}, {"value", "notes.txt"}}, Json{{"type", "url"}, {"value", "bad address"}}};
  for (const Json& action : actions) {
    SCOPED_TRACE(action.dump());
    const std::size_t seen = statuses.size();
    app->perform_item_action(action, target_id(), 0, false, true);
    ASSERT_TRUE(wait_for_statuses(1, seen));
    // Moves the focus away on purpose. Without this the canvas might still have it, and the wait
    // below would succeed without any refocus.
    app->interp().call({"focus", "-force", app->root()});
    ASSERT_NE(focus(), canvas);
    ASSERT_TRUE(pump_until([&] { return focus() == canvas; }));
  }
}

// Three sources in order: the checkbox if it holds a readable boolean, then the configuration,
// then true as the default.
TEST_F(Actions, HideAfterSelect_FollowsTheCheckboxAtOnce_ElseTheConfiguration) {
  launch(Json{{"hide_after_select", true}});
  EXPECT_TRUE(app->hide_after_select_enabled());
  app->settings().hide_after_select_var->set_bool(false);
  EXPECT_FALSE(app->hide_after_select_enabled()) << "before anything is saved";
  // An unreadable checkbox value is skipped, and the configuration, still true from launch,
  // decides.
  app->settings().hide_after_select_var->set("no boolean");
  EXPECT_TRUE(app->hide_after_select_enabled());
  app->config()["hide_after_select"] = false;
  EXPECT_FALSE(app->hide_after_select_enabled());
  // The checkbox is still unreadable and the key is now gone, which leaves the default.
  app->config().erase("hide_after_select");
  EXPECT_TRUE(app->hide_after_select_enabled());
}

}  // namespace
