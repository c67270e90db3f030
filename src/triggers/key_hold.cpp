#include "triggers/key_hold.h"

#include "triggers/hotkey_listener.h"

namespace triggers {
namespace {

win::INPUT key_record(win::WORD vk, win::WORD scan, win::DWORD flags) {
  win::INPUT input{};
  input.type = win::INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  input.ki.dwExtraInfo = win::APP_INPUT_MARKER;
  return input;
}

// The hook record again as input: a Unicode packet stays one, an extended key stays extended.
win::INPUT replay_record(const win::KBDLLHOOKSTRUCT& key, bool down) {
  const win::DWORD up = down ? 0 : win::KEYEVENTF_KEYUP;
  if (key.vkCode == win::VK_PACKET)
    return key_record(0, static_cast<win::WORD>(key.scanCode), win::KEYEVENTF_UNICODE | up);
  const win::DWORD extended = (key.flags & win::LLKHF_EXTENDED) != 0 ? win::KEYEVENTF_EXTENDEDKEY : 0;
  return key_record(static_cast<win::WORD>(key.vkCode), static_cast<win::WORD>(key.scanCode), extended | up);
}

// The captured key pressed and released inside its modifiers; a bare modifier is only part of
// the keys after it, whose masks carry it.
std::vector<win::INPUT> captured_records(int vk, int modifiers, int scan_code, int flags) {
  std::vector<win::INPUT> records;
  if (win::is_modifier_key(vk) || vk <= 0 || vk > 0xFF) return records;
  std::vector<win::WORD> held;
  if ((modifiers & win::MOD_CONTROL) != 0) held.push_back(win::VK_CONTROL);
  if ((modifiers & win::MOD_ALT) != 0) held.push_back(win::VK_MENU);
  if ((modifiers & win::MOD_SHIFT) != 0) held.push_back(win::VK_SHIFT);
  if ((modifiers & win::MOD_WIN) != 0) held.push_back(win::VK_LWIN);
  for (win::WORD key : held) records.push_back(key_record(key, 0, 0));
  win::KBDLLHOOKSTRUCT key{};
  key.vkCode = static_cast<win::DWORD>(vk);
  key.scanCode = static_cast<win::DWORD>(scan_code);
  key.flags = static_cast<win::DWORD>(flags);
  records.push_back(replay_record(key, true));
  records.push_back(replay_record(key, false));
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    records.push_back(key_record(*it, 0, win::KEYEVENTF_KEYUP));
  return records;
}

}  // namespace

void KeyHold::set_holding(bool holding) {
  holding_ = holding;
  active_ = holding;
}

void KeyHold::begin() {
  std::lock_guard lock(mutex_);
  held_.reserve(KEY_HOLD_CAPACITY);  // kept from one hold to the next
  set_holding(true);
  released_ = false;
}

void KeyHold::add_captured(int vk, int modifiers, int scan_code, int flags) {
  std::vector<win::INPUT> records = captured_records(vk, modifiers, scan_code, flags);
  if (records.empty()) return;
  std::lock_guard lock(mutex_);
  if (!holding_) return send_now(records);
  // Never into the places kept for key-ups: the hook must find them free.
  held_.reserve(held_.size() + records.size() + downs_held_.count());
  held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(captured_end_), records.begin(), records.end());
  captured_end_ += records.size();
}

void KeyHold::release() {
  std::lock_guard lock(mutex_);
  if (!holding_ || released_) return;
  released_ = true;
  if (markers_in_flight_ > 0) return;  // the marker's return sends what is held by then
  if (held_.empty()) {
    set_holding(false);
    return;
  }
  send_held();
}

bool KeyHold::holding() const {
  return active_.load();
}

bool KeyHold::work_due() const {
  return due_.load();
}

bool KeyHold::take(win::WPARAM message, const win::KBDLLHOOKSTRUCT& key) {
  const bool down = is_key_down_message(message);
  if (!down && !is_key_up_message(message)) return false;
  const bool own = is_own_key_input(key.flags, key.dwExtraInfo);
  // Our own keys pass, the marker excepted; physical ones pass while nothing is held.
  if (own && (key.vkCode != KEY_HOLD_MARKER_VK || down)) return false;
  if (!own && !active_.load()) return false;
  std::lock_guard lock(mutex_);
  if (own) {
    if (markers_in_flight_ > 0) --markers_in_flight_;
    if (released_ && markers_in_flight_ == 0) {
      if (held_.empty()) {
        set_holding(false);
      } else {
        due_ = true;  // sent by the loop once this procedure has returned
      }
    }
    return true;
  }
  if (!holding_ || !has_room(down, key.vkCode)) return false;
  hold(replay_record(key, down), down, key.vkCode);
  return true;
}

void KeyHold::send_due() {
  std::lock_guard lock(mutex_);
  if (!due_.exchange(false)) return;
  // A begin() since holds on until its own release; a batch sent since has its own marker.
  if (!released_ || markers_in_flight_ > 0) return;
  if (held_.empty()) {
    set_holding(false);
    return;
  }
  send_held();
}

bool KeyHold::has_room(bool down, win::DWORD vk) const {
  const std::size_t free = held_.capacity() - held_.size();
  const std::size_t kept = downs_held_.count();  // one place for each held key-down's key-up
  const bool tracked = vk < downs_held_.size();
  if (!down) return (tracked && downs_held_.test(vk)) || free > kept;
  const std::size_t needed = tracked && !downs_held_.test(vk) ? 2 : 1;
  return free >= kept + needed;
}

void KeyHold::hold(win::INPUT record, bool down, win::DWORD vk) {
  held_.push_back(record);
  if (vk < downs_held_.size()) downs_held_.set(vk, down);
}

void KeyHold::send_held() {
  held_.push_back(key_record(static_cast<win::WORD>(KEY_HOLD_MARKER_VK), 0, win::KEYEVENTF_KEYUP));
  captured_end_ = 0;
  downs_held_.reset();
  due_ = false;  // this batch is the one that was due
  ++markers_in_flight_;
  send_now(held_);
  held_.clear();  // keeps the room for the next keys
}

void KeyHold::send_now(std::vector<win::INPUT>& records) {
  // What the system refuses is lost; without its marker nothing comes back to end the hold.
  const auto count = static_cast<win::UINT>(records.size());
  const win::UINT accepted = win::SendInput(count, records.data(), static_cast<int>(sizeof(win::INPUT)));
  const bool marker_sent = records.back().ki.wVk == KEY_HOLD_MARKER_VK;
  if (accepted < count && marker_sent && markers_in_flight_ > 0) {
    --markers_in_flight_;
    if (markers_in_flight_ == 0 && released_) set_holding(false);
  }
}

}  // namespace triggers
