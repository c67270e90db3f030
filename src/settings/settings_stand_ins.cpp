// Stand-ins for the settings pages and the preview until those exist: an empty card per page
// and a preview that clears its canvas.
#include <string>

#include "controller/radial_input_app.h"

std::string RadialInputApp::build_stand_in_page(const std::string& parent, const std::string& key) {
  static const std::map<std::string, std::string> titles{
      {"launch", "启动 / 中心"}, {"words", "词库"}, {"appearance", "外观"}, {"actions", "动作集合"}};
  const std::string page = parent + "." + key;
  interp->call({"ttk::frame", page, "-style", "Page.TFrame"});
  const auto [card, body] = create_card(page, titles.at(key));
  interp->call({"pack", card, "-fill", "x", "-pady", tk::Obj::list({0, 14})});
  return page;
}

void RadialInputApp::draw_preview_stand_in() {
  if (preview_redraw_job) {
    try {
      preview_redraw_job->cancel();
    } catch (const tk::TclError&) {
    }
    preview_redraw_job.reset();
  }
  if (!preview_canvas) return;
  interp->call({*preview_canvas, "delete", "all"});
  const std::string mode = presentation_mode_var ? presentation_mode_var->get() : "";
  preview_title_var->set(mode == "方形输入法" || mode == "square" ? "方形预览" : "圆环预览");
}
