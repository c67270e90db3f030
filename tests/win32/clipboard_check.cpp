// The real clipboard under Windows (or Wine): text set by the program reads back as plain text
// with Windows line ends, and every set advances the sequence number, even of the same text; an
// offered text is handed over only at its first read, which the program is told of.
#include <gtest/gtest.h>

#include <string>

#include "platform/winapi.h"
#include "support/tk_fixture.h"

namespace {

class Win32Clipboard : public testsupport::TkTest {
 protected:
  win::HWND owner() {
    return win::to_hwnd(std::stoull(interp().call({"winfo", "id", "."}).str(), nullptr, 0));
  }
};

TEST_F(Win32Clipboard, SetTextReadsBack_AndEverySetAdvancesTheSequence) {
  const win::DWORD before = win::GetClipboardSequenceNumber();
  ASSERT_TRUE(win::set_clipboard_text(owner(), "甲\n乙\r\n丙"));
  const win::DWORD after_first = win::GetClipboardSequenceNumber();
  EXPECT_NE(after_first, before);
  win::ClipboardReading reading = win::read_clipboard();
  EXPECT_EQ(reading.kind, win::ClipboardKind::text);
  EXPECT_EQ(reading.text, "甲\r\n乙\r\n丙") << "a lone LF becomes CR LF; CR LF stays";

  ASSERT_TRUE(win::set_clipboard_text(owner(), reading.text));
  EXPECT_NE(win::GetClipboardSequenceNumber(), after_first) << "the same text again is a new copy";
  reading = win::read_clipboard();
  EXPECT_EQ(reading.text, "甲\r\n乙\r\n丙") << "what was read goes back unchanged";
}

struct OfferRow {
  const char* name;
  bool read_first;  // an application reads it before the offer ends
};

TEST_F(Win32Clipboard, OfferedText_IsRenderedAtItsFirstRead_AndStaysWhenTheOfferEnds) {
  for (const OfferRow& row : {OfferRow{"read, then the offer ends", true}, OfferRow{"never read", false}}) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(win::offer_clipboard_text("甲\n乙"));
    EXPECT_FALSE(win::clipboard_offer().read);
    EXPECT_EQ(win::clipboard_offer().sequence, win::GetClipboardSequenceNumber());
    if (row.read_first) {
      // Our own read asks our own window: WM_RENDERFORMAT runs inside it.
      const win::ClipboardReading reading = win::read_clipboard();
      EXPECT_EQ(reading.kind, win::ClipboardKind::text);
      EXPECT_EQ(reading.text, "甲\r\n乙");
      EXPECT_TRUE(win::clipboard_offer().read);
      EXPECT_EQ(win::clipboard_offer().sequence, win::GetClipboardSequenceNumber());
    }
    win::complete_clipboard_offer();
    EXPECT_EQ(win::read_clipboard().text, "甲\r\n乙") << "the text outlives the offer's window";
  }
}

}  // namespace
