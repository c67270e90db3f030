// The clipboard as other applications see it: the desktop's own text, or what the program
// provides (its Tk clipboard) once it has set a source.
#include "platform/sim/core.h"

namespace sim::detail {

std::optional<std::string> Core::read_clipboard(std::unique_lock<std::mutex>& lock) {
  win::ClipboardTextSource source = clipboard_source;
  if (!source) return clipboard;
  lock.unlock();
  std::optional<std::string> text;
  try {
    text = source();
  } catch (const std::exception& e) {
    lock.lock();
    fault(std::string("clipboard source threw: ") + e.what());
    return std::nullopt;
  } catch (...) {
    lock.lock();
    fault("clipboard source threw");
    return std::nullopt;
  }
  lock.lock();
  return text;
}

}  // namespace sim::detail

namespace win {

void set_clipboard_text_source(ClipboardTextSource source) {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  core->clipboard_source = std::move(source);
}

}  // namespace win

namespace sim {

void Desktop::set_clipboard_text(std::optional<std::string> text) {
  std::lock_guard lock(core_->mutex);
  core_->clipboard = std::move(text);
  core_->note_clipboard(core_->clipboard);
}

std::optional<std::string> Desktop::clipboard_text() const {
  std::unique_lock lock(core_->mutex);
  return core_->read_clipboard(lock);
}

}  // namespace sim
