// Text insertion and key combinations (see text_insertion.h).
#include "controller/text_insertion.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
  bool read_given_up = false;  // its paste was not read within CLIPBOARD_READ_BOUND_MS
};

namespace {

constexpr double SEND_PAUSE_S = 0.1;
constexpr int READ_POLL_MS = 20;
constexpr int SEND_REFOCUS_MS = 180;
constexpr const char* NOT_RECEIVED_HINT = "（如果目标未收到，请用管理员权限启动本软件）";
constexpr const char* NOT_RESPONDING_HINT = "（如果目标未响应，请用管理员权限启动本软件）";

// The clipboard is set with a window of ours as its owner, as Windows asks.
win::HWND clipboard_owner(tk::Interp& interp, const std::string& window) {
  try {
    return win::to_hwnd(std::stoull(interp.call({"winfo", "id", window}).str(), nullptr, 0));
  } catch (const std::exception&) {
    return nullptr;
  }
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

}  // namespace

// While the clipboard holds the text of the last insertion that put one there, and nobody has
// copied since.
bool TextInsertion::clipboard_still_ours(const ClipboardInsertion& insertion) const {
  return clipboard_insertion_.get() == &insertion &&
         win::GetClipboardSequenceNumber() == win::clipboard_offer().sequence;
}

// The target has read the pasted text, or the clipboard no longer holds it.
bool TextInsertion::paste_read(const ClipboardInsertion& insertion) const {
  return !clipboard_still_ours(insertion) || win::clipboard_offer().read;
}

// While an earlier insertion's text is still on the clipboard, what it saved is the user's
// content: reading the clipboard now would save our own text instead.
bool TextInsertion::take_over_saved_clipboard(ClipboardInsertion& insertion) const {
  const std::shared_ptr<ClipboardInsertion>& earlier = clipboard_insertion_;
  if (!earlier || !clipboard_still_ours(*earlier)) return false;
  insertion.old_clipboard = earlier->old_clipboard;
  insertion.had_text_clipboard = earlier->had_text_clipboard;
  return true;
}

// Puts the saved text back, only while the clipboard still holds the inserted text. False while
// another application holds the clipboard open: the text stays ours, and a later insertion
// takes over what this one saved.
bool TextInsertion::put_back_user_clipboard(const std::shared_ptr<ClipboardInsertion>& insertion) {
  if (clipboard_still_ours(*insertion) && insertion->had_text_clipboard &&
      !win::set_clipboard_text(clipboard_owner(interp_, owner_window_), insertion->old_clipboard))
    return false;
  if (clipboard_insertion_ == insertion) clipboard_insertion_.reset();
  return true;
}

// Runs `then` once `done` holds, or when it still does not after checks every interval_ms for
// left_ms; the pending check is kept in `job`, so cancelling it ends the wait.
void TextInsertion::poll(std::optional<tk::Job>& job, std::function<bool()> done, int interval_ms,
                         int left_ms, std::function<void()> then) {
  if (done() || left_ms <= 0) {
    job.reset();
    then();
    return;
  }
  job = interp_.after(interval_ms, [this, &job, done = std::move(done), interval_ms, left_ms,
                                    then = std::move(then)]() mutable {
    poll(job, std::move(done), interval_ms, left_ms - interval_ms, std::move(then));
  });
}

// Once: the owner window's "<Destroy>" puts the user's clipboard back. Tk delivers it for every
// widget inside the window too; only the window's own end counts.
void TextInsertion::bind_restore_end() {
  if (restore_end_bound_) return;
  try {
    restore_end_command_ = interp_.create_command([this](const tk::Args& args) {
      if (!args.empty() && args[0] == owner_window_) finish_clipboard_restore();
    });
    interp_.call(
        {"bind", owner_window_, "<Destroy>", "+" + tk::Interp::bind_script(restore_end_command_, {"%W"})});
    restore_end_bound_ = true;
  } catch (const tk::TclError&) {
    restore_end_command_.reset();  // the next insertion tries again
  }
}

void TextInsertion::schedule_refocus(bool refocus_overlay) {
  if (refocus_overlay && refocus_overlay_) interp_.after(SEND_REFOCUS_MS, [this] { refocus_overlay_(); });
}

void TextInsertion::restore(const std::shared_ptr<ClipboardInsertion>& insertion) {
  clipboard_restore_job_.reset();
  if (closed_) return;  // close has put it back already
  give_back(insertion);
}

// A target that has not read its paste yet would paste the user's text: it gets the rest of its
// time first. A clipboard that another application holds open is tried again.
void TextInsertion::give_back(const std::shared_ptr<ClipboardInsertion>& insertion) {
  poll(
      clipboard_restore_job_,
      [this, insertion] { return insertion->read_given_up || paste_read(*insertion); }, READ_POLL_MS,
      CLIPBOARD_READ_BOUND_MS,
      [this, insertion] {
        poll(
            clipboard_restore_job_, [this, insertion] { return put_back_user_clipboard(insertion); },
            CLIPBOARD_RETRY_MS, CLIPBOARD_RETRY_BOUND_MS, [this] { check_finished(); });
      });
}

// The keys of a request are out (or it failed on the way): the held keys may follow.
void TextInsertion::sent() {
  --sends_pending_;
  check_finished();
}

// The clipboard is free for the next insertion.
void TextInsertion::clipboard_done() {
  unsent_.reset();
  clipboard_in_use_ = false;
  if (closed_) held_insertions_.clear();
  if (!held_insertions_.empty()) {
    const std::shared_ptr<ClipboardInsertion> next = std::move(held_insertions_.front());
    held_insertions_.pop_front();
    prepare(next);
    return;
  }
  if (finished_ && clipboard_insertion_) {
    cancel_clipboard_restore();  // at the end the user's text comes back without its delay
    give_back(clipboard_insertion_);
  }
  check_finished();
}

bool TextInsertion::send(const std::shared_ptr<ClipboardInsertion>& insertion) {
  const bool focused = platform::wait_for_foreground(insertion->hwnd, insertion->focus_hwnd,
                                                     platform::FOREGROUND_TIMEOUT_S, send_wait_clock_);
  platform::release_modifier_keys();
  send_wait_clock_.sleep(SEND_PAUSE_S);
  bool ok = false;
  if (insertion->clipboard_ready) {
    ok = platform::send_key_combo("ctrl+v");
    cancel_clipboard_restore();
    try {
      clipboard_restore_job_ =
          interp_.after(CLIPBOARD_RESTORE_DELAY_MS, [this, insertion] { restore(insertion); });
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
    set_status_("已输入：" + insertion->text);
  } else if (ok) {
    set_status_("已发送输入：" + insertion->text + NOT_RECEIVED_HINT);
  } else {
    set_status_("输入失败：无法发送按键");
  }
  schedule_refocus(insertion->refocus_overlay);
  return ok && insertion->clipboard_ready;
}

void TextInsertion::run_send(const std::shared_ptr<ClipboardInsertion>& insertion) {
  bool pasted = false;
  try {
    pasted = send(insertion);
  } catch (...) {
    sent();
    clipboard_done();
    throw;
  }
  unsent_.reset();
  sent();
  if (!pasted) {
    clipboard_done();
    return;
  }
  // The next text waits until the target has read this one.
  poll(
      read_wait_job_, [this, insertion] { return paste_read(*insertion); }, READ_POLL_MS,
      CLIPBOARD_READ_BOUND_MS,
      [this, insertion] {
        insertion->read_given_up = !paste_read(*insertion);
        clipboard_done();
      });
}

void TextInsertion::prepare(const std::shared_ptr<ClipboardInsertion>& insertion) {
  clipboard_in_use_ = true;
  unsent_ = insertion;
  try {
    bind_restore_end();
    // A clipboard that may not be borrowed is left alone: the text is typed instead.
    if ((take_over_saved_clipboard(*insertion) || save_user_clipboard(*insertion)) &&
        win::offer_clipboard_text(insertion->text)) {
      insertion->clipboard_ready = true;
      clipboard_insertion_ = insertion;
      // No earlier restore may run once this text is on the clipboard.
      cancel_clipboard_restore();
    }
    interp_.after(ACTION_SEND_DELAY_MS, [this, insertion] { run_send(insertion); });
  } catch (...) {
    // Nothing of it stays on its way: the insertions after it and the held keys go on.
    sent();
    clipboard_done();
    throw;
  }
}

TextInsertion::TextInsertion(tk::Interp& interp, std::string owner_window,
                             std::function<void(const std::string&)> set_status,
                             std::function<void()> refocus_overlay)
    : interp_(interp),
      owner_window_(std::move(owner_window)),
      set_status_(std::move(set_status)),
      refocus_overlay_(std::move(refocus_overlay)) {}

void TextInsertion::insert_text(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                bool refocus_overlay) {
  auto insertion = std::make_shared<ClipboardInsertion>();
  insertion->text = text;
  insertion->hwnd = hwnd;
  insertion->focus_hwnd = focus_hwnd;
  insertion->refocus_overlay = refocus_overlay;
  ++sends_pending_;
  // The clipboard serves one insertion from its request until its paste is read: a request in
  // that span waits, so that every paste delivers its own text.
  if (clipboard_in_use_) {
    held_insertions_.push_back(insertion);
    return;
  }
  prepare(insertion);
}

void TextInsertion::cancel_clipboard_restore() {
  if (!clipboard_restore_job_) return;
  try {
    clipboard_restore_job_->cancel();
  } catch (...) {
  }
  clipboard_restore_job_.reset();
}

void TextInsertion::finish_clipboard_restore() {
  cancel_clipboard_restore();
  if (std::shared_ptr<ClipboardInsertion> insertion = clipboard_insertion_)
    put_back_user_clipboard(insertion);
}

void TextInsertion::finish(std::function<void(const std::vector<std::string>&)> done) {
  finished_ = std::move(done);
  finish_bound_job_ = interp_.after(EXIT_FINISH_BOUND_MS, [this] {
    finish_bound_job_.reset();
    std::vector<std::string> given_up;
    if (unsent_) given_up.push_back(unsent_->text);
    for (const auto& held : held_insertions_) given_up.push_back(held->text);
    const auto report = std::move(finished_);
    finished_ = nullptr;
    report(given_up);
  });
  if (!clipboard_in_use_ && clipboard_insertion_) {
    cancel_clipboard_restore();
    give_back(clipboard_insertion_);
  }
  check_finished();
}

void TextInsertion::check_finished() {
  if (!finished_ || sends_pending_ > 0 || clipboard_in_use_ || clipboard_restore_job_) return;
  if (finish_bound_job_) finish_bound_job_->cancel();
  finish_bound_job_.reset();
  const auto report = std::move(finished_);
  finished_ = nullptr;
  report({});
}

void TextInsertion::close() {
  closed_ = true;
  held_insertions_.clear();
  for (std::optional<tk::Job>* job : {&read_wait_job_, &finish_bound_job_}) {
    if (*job) (*job)->cancel();
    job->reset();
  }
  finished_ = nullptr;
  finish_clipboard_restore();
  win::complete_clipboard_offer();  // an unread text we leave on the clipboard stays readable
}

void TextInsertion::release_held_keys_when_delivered() {
  if (!key_hold_->holding()) return;
  if (sends_pending_ > 0) return;
  key_hold_->release();
}

void TextInsertion::send_combo(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                               bool refocus_overlay) {
  const bool focused =
      platform::wait_for_foreground(hwnd, focus_hwnd, platform::FOREGROUND_TIMEOUT_S, send_wait_clock_);
  platform::release_modifier_keys();
  send_wait_clock_.sleep(SEND_PAUSE_S);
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
  set_status_(status);
  schedule_refocus(refocus_overlay);
}

void TextInsertion::send_hotkey(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                bool refocus_overlay) {
  ++sends_pending_;  // keys typed meanwhile are held until it is sent
  try {
    interp_.after(ACTION_SEND_DELAY_MS, [this, text, hwnd, focus_hwnd, refocus_overlay] {
      try {
        send_combo(text, hwnd, focus_hwnd, refocus_overlay);
      } catch (...) {
        sent();
        throw;
      }
      sent();
    });
  } catch (...) {
    sent();
    throw;
  }
}
