// App events: a kind and its arguments, handed from any thread to the user-interface thread
// through one unbounded first-in, first-out queue, which can wake that thread on each push.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/value.h"

struct AppEvent {
  std::string kind;
  std::vector<Json> args;
};

class AppEventQueue {
 public:
  // Never waits for the consumer; never fails for lack of room.
  void push(AppEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    if (wake_) wake_();
  }
  // Called after every push, under the queue's lock, so clearing it waits for a wake in flight.
  void set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }
  // The head of the queue, without waiting; nothing when it is empty.
  std::optional<AppEvent> try_pop() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    AppEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<AppEvent> events_;
  std::function<void()> wake_;
};
