// The clipboard of the desktop, shared by the program and the other applications: every copy
// replaces the whole content and advances the sequence number, as on Windows. A text the
// program offers is rendered at its first read, and the program learns of that read.
#include <new>

#include "platform/sim/core.h"

namespace sim::detail {

// The caller holds the mutex. Clearing clipboard_offered ends an earlier offer, while
// clipboard_offer keeps its old sequence number and so no longer matches the current one.
void Core::copy_to_clipboard(std::optional<std::string> text, std::vector<std::string> other_formats,
                             const char* by) {
  clipboard_text = std::move(text);
  clipboard_formats = std::move(other_formats);
  clipboard_offered = false;
  ++clipboard_sequence;
  Json formats = Json::array();
  for (const std::string& format : clipboard_formats) formats.push_back(format);
  // A missing text is logged as "", so has_text is what tells it from a copied empty string.
  note({{"event", "clipboard"},
        {"text", clipboard_text.value_or("")},
        {"has_text", clipboard_text.has_value()},
        {"formats", formats},
        {"by", by},
        {"sequence", clipboard_sequence}});
}

// Not a pure query: the first use after hold_clipboard_open_at_next_use starts the hold and
// disarms it. With 50 ms armed, that first call returns true, as do calls until 50 ms have passed;
// the end itself is outside the span.
bool Core::clipboard_held_open() {
  const Clock::time_point now = Clock::now();
  if (clipboard_open_at_next_use) {
    clipboard_open_from = now;
    clipboard_open_until = now + *clipboard_open_at_next_use;
    clipboard_open_at_next_use.reset();
  }
  return clipboard_busy || (now >= clipboard_open_from && now < clipboard_open_until);
}

// Only the first read of an offered text sets the read flag and writes a note; later pastes get
// the same text silently.
std::optional<std::string> Core::read_for_paste(const Window& reader) {
  if (clipboard_text && clipboard_offered) {
    // The owner renders it now; the sequence number stays.
    clipboard_offered = false;
    clipboard_offer.read = true;
    note({{"event", "clipboard_read"}, {"window", reader.name}, {"sequence", clipboard_sequence}});
  }
  return clipboard_text;
}

}  // namespace sim::detail

namespace win {

DWORD GetClipboardSequenceNumber() {
  // The shared pointer is declared before the lock, so the mutex is released before this reference
  // to the core goes.
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  return core->clipboard_sequence;
}

ClipboardReading read_clipboard() {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  ClipboardReading reading;
  if (core->clipboard_held_open()) return reading;
  if (core->clipboard_too_large) throw std::bad_alloc();
  // Other formats win over text: content with both is reported as other, without its text. An
  // offer is not marked as read here, since that happens in read_for_paste.
  if (!core->clipboard_formats.empty()) {
    reading.kind = ClipboardKind::other;
  } else if (core->clipboard_text) {
    reading.kind = ClipboardKind::text;
    reading.text = *core->clipboard_text;
  } else {
    reading.kind = ClipboardKind::empty;
  }
  return reading;
}

bool set_clipboard_text(HWND, std::string_view text) {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  // A refused write leaves content and sequence number as they were.
  if (core->clipboard_held_open()) return false;
  core->copy_to_clipboard(std::string(text), {}, "program");
  return true;
}

bool offer_clipboard_text(std::string_view text) {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  if (core->clipboard_held_open()) return false;
  core->copy_to_clipboard(std::string(text), {}, "program");
  // These two lines must follow the copy, which clears the flag and advances the number. If the
  // sequence was 5, the offer records 6, unread.
  core->clipboard_offered = true;
  core->clipboard_offer = {false, core->clipboard_sequence};
  return true;
}

ClipboardOffer clipboard_offer() {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  return core->clipboard_offer;
}

// The text stays on the clipboard, but a later paste no longer counts as a read of the offer.
void complete_clipboard_offer() {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  core->clipboard_offered = false;
}

}  // namespace win

namespace sim {

void Desktop::set_clipboard_text(std::optional<std::string> text) {
  set_clipboard_content(std::move(text), {});
}

// Does not ask clipboard_held_open, so a test can change the content even during a hold. Passing
// nullopt and no formats empties the clipboard and still advances the sequence.
void Desktop::set_clipboard_content(std::optional<std::string> text, std::vector<std::string> other_formats) {
  std::lock_guard lock(core_->mutex);
  core_->copy_to_clipboard(std::move(text), std::move(other_formats), "other");
}

std::optional<std::string> Desktop::clipboard_text() const {
  std::lock_guard lock(core_->mutex);
  return core_->clipboard_text;
}

std::vector<std::string> Desktop::clipboard_formats() const {
  std::lock_guard lock(core_->mutex);
  return core_->clipboard_formats;
}

void Desktop::set_clipboard_busy(bool busy) {
  std::lock_guard lock(core_->mutex);
  core_->clipboard_busy = busy;
}

void Desktop::set_clipboard_too_large(bool too_large) {
  std::lock_guard lock(core_->mutex);
  core_->clipboard_too_large = too_large;
}

// There is one span, so a new call replaces the previous one. With after 100 ms and span 50 ms,
// the clipboard is held from 100 ms up to, but not including, 150 ms from now.
void Desktop::hold_clipboard_open(std::chrono::milliseconds span, std::chrono::milliseconds after) {
  std::lock_guard lock(core_->mutex);
  core_->clipboard_open_from = detail::Clock::now() + after;
  core_->clipboard_open_until = core_->clipboard_open_from + span;
}

void Desktop::hold_clipboard_open_at_next_use(std::chrono::milliseconds span) {
  std::lock_guard lock(core_->mutex);
  core_->clipboard_open_at_next_use = span;
}

}  // namespace sim
