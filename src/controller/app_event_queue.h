// App events: a kind and its arguments, handed from any thread to the user-interface thread
// through one unbounded first-in, first-out queue.
#pragma once

#include <deque>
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
};
