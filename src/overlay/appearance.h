// The appearance document (colours, opacities, radii, widths), its normalisation, the ring
// geometry derived from it, and the colour arithmetic that stands in for transparency: the
// overlay draws solid colours, so a colour at an opacity is blended over a dark surface.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "config/value.h"
#include "overlay/geometry.h"

namespace overlay {

// The colour onto which simulated opacity is blended.
inline constexpr std::string_view OVERLAY_SURFACE_BG = "#101114";

// The three typed key groups of the appearance document.
inline constexpr std::array<std::string_view, 5> APPEARANCE_INTEGER_KEYS = {
    "ring_gap", "inner_radius", "line_width", "ring_thickness", "first_ring_radius"};
inline constexpr std::array<std::string_view, 2> APPEARANCE_FLOAT_KEYS = {"line_opacity", "ring_opacity"};
inline constexpr std::array<std::string_view, 9> APPEARANCE_COLOR_KEYS = {
    "line_color",      "divider_color", "active_fill", "inactive_fill", "dim_text_color",
    "ring_name_color", "text_color",    "hover_fill",  "center_color"};

bool is_appearance_integer_key(std::string_view key);
bool is_appearance_float_key(std::string_view key);
bool is_appearance_color_key(std::string_view key);

// Integer members are held at most this large (pixels; far beyond any screen), so that the
// derived radii never overflow.
inline constexpr std::int64_t APPEARANCE_INTEGER_MAX = 1000000;

// A complete, consistent appearance document built over the `appearance` object of
// DEFAULT_CONFIG (or of `default_config`): every group key typed, opacities in 0.05..1.0,
// first_ring_radius >= ring_thickness + 8 and inner_radius = first_ring_radius - ring_thickness.
// Any value that is not an object counts as {}. Throws only when the defaults themselves lack
// an appearance object or first_ring_radius, or hold a fallback value that does not convert.
Json normalize_appearance(const Json& appearance);
Json normalize_appearance(const Json& appearance, const Json& default_config);

// `base` with the settings form's texts (key -> field text) laid over it, then normalised. A
// text that does not pass its group's test leaves the value in `base`.
Json appearance_with_overrides(const Json& base, const std::map<std::string, std::string>& variables = {});

// Inner radius, ring thickness and ring gap. Throws std::invalid_argument when a value it reads
// does not read as a number.
RingGeometry get_layout_metrics(const Json& appearance);

// max(minimum, min(maximum, value)); NaN gives maximum.
double clamp(double value, double minimum, double maximum);

// "#" and six hexadecimal digits, either case, once surrounding white space is removed.
bool is_hex_color(std::string_view value);

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};
// Anything that is not a colour text (the empty text included) is black.
Rgb hex_to_rgb(std::string_view value);
// Each component truncated toward zero and limited to 0..255; lower-case digits.
std::string rgb_to_hex(double red, double green, double blue);
// `color` over `background` at `opacity` (limited to 0..1), components rounded half to even.
std::string blend_hex_color(std::string_view color, std::string_view background = "#050816",
                            double opacity = 1.0);
// (0.2126 R + 0.7152 G + 0.0722 B) / 255, without gamma linearisation.
double color_luminance(std::string_view color);
// `dark` on fills of luminance 0.62 and above, else `light`.
std::string readable_text_color(std::string_view fill, std::string_view dark = "#111111",
                                std::string_view light = "#f4f4f5");
// The contrast ratio of two colours as the accessibility guidelines define it: relative
// luminances with sRGB linearisation, (lighter + 0.05) / (darker + 0.05); 1 to 21.
double contrast_ratio(std::string_view a, std::string_view b);
// Text and lines below this ratio against what they stand on cannot be read.
inline constexpr double MIN_TEXT_CONTRAST = 3.0;
// `color` where it stands out from `fill` by MIN_TEXT_CONTRAST, else readable_text_color(fill).
std::string legible_color_on(std::string_view fill, std::string_view color);
// Below this ratio a hovered fill cannot be told from the resting fill it takes the place of.
inline constexpr double MIN_HOVER_CONTRAST = 1.5;
// The colour of the mark that shows a hovered segment or cell whose fill does not stand out from
// the resting fill it replaces (the readable colour of the hover fill); empty when it does.
std::string hover_mark_color(std::string_view hover_fill, std::string_view resting_fill);
// The colour that shows `color` at `opacity` (limited to 0.05..1.0) over `background`; at 0.995
// and above `color` itself, unchanged.
std::string render_overlay_color(std::string_view color, double opacity,
                                 std::string_view background = OVERLAY_SURFACE_BG);

}  // namespace overlay
