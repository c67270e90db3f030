// App events: a kind and its arguments, handed from any thread to the user-interface thread
// through one unbounded first-in, first-out queue, which can wake that thread on each push.
// The hook threads' few kinds go into a lane of fixed records made once, so their posts take
// no heap block; every push draws a ticket, and the queue hands events out in ticket order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/value.h"

struct AppEvent {
  std::string kind;
  std::vector<Json> args;
};

// What the hook callbacks post. hotkey: nothing; overlay_key: the numbers (virtual key,
// modifiers, scan code, flags, the hook's event time, 1 for a held key repeating, then the
// cursor's x and y when `point` says it was read); mouse and mouse_event: the name, then x and y;
// status: the text.
struct HookEvent {
  enum class Kind : std::uint8_t { hotkey, overlay_key, mouse, mouse_event, status };
  Kind kind = Kind::hotkey;
  std::string_view text;
  std::array<int, 8> numbers{};
  bool point = false;
};

// The App event a hook event stands for (allocates: the user-interface side of the lane).
AppEvent to_app_event(const HookEvent& event);

class AppEventQueue {
 public:
  // Records the hook lane holds between two drains: far above what a hand types or clicks in
  // one pump period. Past it (or with a text longer than kHookTextCapacity) a hook event goes
  // into the ordinary lane, allocating there, and keeps its place in the order.
  static constexpr std::size_t kHookCapacity = 256;
  // Bytes of a name or status text kept in a record: the fixed names and the listeners' texts
  // with a trigger of ordinary length fit.
  static constexpr std::size_t kHookTextCapacity = 200;

  AppEventQueue();

  // Never waits for the consumer; never fails for lack of room.
  void push(AppEvent event);
  // Hook threads: as push, without allocating while the lane has room and the text fits.
  void push(const HookEvent& event);
  // Called after every push, under the queue's lock, so clearing it waits for a wake in flight.
  void set_wake(std::function<void()> wake);
  // The head of the queue, without waiting; nothing when it is empty.
  std::optional<AppEvent> try_pop();
  std::size_t size() const;

 private:
  struct HookRecord {
    std::uint64_t ticket = 0;
    HookEvent::Kind kind = HookEvent::Kind::hotkey;
    std::array<int, 8> numbers{};
    bool point = false;
    std::size_t text_size = 0;
    std::array<char, kHookTextCapacity> text{};
  };

  mutable std::mutex mutex_;
  std::uint64_t next_ticket_ = 0;  // guarded by mutex_, as everything below
  std::deque<std::pair<std::uint64_t, AppEvent>> events_;
  std::unique_ptr<HookRecord[]> hook_records_;  // a ring of kHookCapacity
  std::size_t hook_head_ = 0;
  std::size_t hook_count_ = 0;
  std::function<void()> wake_;
};
