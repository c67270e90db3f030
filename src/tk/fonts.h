// Named Tk fonts cached by (family, size, weight), and text measuring through them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "tk/font_hold.h"
#include "tk/interp.h"

namespace tk {

// The family the program asks for first; elsewhere a Simplified-Chinese CJK family.
inline constexpr const char* kPreferredFontFamily = "Microsoft YaHei UI";

// Picks the user-interface family once: the preferred one where `font families` lists it,
// else the first Simplified-Chinese family present, else Tk's default.
std::string choose_ui_font_family(Interp& interp);

// Tk's own named fonts that widgets fall back to (entries, lists, menus, tooltips).
inline constexpr const char* kStandardFonts[] = {"TkDefaultFont",      "TkTextFont",    "TkHeadingFont",
                                                 "TkMenuFont",         "TkTooltipFont", "TkCaptionFont",
                                                 "TkSmallCaptionFont", "TkIconFont"};

// Gives Tk's standard fonts the user-interface family, keeping their sizes and weights. Otherwise
// each of them is a Latin face plus a CJK fallback face for Chinese text, a realised CJK face costs
// about a megabyte per size, and none of them is shared with the program's own fonts of the same
// size, which the family makes the same font.
void use_family_for_standard_fonts(Interp& interp, const std::string& family);

class FontCache {
 public:
  explicit FontCache(Interp& interp) : interp_(interp) {}
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  ~FontCache();

  // The name of a Tk font; size in points as Tk takes it (negative for pixels).
  const std::string& font(const std::string& family, int size, bool bold = false);
  // The same font for text turned by `angle` degrees. Tk keeps one turned instance per font and
  // reopens it at every change of angle, which costs a font open (and its glyphs drawn again) for
  // each angle of every repaint; a font of its own per angle keeps its turned instance. Held
  // realised with the cache, up to a bound: on X11 a turned CJK font holds about a megabyte, so
  // past the bound angles share the font as Tk does.
  static constexpr size_t kMaxTurnedFonts = 40;
  const std::string& turned(const std::string& font_name, double angle);
  int measure(const std::string& font_name, const std::string& text);
  int linespace(const std::string& font_name);
  size_t size() const { return fonts_.size(); }

  // While one lives, every font measured stays realised: Tk frees a font that nothing uses after
  // each measurement and searches the font configuration again for the next. Afterwards only the
  // fonts that widgets and items use stay realised, which keeps the idle program small.
  class MeasuringScope {
   public:
    explicit MeasuringScope(FontCache& cache) : cache_(cache) { ++cache_.scopes_; }
    MeasuringScope(const MeasuringScope&) = delete;
    MeasuringScope& operator=(const MeasuringScope&) = delete;
    ~MeasuringScope() {
      if (--cache_.scopes_ == 0) cache_.measuring_.reset();
    }

   private:
    FontCache& cache_;
  };

 private:
  void hold_while_measuring(const std::string& font_name);
  Interp& interp_;
  int scopes_ = 0;
  std::optional<FontHold> measuring_;
  std::map<std::tuple<std::string, int, bool>, std::string> fonts_;
  std::map<std::string, std::tuple<std::string, int, bool>> attributes_;
  std::map<std::pair<std::string, long>, std::string> turned_;
  std::optional<FontHold> turned_hold_;
  std::map<std::string, int> linespaces_;
};

}  // namespace tk
