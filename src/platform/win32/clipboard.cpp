// Windows applications read the real clipboard themselves, which Tk fills; nothing to relay.
#include "platform/win32/native.h"

namespace win {

void set_clipboard_text_source(ClipboardTextSource) {}

}  // namespace win
