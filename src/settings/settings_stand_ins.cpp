// Stand-ins for the settings pages until those exist: an empty card per page.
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
