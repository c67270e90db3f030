/*
 * Merges two lanes, a growing deque and a fixed ring, into one order. Both pushes number and store
 * their event under one lock, so each lane stays sorted by ticket and a pop compares just the two
 * heads. Ring records become App events with Json arguments when popped; a hook event the ring
 * cannot take is converted during its push.
 */
#include "controller/app_event_queue.h"

#include <algorithm>

AppEvent to_app_event(const HookEvent& event) {
  const auto& n = event.numbers;
  const std::string text(event.text);
  switch (event.kind) {
    case HookEvent::Kind::hotkey:
      return AppEvent{"hotkey", {}};
    case HookEvent::Kind::overlay_key: {
      AppEvent key{"overlay_key", {Json(n[0]), Json(n[1]), Json(n[2]), Json(n[3]), Json(n[4]), Json(n[5])}};
      // Six arguments without a point, eight with one: the handler tells the cases apart by the
      // count.
      if (event.point) key.args.insert(key.args.end(), {Json(n[6]), Json(n[7])});
      return key;
    }
    case HookEvent::Kind::mouse:
      return AppEvent{"mouse", {Json(text), Json(n[0]), Json(n[1])}};
    case HookEvent::Kind::mouse_event:
      return AppEvent{"mouse_event", {Json(text), Json(n[0]), Json(n[1])}};
    case HookEvent::Kind::status:
      return AppEvent{"status", {Json(text)}};
  }
  return AppEvent{};
}

// The ring is made here, once: pushes only fill its records.
AppEventQueue::AppEventQueue() : hook_records_(std::make_unique<HookRecord[]>(kHookCapacity)) {}

void AppEventQueue::push(AppEvent event) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(next_ticket_++, std::move(event));
  // The mutex is not recursive: a wake that called back into this queue would deadlock.
  if (wake_) wake_();
}

void AppEventQueue::push(const HookEvent& event) {
  std::lock_guard lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  if (hook_count_ < kHookCapacity && event.text.size() <= kHookTextCapacity) {
    // The first free slot, wrapping: head 250 with 10 waiting gives 260 % 256 = 4.
    HookRecord& record = hook_records_[(hook_head_ + hook_count_) % kHookCapacity];
    record.ticket = ticket;
    record.kind = event.kind;
    record.numbers = event.numbers;
    record.point = event.point;
    record.text_size = event.text.size();
    // The bytes are copied because the view may not outlive this call.
    std::copy(event.text.begin(), event.text.end(), record.text.begin());
    ++hook_count_;
  } else {
    events_.emplace_back(ticket, to_app_event(event));
  }
  if (wake_) wake_();
}

void AppEventQueue::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

std::optional<AppEvent> AppEventQueue::try_pop() {
  std::lock_guard lock(mutex_);
  const bool hook_first =
      hook_count_ > 0 && (events_.empty() || hook_records_[hook_head_].ticket < events_.front().first);
  if (hook_first) {
    const HookRecord& record = hook_records_[hook_head_];
    // The view points into the ring slot, so the text is copied out before the slot is freed.
    AppEvent event = to_app_event(HookEvent{
        record.kind, std::string_view(record.text.data(), record.text_size), record.numbers, record.point});
    hook_head_ = (hook_head_ + 1) % kHookCapacity;
    --hook_count_;
    return event;
  }
  if (events_.empty()) return std::nullopt;
  AppEvent event = std::move(events_.front().second);
  events_.pop_front();
  return event;
}

std::size_t AppEventQueue::size() const {
  std::lock_guard lock(mutex_);
  return events_.size() + hook_count_;
}
