// Mouse triggers and button states: a low-level mouse hook, from start-up to shutdown, that
// reports button presses as triggers (and their double form within 0.36 s), reports and
// swallows the button states its owner claims, and lets the program's own input pass.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi.h"
#include "triggers/hook_run.h"

namespace triggers {

inline constexpr double DOUBLE_CLICK_SECONDS = 0.36;

// The trigger of a button-down message ("mouse_left" ...), none for every other message.
std::optional<std::string_view> mouse_event_to_trigger(win::WPARAM message, win::DWORD mouse_data);
// The button-state name of a press, release or wheel turn ("mouse_right_up" ...), none else.
std::optional<std::string_view> mouse_event_to_lock_event(win::WPARAM message, win::DWORD mouse_data);
// Both normalise to the same trigger: a single press never matches a double form.
bool trigger_matches_mouse(std::string_view trigger_text, std::string_view mouse_trigger);
// The program's own synthesized mouse input: the injected flag and APP_INPUT_MARKER together.
bool is_own_mouse_input(win::DWORD flags, win::ULONG_PTR extra_info);

class MouseButtonListener {
 public:
  using OnTrigger = std::function<void(const std::string& trigger)>;
  using OnStatus = std::function<void(const std::string& text)>;
  using ShouldBlock = std::function<bool(std::string_view trigger)>;
  using OnEvent = std::function<void(const std::string& name)>;
  using ShouldBlockEvent = std::function<bool(std::string_view name)>;

  MouseButtonListener(OnTrigger on_trigger, OnStatus on_status, ShouldBlock should_block = {},
                      OnEvent on_event = {}, ShouldBlockEvent should_block_event = {});
  ~MouseButtonListener();
  MouseButtonListener(const MouseButtonListener&) = delete;
  MouseButtonListener& operator=(const MouseButtonListener&) = delete;

  // --- User-interface thread ---
  // Stops a running thread first; reports nothing on success.
  void start();
  void stop();
  win::DWORD thread_id() const;

  // --- Hook thread (or a test) ---
  // The decision for one HC_ACTION event: true swallows.
  bool handle_mouse_event(win::WPARAM message, win::DWORD mouse_data, win::DWORD flags,
                          win::ULONG_PTR extra_info) noexcept;

  // --- Seam (set before start): seconds of the monotonic clock, called on the hook thread ---
  std::function<double()> monotonic_clock = monotonic_seconds;

  struct Callbacks {
    OnTrigger on_trigger;
    OnStatus on_status;
    ShouldBlock should_block;
    OnEvent on_event;
    ShouldBlockEvent should_block_event;
  };

  // The latest reported press of each button, kept for the listener's life. Only a hook thread
  // writes it; atomic so that a thread left running after stop() cannot race the next one.
  struct LastClicks {
    std::array<std::atomic<double>, 5> at{};  // left, right, middle, x1, x2; 0.0 before any
  };

 private:
  // --- Written by the constructor, then only read (also by runs) ---
  std::shared_ptr<const Callbacks> callbacks_;
  std::shared_ptr<LastClicks> last_click_;

  // --- User-interface thread only ---
  std::shared_ptr<HookRun> run_;
};

bool decide_mouse_event(const MouseButtonListener::Callbacks& callbacks, const std::function<double()>& clock,
                        MouseButtonListener::LastClicks& last_click, win::WPARAM message,
                        const win::MSLLHOOKSTRUCT& event) noexcept;

}  // namespace triggers
