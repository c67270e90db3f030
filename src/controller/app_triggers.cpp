// The road from a trigger to the overlay: the right-button hold and the launch point.
// User-interface thread.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "config/errors.h"
#include "config/value.h"
#include "controller/radial_input_app.h"
#include "platform/geometry.h"

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A number truncated toward zero, or a text holding a whole number; anything else is refused.
int fixed_coordinate(const Json& placement, std::string_view key) {
  const Json* value = config::find_member(placement, key);
  if (value == nullptr) return 0;
  std::optional<std::int64_t> number;
  if (value->is_number() || value->is_boolean()) {
    number = config::read_integer(*value);
  } else if (value->is_string()) {
    std::string_view text = value->get_ref<const std::string&>();
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    bool whole = !digits.empty() && digits.size() <= 18;
    for (char c : digits) whole = whole && c >= '0' && c <= '9';
    if (whole) number = std::stoll(std::string(text));
  }
  if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
    throw ValidationError("固定位置的坐标 " + std::string(key) + " 必须是整数，现在是：" +
                          config::text_form(*value));
  return static_cast<int>(*number);
}

}  // namespace

void RadialInputApp::cancel_right_hold_job() {
  if (right_hold_job) {
    try {
      right_hold_job->cancel();
    } catch (...) {
    }
  }
  right_hold_job.reset();
}

platform::ScreenPoint RadialInputApp::get_launch_center(std::optional<platform::ScreenPoint> cursor_override) {
  const Json& placement = config::member(config, "placement");
  const Json* mode = config::find_member(placement, "mode");
  if (mode != nullptr && mode->is_string() && mode->get_ref<const std::string&>() == "fixed")
    return {fixed_coordinate(placement, "fixed_x"), fixed_coordinate(placement, "fixed_y")};
  if (cursor_override) return *cursor_override;
  return platform::get_cursor_pos();
}
