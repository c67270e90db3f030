// What the user-interface thread publishes for the hook threads' predicates out of the
// configuration and the settings form, as one immutable unit replaced whole, so a predicate
// never sees half of an update and never touches a document or a Tk variable. Single flags
// (the overlay's visible and capture_paused, the right-button hold) are std::atomic members of
// their owners instead.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace triggers {

struct HookState {
  // The configuration's selection_mode is "right_hold_release".
  bool right_hold_mode = false;
  // The global trigger, normalised: the configuration's hotkey, else the trigger field's text.
  std::string configured_trigger;
};

class PublishedHookState {
 public:
  PublishedHookState();
  PublishedHookState(const PublishedHookState&) = delete;
  PublishedHookState& operator=(const PublishedHookState&) = delete;

  // Any thread. Copies one pointer; the publisher holds the slot only for a pointer swap.
  std::shared_ptr<const HookState> load() const noexcept;
  // User-interface thread only. Snapshots a reader still holds are freed by a later publish,
  // never by the reader, so no hook thread ever frees memory.
  void publish(HookState state);

 private:
  std::atomic<std::shared_ptr<const HookState>> current_;
  std::vector<std::shared_ptr<const HookState>> retired_;  // user-interface thread only
};

}  // namespace triggers
