// The simulated desktop's clipboard, shared by the program and the other applications, checked
// against what Windows does: every copy replaces the whole content and advances the sequence
// number; a clipboard held open by another application can be neither read nor set.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

struct CopyRow {
  const char* name;
  std::function<bool(sim::Desktop&)> copy;  // false when the copy was refused
  bool advances;
  win::ClipboardKind kind;
  std::string text;
  std::string pasted;  // what Ctrl+V in a target window adds
};

TEST(SimClipboard, EveryCopy_ReplacesTheContentAndAdvancesTheSequence_ABusyOneRefusesThem) {
  sim::Desktop desk;
  const win::HWND notes = desk.create_window("notes");
  desk.activate(notes);
  const std::vector<CopyRow> rows = {
      {"another application copies text",
       [](sim::Desktop& d) {
         d.set_clipboard_text("别人的文字");
         return true;
       },
       true, win::ClipboardKind::text, "别人的文字", "别人的文字"},
      {"the program sets its text", [](sim::Desktop&) { return win::set_clipboard_text(nullptr, "我们的"); },
       true, win::ClipboardKind::text, "我们的", "我们的"},
      {"the same text copied again still counts",
       [](sim::Desktop&) { return win::set_clipboard_text(nullptr, "我们的"); }, true,
       win::ClipboardKind::text, "我们的", "我们的"},
      {"a script line copies text",
       [](sim::Desktop& d) {
         d.start_script("clipboard 脚本 的文字\n");
         return d.wait_script();
       },
       true, win::ClipboardKind::text, "脚本 的文字", "脚本 的文字"},
      {"an image alone",
       [](sim::Desktop& d) {
         d.set_clipboard_content(std::nullopt, {"image"});
         return true;
       },
       true, win::ClipboardKind::other, "", ""},
      {"rich text with its plain text: an edit control pastes the text",
       [](sim::Desktop& d) {
         d.set_clipboard_content("粗体", {"rich text"});
         return true;
       },
       true, win::ClipboardKind::other, "", "粗体"},
      {"emptied",
       [](sim::Desktop& d) {
         d.set_clipboard_text(std::nullopt);
         return true;
       },
       true, win::ClipboardKind::empty, "", ""},
      {"held open by another application: the program's set fails",
       [](sim::Desktop& d) {
         d.set_clipboard_busy(true);
         return win::set_clipboard_text(nullptr, "不会到达");
       },
       false, win::ClipboardKind::unreadable, "", ""},
      {"released again",
       [](sim::Desktop& d) {
         d.set_clipboard_busy(false);
         return win::set_clipboard_text(nullptr, "又能用");
       },
       true, win::ClipboardKind::text, "又能用", "又能用"},
  };
  for (const CopyRow& row : rows) {
    SCOPED_TRACE(row.name);
    const win::DWORD before = win::GetClipboardSequenceNumber();
    const std::string received = desk.received_text(notes);
    EXPECT_EQ(row.copy(desk), row.advances);
    EXPECT_EQ(win::GetClipboardSequenceNumber(), row.advances ? before + 1 : before);
    const win::ClipboardReading reading = win::read_clipboard();
    EXPECT_EQ(reading.kind, row.kind);
    EXPECT_EQ(reading.text, row.text);
    desk.press("ctrl+v");
    ASSERT_TRUE(desk.settle());
    EXPECT_EQ(desk.received_text(notes).substr(received.size()), row.pasted);
  }

  std::vector<std::string> copies;
  for (const auto& event : desk.transcript("clipboard"))
    copies.push_back(event["by"].get<std::string>() + " " + event["text"].get<std::string>());
  EXPECT_EQ(copies, (std::vector<std::string>{"other 别人的文字", "program 我们的", "program 我们的",
                                              "other 脚本 的文字", "other ", "other 粗体", "other ",
                                              "program 又能用"}));
}

}  // namespace
