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

// One bit per side of each modifier; a side-neutral code counts as the left key, as the hooks
// report it. 0 for any other key.
unsigned modifier_bit(win::DWORD vk) {
  switch (vk) {
    case win::VK_SHIFT:
    case win::VK_LSHIFT:
      return 1u << 0;
    case win::VK_RSHIFT:
      return 1u << 1;
    case win::VK_CONTROL:
    case win::VK_LCONTROL:
      return 1u << 2;
    case win::VK_RCONTROL:
      return 1u << 3;
    case win::VK_MENU:
    case win::VK_LMENU:
      return 1u << 4;
    case win::VK_RMENU:
      return 1u << 5;
    case win::VK_LWIN:
      return 1u << 6;
    case win::VK_RWIN:
      return 1u << 7;
    default:
      return 0;
  }
}

// The key-down that presses the modifier of one bit again.
win::INPUT modifier_press(unsigned bit) {
  struct Key {
    win::WORD vk;
    win::DWORD flags;
  };
  static constexpr Key keys[] = {{win::VK_LSHIFT, 0},
                                 {win::VK_RSHIFT, 0},
                                 {win::VK_LCONTROL, 0},
                                 {win::VK_RCONTROL, win::KEYEVENTF_EXTENDEDKEY},
                                 {win::VK_LMENU, 0},
                                 {win::VK_RMENU, win::KEYEVENTF_EXTENDEDKEY},
                                 {win::VK_LWIN, win::KEYEVENTF_EXTENDEDKEY},
                                 {win::VK_RWIN, win::KEYEVENTF_EXTENDEDKEY}};
  for (unsigned index = 0; index < 8; ++index) {
    if (bit == (1u << index)) return key_record(keys[index].vk, 0, keys[index].flags);
  }
  return key_record(0, 0, 0);
}

}  // namespace

KeyHold::KeyHold() {
  held_.reserve(KEY_HOLD_CAPACITY);  // kept from one hold to the next
}

void KeyHold::set_holding(bool holding) {
  holding_ = holding;
  active_ = holding;
}

void KeyHold::begin() {
  std::lock_guard lock(mutex_);
  give_up_overdue_marker();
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
  give_up_overdue_marker();
  if (!holding_ || released_) return;
  released_ = true;
  if (marker_sent_ != 0) return;  // the marker's return sends what is held by then
  if (held_.empty()) {
    set_holding(false);
    return;
  }
  send_held(true);
}

void KeyHold::end_overdue() {
  std::lock_guard lock(mutex_);
  give_up_overdue_marker();
}

bool KeyHold::holding() const {
  return active_.load();
}

bool KeyHold::work_due() const {
  return due_.load();
}

bool KeyHold::replaying() const {
  return replaying_.load();
}

bool KeyHold::take(win::WPARAM message, const win::KBDLLHOOKSTRUCT& key) {
  const bool down = is_key_down_message(message);
  if (!down && !is_key_up_message(message)) return false;
  const bool own = is_own_key_input(key.flags, key.dwExtraInfo);
  // Our own keys pass, the marker excepted; physical ones pass while nothing is held or unseen.
  if (own && (key.vkCode != KEY_HOLD_MARKER_VK || down)) return false;
  if (!own && !active_.load() && unseen_.load() == 0) return false;
  std::lock_guard lock(mutex_);
  if (own) {
    marker_back(key.scanCode);
    return true;
  }
  if (!holding_) {
    // A modifier that passes reaches the key state: pressed or released, it is seen again.
    if (const unsigned bit = modifier_bit(key.vkCode); bit != 0) {
      unseen_ &= ~bit;
      return false;
    }
    if (!down || unseen_.load() == 0 || !has_room(down, key.vkCode)) return false;
    // Typed with a modifier the system does not know is held: the modifier goes first.
    set_holding(true);
    released_ = true;
    hold(replay_record(key, down), down, key.vkCode);
    due_ = true;
    return true;
  }
  if (!has_room(down, key.vkCode)) return false;
  hold(replay_record(key, down), down, key.vkCode);
  return true;
}

void KeyHold::note_captured(win::DWORD vk, bool down, bool swallowed) {
  const unsigned bit = modifier_bit(vk);
  if (bit == 0) return;
  if (down && swallowed) {
    unseen_ |= bit;
  } else {
    unseen_ &= ~bit;
  }
}

void KeyHold::send_due() {
  std::lock_guard lock(mutex_);
  if (!due_.exchange(false)) return;
  // A begin() since holds on until its own release; a batch sent since has its own marker.
  if (!released_ || marker_sent_ != 0) return;
  if (held_.empty()) {
    set_holding(false);
    return;
  }
  send_held(true);
}

void KeyHold::marker_back(win::DWORD batch) {
  if (marker_sent_ == 0 || batch != marker_sent_) return;  // a batch given up on comes back late
  marker_sent_ = 0;
  replaying_ = false;
  if (!released_) return;
  if (held_.empty()) {
    set_holding(false);
  } else {
    due_ = true;  // sent by the loop once this procedure has returned
  }
}

void KeyHold::give_up_overdue_marker() {
  if (marker_sent_ == 0 || clock() - marker_sent_at_ < KEY_HOLD_MARKER_BOUND_S) return;
  marker_sent_ = 0;
  replaying_ = false;
  if (!holding_ || !released_) return;
  // Nothing will end the hold now: what it holds goes out as it is, and keys pass again.
  if (!held_.empty()) send_held(false);
  set_holding(false);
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

// Right before the first key the user typed after the capture (not a modifier), the modifiers
// still unseen by then are pressed again; a modifier event held before it is seen by itself.
void KeyHold::press_unseen_modifiers() {
  for (std::size_t index = captured_end_; index < held_.size() && unseen_.load() != 0; ++index) {
    const win::KEYBDINPUT& key = held_[index].ki;
    if (const unsigned bit = modifier_bit(key.wVk); bit != 0) {
      unseen_ &= ~bit;
      continue;
    }
    if ((key.dwFlags & win::KEYEVENTF_KEYUP) != 0) continue;
    const unsigned unseen = unseen_.exchange(0);
    std::vector<win::INPUT> presses;
    for (unsigned bit = 1; bit < (1u << 8); bit <<= 1) {
      if ((unseen & bit) != 0) presses.push_back(modifier_press(bit));
    }
    held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(index), presses.begin(), presses.end());
    return;
  }
}

void KeyHold::send_held(bool with_marker) {
  press_unseen_modifiers();
  if (with_marker) {
    last_marker_ = static_cast<win::WORD>(last_marker_ % 0x7FFF + 1);
    held_.push_back(
        key_record(static_cast<win::WORD>(KEY_HOLD_MARKER_VK), last_marker_, win::KEYEVENTF_KEYUP));
    marker_sent_ = last_marker_;
    marker_sent_at_ = clock();
    replaying_ = true;  // before the batch can reach a hook
  }
  captured_end_ = 0;
  downs_held_.reset();
  due_ = false;  // this batch is the one that was due
  send_now(held_);
  held_.clear();  // keeps the room for the next keys
}

void KeyHold::send_now(std::vector<win::INPUT>& records) {
  // What the system refuses is lost; without its marker nothing comes back to end the hold.
  const auto count = static_cast<win::UINT>(records.size());
  const win::UINT accepted = win::SendInput(count, records.data(), static_cast<int>(sizeof(win::INPUT)));
  const bool marker_sent = records.back().ki.wVk == KEY_HOLD_MARKER_VK;
  if (accepted < count && marker_sent && marker_sent_ != 0) {
    marker_sent_ = 0;
    replaying_ = false;
    if (released_) set_holding(false);
  }
}

}  // namespace triggers
