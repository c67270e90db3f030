/*
 * Turns low-level mouse messages into button triggers and press or release states, and lets the
 * owner's callbacks decide which events are swallowed. start() gives a HookRun handlers that share
 * the callbacks and the button history, and decide_mouse_event does the work for each event. It
 * settles the button state first, then the trigger and its double, unless a left press was already
 * claimed. The history carries the last press time and the fate of that press from one event to
 * the next, and it is kept when a run stops.
 */
#include "triggers/mouse_button_listener.h"

#include <cstddef>
#include <string>
#include <utility>

#include "triggers/trigger_grammar.h"

namespace triggers {
namespace {

// The values index the trigger tables and the arrays of ButtonHistory, so all of them must keep
// this order.
enum Button { kLeft, kRight, kMiddle, kX1, kX2 };

constexpr std::array<std::string_view, 5> kTriggers{"mouse_left", "mouse_right", "mouse_middle", "mouse_x1",
                                                    "mouse_x2"};
constexpr std::array<std::string_view, 5> kDoubleTriggers{
    "double+mouse_left", "double+mouse_right", "double+mouse_middle", "double+mouse_x1", "double+mouse_x2"};

constexpr std::array<std::string_view, 11> kLockEvents{
    "mouse_left_down",   "mouse_left_up",   "mouse_right_down", "mouse_right_up",
    "mouse_middle_down", "mouse_middle_up", "mouse_x1_down",    "mouse_x1_up",
    "mouse_x2_down",     "mouse_x2_up",     "mouse_wheel"};

// The names as the callbacks take them, made once: a press on the hook thread copies no text.
template <std::size_t N>
std::array<std::string, N> to_strings(const std::array<std::string_view, N>& names) {
  std::array<std::string, N> strings;
  for (std::size_t i = 0; i < N; ++i) strings[i] = std::string(names[i]);
  return strings;
}

const std::array<std::string, 5>& trigger_strings() {
  static const auto strings = to_strings(kTriggers);
  return strings;
}

const std::array<std::string, 5>& double_trigger_strings() {
  static const auto strings = to_strings(kDoubleTriggers);
  return strings;
}

// A name outside the table gives a static empty string, so the returned reference stays valid
// either way.
const std::string& lock_event_string(std::string_view name) {
  static const auto strings = to_strings(kLockEvents);
  for (const std::string& known : strings)
    if (known == name) return known;
  static const std::string none;
  return none;
}

// The X button is the high word of mouseData.
std::optional<Button> x_button(win::DWORD mouse_data) {
  // For example, mouseData 0x00020000 shifts down to 2, which is XBUTTON2. Any other value gives
  // no button, and the event then has neither a trigger nor a state.
  switch ((mouse_data >> 16) & 0xFFFFU) {
    case win::XBUTTON1:
      return kX1;
    case win::XBUTTON2:
      return kX2;
    default:
      return std::nullopt;
  }
}

std::optional<Button> pressed_button(win::WPARAM message, win::DWORD mouse_data) {
  switch (message) {
    case win::WM_LBUTTONDOWN:
      return kLeft;
    case win::WM_RBUTTONDOWN:
      return kRight;
    case win::WM_MBUTTONDOWN:
      return kMiddle;
    case win::WM_XBUTTONDOWN:
      return x_button(mouse_data);
    default:
      return std::nullopt;
  }
}

std::optional<Button> released_button(win::WPARAM message, win::DWORD mouse_data) {
  switch (message) {
    case win::WM_LBUTTONUP:
      return kLeft;
    case win::WM_RBUTTONUP:
      return kRight;
    case win::WM_MBUTTONUP:
      return kMiddle;
    case win::WM_XBUTTONUP:
      return x_button(mouse_data);
    default:
      return std::nullopt;
  }
}

}  // namespace

// Answers for presses only. The view points at a string literal, so it may be kept after the call.
std::optional<std::string_view> mouse_event_to_trigger(win::WPARAM message, win::DWORD mouse_data) {
  const std::optional<Button> button = pressed_button(message, mouse_data);
  if (!button) return std::nullopt;
  return kTriggers[*button];
}

std::optional<std::string_view> mouse_event_to_lock_event(win::WPARAM message, win::DWORD mouse_data) {
  switch (message) {
    case win::WM_LBUTTONDOWN:
      return "mouse_left_down";
    case win::WM_LBUTTONUP:
      return "mouse_left_up";
    case win::WM_RBUTTONDOWN:
      return "mouse_right_down";
    case win::WM_RBUTTONUP:
      return "mouse_right_up";
    case win::WM_MBUTTONDOWN:
      return "mouse_middle_down";
    case win::WM_MBUTTONUP:
      return "mouse_middle_up";
    case win::WM_XBUTTONDOWN:
    case win::WM_XBUTTONUP: {
      const std::optional<Button> button = x_button(mouse_data);
      if (!button) return std::nullopt;
      const bool down = message == win::WM_XBUTTONDOWN;
      if (*button == kX1) return down ? "mouse_x1_down" : "mouse_x1_up";
      return down ? "mouse_x2_down" : "mouse_x2_up";
    }
    // Both wheels and both directions share one name; the wheel delta is not looked at.
    case win::WM_MOUSEWHEEL:
    case win::WM_MOUSEHWHEEL:
      return "mouse_wheel";
    default:
      return std::nullopt;
  }
}

bool trigger_matches_mouse(std::string_view trigger_text, std::string_view mouse_trigger) {
  return normalize_trigger(trigger_text) == normalize_trigger(mouse_trigger);
}

// Both tests are needed: the injected flag is also set on other programs' input, which is handled
// here like the user's own.
bool is_own_mouse_input(win::DWORD flags, win::ULONG_PTR extra_info) {
  return (flags & win::LLMHF_INJECTED) != 0 && extra_info == win::APP_INPUT_MARKER;
}

// Returns true to swallow the event. Nothing may be thrown out of it, as it runs inside the hook's
// decision.
bool decide_mouse_event(const MouseButtonListener::Callbacks& callbacks, const std::function<double()>& clock,
                        MouseButtonListener::ButtonHistory& history, win::WPARAM message,
                        const win::MSLLHOOKSTRUCT& event) noexcept {
  try {
    if (is_own_mouse_input(event.flags, event.dwExtraInfo)) return false;
    const std::optional<Button> button = pressed_button(message, event.mouseData);
    const std::optional<Button> released = released_button(message, event.mouseData);
    const std::optional<std::string_view> state = mouse_event_to_lock_event(message, event.mouseData);

    bool claimed = false;
    // A release is not put to should_block_event. The exchange also clears the flag, so a second
    // release without a press in between passes.
    if (released) {
      // The window that got the press gets the release; one that did not, does not.
      claimed = history.press_swallowed[*released].exchange(false);
    } else if (state && callbacks.should_block_event) {
      // Caught here and not by the outer handler, so that a failing predicate still lets the press
      // go on to its trigger below.
      try {
        claimed = callbacks.should_block_event(*state);
      } catch (...) {
        claimed = false;  // a failing predicate refuses
      }
    }
    // A claim implies a state name: it comes either from a known button's release or from the
    // branch that tested state, so the dereference holds.
    if (claimed && callbacks.on_event) callbacks.on_event(lock_event_string(*state), event.pt);

    // A left press claimed as a button state is the overlay's selection, no trigger.
    const bool left_selection = button == kLeft && claimed;
    bool swallowed = claimed;
    // A left press taken as a selection also skips the time stamp, so it cannot become the first
    // half of a double click.
    if (button && !left_selection) {
      const double now = clock();
      // Each press is measured against the one just before it, and a double does not restart the
      // count: of three quick presses, the second and the third both count as doubles.
      const double last = history.at[*button].exchange(now);
      const bool is_double = now - last <= DOUBLE_CLICK_SECONDS;
      // The trigger callbacks run whether or not the press is swallowed afterwards, and a double
      // reports the single trigger first.
      if (callbacks.on_trigger) {
        callbacks.on_trigger(trigger_strings()[*button], event.pt);
        if (is_double) callbacks.on_trigger(double_trigger_strings()[*button], event.pt);
      }
      bool single = false;
      bool twice = false;
      if (callbacks.should_block) {
        // If either question throws, both answers are dropped, even a yes already given for the
        // single trigger. A claim made above still stands.
        try {
          single = callbacks.should_block(kTriggers[*button]);
          twice = is_double && callbacks.should_block(kDoubleTriggers[*button]);
        } catch (...) {
          single = false;
          twice = false;
        }
      }
      swallowed = swallowed || single || twice;
    }
    // Stored for every press that gets this far, selections included, because the release reads it
    // to share the press's fate.
    if (button) history.press_swallowed[*button] = swallowed;
    return swallowed;
  } catch (...) {
    // A failing callback passes the event on.
    return false;
  }
}

MouseButtonListener::MouseButtonListener(OnTrigger on_trigger, OnStatus on_status, ShouldBlock should_block,
                                         OnEvent on_event, ShouldBlockEvent should_block_event)
    : callbacks_(std::make_shared<const Callbacks>(Callbacks{std::move(on_trigger), std::move(on_status),
                                                             std::move(should_block), std::move(on_event),
                                                             std::move(should_block_event)})),
      history_(std::make_shared<ButtonHistory>()) {
  // The names are made here, on the owner's thread, not at the first press on a hook thread.
  trigger_strings();
  double_trigger_strings();
  // The empty name matches nothing; the call is there to build the table.
  lock_event_string({});
}

MouseButtonListener::~MouseButtonListener() {
  stop();
}

void MouseButtonListener::start() {
  // Ends an earlier run first, so a listener never holds two and calling start() again is a
  // restart.
  stop();
  HookRun::Handlers handlers;
  handlers.hook_kind = win::WH_MOUSE_LL;
  // The handler owns shares of the callbacks and the history and does not touch the listener
  // itself. The cast below relies on the hook kind: for WH_MOUSE_LL the event parameter points to
  // an MSLLHOOKSTRUCT.
  handlers.decide = [callbacks = callbacks_, clock = monotonic_clock, history = history_](win::WPARAM message,
                                                                                          win::LPARAM event) {
    return HookVerdict{decide_mouse_event(*callbacks, clock, *history, message,
                                          *reinterpret_cast<const win::MSLLHOOKSTRUCT*>(event))};
  };
  handlers.refused = [callbacks = callbacks_](win::DWORD error) {
    if (callbacks->on_status)
      callbacks->on_status("鼠标快捷键监听启动失败（错误 " + std::to_string(error) + "）");
  };
  run_ = HookRun::start(std::move(handlers));
}

// Does nothing without a run, so start() and the destructor can call it unconditionally.
void MouseButtonListener::stop() {
  if (!run_) return;
  run_->stop();
  run_.reset();
}

win::DWORD MouseButtonListener::thread_id() const {
  return run_ ? run_->thread_id() : 0;
}

// Takes the same decision without a hook, on the calling thread. It uses the same history, so
// presses given here and presses from a running hook can pair up as doubles.
bool MouseButtonListener::handle_mouse_event(win::WPARAM message, win::DWORD mouse_data, win::DWORD flags,
                                             win::ULONG_PTR extra_info, win::POINT at) noexcept {
  win::MSLLHOOKSTRUCT event{};
  event.pt = at;
  event.mouseData = mouse_data;
  event.flags = flags;
  event.dwExtraInfo = extra_info;
  return decide_mouse_event(*callbacks_, monotonic_clock, *history_, message, event);
}

}  // namespace triggers
