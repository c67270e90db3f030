/*
 * Follows each side-specific modifier key through the events a hook reports and folds the result
 * into a MOD_* mask. Beside each down flag stands an agreement flag, which decides whether reset()
 * may overwrite it from the system's key state. Whichever call comes first seeds the flags.
 */
#include "triggers/modifier_tracker.h"

#include "platform/synth_input.h"

namespace triggers {
namespace {

// Same order as the Key enum: reset() uses one index for both.
constexpr std::array<int, 8> kKeys{win::VK_LCONTROL, win::VK_RCONTROL, win::VK_LMENU, win::VK_RMENU,
                                   win::VK_LSHIFT,   win::VK_RSHIFT,   win::VK_LWIN,  win::VK_RWIN};

}  // namespace

int ModifierTracker::key_of(win::DWORD vk) {
  switch (vk) {
    case win::VK_CONTROL:  // hooks see the side-specific codes; a generic one counts as the left key
    case win::VK_LCONTROL:
      return lctrl;
    case win::VK_RCONTROL:
      return rctrl;
    case win::VK_MENU:
    case win::VK_LMENU:
      return lalt;
    case win::VK_RMENU:
      return ralt;
    case win::VK_SHIFT:
    case win::VK_LSHIFT:
      return lshift;
    case win::VK_RSHIFT:
      return rshift;
    case win::VK_LWIN:
      return lwin;
    case win::VK_RWIN:
      return rwin;
    default:
      return -1;
  }
}

void ModifierTracker::observe(win::DWORD vk, bool down, bool own, bool swallowed) {
  if (!seeded_) reset();
  const int key = key_of(vk);
  if (key < 0) return;
  if (own) {
    agrees_[key] = false;
    return;
  }
  down_[key] = down;
  // After a swallowed Ctrl key-down the key counts as down without agreement, so reset() keeps it
  // held until a later physical event passes.
  agrees_[key] = !swallowed;
}

void ModifierTracker::reset() {
  seeded_ = true;
  for (int key = 0; key < count; ++key) {
    if (agrees_[key]) down_[key] = platform::is_vk_down(kKeys[key]);
  }
}

int ModifierTracker::mask() {
  if (!seeded_) reset();
  int mask = 0;
  if (down_[lctrl] || down_[rctrl]) mask |= win::MOD_CONTROL;
  if (down_[lalt] || down_[ralt]) mask |= win::MOD_ALT;
  if (down_[lshift] || down_[rshift]) mask |= win::MOD_SHIFT;
  if (down_[lwin] || down_[rwin]) mask |= win::MOD_WIN;
  return mask;
}

}  // namespace triggers
