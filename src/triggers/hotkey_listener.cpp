/*
 * Decides for each keyboard event whether it is swallowed or passed on, and runs that decision on
 * a hook thread. start() builds handlers that share one key state and hands them to a HookRun.
 * Each event goes through decide_hotkey_event, which picks the capture path or the normal path and
 * then updates the tracked modifiers and keys. Keys to be sent are only noted during the decision;
 * send_due_hotkey_work sends them afterwards. Callbacks, lock and state are held by shared
 * pointers, so a thread that outlives stop() still has them.
 */
#include "triggers/hotkey_listener.h"

#include <utility>

#include "app/key_names.h"
#include "config/errors.h"
#include "platform/synth_input.h"

namespace triggers {
namespace {

struct WindowsKeys {
  int lwin;
  int rwin;
};

const WindowsKeys& windows_keys() {
  static const WindowsKeys keys{VK_CODES.at("lwin"), VK_CODES.at("rwin")};
  return keys;
}

bool is_windows_key(win::DWORD vk) {
  const WindowsKeys& keys = windows_keys();
  return vk == static_cast<win::DWORD>(keys.lwin) || vk == static_cast<win::DWORD>(keys.rwin);
}

// Both sides are widened to a signed type: compared directly, an expected code of -1 would be
// converted to unsigned and equal the event code 4294967295.
bool same_key(win::DWORD event_vk, int expected_vk) {
  return static_cast<long long>(event_vk) == static_cast<long long>(expected_vk);
}

void report(const HotkeyListener::Callbacks& callbacks, const std::string& text) {
  if (callbacks.on_status) callbacks.on_status(text);
}

}  // namespace

bool is_key_down_message(win::WPARAM message) {
  return message == win::WM_KEYDOWN || message == win::WM_SYSKEYDOWN;
}

bool is_key_up_message(win::WPARAM message) {
  return message == win::WM_KEYUP || message == win::WM_SYSKEYUP;
}

bool is_own_key_input(win::DWORD flags, win::ULONG_PTR extra_info) {
  return (flags & win::LLKHF_INJECTED) != 0 && extra_info == win::APP_INPUT_MARKER;
}

namespace {

// The count goes up before the callback runs, so even an owner who calls press_handled() from
// inside it finds the press already counted.
void report_press(const HotkeyListener::Callbacks& callbacks) {
  ++callbacks.presses->reported;
  if (callbacks.on_hotkey) callbacks.on_hotkey();
}

// The capture path: the overlay, or a transition window, holds the keyboard.
bool decide_captured(const HotkeyListener::Callbacks& callbacks, HotkeyKeyState& state,
                     const KeyRecord& event, ParsedHotkey trigger, bool down, bool repeat) {
  if (is_windows_key(event.vk)) return false;
  const bool tracked = event.vk < state.win_passthrough_keys.size();
  // The system saw this key go down, so it must see it come up too, even when the Windows key was
  // released first. Clearing the bit lets the next press be judged afresh.
  if (!down && tracked && state.win_passthrough_keys.test(event.vk)) {
    state.win_passthrough_keys.reset(event.vk);
    return false;
  }
  const bool is_trigger_key = same_key(event.vk, trigger.vk);
  // A held trigger repeats its key-down: nothing until its key-up, whatever is held by then.
  if (down && is_trigger_key && state.hotkey_down) return true;
  const int held = state.modifiers.mask();
  if (is_trigger_key && held == trigger.modifiers) {
    if (!down) {
      state.hotkey_down = false;
    } else {
      state.hotkey_down = true;
      report_press(callbacks);
    }
    return true;
  }
  // Placed after the trigger match, so that a trigger which itself names Win is still taken. Other
  // key-downs under Win pass and are remembered for their key-ups.
  if (down && (held & win::MOD_WIN) != 0) {
    if (tracked) state.win_passthrough_keys.set(event.vk);
    return false;
  }
  // The trigger's key-up ends the press even when its modifiers were let go first; otherwise the
  // flag would stay set and the next key-down would be swallowed as a repeat.
  if (!down && is_trigger_key) state.hotkey_down = false;
  if (down && callbacks.on_overlay_key)
    callbacks.on_overlay_key(CapturedKey{static_cast<int>(event.vk), held, static_cast<int>(event.scan_code),
                                         static_cast<int>(event.flags), event.time, repeat, cursor_now()});
  return true;
}

// The normal path: only the trigger is swallowed.
bool decide_normal(const HotkeyListener::Callbacks& callbacks, const std::function<double()>& clock,
                   HotkeyKeyState& state, const KeyRecord& event, ParsedHotkey trigger, bool down, bool own) {
  const bool is_trigger_key = same_key(event.vk, trigger.vk);
  if (!down) {
    // A key-up is swallowed only while a press is on, so a trigger key typed without its modifiers
    // keeps both its key-down and its key-up.
    if (!is_trigger_key || !state.hotkey_down) return false;
    state.hotkey_down = false;
    return true;
  }
  // Only the trigger's own key can match, so no other key reads the modifiers.
  if (!is_trigger_key) return false;
  if (state.hotkey_down) return true;  // a repeat of the held trigger
  // The user's hands for the user's keys; our other keys (held keys sent without a marker) set
  // the key state.
  const int held = own ? platform::current_keyboard_modifiers() : state.modifiers.mask();
  if (held != trigger.modifiers) return false;
  state.hotkey_down = true;
  state.transition_capture_until = clock() + HOTKEY_TRANSITION_SECONDS;
  // Read before report_press counts the press: with 4 reported so far this stores 5, and the
  // window can stay open only while fewer than 5 are handled.
  state.transition_press = callbacks.presses->reported.load() + 1;
  // MOD_WIN is masked out, so a Win in the trigger is not released. The mask adds up until the
  // loop sends it.
  state.release_due |= trigger.modifiers & (win::MOD_SHIFT | win::MOD_CONTROL | win::MOD_ALT);
  report_press(callbacks);
  return true;
}

}  // namespace

bool decide_hotkey_event(const HotkeyListener::Callbacks& callbacks, const std::function<double()>& clock,
                         HotkeyKeyState& state, const KeyRecord& event, ParsedHotkey trigger) noexcept {
  try {
    const bool down = is_key_down_message(event.message);
    if (!down && !is_key_up_message(event.message)) return false;
    const bool own = is_own_key_input(event.flags, event.extra_info);
    // Held keys sent again are the user's, typed a little earlier; the marker is ours alone.
    const bool replayed =
        own && event.vk != KEY_HOLD_MARKER_VK && callbacks.key_hold && callbacks.key_hold->replaying();
    if (!replayed) state.replay_opened = false;
    const bool user = !own || replayed;
    // std::bitset throws on an index past its size, so codes of 256 and above go untracked;
    // without this check the catch below would pass such events on undecided.
    const bool tracked = event.vk < state.keys_down.size();
    const bool repeat = down && tracked && state.keys_down.test(event.vk);
    const bool overlay_active = callbacks.is_overlay_active && callbacks.is_overlay_active();
    // The window is closed for good once the overlay is active, so it cannot resume when the
    // overlay closes again within the second.
    if (overlay_active) state.transition_capture_until = 0.0;
    // The clock is read only while a window may be open.
    const bool transition = state.transition_capture_until > 0.0 &&
                            callbacks.presses->handled.load() < state.transition_press &&
                            clock() < state.transition_capture_until;
    const bool capturing = overlay_active || transition;
    // Tracked modifiers do not carry over between the two paths: each change resets them before
    // this event is judged.
    if (capturing != state.capturing) {
      state.capturing = capturing;
      state.modifiers.reset();
    }

    bool swallow = false;
    // Our own keys never take the capture path; held keys sent again after the trigger they
    // fired do, as they did when typed.
    if (capturing && (!own || (replayed && state.replay_opened))) {
      swallow = decide_captured(callbacks, state, event, trigger, down, repeat);
      if (callbacks.key_hold) callbacks.key_hold->note_captured(event.vk, down, swallow);
    } else {
      win::KBDLLHOOKSTRUCT key{event.vk, event.scan_code, event.flags, event.time, event.extra_info};
      // Comparing the count before and after shows whether this very event fired the trigger. The
      // swallow result cannot tell, since repeats, key-ups and keys taken by the hold are
      // swallowed too.
      const std::uint64_t presses = callbacks.presses->reported.load();
      swallow = (callbacks.key_hold && callbacks.key_hold->take(event.message, key)) ||
                decide_normal(callbacks, clock, state, event, trigger, down, !user);
      if (replayed && callbacks.presses->reported.load() != presses) state.replay_opened = true;
    }
    // Observed after the decision, so the mask used above describes the modifiers tracked before
    // this event.
    state.modifiers.observe(event.vk, down, !user, swallow);
    if (user && tracked) state.keys_down.set(event.vk, down);
    return swallow;
  } catch (...) {
    // A failing predicate or callback passes the event on.
    return false;
  }
}

bool hotkey_work_due(const HotkeyListener::Callbacks& callbacks, const HotkeyKeyState& state) noexcept {
  return state.release_due != 0 || (callbacks.key_hold && callbacks.key_hold->work_due());
}

// The mask is cleared before the release is sent, so a send that throws is not repeated with the
// next batch.
void send_due_hotkey_work(const HotkeyListener::Callbacks& callbacks, HotkeyKeyState& state) {
  if (const int modifiers = std::exchange(state.release_due, 0); modifiers != 0)
    platform::release_hotkey_modifiers(modifiers);
  if (callbacks.key_hold) callbacks.key_hold->send_due();
}

// Names the run that may hold the lock and drops what an earlier one held. Run ids start at 1, so
// assign(0) shuts out every run; with owner 4, a late release(3) changes nothing.
void HotkeyListener::OverlayLock::assign(std::uint64_t run) {
  std::lock_guard lock(writers);
  owner = run;
  active = false;
}

void HotkeyListener::OverlayLock::claim(std::uint64_t run) {
  std::lock_guard lock(writers);
  if (owner == run) active = true;
}

void HotkeyListener::OverlayLock::release(std::uint64_t run) {
  std::lock_guard lock(writers);
  if (owner == run) active = false;
}

HotkeyListener::HotkeyListener(OnHotkey on_hotkey, OnStatus on_status, IsOverlayActive is_overlay_active,
                               OnOverlayKey on_overlay_key, std::shared_ptr<KeyHold> key_hold)
    : callbacks_(std::make_shared<const Callbacks>(
          Callbacks{std::move(on_hotkey), std::move(on_status), std::move(is_overlay_active),
                    std::move(on_overlay_key), std::move(key_hold), std::make_shared<HotkeyPresses>()})),
      lock_(std::make_shared<OverlayLock>()) {}

HotkeyListener::~HotkeyListener() {
  stop();
}

void HotkeyListener::start(std::string_view hotkey_text) {
  // Comes before the text is examined, so a mouse trigger or an invalid text also ends the
  // previous keyboard trigger.
  stop();
  const std::string text(hotkey_text);
  if (is_mouse_trigger(text)) {
    report(*callbacks_, "鼠标启动键已启用：" + text);
    return;
  }
  ParsedHotkey trigger;
  try {
    trigger = parse_hotkey(normalize_trigger(text));
  } catch (const ValidationError& error) {
    report(*callbacks_, error.what());
    return;
  }

  const std::uint64_t id = ++runs_started_;
  // Must precede the thread's start: claim() counts only for the current owner, and a later assign
  // would clear a claim already made.
  lock_->assign(id);
  auto state = std::make_shared<HotkeyKeyState>();
  HookRun::Handlers handlers;
  handlers.hook_kind = win::WH_KEYBOARD_LL;
  handlers.decide = [callbacks = callbacks_, clock = monotonic_clock, state, trigger](win::WPARAM message,
                                                                                      win::LPARAM event) {
    if (!is_key_down_message(message) && !is_key_up_message(message)) return HookVerdict{};
    const auto& key = *reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event);
    const bool swallow = decide_hotkey_event(
        *callbacks, clock, *state,
        KeyRecord{message, key.vkCode, key.scanCode, key.flags, key.dwExtraInfo, key.time}, trigger);
    return HookVerdict{swallow, hotkey_work_due(*callbacks, *state)};
  };
  handlers.due_work = [callbacks = callbacks_, state] { send_due_hotkey_work(*callbacks, *state); };
  // Built here, so the hook thread posts it without a heap block.
  handlers.installed = [callbacks = callbacks_, lock = lock_, id, enabled = "快捷键已启用：" + text] {
    lock->claim(id);
    report(*callbacks, enabled);
  };
  handlers.refused = [callbacks = callbacks_, text](win::DWORD error) {
    report(*callbacks, "快捷键监听启动失败：" + text + "（错误 " + std::to_string(error) + "）");
  };
  handlers.cleaned_up = [lock = lock_, id, state] {
    lock->release(id);
    *state = HotkeyKeyState{};
  };
  run_ = HookRun::start(std::move(handlers));
}

void HotkeyListener::stop() {
  if (run_) {
    run_->stop();
    run_.reset();
  }
  // After a wait that timed out, the old thread may still be installing its hook; with owner 0 its
  // claim has no effect.
  lock_->assign(0);
  direct_state_ = HotkeyKeyState{};
}

void HotkeyListener::press_handled() {
  ++callbacks_->presses->handled;
}

win::DWORD HotkeyListener::thread_id() const {
  return run_ ? run_->thread_id() : 0;
}

bool HotkeyListener::is_overlay_keyboard_lock_active() const {
  return lock_->active.load();
}

bool HotkeyListener::handle_keyboard_event(win::WPARAM message, win::DWORD event_vk, win::DWORD scan_code,
                                           win::DWORD flags, int expected_vk, int expected_modifiers,
                                           win::ULONG_PTR extra_info) noexcept {
  const bool swallow = decide_hotkey_event(*callbacks_, monotonic_clock, direct_state_,
                                           KeyRecord{message, event_vk, scan_code, flags, extra_info},
                                           ParsedHotkey{expected_modifiers, expected_vk});
  try {
    send_due_hotkey_work(*callbacks_, direct_state_);
  } catch (...) {
    // Sent as far as it went, as from a run's loop.
  }
  return swallow;
}

}  // namespace triggers
