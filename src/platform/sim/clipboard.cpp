// The clipboard of the desktop, shared by the program and the other applications: every copy
// replaces the whole content and advances the sequence number, as on Windows.
#include "platform/sim/core.h"

namespace sim::detail {

void Core::copy_to_clipboard(std::optional<std::string> text, std::vector<std::string> other_formats,
                             const char* by) {
  clipboard_text = std::move(text);
  clipboard_formats = std::move(other_formats);
  ++clipboard_sequence;
  Json formats = Json::array();
  for (const std::string& format : clipboard_formats) formats.push_back(format);
  note({{"event", "clipboard"},
        {"text", clipboard_text.value_or("")},
        {"has_text", clipboard_text.has_value()},
        {"formats", formats},
        {"by", by},
        {"sequence", clipboard_sequence}});
}

}  // namespace sim::detail

namespace win {

DWORD GetClipboardSequenceNumber() {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  return core->clipboard_sequence;
}

ClipboardReading read_clipboard() {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  ClipboardReading reading;
  if (core->clipboard_busy) return reading;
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
  if (core->clipboard_busy) return false;
  core->copy_to_clipboard(std::string(text), {}, "program");
  return true;
}

}  // namespace win

namespace sim {

void Desktop::set_clipboard_text(std::optional<std::string> text) {
  set_clipboard_content(std::move(text), {});
}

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

}  // namespace sim
