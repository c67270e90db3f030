// The keyboard capture for the overlay whenever the hotkey hook does not capture it itself: a
// low-level keyboard hook, from start-up to shutdown, that swallows every key but the program's
// own while its activity predicate holds, and reports each key-down.
#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <string>

#include "platform/winapi.h"
#include "triggers/captured_key.h"
#include "triggers/hook_run.h"
#include "triggers/key_hold.h"
#include "triggers/modifier_tracker.h"

namespace triggers {

class OverlayKeyboardListener {
 public:
  using IsActive = std::function<bool()>;
  using OnKey = std::function<void(const CapturedKey& key)>;
  using OnStatus = std::function<void(const std::string& text)>;

  // holds_keyboard: the overlay holds the keyboard, whichever hook captures it; while it does,
  // no key is the hold's. None: while this listener captures.
  OverlayKeyboardListener(IsActive is_active, OnKey on_key, OnStatus on_status,
                          std::shared_ptr<KeyHold> key_hold = {}, IsActive holds_keyboard = {});
  ~OverlayKeyboardListener();
  OverlayKeyboardListener(const OverlayKeyboardListener&) = delete;
  OverlayKeyboardListener& operator=(const OverlayKeyboardListener&) = delete;

  // --- User-interface thread ---
  // Stops a running thread first; reports nothing on success.
  void start();
  void stop();
  win::DWORD thread_id() const;

  // --- A test, outside a hook thread ---
  // The decision for one HC_ACTION event: true swallows. The predicate is asked first, for
  // every event, before the message is looked at. The hold's batch left due is sent afterwards,
  // as a run's loop does after its procedure.
  bool handle_keyboard_event(win::WPARAM message, win::DWORD vk, win::DWORD scan_code, win::DWORD flags,
                             win::ULONG_PTR extra_info) noexcept;

  struct Callbacks {
    IsActive is_active;
    OnKey on_key;
    OnStatus on_status;
    std::shared_ptr<KeyHold> key_hold;  // none: nothing is held
    IsActive holds_keyboard;
  };

  // What the decision keeps from one key event to the next; one per run, hook thread only.
  struct KeyState {
    ModifierTracker modifiers;
    // The user's keys that are down: a key-down of one of them is a held key repeating.
    std::bitset<256> keys_down;
    bool capturing = false;  // the predicate held at the last event
  };

 private:
  // --- Written by the constructor, then only read (also by runs) ---
  std::shared_ptr<const Callbacks> callbacks_;

  // --- User-interface thread only ---
  std::shared_ptr<HookRun> run_;
  KeyState direct_state_;  // for handle_keyboard_event called outside a hook thread
};

// Sends nothing and allocates nothing itself (the callbacks are the owner's): a batch of the
// hold is left due for the loop.
bool decide_overlay_key_event(const OverlayKeyboardListener::Callbacks& callbacks,
                              OverlayKeyboardListener::KeyState& state, win::WPARAM message,
                              const win::KBDLLHOOKSTRUCT* event) noexcept;

}  // namespace triggers
