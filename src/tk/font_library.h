// Settings of the font library under Tk, where it has any worth setting.
#pragma once

#include <tcl.h>

namespace tk {

// Xft keeps the last sixteen fonts nothing uses any more; a CJK font there holds about a
// megabyte of glyph tables, and the program holds the fonts it reuses itself. Elsewhere nothing.
void keep_no_unused_fonts(Tcl_Interp* interp);

}  // namespace tk
