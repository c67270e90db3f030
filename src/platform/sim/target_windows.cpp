// The control side of the simulated windows: the tests' target windows, what they received,
// and the settings of the focus rules.
#include "platform/sim/core.h"

namespace sim::detail {

// Keeps the simulated windows in the core's map and lets a test create, change and inspect them by
// handle. Input that a window handles late is queued here and wakes late_loop, which adds it to
// the window's received text when it falls due. The core's mutex covers all of this: Desktop's
// methods take it themselves, while this method takes no lock, so its caller must hold it. Where
// find_window yields no window, setters do nothing and queries return an empty value.
void Core::hand_over_late(Window& window, Window::Late item) {
  window.late.push_back(std::move(item));
  late_wake.notify_all();
}

// Hands each late window what is due, in the order it arrived.
void Core::late_loop() {
  // Held for the whole loop except while waiting on late_wake, so deliveries do not interleave
  // with Desktop's methods.
  std::unique_lock lock(mutex);
  while (!stopping) {
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next;
    for (auto& [key, window] : windows) {
      // Only the front is tested, which keeps the order of arrival: if the first item is due in
      // 300 ms and the second in 100 ms, both arrive at 300 ms.
      while (!window.late.empty() && window.late.front().due <= now) {
        Window::Late item = std::move(window.late.front());
        window.late.pop_front();
        if (!item.paste) {
          append_received(window, item.text);
        } else if (std::optional<std::string> text = read_for_paste(window)) {
          append_received(window, *text);
        }
      }
      // Finds the earliest front item over all windows. One that fell due during this pass lies in
      // the past by now, so the wait below returns at once.
      if (!window.late.empty() && (!next || window.late.front().due < *next)) next = window.late.front().due;
    }
    if (next) {
      // A notification can end the wait early, for instance when a new item is due sooner; the
      // next pass works out the times afresh.
      late_wake.wait_until(lock, *next);
    } else {
      // With nothing queued only a notification ends this wait, so whoever sets stopping must also
      // notify late_wake.
      late_wake.wait(lock);
    }
  }
}

}  // namespace sim::detail

namespace sim {

using detail::Core;
using detail::Window;

win::HWND Desktop::create_window(const std::string& name, const std::string& title) {
  WindowSpec spec;
  spec.name = name;
  spec.title = title;
  return create_window(spec);
}

// Adds the window without bringing it to the foreground; callers that want that call activate
// afterwards.
win::HWND Desktop::create_window(const WindowSpec& spec) {
  std::lock_guard lock(core_->mutex);
  Window window;
  window.hwnd = core_->new_window_handle();
  window.name = spec.name;
  window.title = spec.title;
  // Each window created here gets a thread of its own, so two target windows never share one; a
  // focused child runs on its parent's thread.
  window.thread = core_->new_simulated_thread();
  window.iconic = spec.iconic;
  window.ex_style = spec.ex_style;
  window.wndproc = 0x1000;  // another process's procedure: opaque here
  window.paste_delay = spec.paste_delay;
  if (spec.focused_child) {
    Window child;
    child.hwnd = core_->new_window_handle();
    child.name = spec.name + ".edit";
    child.thread = window.thread;
    child.parent = window.hwnd;
    window.focus_child = child.hwnd;
    // The child enters the map before its parent, but both do so under one lock, so no other
    // holder of the mutex sees half a pair.
    core_->windows[win::handle_value(child.hwnd)] = std::move(child);
  }
  // Copied before the window is moved into the map, because the handle is still needed for the
  // key, the event and the return value.
  const win::HWND hwnd = window.hwnd;
  core_->windows[win::handle_value(hwnd)] = std::move(window);
  core_->note({{"event", "window"}, {"name", spec.name}, {"hwnd", win::handle_value(hwnd)}});
  return hwnd;
}

void Desktop::activate(win::HWND hwnd) {
  std::lock_guard lock(core_->mutex);
  // Given a child, this brings its top-level window to the front.
  if (core_->find_window(hwnd, false) != nullptr) core_->set_foreground_locked(core_->top_level(hwnd));
}

void Desktop::destroy_window(win::HWND hwnd) {
  std::lock_guard lock(core_->mutex);
  const std::uint64_t value = win::handle_value(hwnd);
  // Keys are collected first, since erasing from the map while iterating over it would invalidate
  // the iterator. Only direct children go along with the window.
  std::vector<std::uint64_t> gone{value};
  for (const auto& [key, window] : core_->windows)
    if (window.parent == hwnd) gone.push_back(key);
  for (auto key : gone) {
    // The window's queued late input disappears with it.
    core_->windows.erase(key);
    core_->destroyed.insert(key);
  }
  // Runs after the erasing and only if this very window was in front; no other window is picked to
  // take its place.
  if (core_->foreground == hwnd) core_->set_foreground_locked(nullptr);
}

void Desktop::set_iconic(win::HWND hwnd, bool iconic) {
  std::lock_guard lock(core_->mutex);
  if (Window* window = core_->find_window(hwnd, false)) window->iconic = iconic;
}

bool Desktop::is_iconic(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr && window->iconic;
}

bool Desktop::is_visible(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr && window->visible;
}

win::LONG_PTR Desktop::ex_style(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr ? window->ex_style : 0;
}

win::HWND Desktop::focused_child(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr ? window->focus_child : nullptr;
}

win::DWORD Desktop::thread_of(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr ? window->thread : 0;
}

win::HWND Desktop::foreground() const {
  std::lock_guard lock(core_->mutex);
  return core_->foreground;
}

win::HWND Desktop::focus_of_thread(win::DWORD thread) const {
  std::lock_guard lock(core_->mutex);
  auto* rec = core_->existing_thread(thread);
  // A thread without a record has no focus, so the answer is null.
  return rec != nullptr ? rec->focus : nullptr;
}

win::HWND Desktop::console_window() const {
  std::lock_guard lock(core_->mutex);
  return core_->console;
}

void Desktop::set_console_processes(win::DWORD count) {
  std::lock_guard lock(core_->mutex);
  core_->console_processes = count;
}

void Desktop::set_console_window(bool present) {
  std::lock_guard lock(core_->mutex);
  if (!present) {
    // Only the handle is cleared; the window's record stays in the map. Turning the console on
    // again creates a new window with a new handle, while turning it on twice keeps the existing
    // one.
    core_->console = nullptr;
  } else if (core_->console == nullptr) {
    Window console;
    console.hwnd = core_->new_window_handle();
    console.name = "console";
    console.thread = core_->new_simulated_thread();
    // Stored before the next line moves the window away.
    core_->console = console.hwnd;
    core_->windows[win::handle_value(console.hwnd)] = std::move(console);
  }
}

bool Desktop::attached(win::DWORD thread, win::DWORD to) const {
  std::lock_guard lock(core_->mutex);
  return core_->attached(thread, to);
}

void Desktop::refuse_foreground(bool refuse) {
  std::lock_guard lock(core_->mutex);
  core_->foreground_refused = refuse;
}

// Refusals are kept per thread in a set, so one call with false undoes any number of earlier
// refusals.
void Desktop::refuse_attach(win::DWORD thread, bool refuse) {
  std::lock_guard lock(core_->mutex);
  if (refuse) {
    core_->refused_attach.insert(thread);
  } else {
    core_->refused_attach.erase(thread);
  }
}

// Items already queued keep their due time; only the window's stored delay changes.
void Desktop::set_paste_delay(win::HWND hwnd, std::chrono::milliseconds delay) {
  std::lock_guard lock(core_->mutex);
  if (Window* window = core_->find_window(hwnd, false)) window->paste_delay = delay;
}

// Turns false once late_loop has taken out the last item, so a test can poll it before reading
// received_text.
bool Desktop::handling_late_input(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr && !window->late.empty();
}

// Returns a copy of everything received so far. An empty string can mean that nothing has arrived
// or that the window is unknown.
std::string Desktop::received_text(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr ? window->text : std::string();
}

std::vector<std::string> Desktop::received_combos(win::HWND hwnd) const {
  std::lock_guard lock(core_->mutex);
  Window* window = core_->find_window(hwnd, false);
  return window != nullptr ? window->combos : std::vector<std::string>{};
}

}  // namespace sim
