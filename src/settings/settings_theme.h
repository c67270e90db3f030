// The settings window's colours: every widget of the settings window and its dialogs takes its
// colours from these constants (themed widgets through the styles that build_ui configures).
#pragma once

#include "tk/obj.h"

// Tk's two-sided padding (-padx/-pady) as one list.
inline tk::Obj pad(int before, int after) {
  return tk::Obj::list({before, after});
}

inline constexpr const char* UI_BG = "#f6f6f7";             // ground of the window
inline constexpr const char* UI_SURFACE = "#ffffff";        // header, panels, cards, styles
inline constexpr const char* UI_SURFACE_ALT = "#f1f2f4";    // hover of buttons
inline constexpr const char* UI_BORDER = "#dedfe3";         // one-pixel borders
inline constexpr const char* UI_TEXT = "#18181b";           // main text
inline constexpr const char* UI_MUTED = "#71717a";          // secondary text
inline constexpr const char* UI_ACCENT = "#111111";         // primary button, page shown
inline constexpr const char* UI_ACCENT_HOVER = "#2b2b2b";   // hover of the accent
inline constexpr const char* UI_FIELD = "#fbfbfc";          // fields, version pill
inline constexpr const char* UI_SIDEBAR = "#fbfbfc";        // sidebar and its buttons
inline constexpr const char* UI_PREVIEW_PANEL = "#fafafa";  // preview column
inline constexpr const char* UI_PREVIEW_BG = "#101114";     // the preview's dark backdrop
