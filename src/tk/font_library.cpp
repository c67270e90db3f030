/*
 * Sets Xft's limit for unused fonts to zero on the main window's display; without REVIVOV_TK_XFT
 * the function does nothing.
 */
#include "tk/font_library.h"

#ifdef REVIVOV_TK_XFT
#include <X11/Xft/Xft.h>
#include <tk.h>
#endif

namespace tk {

void keep_no_unused_fonts([[maybe_unused]] Tcl_Interp* interp) {
#ifdef REVIVOV_TK_XFT
  const Tk_Window main = Tk_MainWindow(interp);
  if (main == nullptr) return;
  FcPattern* defaults = FcPatternCreate();
  if (defaults == nullptr) return;
  FcPatternAddInteger(defaults, XFT_MAX_UNREF_FONTS, 0);
  // The display takes the pattern over.
  if (XftDefaultSet(Tk_Display(main), defaults) == False) FcPatternDestroy(defaults);
#endif
}

}  // namespace tk
