#include "triggers/hook_run.h"

#include <utility>

namespace triggers {
namespace {

// The run whose hook procedure this thread calls; set before the hook is installed.
thread_local HookRun* t_run = nullptr;

}  // namespace

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<HookRun> HookRun::start(Handlers handlers) {
  auto run = std::make_shared<HookRun>(std::move(handlers), PrivateTag{});
  // The thread keeps its run alive, also when stop() gives up waiting for it.
  run->thread_ = std::thread([run] { run->body(); });
  return run;
}

HookRun::HookRun(Handlers handlers, PrivateTag) : handlers_(std::move(handlers)) {}

HookRun::~HookRun() {
  // Reached on the hook thread only when the owner let the thread go, or after a join.
  if (thread_.joinable()) thread_.detach();
}

void HookRun::stop(std::chrono::milliseconds wait) {
  stop_requested_ = true;
  bool ended = false;
  {
    std::unique_lock lock(mutex_);
    // While ended_ is false the thread is inside its body, so its id is still its own.
    const win::DWORD id = thread_id_.load();
    if (!ended_ && id != 0) win::PostThreadMessageW(id, win::WM_QUIT, 0, 0);
    ended = ended_cv_.wait_for(lock, wait, [this] { return ended_; });
  }
  if (!thread_.joinable()) return;
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool HookRun::running() const {
  std::lock_guard lock(mutex_);
  return !ended_;
}

win::LPARAM HookRun::procedure(int code, win::WPARAM message, win::LPARAM event) noexcept {
  HookRun* run = t_run;
  if (run != nullptr && code == win::HC_ACTION && run->handlers_.decide) {
    HookVerdict verdict;
    try {
      verdict = run->handlers_.decide(message, event);
      // A refused post leaves the flag down, so the next event that finds work due tries again.
      if (verdict.work_due && !run->work_posted_)
        run->work_posted_ = win::PostThreadMessageW(run->thread_id_.load(), HOOK_WORK_MESSAGE, 0, 0) != 0;
    } catch (...) {
      // A failing decision passes the event on; nothing crosses into the system.
    }
    if (verdict.swallow) return 1;
  }
  return win::CallNextHookEx(run != nullptr ? run->hook_ : nullptr, code, message, event);
}

void HookRun::body() noexcept {
  t_run = this;
  try {
    thread_id_ = win::GetCurrentThreadId();
    run_loop();
  } catch (...) {
    // An unexpected failure ends the thread after the clean-up, without a status text.
  }
  t_run = nullptr;
  mark_ended();
}

void HookRun::run_loop() {
  win::MSG msg{};
  // Gives the thread its queue before the hook exists, so a WM_QUIT from stop() reaches it.
  win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_NOREMOVE);

  struct CleanUp {
    HookRun& run;
    ~CleanUp() {
      if (run.hook_ != nullptr) win::UnhookWindowsHookEx(run.hook_);
      run.hook_ = nullptr;
      run.do_due_work();
      try {
        if (run.handlers_.cleaned_up) run.handlers_.cleaned_up();
      } catch (...) {
        // Nothing to report from here.
      }
    }
  } clean_up{*this};

  hook_ = win::SetWindowsHookExW(handlers_.hook_kind, &HookRun::procedure, nullptr, 0);
  if (hook_ == nullptr) {
    const win::DWORD error = win::GetLastError();
    if (handlers_.refused) handlers_.refused(error);
    return;
  }
  if (handlers_.installed) handlers_.installed();
  while (!stop_requested_) {
    const win::BOOL result = win::GetMessageW(&msg, nullptr, 0, 0);
    if (result == 0 || result == -1) break;
    if (msg.hwnd == nullptr && msg.message == HOOK_WORK_MESSAGE) {
      work_posted_ = false;
      do_due_work();
    }
  }
}

void HookRun::do_due_work() noexcept {
  try {
    if (handlers_.due_work) handlers_.due_work();
  } catch (...) {
    // What could not be sent is lost, as a refused SendInput is; the loop goes on.
  }
}

void HookRun::mark_ended() noexcept {
  std::lock_guard lock(mutex_);
  ended_ = true;
  ended_cv_.notify_all();
}

}  // namespace triggers
