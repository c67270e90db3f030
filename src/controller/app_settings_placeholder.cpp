// A stand-in for the settings window's contents until the settings window shell is built: the
// status line alone, so that reports are visible.
#include "controller/radial_input_app.h"

void RadialInputApp::build_ui() {
  interp->call(
      {"ttk::label", ".status", "-textvariable", status_var->name(), "-anchor", "w", "-padding", "16 8"});
  interp->call({"pack", ".status", "-side", "bottom", "-fill", "x"});
}
