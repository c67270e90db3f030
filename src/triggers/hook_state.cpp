#include "triggers/hook_state.h"

#include <utility>

namespace triggers {

PublishedHookState::PublishedHookState() : current_(std::make_shared<const HookState>()) {}

std::shared_ptr<const HookState> PublishedHookState::load() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void PublishedHookState::publish(HookState state) {
  auto next = std::make_shared<const HookState>(std::move(state));
  {
    std::lock_guard lock(mutex_);
    current_.swap(next);
  }
  retired_.push_back(std::move(next));
  // Out of the slot, a snapshot that only the retired list holds can gain no reader any more.
  std::erase_if(retired_, [](const std::shared_ptr<const HookState>& old) { return old.use_count() == 1; });
}

}  // namespace triggers
