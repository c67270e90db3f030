// What the hook-listener tests share: a clock the test moves, a thread-safe record of what the
// callbacks received, holding modifier keys on the simulated desktop, and bounded waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace listenertest {

// Starts well past 0.36 s, as the monotonic clock of a running system does.
struct FakeClock {
  std::atomic<double> now{100.0};
  std::function<double()> fn() {
    return [this] { return now.load(); };
  }
};

struct OverlayKey {
  int vk = 0;
  int modifiers = 0;
  int scan_code = 0;
  int flags = 0;
  bool operator==(const OverlayKey&) const = default;
};

// Callbacks run on hook threads; the test reads after the events have settled.
class Record {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  void add_key(OverlayKey key) {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<OverlayKey> keys() const {
    std::lock_guard lock(mutex_);
    return keys_;
  }
  int count(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& e : entries_) n += e == entry ? 1 : 0;
    return n;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    keys_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  std::vector<OverlayKey> keys_;
};

// Polls a condition a bounded number of times; true as soon as it holds.
inline bool eventually(const std::function<bool()>& condition, int steps = 4000) {
  for (int i = 0; i < steps; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// Presses the left modifier keys of a MOD_* mask physically, so the key state reports them.
inline void hold_modifiers(sim::Desktop& desk, int mask) {
  if ((mask & win::MOD_CONTROL) != 0) desk.key_down(win::VK_LCONTROL);
  if ((mask & win::MOD_ALT) != 0) desk.key_down(win::VK_LMENU);
  if ((mask & win::MOD_SHIFT) != 0) desk.key_down(win::VK_LSHIFT);
  if ((mask & win::MOD_WIN) != 0) desk.key_down(win::VK_LWIN);
  desk.settle();
}

inline void release_modifiers(sim::Desktop& desk) {
  for (int vk : {win::VK_LCONTROL, win::VK_LMENU, win::VK_LSHIFT, win::VK_LWIN}) desk.key_up(vk);
  desk.settle();
}

// The virtual keys of the key-ups the program sent, call by call.
inline std::vector<std::vector<int>> sent_key_ups(const sim::Desktop& desk) {
  std::vector<std::vector<int>> calls;
  for (const auto& call : desk.send_input_calls()) {
    std::vector<int> keys;
    for (const auto& input : call) {
      if (input.type == win::INPUT_KEYBOARD && (input.ki.dwFlags & win::KEYEVENTF_KEYUP) != 0 &&
          input.ki.dwExtraInfo == win::APP_INPUT_MARKER)
        keys.push_back(input.ki.wVk);
    }
    calls.push_back(keys);
  }
  return calls;
}

}  // namespace listenertest
