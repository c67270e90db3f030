// The square key map on both key roads, and what a digit means in each stage: a layer in the
// tab row, a cell of the selected cell's row in the grid.
#include <array>
#include <string>
#include <string_view>

#include "app/key_names.h"
#include "overlay/overlay_key_support.h"
#include "overlay/radial_overlay.h"
#include "triggers/digit_keys.h"
#include "triggers/trigger_grammar.h"

namespace {

// Control in the modifier mask that the digit reader takes, which differs from Tk's bit for the
// same key.
constexpr int kModControl = 2;
// Shift, Control and Alt (Mod1 and the Windows Alt bit) in a Tk key event's state.
constexpr int kTkStateModifiers = 1 | 4 | 8 | 131072;
constexpr int kTkStateControl = 4;

// True for "1" to "9" alone; "0", "10" and a combination with a modifier are not digit shortcuts.
bool is_digit_shortcut(const std::string& normalized) {
  return normalized.size() == 1 && normalized[0] >= '1' && normalized[0] <= '9';
}

// Compares exactly, so the caller lowers the key name first. N lets lists of different lengths
// share the one function.
template <size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// Tk calls Page Down "Next" and Page Up "Prior", hence those two names among the spelled-out ones.
constexpr std::array<std::string_view, 6> kForwardNames{"tab",      "down",      "next",
                                                        "pagedown", "page_down", "pgdn"};
constexpr std::array<std::string_view, 5> kBackNames{"up", "prior", "pageup", "page_up", "pgup"};
constexpr std::array<std::string_view, 3> kConfirmNames{"return", "kp_enter", "space"};

}  // namespace

// Digits are read first, then movement and confirm keys, and layer shortcuts last, so a shortcut
// on a key from an earlier group is not reached. The items stage changes what almost every key
// does, so it is read once at the top.
void RadialOverlay::handle_square_key_event(const triggers::KeyEvent& event, const Json& layers,
                                            const std::string& key) {
  const std::string name = text::to_lower(event.keysym);
  const bool items_stage = !is_square_ring_stage();
  const bool has_modifier = (event.state & kTkStateModifiers) != 0;
  // Only Control is carried over: a state of 4 or 5 gives 2, while Shift alone, state 1, gives 0.
  const int digit_mask = has_modifier && (event.state & kTkStateControl) != 0 ? kModControl : 0;

  // In the ring stage a key with a modifier is not judged by the character it typed or by its
  // name; the key code below decides whether it is a digit.
  if (items_stage || !has_modifier) {
    if (std::optional<int> n = overlay::keys::typed_digit(event.character)) return square_select_number(*n);
    if (std::optional<int> n = overlay::keys::keypad_name_digit(event.keysym))
      return square_select_number(*n);
  }
  if (std::optional<int> n = triggers::square_selection_number_from_key(event.keycode, digit_mask, 0, 0,
                                                                        items_stage, items_stage))
    return square_select_number(*n);

  // From the tab row the forward keys go down into the grid, whereas Up and Page Up step to the
  // previous layer, as Left does. Inside the grid the same keys move by rows.
  if (one_of(name, kForwardNames)) return items_stage ? square_move_row(1) : enter_square_items();
  if (one_of(name, kBackNames)) return items_stage ? square_move_row(-1) : square_move_ring(-1);
  if (name == "left") return items_stage ? square_move(-1, 0) : square_move_ring(-1);
  if (name == "right") return items_stage ? square_move(1, 0) : square_move_ring(1);
  if (one_of(name, kConfirmNames)) return items_stage ? perform_square_selection() : enter_square_items();

  if (!layers.is_array()) return;
  for (size_t index = 0; index < layers.size(); ++index) {
    const std::string shortcut = overlay::keys::shortcut_text(layers[index], index);
    const std::string normalized = triggers::normalize_trigger(shortcut);
    // In the grid a digit means a cell, so it must not switch layers as well. This also covers the
    // first nine layers without a shortcut, whose text is their position.
    if (items_stage && is_digit_shortcut(normalized)) continue;
    if (triggers::trigger_matches_event(shortcut, event) || (!key.empty() && key == normalized)) {
      // The second argument follows the stage the key was pressed in.
      switch_square_ring(static_cast<int>(index), items_stage);
      return;
    }
  }
}

// The same order as handle_square_key_event, with virtual key codes in place of names. A key that
// matches nothing falls through without effect, and handle_global_key reports it as handled all
// the same.
void RadialOverlay::handle_square_global_key(int vk, int modifiers, int scan_code, int flags) {
  const bool items_stage = !is_square_ring_stage();
  if (std::optional<int> n = triggers::square_selection_number_from_key(vk, modifiers, scan_code, flags,
                                                                        items_stage, items_stage))
    return square_select_number(*n);

  if (vk == VK_CODES.at("tab") || vk == VK_CODES.at("down") || vk == VK_CODES.at("pagedown"))
    return items_stage ? square_move_row(1) : enter_square_items();
  if (vk == VK_CODES.at("up") || vk == VK_CODES.at("pageup"))
    return items_stage ? square_move_row(-1) : square_move_ring(-1);
  if (vk == VK_CODES.at("left")) return items_stage ? square_move(-1, 0) : square_move_ring(-1);
  if (vk == VK_CODES.at("right")) return items_stage ? square_move(1, 0) : square_move_ring(1);
  if (vk == VK_CODES.at("enter") || vk == VK_CODES.at("space"))
    return items_stage ? perform_square_selection() : enter_square_items();

  const Json layers = square_layers();
  if (!layers.is_array()) return;
  for (size_t index = 0; index < layers.size(); ++index) {
    const std::string shortcut = overlay::keys::shortcut_text(layers[index], index);
    // The same exception as on the window road, so a digit means a cell whichever way the key
    // arrives.
    if (items_stage && is_digit_shortcut(triggers::normalize_trigger(shortcut))) continue;
    if (triggers::hotkey_matches_vk(shortcut, vk, modifiers)) {
      switch_square_ring(static_cast<int>(index), items_stage);
      return;
    }
  }
}

// Both key roads end here with a number. In the tab row it picks a layer; in the grid it picks and
// at once performs a cell.
void RadialOverlay::square_select_number(int number) {
  const Json layers = square_layers();
  if (!layers.is_array() || layers.empty()) return;
  if (is_square_ring_stage()) {
    const std::string wanted = std::to_string(number);
    for (size_t index = 0; index < layers.size(); ++index) {
      // A shortcut beats the position: with the shortcuts "3" and "1", typing 1 opens the second
      // layer. If two layers share a digit, the first wins. The position counts only when no
      // shortcut matches.
      if (triggers::normalize_trigger(overlay::keys::shortcut_text(layers[index], index)) == wanted) {
        switch_square_ring(static_cast<int>(index), false);
        return;
      }
    }
    switch_square_ring(number - 1, false);
    return;
  }
  if (active_ring < 0 || static_cast<size_t>(active_ring) >= layers.size()) return;
  const Json& items = config::member(layers[static_cast<size_t>(active_ring)], "items");
  if (!items.is_array() || items.empty()) return;
  const int per_row = square_items_per_row();
  // Besides reporting the range, this return keeps a row length of 0 away from the division below,
  // since every number is then too large.
  if (number < 1 || number > per_row) {
    host->set_status("当前行只能选择 1-" + std::to_string(per_row));
    return;
  }
  // The integer division finds the first cell of the selected row. With 4 per row and cell 6
  // selected, the row starts at 4, so 1 gives cell 4 and 3 gives cell 6.
  const int index = (square_selected_index / per_row) * per_row + number - 1;
  // The last row may be short: with 6 items, 4 per row and cell 5 selected, the number 4 leads to
  // index 7, and the status line says there is no such entry.
  if (index >= 0 && index < static_cast<int>(items.size())) {
    square_selected_index = index;
    perform_square_selection(index);
    return;
  }
  host->set_status("当前行没有第 " + std::to_string(number) + " 个词条");
}
