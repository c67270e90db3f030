// Synthesized input, key state and the keyboard layout: forwarded to user32.
#include "platform/win32/native.h"

namespace win {

UINT SendInput(UINT count, INPUT* inputs, int input_size) {
  return ::SendInput(count, reinterpret_cast<::INPUT*>(inputs), input_size);
}

short GetAsyncKeyState(int vk) {
  return ::GetAsyncKeyState(vk);
}
short VkKeyScanW(WCHAR ch) {
  return ::VkKeyScanW(static_cast<wchar_t>(ch));
}

}  // namespace win
