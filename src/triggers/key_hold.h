// Keys the user types while a choice is still on its way to the target window wait here and are
// sent again after it, in the order typed, as the program's own input. A keyboard hook takes
// every physical key event while the hold is on; the release sends them followed by a marker key,
// and the hold goes on until the marker has passed the hooks, so a key typed meanwhile cannot
// overtake the ones sent before it.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/winapi.h"

namespace triggers {

// A key-up of a code no keyboard has: the end of one sent batch.
inline constexpr win::DWORD KEY_HOLD_MARKER_VK = 0xE8;

class KeyHold {
 public:
  // --- User-interface thread ---
  // From now on the physical keys that no capture takes are held.
  void begin();
  // A key the overlay's capture took while the overlay was closing: it goes before the keys held
  // since, pressed with the modifiers of the MOD_* mask. Sent at once when nothing is held.
  void add_captured(int vk, int modifiers, int scan_code, int flags);
  // Sends what is held; holding ends once the marker has come back through the hooks.
  void release();

  // --- Any thread ---
  bool holding() const;

  // --- Hook thread: true swallows. Own input passes, except the marker ---
  bool take(win::WPARAM message, const win::KBDLLHOOKSTRUCT& key);

 private:
  // These run with mutex_ held.
  void set_holding(bool holding);
  void send_held();
  void send_now(std::vector<win::INPUT> records);

  // Every key of the desktop asks take(): while nothing is held it answers from this flag alone.
  std::atomic<bool> active_{false};  // holding_, written with it under mutex_
  mutable std::mutex mutex_;
  bool holding_ = false;
  bool released_ = false;      // release() came after the last begin()
  int markers_in_flight_ = 0;  // sent batches whose marker has not come back yet
  std::vector<win::INPUT> held_;
  std::size_t captured_end_ = 0;  // held_[0, captured_end_) came from add_captured
};

}  // namespace triggers
