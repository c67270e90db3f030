// Simulated thread message queues. A thread's low-level hook procedures run inside its
// GetMessageW and PeekMessageW, as on Windows, before its posted messages. A thread that took a
// posted message is handling it until it next asks for one; settle() waits for hook threads.
#include "platform/sim/core.h"

namespace win {

using sim::detail::current;
using sim::detail::run_hook_call;
using sim::detail::set_last_error;
using sim::detail::this_thread_id;
using sim::detail::ThreadRec;

namespace {
using sim::detail::Window;

bool matches(const MSG& msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (msg.message == WM_QUIT) return true;
  if (hwnd != nullptr && msg.hwnd != hwnd) return false;
  if (filter_min == 0 && filter_max == 0) return true;
  return msg.message >= filter_min && msg.message <= filter_max;
}

// The thread asks for its next message: the one it took before is handled.
void handled(sim::detail::Core& core, ThreadRec& rec) {
  if (!rec.handling) return;
  rec.handling = false;
  core.input_idle.notify_all();
}

// Runs the hook calls waiting for this thread; the lock is released around each procedure.
void run_pending_hooks(sim::detail::Core& core, ThreadRec& rec, std::unique_lock<std::mutex>& lock) {
  while (!rec.hook_calls.empty()) {
    auto call = rec.hook_calls.front();
    rec.hook_calls.pop_front();
    lock.unlock();
    run_hook_call(core, call);
    lock.lock();
  }
}

BOOL post_to(sim::detail::Core& core, ThreadRec& rec, HWND hwnd, UINT message, WPARAM w_param,
             LPARAM l_param) {
  if (rec.simulated) return 1;  // another application's queue: nothing of ours reads it
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = w_param;
  msg.lParam = l_param;
  msg.time = static_cast<DWORD>(core.elapsed_ms());
  msg.pt = core.cursor;
  rec.queue.push_back(msg);
  core.wake_thread(rec);
  return 1;
}

}  // namespace

}  // namespace win

bool sim::detail::Core::post(win::HWND hwnd, win::UINT message, win::WPARAM w_param, win::LPARAM l_param) {
  Window* window = find_window(hwnd, false);
  if (window == nullptr) return false;
  return win::post_to(*this, thread_rec(window->thread), hwnd, message, w_param, l_param) != 0;
}

namespace win {

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  auto core = current();
  std::unique_lock lock(core->mutex);
  ThreadRec& rec = core->thread_rec(this_thread_id());
  if (msg == nullptr || rec.fail_next_get_message) {
    rec.fail_next_get_message = false;
    set_last_error(ERROR_INVALID_PARAMETER);
    return -1;
  }
  handled(*core, rec);
  for (;;) {
    if (core->stopping) {
      set_last_error(ERROR_INVALID_HANDLE);
      return -1;
    }
    run_pending_hooks(*core, rec, lock);
    for (auto it = rec.queue.begin(); it != rec.queue.end(); ++it) {
      if (!matches(*it, hwnd, filter_min, filter_max)) continue;
      *msg = *it;
      rec.queue.erase(it);
      rec.handling = true;
      return msg->message == WM_QUIT ? 0 : 1;
    }
    rec.wake->wait(lock);
  }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  auto core = current();
  std::unique_lock lock(core->mutex);
  ThreadRec& rec = core->thread_rec(this_thread_id());
  handled(*core, rec);
  run_pending_hooks(*core, rec, lock);
  for (auto it = rec.queue.begin(); it != rec.queue.end(); ++it) {
    if (!matches(*it, hwnd, filter_min, filter_max)) continue;
    if (msg != nullptr) *msg = *it;
    if ((remove & PM_REMOVE) != 0) {
      rec.queue.erase(it);
      rec.handling = true;
    }
    return 1;
  }
  return 0;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM w_param, LPARAM l_param) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  ThreadRec* rec = core->existing_thread(thread_id);
  BOOL result = 0;
  if (rec == nullptr) {
    set_last_error(ERROR_INVALID_THREAD_ID);  // no such thread, or it has no queue yet
  } else {
    result = post_to(*core, *rec, nullptr, message, w_param, l_param);
  }
  core->note_call("PostThreadMessageW", {thread_id, message, static_cast<std::int64_t>(w_param), l_param},
                  result);
  return result;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  BOOL result = 0;
  if (hwnd == nullptr) {
    result = post_to(*core, core->thread_rec(this_thread_id()), nullptr, message, w_param, l_param);
  } else if (auto* window = core->find_window(hwnd); window == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  } else {
    result = post_to(*core, core->thread_rec(window->thread), hwnd, message, w_param, l_param);
  }
  core->note_call(
      "PostMessageW",
      {static_cast<std::int64_t>(handle_value(hwnd)), message, static_cast<std::int64_t>(w_param), l_param},
      result);
  return result;
}

DWORD GetCurrentThreadId() {
  return this_thread_id();
}

}  // namespace win
