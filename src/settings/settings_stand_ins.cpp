// The stand-in for the words page until it exists: an empty card.
#include <string>

#include "controller/radial_input_app.h"

std::string RadialInputApp::build_stand_in_page(const std::string& parent, const std::string& key) {
  static const std::map<std::string, std::string> titles{{"words", "词库"}};
  const std::string page = parent + "." + key;
  interp->call({"ttk::frame", page, "-style", "Page.TFrame"});
  const auto [card, body] = create_card(page, titles.at(key));
  interp->call({"pack", card, "-fill", "x", "-pady", tk::Obj::list({0, 14})});
  return page;
}
