// Keys the user types while a choice is still on its way to the target window wait here and are
// sent again after it, in the order typed, as the program's own input. A keyboard hook takes
// every physical key event while the hold is on; the release sends them followed by a marker key,
// and the hold goes on until the marker has passed the hooks, so a key typed meanwhile cannot
// overtake the ones sent before it. A hook procedure neither allocates nor sends: taking a key
// fills room made beforehand, and a batch due when the marker comes back is sent by the hook
// thread's loop after the procedure has returned.
#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/winapi.h"

namespace triggers {

// A key-up of a code no keyboard has: the end of one sent batch.
inline constexpr win::DWORD KEY_HOLD_MARKER_VK = 0xE8;

// The records (one per key-down or key-up) a hold keeps in the room begin() makes: far more than
// anyone types while a choice is on its way.
inline constexpr std::size_t KEY_HOLD_CAPACITY = 1024;

class KeyHold {
 public:
  // --- User-interface thread ---
  // From now on the physical keys that no capture takes are held. Makes the room they take.
  void begin();
  // A key the overlay's capture took while the overlay was closing: it goes before the keys held
  // since, pressed with the modifiers of the MOD_* mask. Sent at once when nothing is held.
  void add_captured(int vk, int modifiers, int scan_code, int flags);
  // Sends what is held; holding ends once the marker has come back through the hooks.
  void release();

  // --- Any thread ---
  bool holding() const;
  // A batch waits for send_due().
  bool work_due() const;

  // --- Hook procedure: true swallows. Own input passes, except the marker ---
  // Allocates nothing and sends nothing. Past the room begin() made a key passes as typed; the
  // room keeps a place for the key-up of each key whose key-down is held, so no key is left
  // down in the window.
  bool take(win::WPARAM message, const win::KBDLLHOOKSTRUCT& key);

  // --- Hook thread's loop, after the procedure has returned (or a test driving the hold) ---
  // Sends the batch take() left due, if it is still due.
  void send_due();

 private:
  // These run with mutex_ held.
  void set_holding(bool holding);
  bool has_room(bool down, win::DWORD vk) const;
  void hold(win::INPUT record, bool down, win::DWORD vk);
  void send_held();
  void send_now(std::vector<win::INPUT>& records);

  // Every key of the desktop asks take(): while nothing is held it answers from this flag alone.
  std::atomic<bool> active_{false};  // holding_, written with it under mutex_
  mutable std::mutex mutex_;
  bool holding_ = false;
  bool released_ = false;      // release() came after the last begin()
  int markers_in_flight_ = 0;  // sent batches whose marker has not come back yet
  std::vector<win::INPUT> held_;
  std::size_t captured_end_ = 0;  // held_[0, captured_end_) came from add_captured
  std::bitset<256> downs_held_;   // keys whose key-down is held and whose key-up is not yet
  std::atomic<bool> due_{false};  // the marker came back with keys held: send_due() sends them
};

}  // namespace triggers
