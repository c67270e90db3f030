// A thread that installs one low-level hook and waits in GetMessageW, as the program's hook
// listeners do; its procedure records what it saw and answers with a chosen decision.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi.h"

namespace testsupport {

// Only the member that fits the hook's kind is filled, the other stays zeroed. The event is copied
// because its pointer is valid only during the callback.
struct SeenEvent {
  win::DWORD thread = 0;  // the thread the procedure ran on
  win::WPARAM message = 0;
  win::KBDLLHOOKSTRUCT key{};
  win::MSLLHOOKSTRUCT mouse{};
};

class HookThread {
 public:
  using Decide = std::function<bool(win::WPARAM message, win::LPARAM event)>;  // true swallows

  HookThread(int kind, Decide decide, std::vector<std::string>* order = nullptr, std::string name = {});
  ~HookThread();
  win::DWORD thread_id() const { return thread_id_; }
  std::vector<SeenEvent> seen() const;

 private:
  static win::LPARAM procedure(int code, win::WPARAM message, win::LPARAM event);
  void body();

  int kind_;
  Decide decide_;
  // Not owned: the list may be shared by several hooks, so appends go through g_hook_order_mutex,
  // and it must outlive them.
  std::vector<std::string>* order_;
  std::string name_;
  std::atomic<win::DWORD> thread_id_{0};
  mutable std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::vector<SeenEvent> seen_;
  std::thread thread_;
};

// A hook procedure receives no user pointer. Low-level hooks are called on the thread that
// installed them, so a thread-local pointer leads back to the object.
inline thread_local HookThread* t_hook_self = nullptr;
inline std::mutex g_hook_order_mutex;

inline HookThread::HookThread(int kind, Decide decide, std::vector<std::string>* order, std::string name)
    : kind_(kind), decide_(std::move(decide)), order_(order), name_(std::move(name)) {
  thread_ = std::thread([this] { body(); });
  // Waits until the thread has tried to install its hook, so events sent after construction can
  // reach it.
  std::unique_lock lock(mutex_);
  ready_cv_.wait(lock, [this] { return ready_; });
}

inline HookThread::~HookThread() {
  // The quit message makes GetMessageW return 0, which ends the loop so that the join can finish.
  win::PostThreadMessageW(thread_id_, win::WM_QUIT, 0, 0);
  thread_.join();
}

inline std::vector<SeenEvent> HookThread::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

inline void HookThread::body() {
  t_hook_self = this;
  thread_id_ = win::GetCurrentThreadId();
  win::MSG msg{};
  // Forces the thread's message queue into being; a message posted before it exists would be lost.
  win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_NOREMOVE);
  win::HHOOK hook = win::SetWindowsHookExW(kind_, &HookThread::procedure, nullptr, 0);
  {
    std::lock_guard lock(mutex_);
    // Set even when the installation failed, or the constructor would wait for good.
    ready_ = true;
  }
  ready_cv_.notify_all();
  // The body is empty because hook callbacks run inside GetMessageW.
  while (hook != nullptr && win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
  }
  if (hook != nullptr) win::UnhookWindowsHookEx(hook);
}

inline win::LPARAM HookThread::procedure(int code, win::WPARAM message, win::LPARAM event) {
  HookThread* self = t_hook_self;
  if (self == nullptr || code != win::HC_ACTION) return win::CallNextHookEx(nullptr, code, message, event);
  SeenEvent seen;
  seen.thread = win::GetCurrentThreadId();
  seen.message = message;
  if (self->kind_ == win::WH_KEYBOARD_LL) {
    seen.key = *reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event);
  } else {
    seen.mouse = *reinterpret_cast<const win::MSLLHOOKSTRUCT*>(event);
  }
  {
    // Released before decide_ runs, so a decision may call seen() without a deadlock.
    std::lock_guard lock(self->mutex_);
    self->seen_.push_back(seen);
  }
  if (self->order_ != nullptr) {
    std::lock_guard lock(g_hook_order_mutex);
    self->order_->push_back(self->name_);
  }
  const bool swallow = self->decide_ && self->decide_(message, event);
  return swallow ? 1 : win::CallNextHookEx(nullptr, code, message, event);
}

}  // namespace testsupport
