// What the user-interface thread publishes for the hook threads' predicates out of the
// configuration and the settings form, as one immutable unit replaced whole, so a predicate
// never sees half of an update and never touches a document or a Tk variable. Single flags
// (the overlay's visible and capture_paused, the right-button hold) are std::atomic members of
// their owners instead.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace triggers {

struct HookState {
  // The configuration's selection_mode is "right_hold_release".
  bool right_hold_mode = false;
  // The global trigger, normalised: the configuration's hotkey, else the trigger field's text.
  std::string configured_trigger;
};

// The slot is guarded by a mutex that the publisher holds only for a pointer swap and a reader
// only for a pointer copy. (libstdc++ 12's std::atomic<std::shared_ptr> releases its internal
// lock with relaxed order after reading, which ThreadSanitizer rightly reports as a race.)
class PublishedHookState {
 public:
  PublishedHookState();
  PublishedHookState(const PublishedHookState&) = delete;
  PublishedHookState& operator=(const PublishedHookState&) = delete;

  // Any thread: the snapshot in force, without allocating.
  std::shared_ptr<const HookState> load() const;
  // User-interface thread only. A snapshot that a reader still holds is freed by a later
  // publish, never by the reader, so no hook thread frees memory.
  void publish(HookState state);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const HookState> current_;               // guarded by mutex_
  std::vector<std::shared_ptr<const HookState>> retired_;  // user-interface thread only
};

}  // namespace triggers
