// Simulated keyboard and mouse input: SendInput, key state, the US keyboard layout, and what
// target windows receive when a key reaches them.
#include <algorithm>

#include "config/text.h"
#include "platform/sim/core.h"

namespace sim::detail {

// Turns injected input and a test's physical input into queued events, and applies those events
// once the hooks have let them through. SendInput and the Desktop methods only build events and
// enqueue them under the core mutex, so they return before any hook or window has seen the input.
// The input loop later calls apply_key_state and then, for keys, deliver_key, which relies on the
// key state being up to date. Typed text, combinations and pastes end up in the foreground
// window's record, or in its late queue while a delayed paste is pending.
win::DWORD side_specific(win::DWORD vk) {
  // A generic modifier arrives at the hooks as its left key.
  if (vk == win::VK_SHIFT) return win::VK_LSHIFT;
  if (vk == win::VK_CONTROL) return win::VK_LCONTROL;
  if (vk == win::VK_MENU) return win::VK_LMENU;
  return vk;
}

// Empty text leaves no transcript entry, so a key or paste that yields nothing goes unrecorded
// here. The caller holds the core mutex.
void Core::append_received(Window& window, const std::string& text) {
  if (text.empty()) return;
  window.text += text;
  note({{"event", "received"}, {"window", window.name}, {"text", text}});
}

namespace {

// A window still busy with a late paste handles the keys after it, in order.
void receive_typed(Core& core, Window& window, const std::string& text) {
  // Text typed behind a pending paste joins the same queue, due at once but still after the paste.
  // Appending it directly would put it ahead of the pasted text.
  if (!window.late.empty()) {
    core.hand_over_late(window, {Clock::now(), false, text});
    return;
  }
  core.append_received(window, text);
}

std::string utf8_of(char32_t cp) {
  std::string out;
  text::append_utf8(out, cp);
  return out;
}

}  // namespace

// The event stays marked as physical and untimed, so enqueue_input stamps it. The scan code is
// taken from the side-specific key, since left and right modifiers differ in scan code or extended
// flag.
InputEvent Core::physical_key(int vk, bool down) {
  InputEvent event;
  event.vk = side_specific(static_cast<win::DWORD>(vk));
  bool extended = false;
  event.scan = scan_code(static_cast<int>(event.vk), &extended);
  event.key_flags = extended ? win::LLKHF_EXTENDED : 0;
  event.down = down;
  return event;
}

InputEvent Core::mouse_event(win::UINT message, const std::string& button, win::DWORD data, bool injected,
                             win::ULONG_PTR extra) {
  InputEvent event;
  event.is_key = false;
  event.injected = injected;
  event.extra = extra;
  event.mouse_message = message;
  event.button = button;
  event.mouse_data = data;
  // A default only: callers overwrite it for a move, and the input loop sets it again for buttons
  // and the wheel when their turn comes.
  event.point = cursor;
  event.down = message == win::WM_LBUTTONDOWN || message == win::WM_RBUTTONDOWN ||
               message == win::WM_MBUTTONDOWN || message == win::WM_XBUTTONDOWN;
  // The high word is a signed distance: 0xFF880000 gives 0xFF88, which is -120.
  if (message == win::WM_MOUSEWHEEL) event.wheel = static_cast<std::int16_t>(data >> 16);
  return event;
}

// Runs only for events that no hook swallowed, so a swallowed key never counts as held and a
// swallowed move leaves the cursor where it was.
void Core::apply_key_state(const InputEvent& event) {
  if (event.is_key) {
    // VK_PACKET carries a character rather than a key, so there is nothing to hold down. The size
    // check guards the index below.
    if (event.vk == win::VK_PACKET || event.vk >= keys.size()) return;
    keys[event.vk] = event.down;
    // The generic modifiers are derived from both sides after each key: releasing left Ctrl while
    // right Ctrl is held keeps VK_CONTROL down.
    keys[win::VK_SHIFT] = keys[win::VK_LSHIFT] || keys[win::VK_RSHIFT];
    keys[win::VK_CONTROL] = keys[win::VK_LCONTROL] || keys[win::VK_RCONTROL];
    keys[win::VK_MENU] = keys[win::VK_LMENU] || keys[win::VK_RMENU];
    return;
  }
  if (event.mouse_message == win::WM_MOUSEMOVE) {
    cursor = event.point;
    return;
  }
  static const std::map<std::string, int> button_keys{{"left", win::VK_LBUTTON},
                                                      {"right", win::VK_RBUTTON},
                                                      {"middle", win::VK_MBUTTON},
                                                      {"x1", win::VK_XBUTTON1},
                                                      {"x2", win::VK_XBUTTON2}};
  auto it = button_keys.find(event.button);
  // Moves and wheel events carry no button name and change no key here.
  if (it != button_keys.end() && event.mouse_message != win::WM_MOUSEWHEEL) keys[it->second] = event.down;
}

// Called by the input loop with the core mutex held, after apply_key_state. Key-ups deliver
// nothing; their effect is confined to the key state.
void Core::deliver_key(const InputEvent& event, std::unique_lock<std::mutex>& /*lock*/) {
  if (!event.down) return;
  Window* front = find_window(foreground, false);
  if (front == nullptr || front->program) return;  // the program's own windows get keys from Tk
  if (event.vk == win::VK_PACKET) {
    const char16_t unit = event.unicode;
    // A character beyond U+FFFF arrives as two events. The first half waits in the window and
    // nothing is received until the second comes.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      front->pending_high_surrogate = unit;
      return;
    }
    char32_t cp = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low half
      // with no high half before it becomes the replacement character U+FFFD.
      cp = front->pending_high_surrogate != 0
               ? 0x10000 + ((static_cast<char32_t>(front->pending_high_surrogate) - 0xD800) << 10) +
                     (unit - 0xDC00)
               : 0xFFFD;
    }
    // Cleared after any complete unit, so a high half followed by an ordinary character is dropped
    // and cannot pair with a later low half.
    front->pending_high_surrogate = 0;
    receive_typed(*this, *front, utf8_of(cp == u'\r' ? U'\n' : cp));
    return;
  }
  if (win::is_modifier_key(static_cast<int>(event.vk))) return;
  const bool ctrl = keys[win::VK_CONTROL];
  const bool alt = keys[win::VK_MENU];
  const bool winkey = keys[win::VK_LWIN] || keys[win::VK_RWIN];
  const bool shift = keys[win::VK_SHIFT];
  // Shift alone does not make a combination; it only selects the character. A zero from typed_char
  // means the key types nothing.
  if (!ctrl && !alt && !winkey) {
    if (char16_t ch = typed_char(static_cast<int>(event.vk), shift))
      receive_typed(*this, *front, utf8_of(ch));
    return;
  }
  // The prefixes have a fixed order, whatever order the keys were pressed in, so the comparison
  // with "ctrl+v" below is reliable. Ctrl+Shift+V becomes "ctrl+shift+v" and does not paste.
  std::string combo;
  if (ctrl) combo += "ctrl+";
  if (alt) combo += "alt+";
  if (shift) combo += "shift+";
  if (winkey) combo += "win+";
  combo += vk_name(static_cast<int>(event.vk));
  front->combos.push_back(combo);
  note({{"event", "keys"}, {"window", front->name}, {"combo", combo}});
  if (combo != "ctrl+v") return;
  // A paste also queues when the delay is zero but earlier late input is waiting, which keeps the
  // order. Only an immediate paste reads the clipboard here; if that read gives no text, nothing
  // is received.
  if (front->paste_delay.count() > 0 || !front->late.empty()) {
    hand_over_late(*front, {Clock::now() + front->paste_delay, true, {}});
  } else if (std::optional<std::string> text = read_for_paste(*front)) {
    append_received(*front, *text);
  }
}

}  // namespace sim::detail

namespace win {

using sim::detail::current;
using sim::detail::InputEvent;
using sim::detail::set_last_error;

// Returns how many records were accepted, not how many events were queued: one mouse record can
// produce several. The mutex is held for the whole batch, so no other input gets in between its
// events.
UINT SendInput(UINT count, INPUT* inputs, int input_size) {
  if (count == 0) return 0;
  if (inputs == nullptr || input_size != static_cast<int>(sizeof(INPUT))) {
    set_last_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto core = current();
  std::lock_guard lock(core->mutex);
  // The full request is recorded before the limit applies, so a test also sees the records that
  // were turned away.
  sim::detail::keep_latest(core->send_input_calls, std::vector<INPUT>(inputs, inputs + count));
  const UINT accepted = std::min(count, core->send_input_limit.value_or(count));
  for (UINT i = 0; i < accepted; ++i) {
    const INPUT& input = inputs[i];
    if (input.type == INPUT_KEYBOARD) {
      const KEYBDINPUT& ki = input.ki;
      InputEvent event;
      event.injected = true;
      event.extra = ki.dwExtraInfo;
      event.down = (ki.dwFlags & KEYEVENTF_KEYUP) == 0;
      event.scan = ki.wScan;
      if ((ki.dwFlags & KEYEVENTF_UNICODE) != 0) {
        event.vk = VK_PACKET;
        event.unicode = static_cast<char16_t>(ki.wScan);
      } else {
        event.vk = sim::detail::side_specific(ki.wVk);
        event.key_flags = (ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0 ? LLKHF_EXTENDED : 0;
      }
      event.time = ki.time;  // zero: the system stamps it
      // A nonzero time from the caller is kept as it is; otherwise enqueue_input stamps the event.
      event.timed = ki.time != 0;
      core->enqueue_input(std::move(event));
    } else if (input.type == INPUT_MOUSE) {
      const MOUSEINPUT& mi = input.mi;
      // A record with several flags is split into events in a fixed order: the move, then the
      // buttons in table order, then the wheel. A click in the same record therefore lands at the
      // new position.
      if ((mi.dwFlags & MOUSEEVENTF_MOVE) != 0) {
        InputEvent move = core->mouse_event(WM_MOUSEMOVE, "", 0, true, mi.dwExtraInfo);
        if ((mi.dwFlags & MOUSEEVENTF_ABSOLUTE) != 0) {
          // Across the primary monitor, or with VIRTUALDESK across the whole virtual screen.
          const RECT area = (mi.dwFlags & MOUSEEVENTF_VIRTUALDESK) != 0
                                ? sim::detail::virtual_screen(core->monitors)
                                : core->monitors.front().area;
          // Absolute coordinates divide the area into 65536 steps: dx 32768 on a 1920 wide monitor
          // starting at 0 gives x 960. The 64-bit product avoids overflow before the division.
          move.point = {area.left + static_cast<LONG>(static_cast<std::int64_t>(mi.dx) *
                                                      (area.right - area.left) / 65536),
                        area.top + static_cast<LONG>(static_cast<std::int64_t>(mi.dy) *
                                                     (area.bottom - area.top) / 65536)};
        } else {
          move.point = {core->cursor.x + mi.dx, core->cursor.y + mi.dy};
        }
        core->enqueue_input(std::move(move));
      }
      const struct {
        DWORD flag;
        UINT message;
        const char* button;
      } buttons[] = {{MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN, "left"},
                     {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP, "left"},
                     {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN, "right"},
                     {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP, "right"},
                     {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN, "middle"},
                     {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP, "middle"},
                     {MOUSEEVENTF_XDOWN, WM_XBUTTONDOWN, ""},
                     {MOUSEEVENTF_XUP, WM_XBUTTONUP, ""}};
      for (const auto& b : buttons) {
        if ((mi.dwFlags & b.flag) == 0) continue;
        std::string name = b.button;
        DWORD data = 0;
        // The empty name marks the X buttons, which share one message pair; mouseData tells them
        // apart and moves to the high word, where hooks expect it. Any value other than XBUTTON2
        // counts as x1.
        if (name.empty()) {
          name = mi.mouseData == XBUTTON2 ? "x2" : "x1";
          data = static_cast<DWORD>(mi.mouseData == XBUTTON2 ? XBUTTON2 : XBUTTON1) << 16;
        }
        core->enqueue_input(core->mouse_event(b.message, name, data, true, mi.dwExtraInfo));
      }
      if ((mi.dwFlags & MOUSEEVENTF_WHEEL) != 0) {
        core->enqueue_input(
            core->mouse_event(WM_MOUSEWHEEL, "", (mi.mouseData & 0xFFFF) << 16, true, mi.dwExtraInfo));
      }
    }
  }
  // A partial batch sets the error too, so a caller has to compare the return value with count.
  if (accepted < count) set_last_error(ERROR_ACCESS_DENIED);
  core->note({{"event", "sendinput"},
              {"records", count},
              {"accepted", accepted},
              {"in_hook", sim::detail::inside_hook_procedure()}});
  core->note_call("SendInput", {count, input_size}, accepted);
  return accepted;
}

short GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  auto core = current();
  std::lock_guard lock(core->mutex);
  // -32768 sets just the top bit, the "down now" bit. The low bit, "pressed since the last call",
  // is never reported.
  const short result = core->keys[static_cast<std::size_t>(vk)] ? static_cast<short>(-32768) : 0;
  core->note_call("GetAsyncKeyState", {vk}, result);
  return result;
}

short VkKeyScanW(WCHAR ch) {
  return sim::detail::us_vk_scan(ch);
}

}  // namespace win

namespace sim {

void Desktop::key_down(int vk) {
  std::lock_guard lock(core_->mutex);
  core_->enqueue_input(core_->physical_key(vk, true));
}

void Desktop::key_up(int vk) {
  std::lock_guard lock(core_->mutex);
  core_->enqueue_input(core_->physical_key(vk, false));
}

// All events go in under one lock, so no other input falls between them. With the press stamped
// 1000 and two repeats, the repeats get 1500 and 1533 and the key-up 1566; with no repeats the
// key-up gets 1033.
void Desktop::hold_key(int vk, int repeats) {
  std::lock_guard lock(core_->mutex);
  detail::InputEvent event = core_->physical_key(vk, true);
  core_->enqueue_input(event);
  // Read after the press was queued, because enqueue_input has just set last_input_time to the
  // stamp of that press.
  win::DWORD at = core_->last_input_time + KEY_REPEAT_DELAY_MS;
  event.timed = true;
  for (int repeat = 0; repeat < repeats; ++repeat, at += KEY_REPEAT_INTERVAL_MS) {
    event.time = at;
    core_->enqueue_input(event);
  }
  detail::InputEvent up = core_->physical_key(vk, false);
  up.timed = true;
  up.time = repeats > 0 ? at : core_->last_input_time + KEY_REPEAT_INTERVAL_MS;
  core_->enqueue_input(up);
}

// The whole combination is parsed before anything is queued, so an unknown name or an empty
// combination throws without leaving a key held down.
void Desktop::press(const std::string& combo) {
  std::vector<int> keys;
  std::string token;
  auto flush = [&](bool last) {
    // A trailing "+" with no name after it means the plus key itself: "ctrl++" gives "ctrl" and
    // "+". Spaces are ignored.
    if (token.empty() && last && !combo.empty() && combo.back() == '+') token = "+";
    if (token.empty()) return;
    auto vk = detail::vk_from_name(token);
    if (!vk) throw std::invalid_argument("unknown key name: " + token);
    keys.push_back(*vk);
    token.clear();
  };
  for (char c : combo) {
    if (c == '+' && !token.empty()) {
      flush(false);
    } else if (c != ' ' && c != '+') {
      token += c;
    }
  }
  flush(true);
  if (keys.empty()) throw std::invalid_argument("empty key combination");
  std::lock_guard lock(core_->mutex);
  for (int vk : keys) core_->enqueue_input(core_->physical_key(vk, true));
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    core_->enqueue_input(core_->physical_key(*it, false));
}

void Desktop::move_mouse(int x, int y) {
  std::lock_guard lock(core_->mutex);
  auto event = core_->mouse_event(win::WM_MOUSEMOVE, "", 0, false, 0);
  event.point = {x, y};
  core_->enqueue_input(std::move(event));
}

namespace {
struct ButtonMessages {
  win::UINT down;
  win::UINT up;
  const char* name;
  // Goes to the hooks as mouseData: the X button number in the high word, zero for the other
  // buttons.
  win::DWORD data;
};
ButtonMessages messages_of(Button button) {
  switch (button) {
    case Button::left:
      return {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, "left", 0};
    case Button::right:
      return {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, "right", 0};
    case Button::middle:
      return {win::WM_MBUTTONDOWN, win::WM_MBUTTONUP, "middle", 0};
    case Button::x1:
      return {win::WM_XBUTTONDOWN, win::WM_XBUTTONUP, "x1", static_cast<win::DWORD>(win::XBUTTON1) << 16};
    case Button::x2:
      break;
  }
  return {win::WM_XBUTTONDOWN, win::WM_XBUTTONUP, "x2", static_cast<win::DWORD>(win::XBUTTON2) << 16};
}
}  // namespace

void Desktop::button_down(Button button) {
  const auto m = messages_of(button);
  std::lock_guard lock(core_->mutex);
  core_->enqueue_input(core_->mouse_event(m.down, m.name, m.data, false, 0));
}

void Desktop::button_up(Button button) {
  const auto m = messages_of(button);
  std::lock_guard lock(core_->mutex);
  core_->enqueue_input(core_->mouse_event(m.up, m.name, m.data, false, 0));
}

// Each half takes the mutex itself, so input from another thread can fall between them. The mutex
// is not recursive: do not hold it around these calls.
void Desktop::click(Button button) {
  button_down(button);
  button_up(button);
}

void Desktop::wheel(int delta) {
  std::lock_guard lock(core_->mutex);
  // The mask keeps a negative delta inside its 16 bits: -120 becomes 0xFF88 in the high word, and
  // mouse_event reads it back as -120.
  core_->enqueue_input(
      core_->mouse_event(win::WM_MOUSEWHEEL, "", (static_cast<win::DWORD>(delta) & 0xFFFF) << 16, false, 0));
}

// Shows the state after the events that have already passed the hooks; call settle() first to
// include input just queued. Codes outside 0 to 255 read as not down.
bool Desktop::key_is_down(int vk) const {
  std::lock_guard lock(core_->mutex);
  return vk >= 0 && vk < 256 && core_->keys[static_cast<std::size_t>(vk)];
}

void Desktop::limit_send_input(std::optional<win::UINT> max_accepted) {
  std::lock_guard lock(core_->mutex);
  core_->send_input_limit = max_accepted;
}

std::vector<std::vector<win::INPUT>> Desktop::send_input_calls() const {
  std::lock_guard lock(core_->mutex);
  return {core_->send_input_calls.begin(), core_->send_input_calls.end()};
}

}  // namespace sim
