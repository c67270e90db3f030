// Tk key events of our own windows in one meaning on every platform. Tk's %s bits differ
// (Windows: 8 is NumLock, 131072 Alt; X11: 8 is Mod1 = Alt, 16 NumLock, 64 Mod4 = Super) and
// %k is a Windows virtual-key code only on Windows; this is the one place that decodes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "triggers/key_matching.h"

namespace triggers {

// A key binding passes the substitutions "%K" "%A" "%s" "%k", in this order.

// Tk's state bits as KeyEvent holds them: 1 Shift, 4 Control, 131072 Alt, 64 Win, locks dropped.
int decode_tk_state(long long raw_state, std::string_view windowing_system);

// The Windows virtual-key code of a key: Tk's keycode on Windows, elsewhere looked up from the
// key's name (0 when it has none).
int windows_keycode(long long raw_keycode, const std::string& keysym, std::string_view windowing_system);

// args: the words of those substitutions; missing or unreadable numbers count as 0.
// windowing_system: what "tk windowingsystem" answers ("win32", "x11", "aqua").
KeyEvent key_event_from_tk(const std::vector<std::string>& args, std::string_view windowing_system);

}  // namespace triggers
