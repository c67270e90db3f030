// Wakes the thread that made it from any other thread: a pending flag and an alert to that
// thread's notifier, so a blocked event loop runs the callback at once instead of at its next
// timer. An event source of the owning thread turns the flag into a Tcl event there, so a wake
// takes no heap block on the waking thread. Repeated wakes before the callback runs merge into one.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

struct Tcl_Event;

namespace tk {

class Waker {
 public:
  // Made on the thread whose event loop runs `fn`.
  explicit Waker(std::function<void()> fn);
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  // On the owning thread: no callback runs afterwards, and pending wakes are dropped.
  ~Waker();

  // Any thread; never waits for the owning thread, allocates nothing.
  void wake();

  struct Event;

 private:
  static void setup(void* waker, int flags);
  static void check(void* waker, int flags);
  static int run(Tcl_Event* event, int flags);
  static int is_mine(Tcl_Event* event, void* waker);
  void* thread_;  // the owning thread's Tcl_ThreadId
  std::function<void()> fn_;
  std::mutex mutex_;  // wake against teardown
  bool closed_ = false;
  std::atomic<bool> pending_{false};
  bool queued_ = false;  // owning thread only: the Tcl event is in its queue
};

}  // namespace tk
