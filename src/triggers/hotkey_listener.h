// The global keyboard trigger: a low-level keyboard hook on a thread of its own that swallows
// the trigger, releases the modifiers it names (from the thread's loop, once the procedure has
// returned), and captures the keyboard for the overlay while the overlay holds it and for a
// short transition window after each press.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/winapi.h"
#include "triggers/captured_key.h"
#include "triggers/hook_run.h"
#include "triggers/key_hold.h"
#include "triggers/modifier_tracker.h"
#include "triggers/trigger_grammar.h"

namespace triggers {

// How long after a press the keys go to the overlay before it holds the keyboard.
inline constexpr double HOTKEY_TRANSITION_SECONDS = 1.0;

// What the decision keeps from one key event to the next; one per run, hook thread only.
struct HotkeyKeyState {
  bool hotkey_down = false;
  double transition_capture_until = 0.0;
  // The press that opened the transition window, counted as HotkeyPresses counts them.
  std::uint64_t transition_press = 0;
  // Keys that went down with a Windows key held during capture; their key-ups pass too.
  std::bitset<256> win_passthrough_keys;
  // The user's keys that are down: a key-down of one of them is a held key repeating.
  std::bitset<256> keys_down;
  ModifierTracker modifiers;
  // A held key sent again fired the trigger: the rest of its batch goes to the overlay it opens,
  // as the keys did when they were typed after the trigger.
  bool replay_opened = false;
  bool capturing = false;  // the overlay or a transition window held the keyboard at the last event
  // Shift, Ctrl and Alt (MOD_*) of a press, released by the loop once the procedure has returned.
  int release_due = 0;
};

// Presses reported through on_hotkey, and presses the owner has handled: a transition window
// lasts only until the owner has handled its press (then the overlay is open, or it is not).
struct HotkeyPresses {
  std::atomic<std::uint64_t> reported{0};  // hook thread
  std::atomic<std::uint64_t> handled{0};   // owner
};

class HotkeyListener {
 public:
  using OnHotkey = std::function<void()>;
  using OnStatus = std::function<void(const std::string& text)>;
  using IsOverlayActive = std::function<bool()>;
  using OnOverlayKey = std::function<void(const CapturedKey& key)>;

  HotkeyListener(OnHotkey on_hotkey, OnStatus on_status, IsOverlayActive is_overlay_active = {},
                 OnOverlayKey on_overlay_key = {}, std::shared_ptr<KeyHold> key_hold = {});
  ~HotkeyListener();
  HotkeyListener(const HotkeyListener&) = delete;
  HotkeyListener& operator=(const HotkeyListener&) = delete;

  // --- User-interface thread ---
  // Stops a running thread first. A mouse trigger or a text that does not parse is reported
  // through on_status here and starts no thread; other failures reach the caller.
  void start(std::string_view hotkey_text);
  // Harmless when nothing runs; waits at most HOOK_STOP_WAIT for the thread.
  void stop();
  // The id of the current run's thread, 0 for none.
  win::DWORD thread_id() const;
  // The owner has handled one reported press; a transition window waiting for it ends.
  void press_handled();

  // --- Any thread ---
  // This listener's hook is installed and captures the keyboard for the overlay itself.
  bool is_overlay_keyboard_lock_active() const;

  // The decision for one key event: true swallows. Called outside a hook thread it decides on a
  // key state of its own (each run has another), then sends what the decision left due, as a
  // run's loop does after its procedure; stop() resets it.
  bool handle_keyboard_event(win::WPARAM message, win::DWORD event_vk, win::DWORD scan_code, win::DWORD flags,
                             int expected_vk, int expected_modifiers, win::ULONG_PTR extra_info = 0) noexcept;

  // --- Seam (set before start): seconds of the monotonic clock, called on the hook thread ---
  std::function<double()> monotonic_clock = monotonic_seconds;

  struct Callbacks {
    OnHotkey on_hotkey;
    OnStatus on_status;
    IsOverlayActive is_overlay_active;
    OnOverlayKey on_overlay_key;
    std::shared_ptr<KeyHold> key_hold;  // none: nothing is held
    std::shared_ptr<HotkeyPresses> presses = std::make_shared<HotkeyPresses>();
  };

  // Which run may hold the overlay keyboard lock: a run that ended late never clears the lock of
  // the run after it. Writers take the mutex; readers only load the flag.
  struct OverlayLock {
    std::mutex writers;
    std::uint64_t owner = 0;  // guarded by writers
    std::atomic<bool> active{false};
    void assign(std::uint64_t run);
    void claim(std::uint64_t run);
    void release(std::uint64_t run);
  };

 private:
  // --- Written by the constructor, then only read (also by runs) ---
  std::shared_ptr<const Callbacks> callbacks_;
  std::shared_ptr<OverlayLock> lock_;

  // --- User-interface thread only ---
  std::shared_ptr<HookRun> run_;
  std::uint64_t runs_started_ = 0;
  HotkeyKeyState direct_state_;
};

// The decision of HotkeyListener::handle_keyboard_event on a given key state.
struct KeyRecord {
  win::WPARAM message = 0;
  win::DWORD vk = 0;
  win::DWORD scan_code = 0;
  win::DWORD flags = 0;
  win::ULONG_PTR extra_info = 0;
  win::DWORD time = 0;  // the hook's event time, milliseconds
};
// Sends nothing and allocates nothing itself (the callbacks are the owner's): what must be sent
// is left due.
bool decide_hotkey_event(const HotkeyListener::Callbacks& callbacks, const std::function<double()>& clock,
                         HotkeyKeyState& state, const KeyRecord& event, ParsedHotkey trigger) noexcept;
// The decisions left work due: modifiers to release, or the hold's batch.
bool hotkey_work_due(const HotkeyListener::Callbacks& callbacks, const HotkeyKeyState& state) noexcept;
// Sends it: the part of the hook thread's loop, never of the procedure.
void send_due_hotkey_work(const HotkeyListener::Callbacks& callbacks, HotkeyKeyState& state);

// Key-downs are WM_KEYDOWN and WM_SYSKEYDOWN, key-ups WM_KEYUP and WM_SYSKEYUP.
bool is_key_down_message(win::WPARAM message);
bool is_key_up_message(win::WPARAM message);
// The program's own synthesized keys: the injected flag and APP_INPUT_MARKER together.
bool is_own_key_input(win::DWORD flags, win::ULONG_PTR extra_info);

}  // namespace triggers
