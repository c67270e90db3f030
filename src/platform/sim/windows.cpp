// Simulated windows: handles, owning threads, focus and the foreground, window longs, window
// procedures of the program's own (Tk) windows.
#include <tcl.h>
#include <unistd.h>

#include "platform/sim/core.h"

namespace sim {
namespace detail {
namespace {

// X11 window ids are 29-bit resource ids far above the sim's own handles; such a handle is a Tk
// window ("winfo id") of the calling thread.
constexpr std::uint64_t kFirstForeignHandle = 0x200000;
constexpr std::uint64_t kLastForeignHandle = 0x1FFFFFFF;

win::LPARAM default_window_proc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
  return 0;
}

struct DispatchEvent {
  Tcl_Event header;
};

int run_dispatch_event(Tcl_Event*, int flags) {
  if ((flags & TCL_WINDOW_EVENTS) == 0) return 0;
  dispatch_thread_messages();
  return 1;
}

}  // namespace

win::HWND Core::new_window_handle() {
  next_window += 2;
  return win::to_hwnd(next_window);
}

win::DWORD Core::new_simulated_thread() {
  next_simulated_thread += 4;
  ThreadRec& rec = threads[next_simulated_thread];
  rec.id = next_simulated_thread;
  rec.simulated = true;
  return rec.id;
}

ThreadRec* Core::existing_thread(win::DWORD id) {
  auto it = threads.find(id);
  return it == threads.end() ? nullptr : &it->second;
}

ThreadRec& Core::thread_rec(win::DWORD id) {
  auto it = threads.find(id);
  if (it != threads.end()) return it->second;
  ThreadRec& rec = threads[id];
  rec.id = id;
  if (id == this_thread_id()) register_thread_with(shared_from_this());
  return rec;
}

Window* Core::find_window(win::HWND hwnd, bool adopt) {
  const std::uint64_t value = win::handle_value(hwnd);
  if (value == 0) return nullptr;
  auto it = windows.find(value);
  if (it != windows.end()) return &it->second;
  if (!adopt || destroyed.count(value) != 0 || value < kFirstForeignHandle || value > kLastForeignHandle)
    return nullptr;
  Window window;
  window.hwnd = hwnd;
  window.program = true;
  window.thread = this_thread_id();
  window.wndproc = reinterpret_cast<win::LONG_PTR>(&default_window_proc);
  ThreadRec& rec = thread_rec(window.thread);
  rec.tcl_thread = reinterpret_cast<void*>(Tcl_GetCurrentThread());
  return &(windows[value] = std::move(window));
}

win::HWND Core::top_level(win::HWND hwnd) {
  Window* window = find_window(hwnd, false);
  while (window != nullptr && window->parent != nullptr) {
    hwnd = window->parent;
    window = find_window(hwnd, false);
  }
  return hwnd;
}

bool Core::attached(win::DWORD a, win::DWORD b) const {
  return attachments.count({a, b}) != 0 || attachments.count({b, a}) != 0;
}

void Core::set_foreground_locked(win::HWND hwnd) {
  if (foreground == hwnd) return;
  foreground = hwnd;
  Window* window = find_window(hwnd, false);
  if (window != nullptr) {
    ThreadRec& rec = thread_rec(window->thread);
    rec.active = hwnd;
    rec.focus = window->focus_child != nullptr ? window->focus_child : hwnd;
  }
  note({{"event", "foreground"},
        {"hwnd", win::handle_value(hwnd)},
        {"name", window != nullptr && !window->program ? window->name : ""}});
}

void Core::wake_thread(ThreadRec& rec) {
  rec.wake->notify_all();
  if (rec.tcl_thread != nullptr && !rec.tcl_event_pending) {
    rec.tcl_event_pending = true;
    auto* event = reinterpret_cast<DispatchEvent*>(Tcl_Alloc(sizeof(DispatchEvent)));
    event->header.proc = &run_dispatch_event;
    event->header.nextPtr = nullptr;
    auto thread = reinterpret_cast<Tcl_ThreadId>(rec.tcl_thread);
    Tcl_ThreadQueueEvent(thread, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(thread);
  }
}

void Core::thread_ended(win::DWORD id) {
  std::lock_guard lock(mutex);
  std::erase_if(hooks, [id](const Hook& hook) { return hook.thread == id; });
  auto it = threads.find(id);
  if (it != threads.end()) {
    for (auto& call : it->second.hook_calls) call->done = true;
    threads.erase(it);
  }
  std::erase_if(attachments, [id](const auto& pair) { return pair.first == id || pair.second == id; });
  hook_done.notify_all();
  input_idle.notify_all();  // its messages are gone with it
}

void dispatch_thread_messages() {
  auto core = current();
  const win::DWORD me = this_thread_id();
  std::vector<win::MSG> messages;
  std::deque<std::shared_ptr<HookCall>> calls;
  {
    std::lock_guard lock(core->mutex);
    ThreadRec* rec = core->existing_thread(me);
    if (rec == nullptr) return;
    rec->tcl_event_pending = false;
    for (auto it = rec->queue.begin(); it != rec->queue.end();) {
      if (it->hwnd != nullptr) {
        messages.push_back(*it);
        it = rec->queue.erase(it);
      } else {
        ++it;
      }
    }
    calls.swap(rec->hook_calls);
  }
  for (auto& call : calls) run_hook_call(*core, call);
  for (const win::MSG& msg : messages) {
    win::LONG_PTR proc = 0;
    {
      std::lock_guard lock(core->mutex);
      if (Window* window = core->find_window(msg.hwnd, false)) proc = window->wndproc;
    }
    if (proc == 0) continue;
    try {
      reinterpret_cast<win::WNDPROC>(proc)(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    } catch (const std::exception& e) {
      std::lock_guard lock(core->mutex);
      core->fault(std::string("window procedure threw: ") + e.what());
    } catch (...) {
      std::lock_guard lock(core->mutex);
      core->fault("window procedure threw");
    }
  }
}

namespace {

std::int64_t v(const void* handle) {
  return static_cast<std::int64_t>(win::handle_value(handle));
}

// Long values of a window; the 32-bit pair keeps only the low 32 bits, as on Windows.
win::LONG_PTR get_long(const char* name, win::HWND hwnd, int index, bool narrow) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  Window* window = core->find_window(hwnd);
  win::LONG_PTR result = 0;
  if (window == nullptr) {
    set_last_error(win::ERROR_INVALID_WINDOW_HANDLE);
  } else if (index == win::GWL_EXSTYLE) {
    result = window->ex_style;
  } else if (index == win::GWLP_WNDPROC) {
    result = window->wndproc;
  } else if (index == -21) {  // GWLP_USERDATA
    result = window->user_data;
  } else {
    set_last_error(win::ERROR_INVALID_PARAMETER);
  }
  if (narrow) result = static_cast<std::int32_t>(result);
  core->note_call(name, {v(hwnd), index}, result);
  return result;
}

win::LONG_PTR set_long(const char* name, win::HWND hwnd, int index, win::LONG_PTR value, bool narrow) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  if (narrow) value = static_cast<std::int32_t>(value);
  Window* window = core->find_window(hwnd);
  win::LONG_PTR previous = 0;
  if (window == nullptr) {
    set_last_error(win::ERROR_INVALID_WINDOW_HANDLE);
  } else if (index == win::GWL_EXSTYLE) {
    previous = window->ex_style;
    window->ex_style = value;
  } else if (index == win::GWLP_WNDPROC) {
    if (window->program) {
      previous = window->wndproc;
      window->wndproc = value;
    } else {
      set_last_error(win::ERROR_ACCESS_DENIED);  // another process's window
    }
  } else if (index == -21) {
    previous = window->user_data;
    window->user_data = value;
  } else {
    set_last_error(win::ERROR_INVALID_PARAMETER);
  }
  if (narrow) previous = static_cast<std::int32_t>(previous);
  core->note_call(name, {v(hwnd), index, value}, previous);
  return previous;
}

}  // namespace
}  // namespace detail
}  // namespace sim

namespace win {

using sim::detail::current;
using sim::detail::set_last_error;
using sim::detail::this_thread_id;
using sim::detail::Window;

namespace {
std::int64_t v(const void* handle) {
  return static_cast<std::int64_t>(handle_value(handle));
}
}  // namespace

BOOL IsWindow(HWND hwnd) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const BOOL result = core->find_window(hwnd) != nullptr;
  core->note_call("IsWindow", {v(hwnd)}, result);
  return result;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  Window* window = core->find_window(hwnd);
  DWORD thread = 0;
  if (window == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  } else {
    thread = window->thread;
    if (process_id != nullptr)
      *process_id = window->program ? static_cast<DWORD>(::getpid()) : 0x7000 + (thread & 0xFFFF);
  }
  core->note_call("GetWindowThreadProcessId", {v(hwnd)}, thread);
  return thread;
}

HWND GetForegroundWindow() {
  auto core = current();
  std::lock_guard lock(core->mutex);
  core->note_call("GetForegroundWindow", {}, v(core->foreground));
  return core->foreground;
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  Window* window = core->find_window(hwnd);
  BOOL result = 0;
  if (window == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  } else if (!core->foreground_refused) {
    // The foreground lock: only the foreground's own thread, a thread attached to it, this
    // process while one of its windows is in front, or a program the shell has just notified
    // of a click on its icon may move the foreground elsewhere.
    const DWORD me = this_thread_id();
    Window* front = core->find_window(core->foreground, false);
    const bool allowed = front == nullptr || front->program || front->thread == me ||
                         core->attached(me, front->thread) || core->foreground_granted;
    if (allowed) {
      core->foreground_granted = false;
      core->set_foreground_locked(core->top_level(hwnd));
      result = 1;
    }
  }
  core->note_call("SetForegroundWindow", {v(hwnd)}, result);
  return result;
}

BOOL BringWindowToTop(HWND hwnd) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const BOOL result = core->find_window(hwnd) != nullptr;
  if (!result) set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  core->note_call("BringWindowToTop", {v(hwnd)}, result);
  return result;
}

HWND SetActiveWindow(HWND hwnd) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  Window* window = core->find_window(hwnd);
  HWND previous = nullptr;
  const DWORD me = this_thread_id();
  if (window == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  } else if (window->thread != me && !core->attached(me, window->thread)) {
    set_last_error(ERROR_ACCESS_DENIED);
  } else {
    auto& rec = core->thread_rec(window->thread);
    previous = rec.active;
    rec.active = core->top_level(hwnd);
  }
  core->note_call("SetActiveWindow", {v(hwnd)}, v(previous));
  return previous;
}

HWND SetFocus(HWND hwnd) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const DWORD me = this_thread_id();
  HWND previous = nullptr;
  if (hwnd == nullptr) {
    auto& rec = core->thread_rec(me);
    previous = rec.focus;
    rec.focus = nullptr;
  } else if (Window* window = core->find_window(hwnd); window == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  } else if (window->thread != me && !core->attached(me, window->thread)) {
    set_last_error(ERROR_ACCESS_DENIED);
  } else {
    auto& rec = core->thread_rec(window->thread);
    previous = rec.focus != nullptr ? rec.focus : hwnd;
    rec.focus = hwnd;
    if (window->parent != nullptr) {
      if (Window* top = core->find_window(core->top_level(hwnd), false)) top->focus_child = hwnd;
    }
  }
  core->note_call("SetFocus", {v(hwnd)}, v(previous));
  return previous;
}

BOOL GetGUIThreadInfo(DWORD thread_id, GUITHREADINFO* info) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  BOOL result = 0;
  if (info == nullptr || info->cbSize != sizeof(GUITHREADINFO)) {
    set_last_error(ERROR_INVALID_PARAMETER);
  } else {
    if (thread_id == 0) {
      Window* front = core->find_window(core->foreground, false);
      thread_id = front != nullptr ? front->thread : 0;
    }
    if (auto* rec = core->existing_thread(thread_id)) {
      const DWORD size = info->cbSize;
      *info = GUITHREADINFO{};
      info->cbSize = size;
      info->hwndActive = rec->active;
      info->hwndFocus = rec->focus;
      result = 1;
    } else {
      set_last_error(ERROR_INVALID_PARAMETER);
    }
  }
  core->note_call("GetGUIThreadInfo", {thread_id}, result);
  return result;
}

BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL do_attach) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  BOOL result = 0;
  if (attach == 0 || attach_to == 0 || attach == attach_to) {
    set_last_error(ERROR_INVALID_PARAMETER);
  } else if (core->refused_attach.count(attach) != 0 || core->refused_attach.count(attach_to) != 0) {
    set_last_error(ERROR_ACCESS_DENIED);
  } else if (do_attach) {
    core->attachments.insert({attach, attach_to});
    result = 1;
  } else if (core->attachments.erase({attach, attach_to}) != 0) {
    result = 1;
  } else {
    set_last_error(ERROR_INVALID_PARAMETER);
  }
  core->note_call("AttachThreadInput", {attach, attach_to, do_attach}, result);
  return result;
}

BOOL IsIconic(HWND hwnd) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  Window* window = core->find_window(hwnd);
  const BOOL result = window != nullptr && window->iconic;
  core->note_call("IsIconic", {v(hwnd)}, result);
  return result;
}

BOOL ShowWindow(HWND hwnd, int command) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  Window* window = core->find_window(hwnd);
  BOOL was_visible = 0;
  if (window == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  } else {
    was_visible = window->visible;
    switch (command) {
      case SW_HIDE:
        window->visible = false;
        break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
        window->visible = true;
        window->iconic = true;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        window->visible = true;
        window->iconic = false;
        break;
      default:
        window->visible = true;
        break;
    }
    core->note({{"event", "show"}, {"window", window->name}, {"hwnd", v(hwnd)}, {"command", command}});
  }
  core->note_call("ShowWindow", {v(hwnd), command}, was_visible);
  return was_visible;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  return sim::detail::get_long("GetWindowLongPtrW", hwnd, index, false);
}
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return sim::detail::set_long("SetWindowLongPtrW", hwnd, index, value, false);
}
LONG_PTR GetWindowLongW(HWND hwnd, int index) {
  return sim::detail::get_long("GetWindowLongW", hwnd, index, true);
}
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
  return sim::detail::set_long("SetWindowLongW", hwnd, index, value, true);
}

LPARAM CallWindowProcW(LONG_PTR previous, HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param) {
  if (previous == 0) return 0;
  return reinterpret_cast<WNDPROC>(previous)(hwnd, message, w_param, l_param);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    set_last_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string key(name);
  for (auto& unit : key)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  auto core = current();
  std::lock_guard lock(core->mutex);
  auto [it, inserted] = core->registered_messages.try_emplace(
      key, static_cast<UINT>(0xC000 + core->registered_messages.size()));
  return it->second;
}

HWND GetConsoleWindow() {
  auto core = current();
  std::lock_guard lock(core->mutex);
  return core->console;
}

}  // namespace win
