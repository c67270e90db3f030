// The life cycle every hook listener follows: a background thread with its own message queue,
// one low-level hook for the whole desktop, a GetMessageW loop that ends on the stop flag, on
// WM_QUIT or on -1, and a clean-up that always runs. Each run owns its thread id, hook handle
// and flags, so a thread that outlives stop() cleans up only what is its own, and stop() posts
// WM_QUIT only to a thread that has not ended (whose id cannot yet belong to another thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/winapi.h"

namespace triggers {

// Seconds of the monotonic clock: the default of the listeners' clock seam.
double monotonic_seconds();

// How long stop() waits for a hook thread to end.
inline constexpr std::chrono::milliseconds HOOK_STOP_WAIT{500};

// The private thread message a hook procedure posts to its own thread when work is due.
inline constexpr win::UINT HOOK_WORK_MESSAGE = win::WM_APP + 1;

// A decision's answer: whether the event is swallowed, and whether it left work due.
struct HookVerdict {
  bool swallow = false;
  bool work_due = false;
};

class HookRun {
 public:
  // Everything a run calls, copied into it: a thread left running after stop() reaches nothing
  // of its listener. All of them run on the hook thread.
  struct Handlers {
    int hook_kind = 0;  // WH_KEYBOARD_LL or WH_MOUSE_LL
    // The decision for one HC_ACTION event. An exception passes the event on.
    std::function<HookVerdict(win::WPARAM message, win::LPARAM event)> decide;
    // What a decision left due, done by the loop after a procedure whose verdict said so has
    // returned, and once more at the clean-up, so that nothing due is lost when the run stops.
    std::function<void()> due_work;
    std::function<void()> installed;                // the hook is in place
    std::function<void(win::DWORD error)> refused;  // SetWindowsHookExW failed with this code
    std::function<void()> cleaned_up;               // the hook is removed; the loop has ended
  };

  // Starts the thread. Throws std::system_error when no thread can be made.
  static std::shared_ptr<HookRun> start(Handlers handlers);
  ~HookRun();
  HookRun(const HookRun&) = delete;
  HookRun& operator=(const HookRun&) = delete;

  // Owner's thread: sets the stop flag, posts WM_QUIT while the thread has not ended, and waits
  // at most `wait` for it. A thread still running afterwards is left to end by itself.
  void stop(std::chrono::milliseconds wait = HOOK_STOP_WAIT);
  // True until the clean-up has run.
  bool running() const;
  // 0 until the thread has recorded it.
  win::DWORD thread_id() const { return thread_id_.load(); }

 private:
  struct PrivateTag {};

 public:
  HookRun(Handlers handlers, PrivateTag);

 private:
  static win::LPARAM procedure(int code, win::WPARAM message, win::LPARAM event) noexcept;
  void body() noexcept;
  void run_loop();
  void do_due_work() noexcept;
  void mark_ended() noexcept;

  // --- Written once before the thread starts, then only read ---
  const Handlers handlers_;

  // --- Shared between the owner's thread and the hook thread ---
  std::atomic<bool> stop_requested_{false};
  std::atomic<win::DWORD> thread_id_{0};
  mutable std::mutex mutex_;  // guards ended_: stop() posts only while it is false
  std::condition_variable ended_cv_;
  bool ended_ = false;

  // --- Hook thread only ---
  win::HHOOK hook_ = nullptr;
  bool work_posted_ = false;  // a HOOK_WORK_MESSAGE is on its way: one is enough

  // --- Owner's thread only ---
  std::thread thread_;
};

}  // namespace triggers
