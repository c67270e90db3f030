// Keys the user types while a choice is still on its way to the target window wait here and are
// sent again after it, in the order typed, as the program's own input. A keyboard hook takes
// every physical key event while the hold is on; the release sends them followed by a marker key,
// and the hold goes on until the marker has passed the hooks, so a key typed meanwhile cannot
// overtake the ones sent before it. A marker that does not come back in time (another
// application's hook swallowed it, the system dropped our input) ends the hold all the same. A
// hook procedure neither allocates nor sends: taking a key fills room made beforehand, and a batch
// due when the marker comes back is sent by the hook thread's loop after the procedure has
// returned.
//
// The hold also knows the modifiers the user holds that the system does not: a capture swallowed
// their key-downs. They are pressed again, as our own input, right before the first key typed
// with them once the capture is over, so that key reaches its window as it was typed.
#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/winapi.h"
#include "triggers/hook_run.h"

namespace triggers {

// A key-up of a code no keyboard has: the end of one sent batch. Its scan code tells the batch.
inline constexpr win::DWORD KEY_HOLD_MARKER_VK = 0xE8;

// The records (one per key-down or key-up) a hold keeps in the room it makes: far more than
// anyone types while a choice is on its way.
inline constexpr std::size_t KEY_HOLD_CAPACITY = 1024;

// How long after a batch is sent its marker may take to come back before it counts as lost.
inline constexpr double KEY_HOLD_MARKER_BOUND_S = 0.5;

class KeyHold {
 public:
  KeyHold();

  // --- User-interface thread ---
  // From now on the physical keys that no capture takes are held.
  void begin();
  // A key the overlay's capture took while the overlay was closing: it goes before the keys held
  // since, pressed with the modifiers of the MOD_* mask. Sent at once when nothing is held.
  void add_captured(int vk, int modifiers, int scan_code, int flags);
  // Sends what is held; holding ends once the marker has come back through the hooks.
  void release();
  // A marker not back within KEY_HOLD_MARKER_BOUND_S of its batch is given up: the hold ends and
  // what it holds goes out as typed, in order. begin() and release() look first, too.
  void end_overdue();

  // --- Any thread ---
  bool holding() const;
  // A batch waits for send_due().
  bool work_due() const;
  // Our own keys passing now are held keys sent again: the user's keys, typed a little earlier.
  bool replaying() const;

  // --- Hook procedure: true swallows. Own input passes, except the marker ---
  // Allocates nothing and sends nothing. Past the room a key passes as typed; the room keeps a
  // place for the key-up of each key whose key-down is held, so no key is left down in the window.
  bool take(win::WPARAM message, const win::KBDLLHOOKSTRUCT& key);
  // A modifier event of the user's that a capture decided: one whose key-down it swallowed is
  // held by the user but not by the system, until its key-up. Other keys are ignored.
  void note_captured(win::DWORD vk, bool down, bool swallowed);

  // --- Hook thread's loop, after the procedure has returned (or a test driving the hold) ---
  // Sends the batch take() left due, if it is still due.
  void send_due();

  // --- Seam (set before use): seconds of the monotonic clock, read on any thread ---
  std::function<double()> clock = monotonic_seconds;

 private:
  // These run with mutex_ held.
  void set_holding(bool holding);
  bool has_room(bool down, win::DWORD vk) const;
  void hold(win::INPUT record, bool down, win::DWORD vk);
  void marker_back(win::DWORD batch);
  void give_up_overdue_marker();
  void send_held(bool with_marker);
  void press_unseen_modifiers();
  void send_now(std::vector<win::INPUT>& records);

  // Every key of the desktop asks take(): while nothing is held and no modifier is unseen it
  // answers from these two alone.
  std::atomic<bool> active_{false};  // holding_, written with it under mutex_
  // The modifiers (one bit per side-specific key, see key_hold.cpp) the user holds and the
  // system's key state lacks. Hook threads set and clear bits; a batch takes them.
  std::atomic<unsigned> unseen_{0};
  mutable std::mutex mutex_;
  bool holding_ = false;
  bool released_ = false;        // release() came after the last begin()
  win::WORD marker_sent_ = 0;    // the batch whose marker has not come back yet; 0: none
  win::WORD last_marker_ = 0;    // the last batch number given
  double marker_sent_at_ = 0.0;  // when that batch was sent, on `clock`
  std::vector<win::INPUT> held_;
  std::size_t captured_end_ = 0;        // held_[0, captured_end_) came from add_captured
  std::bitset<256> downs_held_;         // keys whose key-down is held and whose key-up is not yet
  std::atomic<bool> due_{false};        // the marker came back with keys held: send_due() sends them
  std::atomic<bool> replaying_{false};  // marker_sent_ != 0
};

}  // namespace triggers
