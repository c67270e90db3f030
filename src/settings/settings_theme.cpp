// The theme and named styles of the themed widgets: set once, before any widget exists.
#include "settings/settings_theme.h"

#include "settings/settings_window.h"
#include "tk/fonts.h"

void SettingsWindow::apply_settings_theme() {
  tk::Interp& tcl = interp;
  // A missing theme keeps the current one; the styles below are set on it all the same.
  tcl.try_call({"ttk::style", "theme", "use", "clam"});
  tk::use_family_for_standard_fonts(tcl, ui_font_family);

  const tk::Obj base_font = tk::Obj::list({ui_font_family, 9});
  auto configure = [&tcl](std::initializer_list<tk::Obj> words) {
    std::vector<tk::Obj> call{"ttk::style", "configure"};
    call.insert(call.end(), words);
    tcl.call(call);
  };
  configure({".", "-font", base_font, "-background", UI_SURFACE, "-foreground", UI_TEXT});
  for (const char* frame : {"Page.TFrame", "Content.TFrame", "TFrame", "Card.TFrame", "Header.TFrame"})
    configure({frame, "-background", UI_SURFACE});
  configure({"TLabel", "-background", UI_SURFACE, "-foreground", UI_TEXT});
  configure({"Subtle.TLabel", "-background", UI_SURFACE, "-foreground", UI_MUTED});
  configure({"PageSubtle.TLabel", "-background", UI_SURFACE, "-foreground", UI_MUTED});
  configure({"TButton", "-padding", tk::Obj::list({12, 6}), "-background", UI_SURFACE, "-foreground", UI_TEXT,
             "-bordercolor", UI_BORDER});
  // The first entry whose state holds wins: a held button under the pointer shows "active".
  tcl.call({"ttk::style", "map", "TButton", "-background",
            tk::Obj::list({"active", UI_SURFACE_ALT, "pressed", "#e8e8eb"})});
  configure({"Accent.TButton", "-padding", tk::Obj::list({14, 7}), "-background", UI_ACCENT, "-foreground",
             "#ffffff", "-borderwidth", 0});
  tcl.call({"ttk::style", "map", "Accent.TButton", "-background",
            tk::Obj::list({"active", UI_ACCENT_HOVER, "pressed", "#000000"})});
  configure({"TEntry", "-padding", tk::Obj::list({7, 5}), "-fieldbackground", UI_FIELD, "-bordercolor",
             UI_BORDER, "-lightcolor", UI_BORDER, "-darkcolor", UI_BORDER});
  configure({"TCombobox", "-padding", tk::Obj::list({7, 5}), "-fieldbackground", UI_FIELD, "-bordercolor",
             UI_BORDER});
  configure({"TCheckbutton", "-background", UI_SURFACE, "-foreground", UI_TEXT});
  configure({"TRadiobutton", "-background", UI_SURFACE, "-foreground", UI_TEXT});
  configure({"Horizontal.TScale", "-background", UI_SURFACE, "-troughcolor", "#e6e6ea"});
}
