// What the overlay needs of the program that owns it. Every call comes on the user-interface
// thread; the owner answers from its own state, so the overlay never sees the application's or the
// settings window's members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/value.h"
#include "platform/geometry.h"

namespace overlay {

class OverlayHost {
 public:
  // The running configuration; it may be replaced whole between two calls, so never keep it.
  virtual const Json& config() const = 0;
  // Monotonic seconds.
  virtual double now() const = 0;
  virtual void set_status(const std::string& text) = 0;
  // The configuration's trigger, else the one being edited in the settings form.
  virtual std::string configured_trigger() const = 0;
  // A trigger press that the hook may still post must not reopen the overlay before `until`.
  virtual void ignore_hotkey_until(double until) = 0;

  // The ring the settings window edits: the square overlay opens on it and remembers its layer.
  virtual int selected_ring_index() const = 0;
  virtual void set_selected_ring_index(int index) = 0;
  // Whether a choice closes the overlay (the form's checkbox before any save).
  virtual bool hide_after_select_enabled() = 0;

  // The choice's way out. Handles: 0 is none.
  virtual void perform_item_action(const Json& action, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                   bool apply_suffix, bool refocus_overlay) = 0;
  virtual void perform_center_action(std::uint64_t hwnd, std::uint64_t focus_hwnd, bool refocus_overlay) = 0;
  // Keys typed from the close until the choice has been delivered wait for it.
  virtual void hold_typed_keys() = 0;

  // Where the overlay opens; throws ValidationError for a fixed point that is no number.
  virtual platform::ScreenPoint launch_center(std::optional<platform::ScreenPoint> cursor_override) = 0;
  // The fixed point's two texts as the form holds them, for the placement editor's start.
  virtual std::pair<std::string, std::string> fixed_point_texts() const = 0;
  // The placement editor ends here.
  virtual void confirm_fixed_placement(platform::ScreenPoint center) = 0;
  virtual void cancel_fixed_placement() = 0;

 protected:
  ~OverlayHost() = default;
};

}  // namespace overlay
