// A key-down that a keyboard capture took for the overlay, with what the overlay needs to act on
// it as the user meant it: when it came, whether it was a held key repeating, and where the
// pointer was at that moment.
#pragma once

#include <optional>

#include "platform/winapi.h"

namespace triggers {

struct CapturedKey {
  int vk = 0;
  int modifiers = 0;  // MOD_* mask of the modifiers held
  int scan_code = 0;
  int flags = 0;
  win::DWORD time = 0;               // the hook's own event time, milliseconds
  bool repeat = false;               // the key was down already: no key-up since its last key-down
  std::optional<win::POINT> cursor;  // none when the cursor could not be read
};

// The cursor now; inside a hook procedure, where the pointer was when the event came, since the
// system hands each event to the hooks after the moves before it.
inline std::optional<win::POINT> cursor_now() noexcept {
  win::POINT point{};
  if (win::GetCursorPos(&point) == 0) return std::nullopt;
  return point;
}

}  // namespace triggers
