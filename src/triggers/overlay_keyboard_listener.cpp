/*
 * Decides for each keyboard event from a low-level hook whether the overlay captures it, and keeps
 * that decision running on a HookRun. The decision works only on the callbacks and key state
 * handed to it, so a hook run and the direct call share the same code while each has its own
 * state. The key hold's batches are not sent during the decision: they are left due and sent once
 * it has returned.
 */
#include "triggers/overlay_keyboard_listener.h"

#include <utility>

#include "triggers/hotkey_listener.h"

namespace triggers {

bool decide_overlay_key_event(const OverlayKeyboardListener::Callbacks& callbacks,
                              OverlayKeyboardListener::KeyState& state, win::WPARAM message,
                              const win::KBDLLHOOKSTRUCT* event) noexcept {
  try {
    const bool active = callbacks.is_active && callbacks.is_active();
    const bool down = is_key_down_message(message);
    if (!down && !is_key_up_message(message)) return false;
    const bool own = is_own_key_input(event->flags, event->dwExtraInfo);
    // A change in either direction clears the modifiers, so those followed outside the overlay do
    // not leak into a capture or back out. keys_down is kept, so a key already held when capture
    // begins is reported as a repeat.
    if (active != state.capturing) {
      state.capturing = active;
      state.modifiers.reset();
    }
    // The bitset covers codes 0 to 255; test() and set() throw on a larger index.
    const bool tracked = event->vkCode < state.keys_down.size();
    bool swallow = false;
    if (!active || own) {
      // The hold sees our own keys too: its marker ends it. A key the other hook captures for
      // the overlay after this one (hooks run in the order they were installed) is not the hold's.
      const bool held_elsewhere = !own && !active && callbacks.holds_keyboard && callbacks.holds_keyboard();
      swallow = !held_elsewhere && callbacks.key_hold && callbacks.key_hold->take(message, *event);
    } else {
      const bool repeat = down && tracked && state.keys_down.test(event->vkCode);
      if (down && callbacks.on_key)
        callbacks.on_key(CapturedKey{static_cast<int>(event->vkCode), state.modifiers.mask(),
                                     static_cast<int>(event->scanCode), static_cast<int>(event->flags),
                                     event->time, repeat, cursor_now()});
      // Key-ups are swallowed as well, though only key-downs are reported.
      swallow = true;
      if (callbacks.key_hold) callbacks.key_hold->note_captured(event->vkCode, down, swallow);
    }
    state.modifiers.observe(event->vkCode, down, own, swallow);
    // Set after the repeat test above, so the first key-down reads false and the next one without
    // a key-up reads true. Own input is left out, or a synthesized key-up would clear a key the
    // user still holds.
    if (!own && tracked) state.keys_down.set(event->vkCode, down);
    return swallow;
  } catch (...) {
    // A failing predicate or callback passes the event on.
    return false;
  }
}

OverlayKeyboardListener::OverlayKeyboardListener(IsActive is_active, OnKey on_key, OnStatus on_status,
                                                 std::shared_ptr<KeyHold> key_hold, IsActive holds_keyboard)
    : callbacks_(std::make_shared<const Callbacks>(Callbacks{std::move(is_active), std::move(on_key),
                                                             std::move(on_status), std::move(key_hold),
                                                             std::move(holds_keyboard)})) {}

OverlayKeyboardListener::~OverlayKeyboardListener() {
  stop();
}

void OverlayKeyboardListener::start() {
  stop();
  HookRun::Handlers handlers;
  handlers.hook_kind = win::WH_KEYBOARD_LL;
  // The handlers hold shared pointers instead of this, so they do not depend on the listener's
  // lifetime. Each start gets a fresh KeyState.
  handlers.decide = [callbacks = callbacks_, state = std::make_shared<KeyState>()](win::WPARAM message,
                                                                                   win::LPARAM event) {
    const bool swallow = decide_overlay_key_event(*callbacks, *state, message,
                                                  reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event));
    return HookVerdict{swallow, callbacks->key_hold && callbacks->key_hold->work_due()};
  };
  handlers.due_work = [callbacks = callbacks_] {
    if (callbacks->key_hold) callbacks->key_hold->send_due();
  };
  handlers.refused = [callbacks = callbacks_](win::DWORD error) {
    if (callbacks->on_status) callbacks->on_status("键盘监听启动失败（错误 " + std::to_string(error) + "）");
  };
  run_ = HookRun::start(std::move(handlers));
}

void OverlayKeyboardListener::stop() {
  // Cleared before the early return, so that it is also reset when no run exists.
  direct_state_ = KeyState{};
  if (!run_) return;
  run_->stop();
  run_.reset();
}

win::DWORD OverlayKeyboardListener::thread_id() const {
  return run_ ? run_->thread_id() : 0;
}

bool OverlayKeyboardListener::handle_keyboard_event(win::WPARAM message, win::DWORD vk, win::DWORD scan_code,
                                                    win::DWORD flags, win::ULONG_PTR extra_info) noexcept {
  const win::KBDLLHOOKSTRUCT event{vk, scan_code, flags, 0, extra_info};
  const bool swallow = decide_overlay_key_event(*callbacks_, direct_state_, message, &event);
  try {
    if (callbacks_->key_hold) callbacks_->key_hold->send_due();
  } catch (...) {
    // Sent as far as it went, as from a run's loop.
  }
  return swallow;
}

}  // namespace triggers
