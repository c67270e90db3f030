/*
 * Chooses the interface font and creates named Tk fonts on demand, one per family, size and
 * weight, with extra copies for turned text. Callers pass the returned names back for measuring;
 * results of linespace are cached, those of measure are not. The cache deletes its fonts when it
 * is destroyed.
 */
#include "tk/fonts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tk {

// The candidates are tried in order and must match an installed family name exactly; if none does,
// the family behind TkDefaultFont is used.
std::string choose_ui_font_family(Interp& interp) {
  std::vector<std::string> families = interp.call({"font", "families"}).strings();
  auto has = [&](const std::string& name) {
    return std::find(families.begin(), families.end(), name) != families.end();
  };
  static const std::array<const char*, 6> candidates = {kPreferredFontFamily,  "Noto Sans CJK SC",
                                                        "Noto Sans SC",        "Source Han Sans SC",
                                                        "WenQuanYi Micro Hei", "Droid Sans Fallback"};
  for (const char* name : candidates) {
    if (has(name)) return name;
  }
  return interp.call({"font", "actual", "TkDefaultFont", "-family"}).str();
}

void use_family_for_standard_fonts(Interp& interp, const std::string& family) {
  for (const char* name : kStandardFonts) interp.try_call({"font", "configure", name, "-family", family});
}

FontCache::~FontCache() {
  // The holds go first, because Tk puts off deleting a named font while a widget or canvas item
  // still uses it.
  measuring_.reset();
  turned_hold_.reset();
  for (auto& [key, name] : turned_) interp_.try_call({"font", "delete", name});
  for (auto& [key, name] : fonts_) interp_.try_call({"font", "delete", name});
}

const std::string& FontCache::font(const std::string& family, int size, bool bold) {
  auto key = std::make_tuple(family, size, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  std::string name =
      interp_.call({"font", "create", "-family", family, "-size", size, "-weight", bold ? "bold" : "normal"})
          .str();
  // Maps the name back to its attributes, which turned needs to create a copy.
  attributes_.emplace(name, key);
  return fonts_.emplace(key, std::move(name)).first->second;
}

// Gives each angle its own font with the same attributes; the angle is just part of the key,
// rounded to hundredths, so 12.341 and 12.344 share one. The original name comes back for angle
// zero, for a font not created by this cache and once kMaxTurnedFonts copies exist.
const std::string& FontCache::turned(const std::string& font_name, double angle) {
  auto attributes = attributes_.find(font_name);
  if (angle == 0.0 || attributes == attributes_.end()) return font_name;
  auto key = std::make_pair(font_name, std::lround(angle * 100.0));
  auto it = turned_.find(key);
  if (it != turned_.end()) return it->second;
  if (turned_.size() >= kMaxTurnedFonts) return font_name;
  const auto& [family, size, bold] = attributes->second;
  std::string name =
      interp_.call({"font", "create", "-family", family, "-size", size, "-weight", bold ? "bold" : "normal"})
          .str();
  if (!turned_hold_) turned_hold_.emplace(interp_);
  turned_hold_->hold(name);
  return turned_.emplace(key, std::move(name)).first->second;
}

void FontCache::hold_while_measuring(const std::string& font_name) {
  if (scopes_ == 0) return;
  if (!measuring_) measuring_.emplace(interp_);
  measuring_->hold(font_name);
}

int FontCache::measure(const std::string& font_name, const std::string& text) {
  // Held before measuring, so that the font Tk realises for this call stays for the next.
  hold_while_measuring(font_name);
  return static_cast<int>(interp_.call({"font", "measure", font_name, text}).to_int());
}

// The value is cached by name alone, which relies on the font not being reconfigured after the
// first query.
int FontCache::linespace(const std::string& font_name) {
  auto it = linespaces_.find(font_name);
  if (it != linespaces_.end()) return it->second;
  hold_while_measuring(font_name);
  int value = static_cast<int>(interp_.call({"font", "metrics", font_name, "-linespace"}).to_int());
  linespaces_.emplace(font_name, value);
  return value;
}

}  // namespace tk
