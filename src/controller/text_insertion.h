// Text insertion and key combinations on their way to the target window, and the keys the user
// typed meanwhile. A request prepares the clipboard and returns; the sending step,
// ACTION_SEND_DELAY_MS later, brings the target back, releases the modifiers and sends the keys,
// blocking the user-interface thread while it waits. The user's clipboard is borrowed only when
// it holds plain text or nothing, and is given back unless someone copied since.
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

#include "platform/focus.h"
#include "tk/interp.h"
#include "triggers/key_hold.h"

inline constexpr int ACTION_SEND_DELAY_MS = 80;          // from the request to the sending step
inline constexpr int CLIPBOARD_RESTORE_DELAY_MS = 5000;  // from the paste to the restore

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
  // At the program's end: the user's clipboard back, no held insertion started, the held keys out.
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
  void send(const std::shared_ptr<ClipboardInsertion>& insertion);
  void start_next_held();
  void restore(const std::shared_ptr<ClipboardInsertion>& insertion);
  void put_back_user_clipboard(const std::shared_ptr<ClipboardInsertion>& insertion);
  bool take_over_saved_clipboard(ClipboardInsertion& insertion) const;
  void bind_restore_end();
  void schedule_refocus(bool refocus_overlay);

  // User-interface thread only.
  tk::Interp& interp_;
  const std::string owner_window_;
  std::function<void(const std::string&)> set_status_;
  std::function<void()> refocus_overlay_;
  bool closed_ = false;
  std::optional<tk::Job> clipboard_restore_job_;
  bool restore_end_bound_ = false;  // "<Destroy>" of the owner window finishes the restore
  tk::Command restore_end_command_;
  // An insertion holds the clipboard from its request to its paste; later requests wait here.
  bool insertion_in_flight_ = false;
  std::deque<std::function<void()>> held_insertions_;
  int hotkey_sends_pending_ = 0;  // key combinations requested and not yet sent
  platform::WaitClock send_wait_clock_ = platform::real_wait_clock();
  // The last insertion that put its text on the clipboard, until the user's content is back:
  // a later insertion takes over what it saved.
  std::shared_ptr<ClipboardInsertion> clipboard_insertion_;

  // Shared with the hook threads (the hold guards itself).
  std::shared_ptr<triggers::KeyHold> key_hold_ = std::make_shared<triggers::KeyHold>();
};
