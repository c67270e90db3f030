#include "overlay/text_fit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "config/text.h"
#include "tk/fonts.h"

namespace overlay {

namespace {

// The code points of a UTF-8 text, each as its own UTF-8 string.
std::vector<std::string> characters(std::string_view utf8) {
  std::vector<std::string> out;
  for (char32_t cp : text::to_u32(utf8)) {
    std::string one;
    text::append_utf8(one, cp);
    out.push_back(std::move(one));
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < parts.size(); ++i) out += parts[i];
  return out;
}

double measure_characters(const TextMetrics& metrics, const OverlayFont& font,
                          const std::vector<std::string>& chars, size_t count, double spacing) {
  if (count == 0) return 0;
  double total = 0;
  for (size_t i = 0; i < count; ++i) total += std::max(1, metrics.width(font, chars[i]));
  return total + spacing * static_cast<double>(count - 1);
}

// Bounded so that a long session of changing labels cannot grow it without end.
constexpr size_t kWidthCacheLimit = 50000;

}  // namespace

TextMetrics tk_text_metrics(tk::FontCache& fonts, std::function<std::string(const OverlayFont&)> font_name) {
  auto widths = std::make_shared<std::unordered_map<std::string, int>>();
  auto name_of = std::make_shared<std::function<std::string(const OverlayFont&)>>(std::move(font_name));
  TextMetrics metrics;
  metrics.width = [&fonts, widths, name_of](const OverlayFont& font, std::string_view text) {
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
  std::vector<std::string> chars = characters(text);
  return measure_characters(metrics, font, chars, chars.size(), spacing);
}

std::vector<std::string> wrap_text_to_width(const TextMetrics& metrics, const OverlayFont& font,
                                            std::string_view text, double max_width) {
  std::string trimmed = text::trim(text);
  if (trimmed.empty()) return {""};
  std::vector<std::string> lines;
  std::string current;
  for (const std::string& c : characters(trimmed)) {
    std::string candidate = current + c;
    if (current.empty() || metrics.width(font, candidate) <= max_width) {
      current = std::move(candidate);
    } else {
      lines.push_back(std::move(current));
      current = c;
    }
  }
  lines.push_back(std::move(current));
  return lines;
}

std::string trim_to_width(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                          double max_width) {
  if (metrics.width(font, text) <= max_width) return std::string(text);
  std::vector<std::string> chars = characters(text);
  size_t keep = chars.size();
  while (keep > 0 && metrics.width(font, join(chars, keep) + std::string(kEllipsis)) > max_width) --keep;
  return join(chars, keep) + std::string(kEllipsis);
}

FittedLabel fit_label_text(const TextMetrics& metrics, std::string_view text, double max_width,
                           double max_height, int base_size, bool bold) {
  auto max_lines_for = [&](const OverlayFont& font) {
    int line_height = std::max(1, metrics.linespace(font));
    return std::max(1, static_cast<int>(std::floor(max_height / line_height)));
  };
  auto joined = [](const std::vector<std::string>& lines, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) out += '\n';
      out += lines[i];
    }
    return out;
  };
  for (int size = base_size; size >= 7; --size) {
    OverlayFont font{size, bold};
    int max_lines = max_lines_for(font);
    std::vector<std::string> lines = wrap_text_to_width(metrics, font, text, max_width);
    if (lines.size() <= static_cast<size_t>(max_lines)) return {joined(lines, lines.size()), size};
  }
  OverlayFont font{7, bold};
  size_t max_lines = static_cast<size_t>(max_lines_for(font));
  std::vector<std::string> lines = wrap_text_to_width(metrics, font, text, max_width);
  size_t kept = std::min(max_lines, lines.size());
  lines[kept - 1] = trim_to_width(metrics, font, lines[kept - 1], max_width);
  return {joined(lines, kept), 7};
}

double available_arc_length(double radius, double span_angle) {
  return std::max(8.0, radius * (std::abs(span_angle) * 0.72) * std::numbers::pi / 180.0);
}

ArcFit fit_arc_text(const TextMetrics& metrics, std::string_view text, double radius, double span_angle,
                    int base_size, double max_height, bool bold) {
  double available = available_arc_length(radius, span_angle);
  std::vector<std::string> chars = characters(text);
  for (int size = base_size; size >= 7; --size) {
    OverlayFont font{size, bold};
    if (metrics.linespace(font) > max_height) continue;
    double spacing = std::max(1.0, size * 0.08);
    if (measure_characters(metrics, font, chars, chars.size(), spacing) <= available) {
      return {std::string(text), size, font, spacing};
    }
  }
  OverlayFont font{7, bold};
  std::vector<std::string> dots = characters(kEllipsis);
  size_t keep = chars.size();
  auto with_dots_width = [&](size_t count) {
    std::vector<std::string> laid(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(count));
    laid.insert(laid.end(), dots.begin(), dots.end());
    return measure_characters(metrics, font, laid, laid.size(), 1.0);
  };
  while (keep > 0 && with_dots_width(keep) > available) --keep;
  std::string fitted = join(chars, keep);
  if (!fitted.empty() && keep != chars.size()) fitted += kEllipsis;
  return {fitted, 7, font, 1.0};
}

std::string elide_preview_text(const TextMetrics& metrics, const OverlayFont& font, std::string_view text,
                               double max_width) {
  if (max_width <= 0) return "";
  if (metrics.width(font, text) <= max_width) return std::string(text);
  std::string ellipsis(kPreviewEllipsis);
  if (metrics.width(font, ellipsis) > max_width) return "";
  std::vector<std::string> chars = characters(text);
  size_t low = 0;
  size_t high = chars.size();
  while (low < high) {
    size_t middle = (low + high + 1) / 2;
    if (metrics.width(font, join(chars, middle) + ellipsis) <= max_width) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return join(chars, low) + ellipsis;
}

}  // namespace overlay
