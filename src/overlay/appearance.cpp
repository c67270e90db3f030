/*
 * Completes and limits appearance settings held as JSON, derives the ring geometry from them and
 * does the overlay's colour arithmetic. Edited text fields are laid over a base object first and
 * then take the same normalizing path as stored settings, against the built-in defaults. The
 * radius rule is applied twice, once when normalizing and once when reading metrics, so the two
 * places must change together. Colours travel as hex text: they are parsed into channels, mixed or
 * measured as doubles, and written back as hex. No function changes shared state.
 */
#include "overlay/appearance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "config/defaults.h"
#include "config/errors.h"
#include "config/text.h"

namespace overlay {

using config::find_member;

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::int64_t limit_integer(std::int64_t value) {
  return std::clamp(value, -APPEARANCE_INTEGER_MAX, APPEARANCE_INTEGER_MAX);
}

// The defaults' value for `key`, converted; the defaults document is at fault when it fails.
std::int64_t default_integer(const Json* value) {
  // A key the defaults lack yields 1, and only a default that is present but unreadable throws.
  // The result is limited in size but not raised to 1, unlike the values the callers read
  // themselves.
  if (value == nullptr) return 1;
  auto n = config::read_integer(*value);
  if (!n) throw ValidationError("默认外观设置无效");
  return limit_integer(*n);
}

double default_number(const Json* value) {
  if (value == nullptr) return 1.0;
  auto n = config::read_number(*value);
  if (!n) throw ValidationError("默认外观设置无效");
  return *n;
}

}  // namespace

bool is_appearance_integer_key(std::string_view key) {
  return contains(APPEARANCE_INTEGER_KEYS, key);
}
bool is_appearance_float_key(std::string_view key) {
  return contains(APPEARANCE_FLOAT_KEYS, key);
}
bool is_appearance_color_key(std::string_view key) {
  return contains(APPEARANCE_COLOR_KEYS, key);
}

Json normalize_appearance(const Json& appearance) {
  return normalize_appearance(appearance, config::DEFAULT_CONFIG());
}

Json normalize_appearance(const Json& appearance, const Json& default_config) {
  const Json* defaults = find_member(default_config, "appearance");
  if (defaults == nullptr || !defaults->is_object()) {
    throw ValidationError("默认配置缺少外观设置");
  }
  // Anything but an object counts as having no settings, so the result then comes from the
  // defaults alone.
  static const Json empty = Json::object();
  const Json& source = appearance.is_object() ? appearance : empty;
  // Starting from a copy of the defaults keeps their keys outside the three lists; such keys in
  // the source are dropped.
  Json result = *defaults;

  for (std::string_view key : APPEARANCE_INTEGER_KEYS) {
    const Json* fallback = find_member(*defaults, key);
    const Json* given = find_member(source, key);
    // One arm is a temporary, so the whole expression yields one, and binding it to a const
    // reference keeps it alive for this iteration.
    const Json& value = given != nullptr ? *given : (fallback != nullptr ? *fallback : Json(1));
    auto n = config::read_integer(value);
    // A readable 0 or negative number becomes 1, while an unreadable value falls back to the
    // default.
    result[std::string(key)] = n ? limit_integer(std::max<std::int64_t>(1, *n)) : default_integer(fallback);
  }
  for (std::string_view key : APPEARANCE_FLOAT_KEYS) {
    const Json* fallback = find_member(*defaults, key);
    const Json* given = find_member(source, key);
    const Json& value = given != nullptr ? *given : (fallback != nullptr ? *fallback : Json(1.0));
    auto n = config::read_number(value);
    result[std::string(key)] = n ? clamp(*n, 0.05, 1.0) : default_number(fallback);
  }
  for (std::string_view key : APPEARANCE_COLOR_KEYS) {
    const Json* fallback = find_member(*defaults, key);
    const Json* given = find_member(source, key);
    const Json& value = given != nullptr ? *given : (fallback != nullptr ? *fallback : Json("#ffffff"));
    std::string text = value.is_string() ? text::trim(value.get_ref<const std::string&>()) : std::string();
    if (value.is_string() && is_hex_color(text)) {
      result[std::string(key)] = text;
    } else {
      result[std::string(key)] = fallback != nullptr ? config::text_form(*fallback) : std::string("#ffffff");
    }
  }

  if (find_member(*defaults, "first_ring_radius") == nullptr) {
    throw ValidationError("默认外观设置缺少 first_ring_radius");
  }
  std::int64_t thickness = result["ring_thickness"].get<std::int64_t>();
  // The first ring must leave a hole of at least 8 inside its thickness: thickness 54 with radius
  // 40 gives 62 and an inner radius of 8; radius 112 gives 58. An inner_radius supplied by the
  // source is overwritten.
  std::int64_t first = std::max(thickness + 8, result["first_ring_radius"].get<std::int64_t>());
  result["first_ring_radius"] = first;
  result["inner_radius"] = std::max<std::int64_t>(8, first - thickness);
  return result;
}

// A field that does not parse leaves the base's value in place, so half-typed input does no harm;
// unknown keys are skipped.
Json appearance_with_overrides(const Json& base, const std::map<std::string, std::string>& variables) {
  Json working = base.is_object() ? base : Json::object();
  for (const auto& [key, field_text] : variables) {
    std::string raw = text::trim(field_text);
    if (is_appearance_integer_key(key)) {
      auto number = config::read_number_text(raw);
      // Either step can fail, the parse or the cut to an integer, and both end in an empty
      // optional.
      auto n = number ? config::truncate_to_integer(*number) : std::nullopt;
      if (n) working[key] = limit_integer(std::max<std::int64_t>(1, *n));
    } else if (is_appearance_float_key(key)) {
      if (auto number = config::read_number_text(raw)) working[key] = clamp(*number, 0.05, 1.0);
    } else if (is_appearance_color_key(key)) {
      if (is_hex_color(raw)) working[key] = raw;
    }
  }
  return normalize_appearance(working);
}

// Accepts objects that were never normalized: a missing key takes the fallback given here, but a
// present value that is no number throws.
RingGeometry get_layout_metrics(const Json& appearance) {
  auto read = [&](std::string_view key, double absent) {
    const Json* value = find_member(appearance, key);
    if (value == nullptr) return absent;
    auto n = config::read_number(*value);
    if (!n) throw std::invalid_argument("appearance value " + std::string(key) + " is no number");
    return *n;
  };
  RingGeometry g;
  g.thickness = read("ring_thickness", 54);
  g.gap = read("ring_gap", 8);
  // first_ring_radius takes precedence, and inner_radius counts only without it. With thickness 54
  // and first radius 100 the inner radius is 46.
  if (find_member(appearance, "first_ring_radius") != nullptr) {
    double first = std::max(g.thickness + 8, read("first_ring_radius", 0));
    g.inner = std::max(8.0, first - g.thickness);
  } else {
    g.inner = read("inner_radius", 58);
  }
  return g;
}

// When the bounds are reversed, minimum wins.
double clamp(double value, double minimum, double maximum) {
  double upper = value < maximum ? value : maximum;  // NaN compares false: maximum
  return upper > minimum ? upper : minimum;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_colour_text(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i) {
    if (hex_digit(s[i]) < 0) return false;
  }
  return true;
}

// Round to nearest, a value exactly halfway going to the even neighbour.
double round_half_even(double x) {
  double floor = std::floor(x);
  double diff = x - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  // 2.5 gives 2 and 3.5 gives 4.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1;
}

int component(double value) {
  // Converting NaN to int is undefined, so it is caught first; infinities are handled by the clamp
  // before the cast.
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  return static_cast<int>(std::clamp(t, 0.0, 255.0));
}

}  // namespace

bool is_hex_color(std::string_view value) {
  return is_colour_text(text::trim(value));
}

// Malformed text gives a default Rgb instead of an error, so callers that must tell the difference
// check is_hex_color first.
Rgb hex_to_rgb(std::string_view value) {
  std::string s = text::trim(value);
  if (!is_colour_text(s)) return Rgb{};
  // "#1e90ff" gives 1*16+14 = 30, then 144 and 255.
  auto pair = [&](std::size_t i) { return hex_digit(s[i]) * 16 + hex_digit(s[i + 1]); };
  return Rgb{pair(1), pair(3), pair(5)};
}

std::string rgb_to_hex(double red, double green, double blue) {
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (double v : {red, green, blue}) {
    // The 0 to 255 range keeps both digit indexes within 0 to 15; 200 becomes "c8".
    int c = component(v);
    out += digits[c / 16];
    out += digits[c % 16];
  }
  return out;
}

std::string blend_hex_color(std::string_view color, std::string_view background, double opacity) {
  double o = clamp(opacity, 0.0, 1.0);
  Rgb fg = hex_to_rgb(color);
  Rgb bg = hex_to_rgb(background);
  // Rounds here because rgb_to_hex only truncates: 255 over 0 at opacity 0.5 is 127.5, which
  // becomes 128, or "80".
  auto mix = [&](int f, int b) { return round_half_even(f * o + b * (1.0 - o)); };
  return rgb_to_hex(mix(fg.red, bg.red), mix(fg.green, bg.green), mix(fg.blue, bg.blue));
}

// Weighs the stored channel values without linearizing them, so the result, from 0 to 1, is not
// interchangeable with the luminance inside contrast_ratio.
double color_luminance(std::string_view color) {
  Rgb c = hex_to_rgb(color);
  return (0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue) / 255.0;
}

std::string readable_text_color(std::string_view fill, std::string_view dark, std::string_view light) {
  return std::string(color_luminance(fill) >= 0.62 ? dark : light);
}

// Symmetric in its arguments, from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrast_ratio(std::string_view a, std::string_view b) {
  auto linear = [](int component) {
    const double c = component / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  auto relative = [&](std::string_view color) {
    const Rgb c = hex_to_rgb(color);
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  const double la = relative(a);
  const double lb = relative(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string legible_color_on(std::string_view fill, std::string_view color) {
  if (contrast_ratio(fill, color) >= MIN_TEXT_CONTRAST) return std::string(color);
  return readable_text_color(fill);
}

// An empty result means the two fills already differ enough and no mark colour is needed.
std::string hover_mark_color(std::string_view hover_fill, std::string_view resting_fill) {
  if (contrast_ratio(hover_fill, resting_fill) >= MIN_HOVER_CONTRAST) return {};
  return readable_text_color(hover_fill);
}

std::string render_overlay_color(std::string_view color, double opacity, std::string_view background) {
  double o = clamp(opacity, 0.05, 1.0);
  // Near full opacity the text is returned as given, without being parsed or rewritten.
  if (o >= 0.995) return std::string(color);
  return blend_hex_color(color, background, o);
}

}  // namespace overlay
