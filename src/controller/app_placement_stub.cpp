// The end of the fixed-placement editor until the ring editor's placement flow exists: the
// editor closes, a confirmed point lands in the form's fields, the status line tells.
#include <string>

#include "controller/radial_input_app.h"

void RadialInputApp::confirm_fixed_placement(platform::ScreenPoint center) {
  overlay->close_placement_editor();
  fixed_x_var->set(std::to_string(center.x));
  fixed_y_var->set(std::to_string(center.y));
  set_status("固定位置已确认：" + std::to_string(center.x) + ", " + std::to_string(center.y));
}

void RadialInputApp::cancel_fixed_placement() {
  overlay->close_placement_editor();
  fixed_x_var->set(std::to_string(fixed_placement_original.first));
  fixed_y_var->set(std::to_string(fixed_placement_original.second));
  set_status("已取消固定位置调整");
}
