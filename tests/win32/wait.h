// Waiting on a condition for a bounded time, for events that another thread or process delivers.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace win32check {

// Checks pred every few milliseconds until it holds or the limit has passed; then checks once more.
inline bool wait_until(const std::function<bool()>& pred,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace win32check
