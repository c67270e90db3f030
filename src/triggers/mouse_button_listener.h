// Mouse triggers and button states: a low-level mouse hook, from start-up to shutdown, that
// reports button presses as triggers (and their double form within 0.36 s), reports and
// swallows the button states its owner claims, and lets the program's own input pass. A
// release goes where its press went: swallowed and reported exactly when the press was
// swallowed, so no window gets a button-up without its button-down.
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
  // `at` is the screen point of the event as the hook saw it.
  using OnTrigger = std::function<void(const std::string& trigger, win::POINT at)>;
  using OnStatus = std::function<void(const std::string& text)>;
  using ShouldBlock = std::function<bool(std::string_view trigger)>;
  using OnEvent = std::function<void(const std::string& name, win::POINT at)>;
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
                          win::ULONG_PTR extra_info, win::POINT at = {}) noexcept;

  // --- Seam (set before start): seconds of the monotonic clock, called on the hook thread ---
  std::function<double()> monotonic_clock = monotonic_seconds;

  struct Callbacks {
    OnTrigger on_trigger;
    OnStatus on_status;
    ShouldBlock should_block;
    OnEvent on_event;
    ShouldBlockEvent should_block_event;
  };

  // Per button (left, right, middle, x1, x2), kept for the listener's life: the latest reported
  // press (0.0 before any) and whether the last press was swallowed. Only a hook thread writes
  // it; atomic so that a thread left running after stop() cannot race the next one.
  struct ButtonHistory {
    std::array<std::atomic<double>, 5> at{};
    std::array<std::atomic<bool>, 5> press_swallowed{};
  };

 private:
  // --- Written by the constructor, then only read (also by runs) ---
  std::shared_ptr<const Callbacks> callbacks_;
  std::shared_ptr<ButtonHistory> history_;

  // --- User-interface thread only ---
  std::shared_ptr<HookRun> run_;
};

bool decide_mouse_event(const MouseButtonListener::Callbacks& callbacks, const std::function<double()>& clock,
                        MouseButtonListener::ButtonHistory& history, win::WPARAM message,
                        const win::MSLLHOOKSTRUCT& event) noexcept;

}  // namespace triggers
