// Fitting overlay labels into boxes and along arcs. Every width and line height comes through one
// seam, TextMetrics, so tests can swap Tk's font measuring for fixed-width metrics.
// Texts are UTF-8 and are measured, wrapped and cut by whole code points. A fit costs what the
// part of the text that can be shown costs, not what the whole text would: a label of megabytes
// fits as fast as a short one.
#pragma once

#include <compare>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tk {
class FontCache;
}

namespace overlay {

// An overlay font: the one UI family at a whole size in points, bold or normal.
struct OverlayFont {
  int size = 10;
  bool bold = false;
  auto operator<=>(const OverlayFont&) const = default;
};

// The text-measuring seam: a text's width in whole pixels laid out on one line (line feeds and tabs
// are not expanded), and the height of one line.
struct TextMetrics {
  std::function<int(const OverlayFont&, std::string_view)> width;
  std::function<int(const OverlayFont&)> linespace;
};

// Tk's measuring through the named font that `font_name` gives for each overlay font. Widths are
// remembered per font and text, since the fitting loops measure the same characters at many sizes.
TextMetrics tk_text_metrics(tk::FontCache& fonts, std::function<std::string(const OverlayFont&)> font_name);

// The overlay's own ellipsis, three full stops; the settings preview uses the single character.
inline constexpr std::string_view kEllipsis = "...";
inline constexpr std::string_view kPreviewEllipsis = "\u2026";

// Width of the text written character by character, each at least 1 px, `spacing` between them.
double measure_arc_text(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                        double spacing);

// Breaks the trimmed text between any two characters so that each line fits max_width; a first
// character of a line is taken unmeasured. Never empty: a blank text gives one empty line.
std::vector<std::string> wrap_text_to_width(const TextMetrics& metrics, const OverlayFont& font,
                                            std::string_view text, double max_width);

// The text when it fits, else its longest prefix that fits with "..." after it ("..." at least).
std::string trim_to_width(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                          double max_width);

// The text's width when it is at most `limit`, else some width above `limit`; only as much of a
// long text is measured as can matter.
int width_within(const TextMetrics& metrics, const OverlayFont& font, std::string_view text, int limit);

// Lines joined by line feeds, and the size at which they were wrapped.
struct FittedLabel {
  std::string text;
  int size = 0;
  bool operator==(const FittedLabel&) const = default;
};
// The largest size from base_size down to 7 at which the wrapped text fits the box; else size 7 with
// the lines that fit and the last one trimmed.
FittedLabel fit_label_text(const TextMetrics& metrics, std::string_view text, double max_width,
                           double max_height, int base_size, bool bold = false);

// 72 % of the arc that the span covers at this radius, never less than 8 px.
double available_arc_length(double radius, double span_angle);

struct ArcFit {
  std::string text;  // the text, a shortened one ending in "...", or empty
  int size = 7;
  OverlayFont font;
  double spacing = 1;
};
// The largest size whose line fits max_height and whose laid-out text fits the arc; else size 7
// with the text cut to fit.
ArcFit fit_arc_text(const TextMetrics& metrics, std::string_view text, double radius, double span_angle,
                    int base_size, double max_height, bool bold = false);

// The text shortened with a trailing single-character ellipsis to fit max_width; empty when not even
// the ellipsis fits.
std::string elide_preview_text(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                               double max_width);

}  // namespace overlay
