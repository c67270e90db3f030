// The outer frame of the settings window and its header: logo, name, subtitle and version.
#include <algorithm>
#include <filesystem>
#include <string>

#include "config/constants.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

namespace {

// Creates the window's outer frame and, inside it, a header with a logo, a title block and a
// version label. The logo comes from the icon file, shrunk by a whole factor to fit this side
// length, or is drawn on a canvas when no image could be loaded. The image names stay in members,
// where icon_image also tells which of the two logos is in use.
constexpr int kLogoMaxSide = 54;

std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

// Runs before build_body, which puts its widgets into the .shell frame made here, and after
// ui_font_family is set, because the labels use it.
void SettingsWindow::build_header() {
  tk::Interp& tcl = interp;
  const std::string shell = ".shell";
  const std::string header = shell + ".header";
  const std::string inner = header + ".inner";
  const std::string brand = inner + ".brand";
  tcl.call({"frame", shell, "-bg", UI_BG});
  tcl.call({"pack", shell, "-fill", "both", "-expand", 1});
  tcl.call({"frame", header, "-bg", UI_SURFACE, "-highlightbackground", UI_BORDER, "-highlightcolor",
            UI_BORDER, "-highlightthickness", 1});
  tcl.call({"pack", header, "-fill", "x", "-padx", 10, "-pady", tk::Obj::list({8, 0})});
  tcl.call({"frame", inner, "-bg", UI_SURFACE});
  tcl.call({"pack", inner, "-fill", "x", "-padx", 16, "-pady", 12});
  // A fixed block: the logo's size never moves the texts beside it.
  tcl.call({"frame", brand, "-bg", UI_SURFACE, "-width", 78, "-height", 62});
  tcl.call({"pack", brand, "-side", "left", "-padx", tk::Obj::list({0, 18})});
  // Without this the frame would shrink or grow to fit its children and lose the 78 by 62 size.
  tcl.call({"pack", "propagate", brand, 0});

  std::error_code missing;
  // The error_code form reports a failed check as false instead of throwing, so an unreadable path
  // also leads to the drawn logo.
  if (std::filesystem::exists(config::ICON_PNG_FILE(), missing)) {
    try {
      icon_image_source =
          tcl.call({"image", "create", "photo", "-file", path_text(config::ICON_PNG_FILE())}).str();
      const long long width = tcl.call({"image", "width", *icon_image_source}).to_int();
      const long long height = tcl.call({"image", "height", *icon_image_source}).to_int();
      const long long side = std::max(width, height);
      // Rounds the division up so the longer side never exceeds the limit: 256 gives 309 / 54 = 5,
      // about 51 pixels, while 55 already gives 2. The lower bound of 1 covers a side of 0, which
      // would give factor 0.
      const long long factor = std::max(1LL, (side + kLogoMaxSide - 1) / kLogoMaxSide);
      icon_image = tcl.call({"image", "create", "photo"}).str();
      // Subsampling keeps one pixel in each factor by factor block; the same factor both ways
      // preserves the proportions.
      tcl.call({*icon_image, "copy", *icon_image_source, "-subsample", factor, factor});
      tcl.call({"label", brand + ".logo", "-image", *icon_image, "-bg", UI_SURFACE, "-bd", 0});
      tcl.call({"place", brand + ".logo", "-relx", 0.5, "-rely", 0.5, "-anchor", "center"});
    } catch (const tk::TclError&) {
      // Not an image Tk can read: the drawn logo stands in.
      if (icon_image) tcl.try_call({"image", "delete", *icon_image});
      if (icon_image_source) tcl.try_call({"image", "delete", *icon_image_source});
      // The failure may have come before the label existed, hence try_call here too.
      tcl.try_call({"destroy", brand + ".logo"});
      // An empty icon_image is what selects the drawn logo below, so the names are cleared
      // together with the images.
      icon_image.reset();
      icon_image_source.reset();
    }
  }
  // Reached both when the file is absent and when loading it failed.
  if (!icon_image) {
    const std::string logo = brand + ".fallback_logo";
    tcl.call(
        {"canvas", logo, "-width", 54, "-height", 54, "-bg", UI_SURFACE, "-highlightthickness", 0, "-bd", 0});
    tcl.call({"place", logo, "-relx", 0.5, "-rely", 0.5, "-anchor", "center"});
    tcl.call(
        {logo, "create", "rectangle", 5, 5, 49, 49, "-fill", "#111217", "-outline", "#2f3036", "-width", 2});
    // Tk counts angles counterclockwise from three o'clock, so this arc runs from 25 to 275
    // degrees and leaves the ring open at the right.
    tcl.call({logo, "create", "arc", 13, 13, 41, 41, "-style", "arc", "-start", 25, "-extent", 250,
              "-outline", "#8b7cff", "-width", 5});
    tcl.call({logo, "create", "polygon", 25, 20, 37, 28, 28, 33, "-fill", "#f4f4f5", "-outline", "#f4f4f5"});
  }

  const std::string title_block = inner + ".titles";
  tcl.call({"frame", title_block, "-bg", UI_SURFACE});
  tcl.call({"pack", title_block, "-side", "left", "-fill", "x", "-expand", 1});
  tcl.call({"label", title_block + ".title", "-text", std::string(config::APP_DISPLAY_NAME), "-bg",
            UI_SURFACE, "-fg", UI_TEXT, "-font", tk::Obj::list({ui_font_family, 15, "bold"})});
  tcl.call({"pack", title_block + ".title", "-anchor", "w"});
  tcl.call({"label", title_block + ".subtitle", "-text",
            std::string(config::APP_SUBTITLE) + " · 后台托盘运行 · 关闭窗口不退出", "-bg", UI_SURFACE, "-fg",
            UI_MUTED, "-font", tk::Obj::list({ui_font_family, 9})});
  tcl.call({"pack", title_block + ".subtitle", "-anchor", "w", "-pady", tk::Obj::list({2, 0})});

  const std::string pill = inner + ".version";
  tcl.call({"label",
            pill,
            "-text",
            std::string(config::APP_VERSION),
            "-bg",
            UI_FIELD,
            "-fg",
            UI_MUTED,
            "-font",
            tk::Obj::list({ui_font_family, 9}),
            "-padx",
            12,
            "-pady",
            5,
            "-highlightbackground",
            UI_BORDER,
            "-highlightcolor",
            UI_BORDER,
            "-highlightthickness",
            1});
  tcl.call({"pack", pill, "-side", "right", "-padx", tk::Obj::list({8, 0})});
  // Packed last, the title block is the one that narrows; the pill stays whole.
  tcl.call({"pack", "forget", title_block});
  // Forgetting a widget drops its packing options, so they are given again in full.
  tcl.call({"pack", title_block, "-side", "left", "-fill", "x", "-expand", 1});
}
