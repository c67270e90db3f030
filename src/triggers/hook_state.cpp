#include "triggers/hook_state.h"

#include <utility>

namespace triggers {

PublishedHookState::PublishedHookState() : current_(std::make_shared<const HookState>()) {}

std::shared_ptr<const HookState> PublishedHookState::load() const noexcept {
  return current_.load();
}

void PublishedHookState::publish(HookState state) {
  auto next = std::make_shared<const HookState>(std::move(state));
  retired_.push_back(current_.exchange(std::move(next)));
  // Out of the slot, a snapshot only the retired list holds can gain no reader any more.
  std::erase_if(retired_, [](const std::shared_ptr<const HookState>& old) { return old.use_count() == 1; });
}

}  // namespace triggers
