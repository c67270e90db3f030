#include "overlay/text_fit.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "config/text.h"
#include "tk/fonts.h"

namespace overlay {

namespace {

// A text's code points, found only as far as they are asked for: fitting looks at the part of a
// long text that can still fit, so it never walks or copies the rest.
class CodePoints {
 public:
  // Bytes that are no UTF-8 stay as they are, one unit each: the text reaches Tk through its
  // UTF-8 conversion, which replaces them.
  explicit CodePoints(std::string_view utf8) : text_(utf8) {}
  // Whether the text has at least `count` code points.
  bool has(size_t count) {
    while (known() < count && ends_.back() < text_.size()) {
      auto i = static_cast<int32_t>(ends_.back());
      U8_FWD_1(reinterpret_cast<const uint8_t*>(text_.data()), i, static_cast<int32_t>(text_.size()));
      ends_.push_back(static_cast<size_t>(i));
    }
    return known() >= count;
  }
  // The code points found so far.
  size_t known() const { return ends_.size() - 1; }
  // Code points [begin, end), cut at the text's end.
  std::string_view slice(size_t begin, size_t end) {
    has(end);
    end = std::min(end, known());
    begin = std::min(begin, end);
    return text_.substr(ends_[begin], ends_[end] - ends_[begin]);
  }
  std::string_view at(size_t index) { return slice(index, index + 1); }

 private:
  std::string_view text_;
  std::vector<size_t> ends_{0};  // ends_[k]: the byte after the first k code points
};

// The largest count of code points from `begin` for which `fits` holds, at least known_good
// (taken to fit), when a count that fails is never followed by one that fits. Galloping then
// halving: the cost follows the answer, not the length of the text.
template <typename Fits>
size_t longest_fitting(CodePoints& chars, size_t begin, size_t known_good, Fits fits) {
  size_t good = known_good;
  size_t bad = 0;  // the least count known to fail; 0 while none is
  for (size_t step = 1; bad == 0; step *= 2) {
    size_t probe = good + step;
    if (!chars.has(begin + probe)) {
      probe = chars.known() - begin;
      if (probe <= good) return good;
    }
    if (fits(probe)) {
      good = probe;
      if (!chars.has(begin + good + 1)) return good;
    } else {
      bad = probe;
    }
  }
  while (bad - good > 1) {
    const size_t middle = good + (bad - good) / 2;
    (fits(middle) ? good : bad) = middle;
  }
  return good;
}

// A laid-out character is at least 1 px wide.
double character_width(const TextMetrics& metrics, const OverlayFont& font, std::string_view one) {
  return std::max(1, metrics.width(font, one));
}

// The lines of a trimmed text, at most max_lines of them: each takes its first character
// unmeasured and every further one while the line still fits.
std::vector<std::string> wrap_lines(const TextMetrics& metrics, const OverlayFont& font,
                                    std::string_view trimmed, double max_width, size_t max_lines) {
  if (trimmed.empty()) return {""};
  std::vector<std::string> lines;
  CodePoints chars(trimmed);
  for (size_t begin = 0; chars.has(begin + 1) && lines.size() < max_lines;) {
    const size_t count = longest_fitting(chars, begin, 1, [&](size_t n) {
      return metrics.width(font, chars.slice(begin, begin + n)) <= max_width;
    });
    lines.emplace_back(chars.slice(begin, begin + count));
    begin += count;
  }
  return lines;
}

// Texts longer than this are measured without being remembered: they are the prefixes that the
// fitting searches try, seldom asked twice, and a long label would keep its whole text here.
constexpr size_t kCachedTextLimit = 256;
// Bounded so that a long session of changing labels cannot grow it without end.
constexpr size_t kWidthCacheLimit = 50000;

}  // namespace

TextMetrics tk_text_metrics(tk::FontCache& fonts, std::function<std::string(const OverlayFont&)> font_name) {
  auto widths = std::make_shared<std::unordered_map<std::string, int>>();
  auto name_of = std::make_shared<std::function<std::string(const OverlayFont&)>>(std::move(font_name));
  TextMetrics metrics;
  metrics.width = [&fonts, widths, name_of](const OverlayFont& font, std::string_view text) {
    if (text.size() > kCachedTextLimit) return fonts.measure((*name_of)(font), std::string(text));
    std::string key = std::to_string(font.size) + (font.bold ? "b" : "n") + ':';
    key.append(text);
    auto it = widths->find(key);
    if (it != widths->end()) return it->second;
    int width = fonts.measure((*name_of)(font), std::string(text));
    if (widths->size() >= kWidthCacheLimit) widths->clear();
    widths->emplace(std::move(key), width);
    return width;
  };
  metrics.linespace = [&fonts, name_of](const OverlayFont& font) {
    return fonts.linespace((*name_of)(font));
  };
  return metrics;
}

double measure_arc_text(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                        double spacing) {
  CodePoints chars(text);
  double total = 0;
  size_t count = 0;
  for (; chars.has(count + 1); ++count) total += character_width(metrics, font, chars.at(count));
  return count == 0 ? 0 : total + spacing * static_cast<double>(count - 1);
}

std::vector<std::string> wrap_text_to_width(const TextMetrics& metrics, const OverlayFont& font,
                                            std::string_view text, double max_width) {
  return wrap_lines(metrics, font, text::trim(text), max_width, SIZE_MAX);
}

std::string trim_to_width(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                          double max_width) {
  CodePoints chars(text);
  const size_t fitting = longest_fitting(
      chars, 0, 0, [&](size_t n) { return metrics.width(font, chars.slice(0, n)) <= max_width; });
  if (!chars.has(fitting + 1) && metrics.width(font, chars.slice(0, fitting)) <= max_width)
    return std::string(chars.slice(0, fitting));
  const size_t keep = longest_fitting(chars, 0, 0, [&](size_t n) {
    return metrics.width(font, std::string(chars.slice(0, n)) + std::string(kEllipsis)) <= max_width;
  });
  return std::string(chars.slice(0, keep)) + std::string(kEllipsis);
}

int width_within(const TextMetrics& metrics, const OverlayFont& font, std::string_view text, int limit) {
  CodePoints chars(text);
  const size_t fitting =
      longest_fitting(chars, 0, 0, [&](size_t n) { return metrics.width(font, chars.slice(0, n)) <= limit; });
  if (chars.has(fitting + 1)) return limit + 1;
  return metrics.width(font, chars.slice(0, fitting));
}

FittedLabel fit_label_text(const TextMetrics& metrics, std::string_view text, double max_width,
                           double max_height, int base_size, bool bold) {
  auto max_lines_for = [&](const OverlayFont& font) {
    int line_height = std::max(1, metrics.linespace(font));
    return static_cast<size_t>(std::max(1, static_cast<int>(std::floor(max_height / line_height))));
  };
  auto joined = [](const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      out += lines[i];
    }
    return out;
  };
  const std::string trimmed = text::trim(text);
  for (int size = base_size; size >= 7; --size) {
    OverlayFont font{size, bold};
    const size_t max_lines = max_lines_for(font);
    // One line more than fits is enough to tell that the text does not fit.
    std::vector<std::string> lines = wrap_lines(metrics, font, trimmed, max_width, max_lines + 1);
    if (lines.size() <= max_lines) return {joined(lines), size};
  }
  OverlayFont font{7, bold};
  std::vector<std::string> lines = wrap_lines(metrics, font, trimmed, max_width, max_lines_for(font));
  lines.back() = trim_to_width(metrics, font, lines.back(), max_width);
  return {joined(lines), 7};
}

double available_arc_length(double radius, double span_angle) {
  return std::max(8.0, radius * (std::abs(span_angle) * 0.72) * std::numbers::pi / 180.0);
}

ArcFit fit_arc_text(const TextMetrics& metrics, std::string_view text, double radius, double span_angle,
                    int base_size, double max_height, bool bold) {
  const double available = available_arc_length(radius, span_angle);
  CodePoints chars(text);
  // Every character takes at least 1 px and the spacing: a walk stops within the arc's length.
  for (int size = base_size; size >= 7; --size) {
    OverlayFont font{size, bold};
    if (metrics.linespace(font) > max_height) continue;
    const double spacing = std::max(1.0, size * 0.08);
    double total = 0;
    bool fits = true;
    for (size_t i = 0; fits && chars.has(i + 1); ++i) {
      total += character_width(metrics, font, chars.at(i)) + (i > 0 ? spacing : 0.0);
      fits = total <= available;
    }
    if (fits) return {std::string(text), size, font, spacing};
  }
  OverlayFont font{7, bold};
  CodePoints dots(kEllipsis);
  double dots_width = 0;
  size_t dot_count = 0;
  for (; dots.has(dot_count + 1); ++dot_count)
    dots_width += character_width(metrics, font, dots.at(dot_count));
  // The kept characters and the dots, laid out with 1 px between each two.
  size_t keep = 0;
  for (double kept_width = 0; chars.has(keep + 1); ++keep) {
    const double next = kept_width + character_width(metrics, font, chars.at(keep));
    if (next + dots_width + static_cast<double>(keep + dot_count) > available) break;
    kept_width = next;
  }
  std::string fitted(chars.slice(0, keep));
  if (!fitted.empty() && chars.has(keep + 1)) fitted += kEllipsis;
  return {fitted, 7, font, 1.0};
}

std::string elide_preview_text(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                               double max_width) {
  if (max_width <= 0) return "";
  CodePoints chars(text);
  const size_t fitting = longest_fitting(
      chars, 0, 0, [&](size_t n) { return metrics.width(font, chars.slice(0, n)) <= max_width; });
  if (!chars.has(fitting + 1)) return std::string(chars.slice(0, fitting));
  const std::string ellipsis(kPreviewEllipsis);
  if (metrics.width(font, ellipsis) > max_width) return "";
  const size_t keep = longest_fitting(chars, 0, 0, [&](size_t n) {
    return metrics.width(font, std::string(chars.slice(0, n)) + ellipsis) <= max_width;
  });
  return std::string(chars.slice(0, keep)) + ellipsis;
}

}  // namespace overlay
