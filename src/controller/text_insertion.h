// Text insertion and key combinations on their way to the target window, and the keys the user
// typed meanwhile. A request prepares the clipboard and returns; the sending step,
// ACTION_SEND_DELAY_MS later, brings the target back, releases the modifiers and sends the keys,
// blocking the user-interface thread while it waits. The user's clipboard is borrowed only when
// it holds plain text or nothing, and is given back unless someone copied since. A target reads
// its paste when it gets to it, which can be late: the clipboard keeps the pasted text until the
// target has read it, or for CLIPBOARD_READ_BOUND_MS at most.
//
// One object on the user-interface thread, owned by the application; the key hold is also read
// and taken by the keyboard hook threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/focus.h"
#include "tk/interp.h"
#include "triggers/key_hold.h"

inline constexpr int ACTION_SEND_DELAY_MS = 80;          // from the request to the sending step
inline constexpr int CLIPBOARD_RESTORE_DELAY_MS = 5000;  // from the paste to the restore
inline constexpr int CLIPBOARD_READ_BOUND_MS = 2000;     // a paste not read by then is given up on
inline constexpr int CLIPBOARD_RETRY_MS = 100;           // a restore refused by a busy clipboard
inline constexpr int CLIPBOARD_RETRY_BOUND_MS = 2000;    // ... is tried again this long
inline constexpr int EXIT_FINISH_BOUND_MS = 4000;        // what is on its way at exit, at most

// One insertion's state (defined with the text insertion).
struct ClipboardInsertion;

class TextInsertion {
 public:
  // owner_window: the Tk path of the window that owns our clipboard content (its end gives the
  // user's content back). set_status reports each send; refocus_overlay gives the keyboard back
  // to the overlay when it stays open after a choice.
  TextInsertion(tk::Interp& interp, std::string owner_window,
                std::function<void(const std::string&)> set_status, std::function<void()> refocus_overlay);
  TextInsertion(const TextInsertion&) = delete;
  TextInsertion& operator=(const TextInsertion&) = delete;

  // Both return at once; the keys go out ACTION_SEND_DELAY_MS later. Handles: 0 is none.
  void insert_text(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                   bool refocus_overlay = false);
  void send_hotkey(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                   bool refocus_overlay = false);
  void cancel_clipboard_restore();
  // Puts the user's clipboard back at once, unless someone copied since (close, the root's end).
  void finish_clipboard_restore();
  // At the program's end, while the Tk loop still runs: what was chosen still goes out, and the
  // user's clipboard comes back once the target has read its paste. Then `done` runs, at once
  // when nothing is on its way, with the texts given up on after EXIT_FINISH_BOUND_MS.
  void finish(std::function<void(const std::vector<std::string>& given_up)> done);
  // The end: the user's clipboard back, no held insertion started, the held keys out.
  void close();

  // Physical keys typed while the overlay closes and its choice is delivered wait here; the
  // hook listeners share it.
  const std::shared_ptr<triggers::KeyHold>& key_hold() const { return key_hold_; }
  // End of every pump run: what was held goes out once nothing is on its way to the target.
  void release_held_keys_when_delivered();

  // --- Seams for tests ---
  // The clock and sleep of the sending step's foreground wait and pause.
  void set_wait_clock(platform::WaitClock clock) { send_wait_clock_ = std::move(clock); }
  // The pending give-back of the user's clipboard, if any.
  const std::optional<tk::Job>& restore_job() const { return clipboard_restore_job_; }

 private:
  void prepare(const std::shared_ptr<ClipboardInsertion>& insertion);
  void run_send(const std::shared_ptr<ClipboardInsertion>& insertion);
  bool send(const std::shared_ptr<ClipboardInsertion>& insertion);
  void send_combo(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                  bool refocus_overlay);
  void sent();
  void clipboard_done();
  void restore(const std::shared_ptr<ClipboardInsertion>& insertion);
  void give_back(const std::shared_ptr<ClipboardInsertion>& insertion);
  bool put_back_user_clipboard(const std::shared_ptr<ClipboardInsertion>& insertion);
  bool clipboard_still_ours(const ClipboardInsertion& insertion) const;
  bool paste_read(const ClipboardInsertion& insertion) const;
  bool take_over_saved_clipboard(ClipboardInsertion& insertion) const;
  void poll(std::optional<tk::Job>& job, std::function<bool()> done, int interval_ms, int left_ms,
            std::function<void()> then);
  void bind_restore_end();
  void schedule_refocus(bool refocus_overlay);
  void check_finished();

  // User-interface thread only.
  tk::Interp& interp_;
  const std::string owner_window_;
  std::function<void(const std::string&)> set_status_;
  std::function<void()> refocus_overlay_;
  bool closed_ = false;
  // The give-back of the user's clipboard: its wait, the target's read and the retries.
  std::optional<tk::Job> clipboard_restore_job_;
  bool restore_end_bound_ = false;  // "<Destroy>" of the owner window finishes the restore
  tk::Command restore_end_command_;
  // An insertion holds the clipboard from its request until the target has read its paste;
  // later requests wait here.
  bool clipboard_in_use_ = false;
  std::deque<std::shared_ptr<ClipboardInsertion>> held_insertions_;
  std::shared_ptr<ClipboardInsertion> unsent_;  // prepared, its keys not yet out
  std::optional<tk::Job> read_wait_job_;
  int sends_pending_ = 0;  // insertions and key combinations requested and not yet sent
  platform::WaitClock send_wait_clock_ = platform::real_wait_clock();
  // The last insertion that put its text on the clipboard, until the user's content is back:
  // a later insertion takes over what it saved.
  std::shared_ptr<ClipboardInsertion> clipboard_insertion_;
  // At the program's end.
  std::function<void(const std::vector<std::string>&)> finished_;
  std::optional<tk::Job> finish_bound_job_;

  // Shared with the hook threads (the hold guards itself).
  std::shared_ptr<triggers::KeyHold> key_hold_ = std::make_shared<triggers::KeyHold>();
};
