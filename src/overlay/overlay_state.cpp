// The overlay's construction and its presentation queries.
#include <algorithm>
#include <cmath>

#include "config/defaults.h"
#include "overlay/radial_overlay.h"

// Sets the overlay up for an owner or for a bare configuration, and answers how the menu is to be
// presented. Both public constructors delegate to the private one, passing either an owner or a
// configuration, and config() reads from whichever was given. The queries go through config() at
// each call, so a changed setting takes effect at the next one. Row count and selection clamping
// are derived in turn from the active layer's items and the row width.
RadialOverlay::RadialOverlay(tk::Interp& interp_in, overlay::OverlayHost& owner)
    : RadialOverlay(interp_in, nullptr, &owner) {}

// Only the address of config is kept, so the caller's document must outlive the overlay.
RadialOverlay::RadialOverlay(tk::Interp& interp_in, const Json& config)
    : RadialOverlay(interp_in, &config, nullptr) {}

// Members are initialised in the order the class declares them; text_metrics comes after
// font_family and fonts, which its callback reaches through font().
RadialOverlay::RadialOverlay(tk::Interp& interp_in, const Json* config, overlay::OverlayHost* owner)
    : interp(interp_in),
      font_family(tk::choose_ui_font_family(interp_in)),
      fonts(interp_in),
      text_metrics(overlay::tk_text_metrics(
          fonts, [this](const overlay::OverlayFont& f) { return font(f.size, f.bold); })),
      host(owner),
      drawing_config_(config) {}

const Json& RadialOverlay::config() const {
  // The owner's document may be replaced whole (a save, a restore): never keep a copy.
  return host != nullptr ? host->config() : *drawing_config_;
}

const std::string& RadialOverlay::font(int size, bool bold) {
  return fonts.font(font_family, size, bold);
}

bool RadialOverlay::is_square_mode() const {
  // While the placement editor is open, its own mode overrides the configured one.
  if (placement_editor_active) return placement_presentation_mode == "square";
  const Json* mode = config::find_member(config(), "presentation_mode");
  return (mode == nullptr ? std::string("radial") : config::text_form(*mode)) == "square";
}

Json RadialOverlay::square_layers() const {
  return config::square_layers_from_config(config());
}

int RadialOverlay::square_items_per_row() const {
  const Json* value = config::find_member(config(), "square_items_per_row");
  if (value == nullptr) return 5;
  std::optional<double> number = config::read_number(*value);
  // A NaN would pass through the clamp, and casting it to int is undefined.
  if (!number || !std::isfinite(*number)) return 5;
  // Clamping comes before the cast, so a huge number cannot overflow int: 7.9 gives 7, 0.5 gives
  // 1, 40 gives 9. The result is at least 1, and callers divide by it.
  return static_cast<int>(std::clamp(std::trunc(*number), 1.0, 9.0));
}

namespace {

// The active layer's items, or nullptr when active_ring indexes no layer.
const Json* active_items(const Json& layers, int active_ring) {
  if (!layers.is_array() || active_ring < 0 || static_cast<size_t>(active_ring) >= layers.size())
    return nullptr;
  return &config::member(layers[static_cast<size_t>(active_ring)], "items");
}

int item_count(const Json* items) {
  return items != nullptr && items->is_array() ? static_cast<int>(items->size()) : 0;
}

}  // namespace

int RadialOverlay::square_row_count() const {
  Json layers = square_layers();
  int count = item_count(active_items(layers, active_ring));
  if (count == 0) return 0;
  int per_row = square_items_per_row();
  // Rounds up so that a partly filled row counts: 11 items at 5 per row give 15 / 5 = 3.
  return (count + per_row - 1) / per_row;
}

void RadialOverlay::clamp_square_selection() {
  Json layers = square_layers();
  int count = item_count(active_items(layers, active_ring));
  if (count == 0) {
    square_selected_index = 0;
    square_row_offset = 0;
    return;
  }
  square_selected_index = std::max(0, std::min(square_selected_index, count - 1));
  int selected_row = square_selected_index / square_items_per_row();
  square_row_offset = std::max(0, std::min(square_row_offset, std::max(0, square_row_count() - 1)));
  // The offset is only ever lowered here: with first row 3 and the selection in row 1 it becomes
  // 1. A selection further down leaves it alone.
  if (selected_row < square_row_offset) square_row_offset = selected_row;
}

bool RadialOverlay::is_square_ring_stage() const {
  // Any value other than "items" counts as the ring stage.
  return square_stage != "items";
}
