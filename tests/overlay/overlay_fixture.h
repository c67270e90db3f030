// A real overlay drawing on a real canvas, with fixed-width metrics and the built-in defaults.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "config/defaults.h"
#include "overlay/fixed_metrics.h"
#include "overlay/radial_overlay.h"
#include "support/tk_fixture.h"

namespace overlaytest {

struct DrawnItem {
  long long id = 0;
  std::string type;
  std::vector<double> coords;
};

class OverlayTest : public testsupport::TkTest {
 protected:
  // An ASSERT that fails inside the base SetUp leaves just that function, so the check after it
  // keeps the rest from using an interpreter that may never have started.
  void SetUp() override {
    TkTest::SetUp();
    if (HasFatalFailure()) return;
    config = config::builtin_default_config();
    overlay = std::make_unique<RadialOverlay>(interp(), config);
    overlay->text_metrics = fixed_metrics();
    interp().call({"canvas", ".c", "-width", 1920, "-height", 1080, "-background", overlay::TRANSPARENT,
                   "-highlightthickness", 0, "-borderwidth", 0});
    interp().call({"pack", ".c"});
    overlay->canvas = ".c";
    overlay->screen.set({0, 0, 1920, 1080});
    overlay->center = {960, 540};
    overlay->mouse = {1000, 500};
  }
  // The overlay was built on interp(), so it has to go before the base class tears the interpreter
  // down.
  void TearDown() override {
    overlay.reset();
    TkTest::TearDown();
  }

  // Tk lists canvas items from the bottom of the stack to the top, so the result is in drawing
  // order unless something was raised or lowered. A test may rely on the last item being the
  // topmost.
  std::vector<DrawnItem> drawn() {
    std::vector<DrawnItem> items;
    for (const tk::Obj& id : interp().call({".c", "find", "all"}).elements()) {
      DrawnItem item;
      item.id = id.to_int();
      item.type = interp().call({".c", "type", id}).str();
      for (const tk::Obj& v : interp().call({".c", "coords", id}).elements())
        item.coords.push_back(v.to_double());
      items.push_back(std::move(item));
    }
    return items;
  }
  std::vector<DrawnItem> drawn(const std::string& type) {
    std::vector<DrawnItem> out;
    for (DrawnItem& item : drawn()) {
      if (item.type == type) out.push_back(std::move(item));
    }
    return out;
  }
  std::string cget(long long id, const char* option) {
    return interp().call({".c", "itemcget", id, option}).str();
  }
  double cget_number(long long id, const char* option) {
    return interp().call({".c", "itemcget", id, option}).to_double();
  }
  // Size and weight of the font a text item uses.
  std::pair<int, std::string> font_of(long long id) {
    // The font option has to hold the name of a named font, because "font configure" rejects a
    // plain font description.
    std::string name = cget(id, "-font");
    return {static_cast<int>(interp().call({"font", "configure", name, "-size"}).to_int()),
            interp().call({"font", "configure", name, "-weight"}).str()};
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const DrawnItem& item : drawn("text")) out.push_back(cget(item.id, "-text"));
    return out;
  }

  Json config;
  std::unique_ptr<RadialOverlay> overlay;
};

// Tk keeps angles in [0, 360): compare angles modulo a full turn.
inline double turn(double degrees) {
  // fmod keeps the sign of its first argument, so negative angles need one turn added: 450 gives
  // 90, while -90 stays -90 and becomes 270.
  double r = std::fmod(degrees, 360.0);
  return r < 0 ? r + 360.0 : r;
}

}  // namespace overlaytest
