// The way from a hook thread's callbacks into their owner. A hook thread can outlive the wait of
// stop() and still hold its callbacks; they reach the owner only through a shared gate, which
// the owner closes before it goes. Closing waits for a call in progress and lets no later call
// through, so no callback touches an owner that is gone.
#pragma once

#include <memory>
#include <shared_mutex>
#include <utility>

namespace triggers {

template <typename Owner>
class CallbackGate {
 public:
  explicit CallbackGate(Owner* owner) : owner_(owner) {}
  CallbackGate(const CallbackGate&) = delete;
  CallbackGate& operator=(const CallbackGate&) = delete;

  // Any thread: fn(owner) while the gate is open, else `closed`. Takes no lock but this one and
  // allocates nothing.
  template <typename Result, typename Fn>
  Result call(Result closed, Fn&& fn) const {
    std::shared_lock lock(mutex_);
    if (owner_ == nullptr) return closed;
    return std::forward<Fn>(fn)(*owner_);
  }
  template <typename Fn>
  void call(Fn&& fn) const {
    std::shared_lock lock(mutex_);
    if (owner_ != nullptr) std::forward<Fn>(fn)(*owner_);
  }

  // Owner's thread, before the owner goes: waits for the calls in progress; none follows.
  void close() {
    std::unique_lock lock(mutex_);
    owner_ = nullptr;
  }

 private:
  mutable std::shared_mutex mutex_;
  Owner* owner_;  // guarded by mutex_
};

}  // namespace triggers
