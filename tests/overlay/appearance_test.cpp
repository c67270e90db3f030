/*
 * Checks how raw appearance settings become usable ring measures, opacities and colours, and the
 * colour arithmetic that drawing relies on. Most tests walk a table of named rows and print the
 * row's name on failure, so one bad row does not hide the others. Settings go through
 * normalize_appearance, which takes a usable source value or falls back to the defaults, then
 * derives inner_radius; the override and layout tests build on that result. Expected numbers rest
 * on the built-in measures: first ring radius 126, thickness 58 and gap 8.
 */
#include "overlay/appearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "config/defaults.h"
#include "config/errors.h"

namespace {

using overlay::normalize_appearance;

// Normalises {key: value} against the built-in defaults and returns the result's `key`.
Json normalized_member(const char* key, const Json& value) {
  // The member is read from a temporary result, so it has to be returned by value; a reference
  // would dangle. With a single key in the source, everything else in the result comes from the
  // defaults.
  Json source = Json::object();
  source[key] = value;
  return normalize_appearance(source, config::builtin_default_config())[key];
}

// A source that is not an object counts as an empty one rather than as an error. The derived
// radius is 126 - 58 = 68.
TEST(Appearance, NonObjectsGiveTheDefaultsWithDerivedInnerRadius) {
  const Json defaults = config::builtin_default_config();
  Json expected = defaults["appearance"];
  expected["inner_radius"] = 68;
  for (const Json& v : {Json(nullptr), Json::array({1}), Json("dark"), Json::object()}) {
    Json result = normalize_appearance(v, defaults);
    EXPECT_EQ(result, expected) << v.dump();
    // The equality check is joined by one on order: the derived radius has to be the first key of
    // the result.
    EXPECT_EQ(result.begin().key(), "inner_radius") << v.dump();
  }
}

// The inner radius is the first ring's outer radius minus its thickness and may not fall below 8.
// Thickness 100 with radius 50 would give -50, so the outer radius is raised to 100 + 8 = 108 and
// the inner one becomes 8.
TEST(Appearance, RadiiStayConsistent) {
  const Json defaults = config::builtin_default_config();
  Json r = normalize_appearance(Json::parse(R"({"ring_thickness": 100, "first_ring_radius": 50})"), defaults);
  EXPECT_EQ(r["first_ring_radius"], 108);
  EXPECT_EQ(r["inner_radius"], 8);
  // A supplied inner_radius is ignored whether it is too small or too large, because the value is
  // recomputed from the other two members.
  for (int inner : {5, 500}) {
    EXPECT_EQ(normalized_member("inner_radius", inner), 68) << inner;
  }
  // Huge values are held at the limit, so the derived radii cannot overflow.
  Json big = normalize_appearance(Json::parse(R"({"ring_thickness": 9223372036854775807,
    "first_ring_radius": 1e300})"),
                                  defaults);
  EXPECT_EQ(big["ring_thickness"], overlay::APPEARANCE_INTEGER_MAX);
  // The limit is applied to each input before the radii are made consistent. Both start at the
  // limit, then the outer radius is raised by the minimum inner radius of 8, so it may end just
  // above the limit.
  EXPECT_EQ(big["first_ring_radius"], overlay::APPEARANCE_INTEGER_MAX + 8);
  EXPECT_EQ(big["inner_radius"], 8);
}

// Numbers and numeric texts are cut towards zero and then raised to at least 1, so 0.9 becomes 0
// and then 1. What cannot be read as a finite number takes the default gap of 8. The text 1e999
// overflows to infinity and so falls back, unlike the finite 1e300 above, which is capped.
TEST(Appearance, IntegerMembersReadNumbersTruncatedAndAtLeastOne) {
  struct Row {
    const char* name;
    Json value;
    int expected;
  };
  for (const Row& r : std::vector<Row>{{"real", 0.9, 1},
                                       {"text_real", "7.9", 7},
                                       {"text_spaces", " 12 ", 12},
                                       {"negative", -5, 1},
                                       {"true", true, 1},
                                       {"text_word", "abc", 8},
                                       {"null", nullptr, 8},
                                       {"text_inf", "inf", 8},
                                       {"text_nan", "nan", 8},
                                       {"text_huge", "1e999", 8},
                                       {"array", Json::array({3}), 8}}) {
    EXPECT_EQ(normalized_member("ring_gap", r.value), r.expected) << r.name;
  }
}

// Opacities are held within 0.05 to 1.0, so a line cannot become fully invisible. Negative
// infinity clamps to the lower bound here, whereas infinite text for an integer member falls back
// to the default.
TEST(Appearance, OpacitiesAreClampedOrFallBack) {
  struct Row {
    const char* name;
    Json value;
    double expected;
  };
  for (const Row& r : std::vector<Row>{{"zero", 0, 0.05},
                                       {"two", 2, 1.0},
                                       {"text_half", "0.5", 0.5},
                                       {"text_nan", "nan", 1.0},
                                       {"text_minus_inf", "-inf", 0.05},
                                       {"text_word", "abc", 1.0}}) {
    Json v = normalized_member("line_opacity", r.value);
    // The type matters as well as the value: the integer inputs 0 and 2 must come out as
    // floating-point members. ASSERT stops the test before get<double> is tried on something else.
    ASSERT_TRUE(v.is_number_float()) << r.name;
    EXPECT_EQ(v.get<double>(), r.expected) << r.name;
  }
}

// A colour needs a hash sign and six hexadecimal digits. Surrounding blanks are removed but letter
// case is kept; short forms, names and numbers take the default text colour.
TEST(Appearance, ColoursMustBeColourTexts) {
  struct Row {
    const char* name;
    Json value;
    const char* expected;
  };
  for (const Row& r : std::vector<Row>{{"upper_case_kept", " #ABCDEF ", "#ABCDEF"},
                                       {"short_form", "#abc", "#f4f4f5"},
                                       {"number", 123, "#f4f4f5"},
                                       {"name", "white", "#f4f4f5"}}) {
    EXPECT_EQ(normalized_member("text_color", r.value), r.expected) << r.name;
  }
}

// The defaults decide which keys exist and in what order. A key outside the known groups, such as
// "own", keeps the default's value even when the source supplies another, and a source key unknown
// to both is dropped. Known members absent from these defaults are appended, which brings the
// result to 17 keys.
TEST(Appearance, KeepsOnlyDefaultsKeysInDefaultsOrder_AndAppendsMissingGroupKeys) {
  Json defaults = Json::parse(R"({"appearance": {"first_ring_radius": 90, "own": "x", "line_color": 7}})");
  Json r = normalize_appearance(Json::parse(R"({"stray": 1, "own": "y", "ring_gap": 3})"), defaults);
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  ASSERT_EQ(keys.size(), 17u);
  EXPECT_EQ(keys[0], "first_ring_radius");
  EXPECT_EQ(keys[1], "own");
  EXPECT_EQ(keys[2], "line_color");
  EXPECT_FALSE(r.contains("stray"));
  EXPECT_EQ(r["own"], "x");
  EXPECT_EQ(r["line_color"], "7");  // the default's value as text, unchecked
  // Absence from the defaults does not block a known member: the source's 3 is used. Members
  // missing on both sides get plain fallbacks, such as 1 for integers and 1.0 for opacities.
  EXPECT_EQ(r["ring_gap"], 3);
  EXPECT_EQ(r["line_width"], 1);
  EXPECT_EQ(r["ring_opacity"], 1.0);
  EXPECT_EQ(r["hover_fill"], "#ffffff");
  EXPECT_EQ(r["inner_radius"], 89);  // 90 - thickness 1
}

// Bad user input falls back, but defaults that cannot supply a needed fallback raise
// ValidationError. The second case lacks first_ring_radius; the third has a gap text that is not a
// number. Fallbacks are examined only when needed, so the same bad gap does no harm once the
// source gives 3.
TEST(Appearance, FailsOnlyForFlawedDefaults) {
  EXPECT_THROW(normalize_appearance(Json::object(), Json::object()), ValidationError);
  EXPECT_THROW(normalize_appearance(Json::object(), Json::parse(R"({"appearance": {"ring_gap": 2}})")),
               ValidationError);
  EXPECT_THROW(normalize_appearance(Json::object(), Json::parse(R"({"appearance": {"first_ring_radius": 9,
    "ring_gap": "x"}})")),
               ValidationError);
  // A good source value needs no fallback.
  EXPECT_NO_THROW(
      normalize_appearance(Json::parse(R"({"ring_gap": 3})"),
                           Json::parse(R"({"appearance": {"first_ring_radius": 9, "ring_gap": "x"}})")));
}

// Form fields arrive as text and are laid over an already normalised base. An unusable text leaves
// the base value, a usable one passes through the same limits as a source value, and the inner
// radius is derived again: 150 - 58 = 92.
TEST(Appearance, OverridesTakeTheFormsValidTextsOnly) {
  const Json base = normalize_appearance(Json::object());
  struct Row {
    const char* name;
    std::map<std::string, std::string> fields;
    const char* key;
    Json expected;
  };
  for (const Row& r : std::vector<Row>{
           {"radius", {{"first_ring_radius", "150"}}, "first_ring_radius", 150},
           {"radius_derives_inner", {{"first_ring_radius", "150"}}, "inner_radius", 92},
           {"radius_word", {{"first_ring_radius", "abc"}}, "first_ring_radius", 126},
           {"radius_empty", {{"first_ring_radius", ""}}, "first_ring_radius", 126},
           {"radius_huge", {{"first_ring_radius", "1e999"}}, "first_ring_radius", 126},
           {"width_at_least_one", {{"line_width", " -3 "}}, "line_width", 1},
           {"opacity_clamped", {{"ring_opacity", "0.01"}}, "ring_opacity", 0.05},
           {"colour", {{"hover_fill", " #A1b2C3 "}}, "hover_fill", "#A1b2C3"},
           {"colour_name", {{"hover_fill", "red"}}, "hover_fill", "#ffffff"},
           {"unknown_key", {{"shadow", "5"}}, "ring_gap", 8},
       }) {
    Json result = overlay::appearance_with_overrides(base, r.fields);
    EXPECT_EQ(result[r.key], r.expected) << r.name;
    // A field with an unknown name must not add a member, whichever row is running.
    EXPECT_FALSE(result.contains("shadow")) << r.name;
  }
  // Without fields the function amounts to plain normalisation, for a non-object as well as for a
  // partial object.
  EXPECT_EQ(overlay::appearance_with_overrides(Json("x")), normalize_appearance(Json::object()));
  Json custom = Json::parse(R"({"ring_gap": 4, "line_color": "#000000"})");
  EXPECT_EQ(overlay::appearance_with_overrides(custom), normalize_appearance(custom));
}

// Layout also accepts appearances that were never normalised, and its own fallbacks differ from
// the built-in settings: an empty object gives inner 58 and thickness 54. When first_ring_radius
// is present it overrides inner_radius, so 100 - 40 = 60 is used and the 5 is ignored. With radius
// 10 and thickness 40, the inner radius is held at 8.
TEST(Appearance, LayoutMetrics) {
  struct Row {
    const char* name;
    const char* appearance;
    overlay::RingGeometry expected;
  };
  for (const Row& r : std::vector<Row>{
           {"empty", "{}", {58, 54, 8}},
           {"inner_and_thickness", R"({"inner_radius": 30, "ring_thickness": 40})", {30, 40, 8}},
           {"first_ring_radius_raised", R"({"first_ring_radius": 10, "ring_thickness": 40})", {8, 40, 8}},
           {"first_ring_radius_wins",
            R"({"first_ring_radius": 100, "inner_radius": 5, "ring_thickness": 40,
              "ring_gap": "3"})",
            {60, 40, 3}},
       }) {
    overlay::RingGeometry g = overlay::get_layout_metrics(Json::parse(r.appearance));
    EXPECT_EQ(g.inner, r.expected.inner) << r.name;
    EXPECT_EQ(g.thickness, r.expected.thickness) << r.name;
    EXPECT_EQ(g.gap, r.expected.gap) << r.name;
  }
  overlay::RingGeometry d = overlay::get_layout_metrics(normalize_appearance(Json::object()));
  EXPECT_EQ(d.inner, 68);
  // An unreadable text throws here instead of falling back, so callers with raw settings have to
  // normalise first or handle the exception.
  EXPECT_THROW(overlay::get_layout_metrics(Json::parse(R"({"ring_gap": "wide"})")), std::invalid_argument);
}

TEST(Appearance, ClampAndColourTexts) {
  EXPECT_EQ(overlay::clamp(5, 0, 1), 1);
  EXPECT_EQ(overlay::clamp(-5, 0, 1), 0);
  // NaN compares false with everything, so the order of comparisons inside clamp decides the
  // result; it has to be the upper bound.
  EXPECT_EQ(overlay::clamp(std::nan(""), 0.05, 1.0), 1.0);
  EXPECT_FALSE(overlay::is_hex_color("#fff"));
  // Trimming covers the full-width space U+3000 as well as ASCII blanks.
  EXPECT_TRUE(overlay::is_hex_color(" #a1B2c3\u3000"));
  EXPECT_FALSE(overlay::is_hex_color("#a1b2c3d"));
  EXPECT_FALSE(overlay::is_hex_color("#a1b2cg"));
  EXPECT_EQ(overlay::hex_to_rgb(" #A0b1C2 "), (overlay::Rgb{160, 177, 194}));
  // Invalid text gives a default Rgb rather than an exception, which is why blending an invalid
  // colour can go on.
  for (const char* bad : {"", "red", "#12345"}) EXPECT_EQ(overlay::hex_to_rgb(bad), overlay::Rgb{}) << bad;
  // Channels are clamped to 0..255 and then cut, not rounded: 300 gives ff, -5 gives 00 and 15.9
  // gives 15, or 0f.
  EXPECT_EQ(overlay::rgb_to_hex(300, -5, 15.9), "#ff000f");
}

// Blending rounds halves to the even number: 127.5 becomes 128 (80), 0.5 becomes 0 and 1.5 becomes
// 2. Opacity above 1 counts as 1. Rendering has a floor of 0.05, so 0.0 and 0.05 give the same
// colour, while 0.995 is near enough to opaque that the input text comes back with its case
// intact. The switch between light and dark text lies between the greys 158 (9e) and 159 (9f).
TEST(Appearance, ColourArithmeticWorkedExamples) {
  struct Row {
    const char* name;
    std::string got;
    const char* expected;
  };
  using overlay::blend_hex_color;
  using overlay::readable_text_color;
  using overlay::render_overlay_color;
  for (const Row& r : std::vector<Row>{
           {"blend_white_half", blend_hex_color("#ffffff", "#000000", 0.5), "#808080"},
           {"blend_half_to_even_down", blend_hex_color("#010101", "#000000", 0.5), "#000000"},
           {"blend_half_to_even_up", blend_hex_color("#030303", "#000000", 0.5), "#020202"},
           {"blend_opacity_above_one", blend_hex_color("#ABCDEF", "#000000", 1.5), "#abcdef"},
           {"blend_default_background", blend_hex_color("#ffffff", "#050816", 0.0), "#050816"},
           {"blend_invalid_is_black", blend_hex_color("white", "#ffffff", 1.0), "#000000"},
           {"render_half", render_overlay_color("#ffffff", 0.5), "#88888a"},
           {"render_unchanged", render_overlay_color("#FFFFFF", 0.995), "#FFFFFF"},
           {"render_zero", render_overlay_color("#ffffff", 0.0), "#1c1d20"},
           {"render_floor", render_overlay_color("#ffffff", 0.05), "#1c1d20"},
           {"readable_white", readable_text_color("#ffffff"), "#111111"},
           {"readable_active", readable_text_color("#f7f7f8"), "#111111"},
           {"readable_dim", readable_text_color("#a8a8ad"), "#111111"},
           {"readable_grey_light", readable_text_color("#9f9f9f"), "#111111"},
           {"readable_grey_dark", readable_text_color("#9e9e9e"), "#f4f4f5"},
           {"readable_inactive", readable_text_color("#303136"), "#f4f4f5"},
           {"readable_divider", readable_text_color("#777a82"), "#f4f4f5"},
           {"readable_centre", readable_text_color("#101114"), "#f4f4f5"},
           {"readable_invalid", readable_text_color("nope"), "#f4f4f5"},
       }) {
    EXPECT_EQ(r.got, r.expected) << r.name;
  }
  EXPECT_DOUBLE_EQ(overlay::color_luminance("#ffffff"), 1.0);
  EXPECT_DOUBLE_EQ(overlay::color_luminance("#000000"), 0.0);
}

// A wanted colour is kept only when its contrast with the fill reaches 3:1. On black, #595959
// gives about 2.998 and is replaced, while #5a5a5a gives about 3.04 and stays.
TEST(Appearance, LegibleColour_KeepsTheColourFrom3To1_ElseTakesTheReadableOneOfTheFill) {
  struct Row {
    const char* name;
    const char* fill;
    const char* color;
    const char* expected;
  };
  for (const Row& r : std::vector<Row>{
           {"default labels on the active ring (1.03:1)", "#f7f7f8", "#f4f4f5", "#111111"},
           {"default pointer line on the active ring", "#f7f7f8", "#f5f5f5", "#111111"},
           {"default labels on an inactive ring", "#303136", "#a8a8ad", "#a8a8ad"},
           {"light text on the dark centre", "#101114", "#f4f4f5", "#f4f4f5"},
           {"mid grey just under 3:1 on black", "#000000", "#595959", "#f4f4f5"},
           {"mid grey just over 3:1 on black", "#000000", "#5a5a5a", "#5a5a5a"},
       }) {
    EXPECT_EQ(overlay::legible_color_on(r.fill, r.color), r.expected) << r.name;
  }
  // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21 and
  // equal colours give 1.
  EXPECT_DOUBLE_EQ(overlay::contrast_ratio("#ffffff", "#000000"), 21.0);
  EXPECT_DOUBLE_EQ(overlay::contrast_ratio("#123456", "#123456"), 1.0);
  EXPECT_NEAR(overlay::contrast_ratio("#f4f4f5", "#f7f7f8"), 1.03, 0.01);
}

// The mark is wanted when the two fills contrast by less than 1.5:1. Against white, #d2d2d2 gives
// about 1.51 and needs none, while #d3d3d3 gives about 1.50, just under the limit, and gets a dark
// mark.
TEST(Appearance, HoverMark_OnlyWhereTheHoverFillCannotBeToldFromTheFillItReplaces) {
  struct Row {
    const char* name;
    const char* hover;
    const char* resting;
    const char* expected;
  };
  for (const Row& r : std::vector<Row>{
           {"default hover on the active ring (1.07:1): dark mark", "#ffffff", "#f7f7f8", "#111111"},
           {"default hover on an inactive ring: none", "#ffffff", "#303136", ""},
           {"dark hover on a dark ring: light mark", "#303136", "#26272b", "#f4f4f5"},
           {"the same colour: mark", "#808080", "#808080", "#f4f4f5"},
           {"just over 1.5:1: none", "#ffffff", "#d2d2d2", ""},
           {"just under 1.5:1: mark", "#ffffff", "#d3d3d3", "#111111"},
       }) {
    EXPECT_EQ(overlay::hover_mark_color(r.hover, r.resting), r.expected) << r.name;
  }
}

}  // namespace
