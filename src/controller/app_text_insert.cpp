// Text insertion and key combinations: the request prepares the clipboard and returns; the
// sending step, ACTION_SEND_DELAY_MS later, brings the target back, releases the modifiers and
// sends the keys, blocking the user-interface thread while it waits. The user's clipboard is
// borrowed only when it holds plain text or nothing, and is given back unless someone copied.
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "controller/radial_input_app.h"
#include "platform/focus.h"
#include "platform/synth_input.h"
#include "platform/winapi.h"

// One insertion's state, shared by its sending step and its restore.
struct ClipboardInsertion {
  std::string text;
  std::uint64_t hwnd = 0;
  std::uint64_t focus_hwnd = 0;
  bool refocus_overlay = false;
  std::string old_clipboard;
  bool had_text_clipboard = false;
  bool clipboard_ready = false;
  // The clipboard's sequence number just after this text went on it: while it is unchanged the
  // clipboard still holds our text, and nobody has copied since.
  win::DWORD sequence = 0;
};

namespace {

constexpr double SEND_PAUSE_S = 0.1;
constexpr int SEND_REFOCUS_MS = 180;
constexpr const char* NOT_RECEIVED_HINT = "（如果目标未收到，请用管理员权限启动本软件）";
constexpr const char* NOT_RESPONDING_HINT = "（如果目标未响应，请用管理员权限启动本软件）";

// The clipboard is set with a window of ours as its owner, as Windows asks.
win::HWND clipboard_owner(RadialInputApp& app) {
  try {
    return win::to_hwnd(std::stoull(app.interp->call({"winfo", "id", app.root}).str(), nullptr, 0));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// While an earlier insertion's text is still on the clipboard, what it saved is the user's
// content: reading the clipboard now would save our own text instead.
bool take_over_saved_clipboard(const RadialInputApp& app, ClipboardInsertion& insertion) {
  const std::shared_ptr<ClipboardInsertion>& earlier = app.clipboard_insertion;
  if (!earlier || win::GetClipboardSequenceNumber() != earlier->sequence) return false;
  insertion.old_clipboard = earlier->old_clipboard;
  insertion.had_text_clipboard = earlier->had_text_clipboard;
  return true;
}

// False when the clipboard may not be borrowed: it holds more than plain text (an image, files,
// rich text), which a text of ours would destroy, or it cannot be read.
bool save_user_clipboard(ClipboardInsertion& insertion) {
  win::ClipboardReading reading = win::read_clipboard();
  switch (reading.kind) {
    case win::ClipboardKind::text:
      insertion.old_clipboard = std::move(reading.text);
      insertion.had_text_clipboard = true;
      return true;
    case win::ClipboardKind::empty:
      return true;
    case win::ClipboardKind::other:
    case win::ClipboardKind::unreadable:
      break;
  }
  return false;
}

// Puts the saved text back, only while the clipboard still holds the inserted text. When that
// fails the text stays ours, and a later insertion takes over what this one saved.
void put_back_user_clipboard(RadialInputApp& app, const std::shared_ptr<ClipboardInsertion>& insertion) {
  const bool still_ours = win::GetClipboardSequenceNumber() == insertion->sequence;
  if (still_ours && insertion->had_text_clipboard &&
      !win::set_clipboard_text(clipboard_owner(app), insertion->old_clipboard))
    return;
  if (app.clipboard_insertion == insertion) app.clipboard_insertion.reset();
}

// Once per application: the root's "<Destroy>" puts the user's clipboard back. Tk delivers it for
// every widget inside the root too; only the root's own end counts.
void bind_restore_end(RadialInputApp& app) {
  if (app.clipboard_restore_cancel_bound) return;
  try {
    app.clipboard_restore_cancel_command = app.interp->create_command([&app](const tk::Args& args) {
      if (!args.empty() && args[0] == app.root) app.finish_clipboard_restore();
    });
    app.interp->call({"bind", app.root, "<Destroy>",
                      "+" + tk::Interp::bind_script(app.clipboard_restore_cancel_command, {"%W"})});
    app.clipboard_restore_cancel_bound = true;
  } catch (const tk::TclError&) {
    app.clipboard_restore_cancel_command.reset();  // the next insertion tries again
  }
}

void schedule_overlay_refocus(RadialInputApp& app, bool refocus_overlay) {
  if (refocus_overlay) app.interp->after(SEND_REFOCUS_MS, [&app] { app.overlay->focus_for_keys(); });
}

void restore_clipboard(RadialInputApp& app, const std::shared_ptr<ClipboardInsertion>& insertion) {
  app.clipboard_restore_job.reset();
  if (app.exiting) return;  // close has put it back already
  put_back_user_clipboard(app, insertion);
}

void start_next_held_insertion(RadialInputApp& app) {
  if (app.exiting) app.held_insertions.clear();
  if (app.held_insertions.empty()) {
    app.insertion_in_flight = false;
    return;
  }
  auto next = std::move(app.held_insertions.front());
  app.held_insertions.pop_front();
  // The target reads the clipboard when the paste reaches it: give it that time before the next
  // text replaces it. Requests meanwhile keep waiting behind this one.
  app.interp->after(ACTION_SEND_DELAY_MS, std::move(next));
}

void send_insertion(RadialInputApp& app, const std::shared_ptr<ClipboardInsertion>& insertion) {
  const bool focused = platform::wait_for_foreground(insertion->hwnd, insertion->focus_hwnd,
                                                     platform::FOREGROUND_TIMEOUT_S, app.send_wait_clock);
  platform::release_modifier_keys();
  app.send_wait_clock.sleep(SEND_PAUSE_S);
  bool ok = false;
  if (insertion->clipboard_ready) {
    ok = platform::send_key_combo("ctrl+v");
    app.cancel_clipboard_restore();
    try {
      app.clipboard_restore_job = app.interp->after(CLIPBOARD_RESTORE_DELAY_MS,
                                                    [&app, insertion] { restore_clipboard(app, insertion); });
    } catch (const tk::TclError&) {
    }
  } else {
    try {
      ok = platform::send_unicode_text(insertion->text);
    } catch (const std::invalid_argument&) {
      ok = false;  // a text that cannot be typed: nothing was sent
    }
  }
  if (ok && focused) {
    app.set_status("已输入：" + insertion->text);
  } else if (ok) {
    app.set_status("已发送输入：" + insertion->text + NOT_RECEIVED_HINT);
  } else {
    app.set_status("输入失败：无法发送按键");
  }
  schedule_overlay_refocus(app, insertion->refocus_overlay);
}

void prepare_insertion(RadialInputApp& app, const std::shared_ptr<ClipboardInsertion>& insertion) {
  app.insertion_in_flight = true;
  bind_restore_end(app);
  // A clipboard that may not be borrowed is left alone: the text is typed instead.
  if ((take_over_saved_clipboard(app, *insertion) || save_user_clipboard(*insertion)) &&
      win::set_clipboard_text(clipboard_owner(app), insertion->text)) {
    insertion->sequence = win::GetClipboardSequenceNumber();
    insertion->clipboard_ready = true;
    app.clipboard_insertion = insertion;
    // No earlier restore may run once this text is on the clipboard.
    app.cancel_clipboard_restore();
  }
  app.interp->after(ACTION_SEND_DELAY_MS, [&app, insertion] {
    try {
      send_insertion(app, insertion);
    } catch (...) {
      start_next_held_insertion(app);
      throw;
    }
    start_next_held_insertion(app);
  });
}

}  // namespace

void RadialInputApp::insert_text(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                 bool refocus_overlay) {
  auto insertion = std::make_shared<ClipboardInsertion>();
  insertion->text = text;
  insertion->hwnd = hwnd;
  insertion->focus_hwnd = focus_hwnd;
  insertion->refocus_overlay = refocus_overlay;
  // The clipboard serves one insertion from its request to its paste: a request in that span
  // waits, so that every paste delivers its own text.
  if (insertion_in_flight) {
    held_insertions.push_back([this, insertion] { prepare_insertion(*this, insertion); });
    return;
  }
  prepare_insertion(*this, insertion);
}

void RadialInputApp::cancel_clipboard_restore() {
  if (!clipboard_restore_job) return;
  try {
    clipboard_restore_job->cancel();
  } catch (...) {
  }
  clipboard_restore_job.reset();
}

void RadialInputApp::finish_clipboard_restore() {
  cancel_clipboard_restore();
  if (std::shared_ptr<ClipboardInsertion> insertion = clipboard_insertion)
    put_back_user_clipboard(*this, insertion);
}

void RadialInputApp::send_hotkey(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                 bool refocus_overlay) {
  ++hotkey_sends_pending;  // keys typed meanwhile are held until it is sent
  interp->after(ACTION_SEND_DELAY_MS, [this, text, hwnd, focus_hwnd, refocus_overlay] {
    struct Sent {
      int& pending;
      ~Sent() { --pending; }
    } sent{hotkey_sends_pending};
    const bool focused =
        platform::wait_for_foreground(hwnd, focus_hwnd, platform::FOREGROUND_TIMEOUT_S, send_wait_clock);
    platform::release_modifier_keys();
    send_wait_clock.sleep(SEND_PAUSE_S);
    std::string status;
    try {
      const bool ok = platform::send_key_combo(text);
      if (ok && focused) {
        status = "已发送快捷键：" + text;
      } else if (ok) {
        status = "已发送快捷键：" + text + NOT_RESPONDING_HINT;
      } else {
        status = "快捷键发送失败";
      }
    } catch (const std::exception& error) {
      status = std::string("快捷键发送失败：") + error.what();
    }
    set_status(status);
    schedule_overlay_refocus(*this, refocus_overlay);
  });
}
