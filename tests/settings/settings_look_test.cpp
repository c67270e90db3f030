// The settings window as a user sees it: every text whole at the minimum and the default size,
// borders that keep their colour with the focus, the wheel on X11, and the footer's "隐藏圆环".
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "form_hand.h"
#include "screenshot.h"
#include "settings/settings_theme.h"

namespace {

// Measures the real window in pixels and compares what widgets need with what they got. A walk
// over the widget tree reports clipped texts and fields, and a second check compares the preview's
// canvas items with the canvas size; both return lists of complaints that must be empty. Measuring
// makes sense only after pending redraws have run, so tests wait for preview_redraw_job to clear
// first. The other tests cover focus borders, X11 wheel buttons and the overlay. The right and
// bottom edges of a box lie one past its last pixel.
struct Box {
  long long x1, y1, x2, y2;
};

class SettingsLook : public settingstest::FormHand {
 protected:
  void SetUp() override {
    FormHand::SetUp();
    start();
    settle();
  }

  long long number(std::initializer_list<tk::Obj> words) { return app->interp().call(words).to_int(); }
  // Uses coordinates of the root window, so that boxes of widgets with different parents can be
  // compared directly.
  Box root_box(const std::string& widget) {
    const long long x = number({"winfo", "rootx", widget});
    const long long y = number({"winfo", "rooty", widget});
    return {x, y, x + number({"winfo", "width", widget}), y + number({"winfo", "height", widget})};
  }

  // Resizes the window and waits until it has that size and the preview was drawn again.
  void resize(int width, int height) {
    tcl({"wm", "geometry", app->root(), std::to_string(width) + "x" + std::to_string(height)});
    // The size alone is not enough: the preview is redrawn by a delayed job, and until that has
    // run the canvas still shows the drawing for the old size.
    ASSERT_TRUE(pump_until([&] {
      return number({"winfo", "width", app->root()}) == width &&
             number({"winfo", "height", app->root()}) == height && !app->settings().preview_redraw_job;
    }));
    settle();
    // Settling can handle further size events that queue another redraw, hence the second wait.
    ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job; }));
  }

  // Text-bearing widgets shown on screen that get less room than they ask for, or reach past
  // one of the widgets that hold them (left to right: the page area scrolls only vertically);
  // text fields that reach past a holder.
  void collect_clipped(const std::string& widget, std::vector<Box> holders, std::vector<std::string>& out) {
    // `winfo viewable` is 1 only if the widget and its ancestors are mapped, so leaving here skips
    // the whole branch, such as a page that is not shown.
    if (tcl({"winfo", "viewable", widget}) != "1") return;
    static const std::set<std::string> kTextClasses = {
        "Label", "TLabel", "Button", "TButton", "Checkbutton", "TCheckbutton", "Radiobutton", "TRadiobutton"};
    const Box box = root_box(widget);
    if (kTextClasses.contains(tcl({"winfo", "class", widget}))) {
      // The requested size is what the whole text needs; a geometry manager may give less, and
      // then the text is cut off.
      const long long req_w = number({"winfo", "reqwidth", widget});
      const long long req_h = number({"winfo", "reqheight", widget});
      std::ostringstream why;
      if (req_w > box.x2 - box.x1) why << " asks " << req_w << " px wide, has " << box.x2 - box.x1;
      if (req_h > box.y2 - box.y1) why << " asks " << req_h << " px high, has " << box.y2 - box.y1;
      for (const Box& holder : holders) {
        // Compares left and right edges only. A text from 300 to 420 in a holder that ends at 400
        // is reported, while one below the visible part of the page can be scrolled to.
        if (box.x1 < holder.x1 || box.x2 > holder.x2) {
          why << " reaches past a holder";
          break;
        }
      }
      if (!why.str().empty()) out.push_back(widget + " \"" + option(widget, "-text") + "\"" + why.str());
    }
    // Fields may narrow, as their grid lets them; their box stays inside what holds them.
    static const std::set<std::string> kFieldClasses = {"Entry", "TEntry", "TCombobox", "Text"};
    if (kFieldClasses.contains(tcl({"winfo", "class", widget}))) {
      for (const Box& holder : holders) {
        if (box.x1 < holder.x1 || box.x2 > holder.x2) {
          out.push_back(widget + " reaches past a holder");
          break;
        }
      }
    }
    // A one-line field shows the whole of its text.
    if (tcl({"winfo", "class", widget}) == "TEntry" || tcl({"winfo", "class", widget}) == "TCombobox") {
      const std::string text = tcl({widget, "get"});
      std::string font = option(widget, "-font");
      // ttk fields can leave -font empty and then draw in TkTextFont, so the text is measured in
      // that font.
      if (font.empty()) font = "TkTextFont";
      // The field's own padding and border: what it asks beyond its characters.
      const long long chars = std::stoll(option(widget, "-width"));
      // Tk sizes a field as its character count times the width of "0" plus the frame. A field of
      // 20 characters that asks 150 px where "0" takes 7 has a frame of 10, so a text of 130 px
      // needs 140.
      const long long frame =
          number({"winfo", "reqwidth", widget}) - chars * number({"font", "measure", font, "0"});
      // Counts at least 4 px for the frame, even if the subtraction gives less.
      const long long needs = number({"font", "measure", font, text}) + std::max(frame, 4LL);
      if (!text.empty() && needs > box.x2 - box.x1)
        out.push_back(widget + " shows part of \"" + text + "\": needs " + std::to_string(needs) +
                      " px, has " + std::to_string(box.x2 - box.x1));
    }
    // A canvas that scrolls sideways holds more than it shows.
    bool scrolls_sideways = false;
    // The class is checked first because cget throws for an option that a widget does not have,
    // and frames have no -xscrollcommand.
    if (tcl({"winfo", "class", widget}) == "Canvas")
      scrolls_sideways = !option(widget, "-xscrollcommand").empty();
    if (scrolls_sideways)
      holders.clear();
    else
      holders.push_back(box);
    // `holders` is passed by value, so siblings do not see the boxes added further down in each
    // other's branches.
    for (const std::string& child : children(widget)) collect_clipped(child, holders, out);
  }

  // A picture of the widget as it is now, kept with the test's artefacts.
  void keep_picture(const std::string& widget, const std::string& name) {
    tcl({"update"});
    const std::optional<std::string> failed = settingstest::save_window_picture(
        tcl({"winfo", "id", widget}), settingstest::artefacts_folder() / name);
    EXPECT_FALSE(failed) << name << ": " << failed.value_or("");
  }

  // The preview's texts that reach past the canvas, and a picture drawn for another size.
  std::vector<std::string> preview_clipped() {
    std::vector<std::string> out;
    const std::string c = *app->settings().preview_canvas;
    const long long width = number({"winfo", "width", c});
    const long long height = number({"winfo", "height", c});
    const std::vector<std::string> items = app->interp().call({c, "find", "all"}).strings();
    // An empty canvas counts as a complaint; otherwise a preview that was never drawn would pass.
    if (items.empty()) return {"nothing drawn"};
    std::vector<long long> background;
    // Items are listed from the lowest up, so the first is the background, which has to span the
    // canvas from 0,0 to its full size. Tk gives coordinates as decimals, hence the conversion to
    // whole pixels.
    for (const tk::Obj& value : app->interp().call({c, "coords", items.front()}).elements())
      background.push_back(static_cast<long long>(value.to_double()));
    if (background != std::vector<long long>{0, 0, width, height})
      out.push_back("drawn for " + testing::PrintToString(background) + ", the canvas is " +
                    std::to_string(width) + "x" + std::to_string(height));
    for (const std::string& item : items) {
      if (tcl({c, "type", item}) != "text") continue;
      const std::vector<tk::Obj> box = app->interp().call({c, "bbox", item}).elements();
      if (box.size() != 4) continue;  // an empty text covers nothing
      // Unlike the widget check this covers all four edges, since the preview is expected to fit
      // without scrolling.
      if (box[0].to_int() < 0 || box[1].to_int() < 0 || box[2].to_int() > width || box[3].to_int() > height)
        out.push_back("\"" + tcl({c, "itemcget", item, "-text"}) + "\" spans " +
                      app->interp().call({c, "bbox", item}).str() + " on " + std::to_string(width) + "x" +
                      std::to_string(height));
    }
    return out;
  }
};

TEST_F(SettingsLook, EveryText_IsWhole_AtTheMinimumAndTheDefaultSize_OnEveryPage) {
  struct Size {
    const char* name;
    int width;
    int height;
  };
  const std::vector<Size> sizes = {{"minimum", 1280, 760}, {"default", 1480, 840}};
  for (const Size& size : sizes) {
    resize(size.width, size.height);
    for (const auto& [key, page] : app->settings().pages) {
      app->settings().show_page(key);
      // Set again for every page, so the footer is measured with a status text of some length
      // beside its buttons.
      app->set_status("已保存设置，圆环已按新配置生效");
      settle();
      std::vector<std::string> clipped;
      collect_clipped(app->root(), {}, clipped);
      EXPECT_TRUE(clipped.empty()) << size.name << " size, page " << key << ":\n"
                                   << testing::PrintToString(clipped);
      if (key == "launch" || key == "words")
        keep_picture(app->root(), std::string("window-") + size.name + "-" + key + ".ppm");
    }
    for (const char* presentation : {"圆环", "方形输入法"}) {
      app->settings().presentation_mode_var->set(presentation);
      // Changing the mode can queue a redraw, and checking before it has run would measure the
      // previous drawing.
      ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job; }));
      EXPECT_EQ(preview_clipped(), std::vector<std::string>{})
          << size.name << " size, preview of " << presentation;
      keep_picture(*app->settings().preview_canvas,
                   std::string("preview-") + size.name + "-" +
                       (std::string(presentation) == "圆环" ? "radial" : "square") + ".ppm");
    }
    // Puts the mode back, so the next size measures its pages in the same state as the first.
    app->settings().presentation_mode_var->set("圆环");
  }
}

TEST_F(SettingsLook, Preview_IsDrawnForTheCanvasRealSize_AndFollowsEveryResize) {
  // Drawn once before the window mapped; the canvas's first <Configure> draws it again.
  ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job; }));
  EXPECT_EQ(preview_clipped(), std::vector<std::string>{}) << "as first shown";
  struct Size {
    int width;
    int height;
  };
  std::set<long long> heights;
  // The height goes up and then down again, so a canvas that can grow but not shrink is noticed.
  for (const Size& size : std::vector<Size>{{1280, 760}, {1480, 1000}, {1300, 800}}) {
    resize(size.width, size.height);
    heights.insert(number({"winfo", "height", *app->settings().preview_canvas}));
    EXPECT_EQ(preview_clipped(), std::vector<std::string>{}) << size.width << "x" << size.height;
  }
  EXPECT_EQ(heights.size(), 3u) << "each window height gives the canvas another height";
}

TEST_F(SettingsLook, Preview_RedrawnWhileTheWindowIsHidden_KeepsTheCanvasSize) {
  resize(1280, 760);
  click(button("后台隐藏"));
  ASSERT_TRUE(pump_until([&] { return window_state() == "withdrawn"; }));
  // Written straight into the configuration, so the direct draw_preview() call below has a changed
  // name to draw while the window is withdrawn.
  app->config()["rings"][0]["name"] = "隐藏时改名";
  app->settings().draw_preview();
  // The background must still match the size that the canvas reports, so drawing while hidden may
  // not fall back to another size.
  EXPECT_EQ(preview_clipped(), std::vector<std::string>{}) << "while hidden";
  app->show_settings();
  settle();
  ASSERT_TRUE(pump_until([&] { return !app->settings().preview_redraw_job; }));
  EXPECT_EQ(preview_clipped(), std::vector<std::string>{}) << "shown again";
}

TEST_F(SettingsLook, BordersOfCardsAndPanels_KeepTheThemeColour_WhileAChildHasTheFocus) {
  // Finds the hotkey entry by the variable it is bound to, which does not depend on its path or on
  // a caption.
  const std::optional<std::string> entry =
      bound_widget(app->settings().pages.at("launch"), "-textvariable", app->settings().hotkey_var->name());
  ASSERT_TRUE(entry);
  focus_on("launch", *entry);
  std::vector<std::string> checked;
  // A stack in place of recursion; the visiting order does not matter, as each widget is judged by
  // itself.
  std::vector<std::string> pending{app->root()};
  while (!pending.empty()) {
    const std::string widget = pending.back();
    pending.pop_back();
    for (const std::string& child : children(widget)) pending.push_back(child);
    const std::string widget_class = tcl({"winfo", "class", widget});
    // Looks at the classic Tk classes only: their ttk counterparts, such as TFrame, have no
    // highlight options and cget would throw.
    if (widget_class != "Frame" && widget_class != "Label" && widget_class != "Canvas") continue;
    if (option(widget, "-highlightthickness") == "0") continue;
    checked.push_back(widget);
    // Tk paints the highlight ring in -highlightcolor while the widget has the focus and in
    // -highlightbackground otherwise. Equal values keep the border the same in both cases.
    EXPECT_EQ(option(widget, "-highlightcolor"), option(widget, "-highlightbackground")) << widget;
  }
  // A lower limit, so the test cannot pass because the walk found nothing to compare.
  EXPECT_GE(checked.size(), 5u) << "the header, sidebar, page panel, footer, preview panel and cards";
}

TEST_F(SettingsLook, WheelOnX11_Buttons4And5_ScrollThePageArea) {
  const std::string page = app->settings().pages.at("settings");
  tcl({"frame", page + ".tall", "-height", 3000, "-width", 10});
  tcl({"pack", page + ".tall"});
  app->settings().show_page("settings");
  settle();
  auto top = [&] {
    return app->interp().call({*app->settings().scroll_canvas, "yview"}).elements().at(0).to_double();
  };
  // The events go to the preview, which is outside the page area, so the buttons must work there
  // as well.
  const std::string over = *app->settings().preview_canvas;
  tcl({"event", "generate", over, "<ButtonPress>", "-button", 5, "-x", 10, "-y", 10, "-when", "now"});
  tcl({"event", "generate", over, "<ButtonRelease>", "-button", 5, "-x", 10, "-y", 10, "-when", "now"});
  const double down = top();
  EXPECT_GT(down, 0.0) << "button 5 scrolls down";
  tcl({"event", "generate", over, "<ButtonPress>", "-button", 4, "-x", 10, "-y", 10, "-when", "now"});
  tcl({"event", "generate", over, "<ButtonRelease>", "-button", 4, "-x", 10, "-y", 10, "-when", "now"});
  // Compared with the position after button 5, not with the top, because the first turn has to be
  // known to have moved the page.
  EXPECT_LT(top(), down) << "button 4 scrolls up";
}

TEST_F(SettingsLook, FooterHideOverlay_HidesTheOverlayThatTestOverlayShowed) {
  click(button("测试圆环"));
  ASSERT_TRUE(pump_until([&] { return app->overlay().visible.load(); }));
  click(button("隐藏圆环"));
  // Hiding may finish later than the click, so the test pumps until the flag clears before it asks
  // Tk.
  EXPECT_TRUE(pump_until([&] { return !app->overlay().visible; }));
  // The window must still exist after hiding: it is unmapped and not destroyed, and the next line
  // needs its path.
  ASSERT_TRUE(app->overlay().win);
  EXPECT_EQ(tcl({"winfo", "ismapped", *app->overlay().win}), "0");
}

}  // namespace
