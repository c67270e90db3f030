// The simulated desktop's clipboard, shared by the program and the other applications, checked
// against what Windows does: every copy replaces the whole content and advances the sequence
// number; a clipboard held open by another application can be neither read nor set, for as long
// as it holds it; a text offered for delayed rendering is handed over at its first read; a busy
// window reads its paste when it gets to it, and handles the keys after it only then.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

// The rows run in order on one desktop, and each starts from the clipboard the row before left
// behind.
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
         // Content without text is reported as `other` with an empty text, and a paste into a text
         // window adds nothing.
         d.set_clipboard_content(std::nullopt, {"image"});
         return true;
       },
       true, win::ClipboardKind::other, "", ""},
      {"rich text with its plain text: an edit control pastes the text",
       [](sim::Desktop& d) {
         // The reading gives `other` and no text even though plain text is there, so that the
         // richer formats are not taken for a simple text. The paste shows that the plain text is
         // available to the window.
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
         // The clipboard stays held after this row's copy, so the reading below is `unreadable`
         // and the paste adds nothing. The next row has to release it before its own set can
         // succeed.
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
    // The sequence number and the window's text are noted before the copy, so the checks measure
    // this row's effect alone. A copy moves the number by exactly one, even when the text is the
    // same as before, and a refused one leaves it as it was.
    const win::DWORD before = win::GetClipboardSequenceNumber();
    const std::string received = desk.received_text(notes);
    EXPECT_EQ(row.copy(desk), row.advances);
    EXPECT_EQ(win::GetClipboardSequenceNumber(), row.advances ? before + 1 : before);
    const win::ClipboardReading reading = win::read_clipboard();
    EXPECT_EQ(reading.kind, row.kind);
    EXPECT_EQ(reading.text, row.text);
    desk.press("ctrl+v");
    ASSERT_TRUE(desk.settle());
    // The window's text keeps growing from row to row; cutting off the earlier length leaves what
    // this paste added.
    EXPECT_EQ(desk.received_text(notes).substr(received.size()), row.pasted);
  }

  // Nine rows give eight entries, since the refused copy leaves none. Copies without text are
  // listed with an empty one, and a script line counts as another application's copy.
  std::vector<std::string> copies;
  for (const auto& event : desk.transcript("clipboard"))
    copies.push_back(event["by"].get<std::string>() + " " + event["text"].get<std::string>());
  EXPECT_EQ(copies, (std::vector<std::string>{"other 别人的文字", "program 我们的", "program 我们的",
                                              "other 脚本 的文字", "other ", "other 粗体", "other ",
                                              "program 又能用"}));
}

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Tries until `attempt` succeeds, 1 ms apart, for a generous bound; the time it took.
std::optional<milliseconds> time_until(const std::function<bool()>& attempt) {
  const auto start = SteadyClock::now();
  for (int step = 0; step < 10000; ++step) {
    if (attempt()) return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start);
    std::this_thread::sleep_for(milliseconds(1));
  }
  return std::nullopt;
}

struct HoldRow {
  const char* name;
  milliseconds span;
};

TEST(SimClipboard, HeldOpenFromTheProgramsNextUse_RefusesItForTheSpan_ThenLetsItIn) {
  sim::Desktop desk;
  for (const HoldRow& row : {HoldRow{"20 ms", milliseconds(20)}, HoldRow{"100 ms", milliseconds(100)},
                             HoldRow{"300 ms", milliseconds(300)}}) {
    SCOPED_TRACE(row.name);
    desk.set_clipboard_text("别人的");
    const win::DWORD sequence = win::GetClipboardSequenceNumber();
    // This only arms the hold; the span starts running at the program's next clipboard use, which
    // is the refused set below.
    desk.hold_clipboard_open_at_next_use(row.span);
    // Taken before the set that starts the hold. The time measured from here can therefore be no
    // shorter than the time since the hold began, and the lower bound on the span cannot fail
    // through a slow machine.
    const auto start = SteadyClock::now();
    // As OpenClipboard fails while another window has the clipboard open.
    EXPECT_FALSE(win::set_clipboard_text(nullptr, "我们的"));
    EXPECT_EQ(win::GetClipboardSequenceNumber(), sequence) << "a refused set changes nothing";
    ASSERT_TRUE(time_until([] { return win::set_clipboard_text(nullptr, "我们的"); }));
    EXPECT_GE(SteadyClock::now() - start, row.span) << "not let in before the other application closed it";
    EXPECT_EQ(desk.clipboard_text(), "我们的");
  }
}

TEST(SimClipboard, ScriptedHoldOpen_StartsAtItsLine) {
  sim::Desktop desk;
  // The first line gives the clipboard a known text before the second one holds it open, so the
  // test can see at the end that the hold changed nothing.
  desk.start_script("clipboard 别人的\nclipboardopen 1500\n");
  ASSERT_TRUE(desk.wait_script());
  // Both the offer and the read have to be tried within the 1500 ms hold, which is long enough to
  // leave room for a slow start.
  EXPECT_FALSE(win::offer_clipboard_text("我们的"));
  EXPECT_EQ(win::read_clipboard().kind, win::ClipboardKind::unreadable);
  ASSERT_TRUE(time_until([] { return win::read_clipboard().kind == win::ClipboardKind::text; }));
  EXPECT_EQ(win::read_clipboard().text, "别人的");
}

TEST(SimClipboard, OfferedText_IsReadByTheFirstPaste_WhichTheProgramLearns) {
  sim::Desktop desk;
  const win::HWND notes = desk.create_window("notes");
  desk.activate(notes);
  ASSERT_TRUE(win::offer_clipboard_text("甲"));
  const win::ClipboardOffer offered = win::clipboard_offer();
  EXPECT_FALSE(offered.read);
  // The offer itself counts as a copy and takes a sequence number, although its text has not been
  // handed over yet. Reading that text later must not advance the number, or the program would
  // take its own paste for someone else's copy.
  EXPECT_EQ(offered.sequence, win::GetClipboardSequenceNumber());
  desk.press("ctrl+v");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(notes), "甲");
  EXPECT_TRUE(win::clipboard_offer().read);
  EXPECT_EQ(win::GetClipboardSequenceNumber(), offered.sequence) << "the rendering is no new copy";
  // The second paste gets the text that was already rendered, so the window receives it twice
  // while the transcript shows one read.
  desk.press("ctrl+v");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(notes), "甲甲");
  EXPECT_EQ(desk.transcript("clipboard_read").size(), 1u) << "rendered once, at the first read";

  ASSERT_TRUE(win::offer_clipboard_text("乙"));
  // Another application's copy replaces the offer before a window asks for it. The next paste
  // delivers that other text, and the offer has to stay unread.
  desk.set_clipboard_text("别人的");
  desk.press("ctrl+v");
  ASSERT_TRUE(desk.settle());
  EXPECT_FALSE(win::clipboard_offer().read) << "replaced before anyone read it";
  EXPECT_EQ(desk.received_text(notes), "甲甲别人的");
}

struct LateRow {
  const char* name;
  milliseconds delay;
};

TEST(SimTargets, BusyWindow_ReadsItsPasteLate_AndHandlesTheKeysAfterItOnlyThen) {
  sim::Desktop desk;
  for (const LateRow& row : {LateRow{"20 ms", milliseconds(20)}, LateRow{"150 ms", milliseconds(150)},
                             LateRow{"300 ms", milliseconds(300)}}) {
    SCOPED_TRACE(row.name);
    // Each delay gets a window of its own, so text and key combinations from the row before do not
    // mix into the expected values.
    sim::Desktop::WindowSpec spec;
    spec.name = std::string("busy ") + row.name;
    spec.paste_delay = row.delay;
    const win::HWND busy = desk.create_window(spec);
    desk.activate(busy);
    ASSERT_TRUE(win::offer_clipboard_text("甲"));
    const auto start = SteadyClock::now();
    desk.press("ctrl+v");
    // Pressed while the paste is still waiting in the window. The expected "甲x" shows that the
    // window handles its input in order and does not let the later key overtake the paste.
    desk.press("x");
    ASSERT_TRUE(desk.settle());
    // Being settled does not mean that a busy window has done its paste, so the read is polled
    // for. The time is measured from before the key press and must cover at least the window's
    // delay.
    const auto read = time_until([] { return win::clipboard_offer().read; });
    ASSERT_TRUE(read);
    EXPECT_GE(SteadyClock::now() - start, row.delay);
    // The read happens before the window is through with its waiting input, so the received text
    // is compared only when nothing late is left.
    ASSERT_TRUE(time_until([&] { return !desk.handling_late_input(busy); }));
    EXPECT_EQ(desk.received_text(busy), "甲x") << "the key typed after the paste comes after it";
    EXPECT_EQ(desk.received_combos(busy), std::vector<std::string>{"ctrl+v"});
  }
}

TEST(SimTargets, BusyWindow_PastesWhatTheClipboardHoldsWhenItGetsToThePaste) {
  sim::Desktop desk;
  sim::Desktop::WindowSpec spec;
  spec.name = "remote";
  // The delay of a second leaves ample time to replace the offer between the key press and the
  // window's read of the clipboard.
  spec.paste_delay = milliseconds(1000);
  const win::HWND remote = desk.create_window(spec);
  desk.activate(remote);
  ASSERT_TRUE(win::offer_clipboard_text("甲"));
  desk.press("ctrl+v");
  ASSERT_TRUE(desk.settle());
  ASSERT_TRUE(win::offer_clipboard_text("乙"));  // long before the window reads its paste
  // The window looks at the clipboard when it gets to the paste, not when the key was pressed: it
  // receives 乙, and 甲 is lost because its offer was replaced before being read.
  ASSERT_TRUE(time_until([&] { return !desk.handling_late_input(remote); }));
  EXPECT_EQ(desk.received_text(remote), "乙");
}

}  // namespace
