// The centre segments' dialog, opened from the launch page's menu "添加分区": its checks per kind,
// the line it appends, closing it; and the fallback action's path choosers and record button.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/form_hand.h"

namespace {

// Works the dialog through the fixed widget paths below its body. Opening it blocks until it
// closes, so whatever a test does inside the dialog is handed to add_segment as a callback.
class CenterSegmentDialog : public settingstest::FormHand {
 protected:
  // Text as the user enters it, at the end of an entry or a text area.
  void enter_text(const std::string& widget, const std::string& text) {
    tcl({widget, "insert", "end", text});
  }
  const std::string dialog = SettingsWindow::CENTER_SEGMENT_DIALOG;
  std::string body() const { return dialog + ".body"; }
  std::string title_entry() const { return body() + ".title"; }
  // The entry of the kind, or the text area of "text".
  std::string value_widget(const std::string& kind) const {
    // These two kinds have buttons beside the value, so their entry sits one frame deeper, in
    // value_row.
    return kind == "hotkey" || kind == "open" ? body() + ".value_row.value" : body() + ".value";
  }
  std::string ok_button() const { return body() + ".buttons.ok"; }
  std::string cancel_button() const { return body() + ".buttons.cancel"; }
  bool dialog_open() { return tcl({"winfo", "exists", dialog}) == "1"; }
  // A Tk text widget ends with a newline of its own; "end-1c" leaves it out, so an empty area
  // reads as "".
  std::string segments() { return tcl({*app->settings().center_segments_text, "get", "1.0", "end-1c"}); }
  void set_segments(const std::string& text) {
    tcl({*app->settings().center_segments_text, "delete", "1.0", "end"});
    tcl({*app->settings().center_segments_text, "insert", "1.0", text});
  }
  std::string field_text(const std::string& kind) {
    // A text area needs a start and an end index for "get", an entry takes none.
    if (kind == "text") return tcl({value_widget(kind), "get", "1.0", "end-1c"});
    return tcl({value_widget(kind), "get"});
  }

  // Chooses the entry of the menu "添加分区", which returns only when the dialog has closed. Once
  // the dialog shows, `in_dialog` acts in it; a dialog still open after that is closed through its
  // window frame. Returns whether it was still open.
  bool add_segment(const std::string& menu_entry, const std::function<void()>& in_dialog) {
    const std::string menu = option(*find_by_text(app->settings().pages.at("launch"), "添加分区"), "-menu");
    bool stayed_open = false;
    int polls = 0;
    std::optional<tk::Job> job;
    // The function schedules itself again and uses the local variables by reference, so no run of
    // it may be left pending when add_segment returns.
    std::function<void()> poll = [&] {
      // Shown: its widgets are on the screen, the title entry too (which then takes the focus).
      if (!dialog_open() || tcl({"winfo", "viewable", title_entry()}) != "1") {
        // The polls are at least 1 ms apart, so the dialog gets about four seconds or more. After
        // that it is destroyed, because the menu call below would otherwise wait for it without
        // end.
        if (++polls < 4000) {
          job = app->interp().after(1, poll);
        } else {
          ADD_FAILURE() << "the dialog did not show";
          if (dialog_open()) tcl({"destroy", dialog});
        }
        return;
      }
      // A failed ASSERT in the callback leaves only the callback. The lines after it still close
      // the dialog, so the test goes on instead of hanging.
      in_dialog();
      stayed_open = dialog_open();
      if (stayed_open) tcl({"destroy", dialog});
    };
    // The first poll must be queued before the menu entry is invoked: the invocation blocks, and
    // the poll runs from the event loop inside it.
    job = app->interp().after(0, poll);
    tcl({menu, "invoke", menu_entry});
    // Takes back a poll that is still waiting, for example when the menu entry returned without
    // opening a dialog.
    if (job) job->cancel();
    EXPECT_FALSE(dialog_open());
    return stayed_open;
  }

  // Needs at least one recorded dialog, so callers assert the record's size first.
  const tk::DialogRequest& last_dialog() { return app->dialogs().record().back(); }
};

TEST_F(CenterSegmentDialog, EachKindChecksItsEntries_AndAppendsItsLine_OrShowsWhyInABoxOverTheDialog) {
  start();
  struct Row {
    const char* name;
    const char* menu;
    const char* kind;
    const char* title;
    const char* value;
    const char* line;   // appended, or
    const char* error;  // the box's message, the dialog staying open
  };
  // Exactly one of line and error is set in each row. A blank text appends the title without an
  // arrow, and titles and values are trimmed in the appended line. Text starting with "hotkey:" is
  // taken as that kind without its check, so "ctrl+nokey" passes there but is refused in the
  // hotkey dialog. The last row has both fields blank and shows that the title's message wins.
  const std::vector<Row> rows = {
      {"text", "文本", "text", "问候", "你好", "问候 => text:你好", nullptr},
      {"text: blank content gives the label alone", "文本", "text", " 好 ", " \n ", "好", nullptr},
      {"text: several lines become one", "文本", "text", "地址", "北京\n海淀区", "地址 => text:北京 海淀区",
       nullptr},
      {"text: a kind prefix makes that kind, unchecked", "文本", "text", "怪", "hotkey:ctrl+nokey",
       "怪 => hotkey:ctrl+nokey", nullptr},
      {"hotkey: kept as typed", "快捷键", "hotkey", "保存", "  Ctrl + S ", "保存 => hotkey:Ctrl + S",
       nullptr},
      {"hotkey: an unknown key", "快捷键", "hotkey", "坏", "ctrl+nokey", nullptr,
       "快捷键 不认识的按键：nokey，当前内容：“ctrl+nokey”"},
      // The message quotes the word the user typed, never its normal form mouse_left.
      {"hotkey: a mouse button is no key", "快捷键", "hotkey", "左", "left", nullptr,
       "快捷键 只能填写键盘快捷键，不能使用鼠标按键，当前内容：“left”"},
      {"hotkey: empty", "快捷键", "hotkey", "空", " ", nullptr, "快捷键 快捷键不能为空，当前内容：（空）"},
      {"url: no scheme gets the secure one", "网址", "url", "官网", "www.example.com",
       "官网 => url:https://www.example.com", nullptr},
      {"url: a space inside", "网址", "url", "官网", "www.exa mple.com", nullptr,
       "网址 网址中不能包含空格，当前内容：“www.exa mple.com”"},
      {"url: empty", "网址", "url", "官网", "", nullptr, "请填写内容"},
      {"open: a missing path is accepted", "快捷启动", "open", "素材", "D:\\不存在\\素材",
       "素材 => open:D:\\不存在\\素材", nullptr},
      {"open: empty", "快捷启动", "open", "素材", "  ", nullptr, "请填写内容"},
      {"the title is checked first", "快捷键", "hotkey", "  ", "", nullptr, "显示标题不能为空"},
  };
  for (const Row& row : rows) {
    set_segments("");
    // Only a row with an error opens a box, so only that row gets an answer. The count of unused
    // answers at the end confirms that each was consumed.
    if (row.error) app->dialogs().script({std::nullopt});
    // The record of dialogs grows over all the rows, so each row compares against the size at its
    // own start.
    const size_t boxes_before = app->dialogs().record().size();
    bool open_after_error = false;
    const bool stayed_open = add_segment(row.menu, [&] {
      enter_text(title_entry(), row.title);
      enter_text(value_widget(row.kind), row.value);
      click(ok_button());
      // After a success the dialog is gone and its widgets can no longer be read.
      if (!row.error) return;
      open_after_error = dialog_open();
      EXPECT_EQ(tcl({title_entry(), "get"}), row.title) << row.name << ": what was entered stays";
      EXPECT_EQ(field_text(row.kind), row.value) << row.name;
      click(cancel_button());
    });
    // Holds for both outcomes: a good entry closes the dialog through OK, a refused one through
    // the cancel button in the callback.
    EXPECT_FALSE(stayed_open) << row.name;
    if (row.line) {
      EXPECT_EQ(segments(), row.line) << row.name;
      EXPECT_EQ(app->dialogs().record().size(), boxes_before) << row.name << ": no box";
      continue;
    }
    EXPECT_TRUE(open_after_error) << row.name;
    EXPECT_EQ(segments(), "") << row.name << ": cancelled after the box, nothing appended";
    ASSERT_EQ(app->dialogs().record().size(), boxes_before + 1) << row.name;
    EXPECT_EQ(last_dialog().kind, tk::DialogKind::Message) << row.name;
    EXPECT_EQ(last_dialog().title, "添加分区") << row.name;
    EXPECT_EQ(last_dialog().text, row.error) << row.name;
    EXPECT_EQ(last_dialog().options.at("icon"), "error") << row.name;
    EXPECT_EQ(last_dialog().options.at("parent"), dialog) << row.name;
  }
  EXPECT_EQ(app->dialogs().unused_answers(), 0u);
}

TEST_F(CenterSegmentDialog, TheLineGoesAfterTheText_OrAtTheVeryBeginningOfAnAreaWithoutText) {
  start();
  struct Row {
    const char* name;
    const char* before;
    const char* after;
  };
  // Text counts as present when something other than white space is there. Then a newline and the
  // new line are added at the end: "甲\n\n" becomes "甲\n\n\n新", without trimming. An area with only
  // white space gets the line at its start and keeps the rest behind it.
  const std::vector<Row> rows = {
      {"empty area: the first line, no blank line before it", "", "新"},
      {"only blank lines: at the very beginning", "\n\n  ", "新\n\n  "},
      {"after the last line", "甲\n乙", "甲\n乙\n新"},
      {"blank lines at the end stay before it", "甲\n\n", "甲\n\n\n新"},
  };
  for (const Row& row : rows) {
    set_segments(row.before);
    // The value stays empty, so the appended line is the title alone.
    add_segment("文本", [&] {
      enter_text(title_entry(), "新");
      click(ok_button());
    });
    EXPECT_EQ(segments(), row.after) << row.name;
  }
}

TEST_F(CenterSegmentDialog, OpensModalOverTheSettingsWindow_TitledByKind_AndClosingTheFrameAppendsNothing) {
  start();
  struct Row {
    const char* menu;
    const char* kind;
    const char* title;
    const char* value_class;
    std::vector<const char*> buttons;  // beside the value
  };
  const std::vector<Row> rows = {
      {"文本", "text", "添加文本分区", "Text", {}},
      {"快捷键", "hotkey", "添加快捷键分区", "TEntry", {"录制"}},
      {"快捷启动", "open", "添加快捷启动分区", "TEntry", {"选择文件", "选择文件夹"}},
      {"网址", "url", "添加网址分区", "TEntry", {}},
  };
  // Starts with a line so that a lost text would show as well as an added one.
  set_segments("甲");
  for (const Row& row : rows) {
    const bool stayed_open = add_segment(row.menu, [&] {
      EXPECT_EQ(tcl({"wm", "title", dialog}), row.title);
      EXPECT_EQ(tcl({"wm", "transient", dialog}), ".") << row.kind;
      EXPECT_EQ(tcl({"grab", "current"}), dialog) << row.kind;
      // The width can be changed, the height cannot.
      EXPECT_EQ(tcl({"wm", "resizable", dialog}), "1 0") << row.kind;
      // The focus moves once the entry's own window is mapped.
      EXPECT_TRUE(pump_until(
          [&] {
            return tcl({"focus", "-lastfor", dialog}) == title_entry();
          },
          2000))
          << row.kind << ": the title entry takes the focus";
      EXPECT_EQ(tcl({"winfo", "class", value_widget(row.kind)}), row.value_class) << row.kind;
      for (const char* button : row.buttons) EXPECT_TRUE(find_by_text(dialog, button)) << row.kind;
      if (std::string(row.kind) == "hotkey") {
        EXPECT_NE(tcl({"bind", value_widget(row.kind), "<Tab>"}), "") << "Tab is recorded as a key";
      }
      // Both fields are filled and the dialog is left open, so add_segment closes it through the
      // frame. Nothing is appended because OK was never pressed, not because an entry was missing.
      enter_text(title_entry(), "标题");
      enter_text(value_widget(row.kind), "ctrl+s");
    });
    EXPECT_TRUE(stayed_open) << row.kind;
    EXPECT_EQ(segments(), "甲") << row.kind << ": closed through the frame, nothing appended";
    // The grab must end with the dialog, or the settings window would stay cut off from input.
    EXPECT_EQ(tcl({"grab", "current"}), "") << row.kind;
  }
}

TEST_F(CenterSegmentDialog, ItsRecordButton_RecordsAKeyIntoTheField_AndGivesTheGrabBack) {
  start();
  add_segment("快捷键", [&] {
    enter_text(title_entry(), "录");
    click(body() + ".value_row.record");
    ASSERT_TRUE(app->settings().shortcut_recorder_dialog.has_value());
    const std::string recorder = *app->settings().shortcut_recorder_dialog;
    EXPECT_EQ(tcl({"wm", "transient", recorder}), dialog) << "the recorder belongs to the dialog";
    // A recorder opened for this field turns a mouse button down by returning false, which matches
    // the dialog's own refusal of mouse names.
    EXPECT_FALSE(app->settings().handle_shortcut_recording_mouse("mouse_middle")) << "keys only";
    // Keys go to the focus window, which another program on the display can take: again then.
    for (int attempt = 0; attempt < 5 && app->settings().shortcut_recorder_dialog; ++attempt) {
      tcl({"focus", "-force", recorder});
      pump_until([&] { return tcl({"focus"}) == recorder; }, 2000);
      // State 4 is the Control modifier in Tk's event state, so F8 is recorded as "ctrl+f8". With
      // "-when now" the event is handled before the call returns.
      tcl({"event", "generate", recorder, "<KeyPress>", "-keysym", "F8", "-state", 4, "-when", "now"});
      drain_window_messages();
    }
    EXPECT_FALSE(app->settings().shortcut_recorder_dialog.has_value());
    EXPECT_EQ(tcl({value_widget("hotkey"), "get"}), "ctrl+f8");
    // The recorder had its own grab; without its return the segment dialog would no longer be
    // modal while still open.
    EXPECT_EQ(tcl({"grab", "current"}), dialog);
    click(ok_button());
  });
  EXPECT_EQ(segments(), "录 => hotkey:ctrl+f8");
}

TEST_F(CenterSegmentDialog, ItsPathChoosersFillTheField_AndACancelledOneChangesNothing) {
  start();
  // One answer for each click below, in order: a file, a cancelled folder chooser, then a folder.
  app->dialogs().script({"/资料/报告.docx", std::nullopt, "/资料/图片"});
  const std::string field = value_widget("open");
  add_segment("快捷启动", [&] {
    enter_text(title_entry(), "图片");
    click(body() + ".value_row.choose_file");
    EXPECT_EQ(tcl({field, "get"}), "/资料/报告.docx");
    click(body() + ".value_row.choose_folder");
    EXPECT_EQ(tcl({field, "get"}), "/资料/报告.docx") << "cancelled";
    click(body() + ".value_row.choose_folder");
    // The chosen folder replaces the earlier file path; it is not added behind it.
    EXPECT_EQ(tcl({field, "get"}), "/资料/图片");
    click(ok_button());
  });
  EXPECT_EQ(segments(), "图片 => open:/资料/图片");
  const auto& record = app->dialogs().record();
  ASSERT_EQ(record.size(), 3u);
  EXPECT_EQ(record[0].kind, tk::DialogKind::OpenFile);
  EXPECT_EQ(record[1].kind, tk::DialogKind::Folder);
  for (const tk::DialogRequest& request : record) EXPECT_EQ(request.options.at("parent"), dialog);
}

TEST_F(CenterSegmentDialog, FallbackPathChoosers_MakeTheActionAnOpeningOne_AndTheRecordButtonFollowsTheType) {
  // Starts with a hotkey action, the one type for which the record button is enabled, so that the
  // switch to another type is visible.
  start(Json{{"center_action", {{"trigger", "left"}, {"type", "hotkey"}, {"value", "ctrl+c"}}}});
  const std::string page = app->settings().pages.at("launch");
  const std::string record_button = *app->settings().center_action_record_button;
  // The type box sits in the card's first row, right of its label "动作"; the value's buttons
  // stand on a line of their own below the value.
  const std::string card = tcl({"winfo", "parent", tcl({"winfo", "parent", record_button})});
  const std::string type_box = tcl({"grid", "slaves", card, "-row", 0, "-column", 3});
  // Confirms that the grid position really holds the type box before the test drives it; after a
  // change of layout it stops here.
  ASSERT_EQ(option(type_box, "-textvariable"), app->settings().center_action_type_var->name());
  auto record_enabled = [&] { return tcl({record_button, "instate", "!disabled"}) == "1"; };
  // Setting a combobox from code sends no selection event, so the event is generated by hand to
  // make the window react as it does to the user's choice.
  auto choose_type = [&](const std::string& label) {
    tcl({type_box, "set", label});
    tcl({"event", "generate", type_box, "<<ComboboxSelected>>"});
  };
  settle();
  EXPECT_TRUE(record_enabled()) << "a key combination can be recorded";

  app->dialogs().script({"/文档/报告.txt", std::nullopt, "/文档"});
  click(*find_by_text(page, "选择文件"));
  // One chosen path changes two variables: the value takes the path and the type becomes the
  // opening one, which in turn disables recording.
  EXPECT_EQ(app->settings().center_action_value_var->get(), "/文档/报告.txt");
  EXPECT_EQ(app->settings().center_action_type_var->get(), "打开应用/文件夹");
  EXPECT_FALSE(record_enabled());

  // Goes back to a hotkey action while the path stays as the value. The cancelled chooser that
  // follows can then be seen to leave both the type and the value alone.
  choose_type("发送快捷键");
  EXPECT_TRUE(record_enabled());
  click(*find_by_text(page, "选择文件夹"));
  EXPECT_EQ(app->settings().center_action_type_var->get(), "发送快捷键")
      << "a cancelled chooser changes nothing";
  EXPECT_EQ(app->settings().center_action_value_var->get(), "/文档/报告.txt");
  EXPECT_TRUE(record_enabled());
  click(*find_by_text(page, "选择文件夹"));
  EXPECT_EQ(app->settings().center_action_value_var->get(), "/文档");
  EXPECT_EQ(app->settings().center_action_type_var->get(), "打开应用/文件夹");
  EXPECT_FALSE(record_enabled());
  for (const tk::DialogRequest& request : app->dialogs().record())
    EXPECT_EQ(request.options.at("parent"), ".") << "the choosers belong to the settings window";

  // The remaining types have no key combination to record, so the button stays disabled for each
  // of them.
  for (const char* label : {"无", "输入文字", "打开网址"}) {
    choose_type(label);
    EXPECT_FALSE(record_enabled()) << label;
  }
}

}  // namespace
