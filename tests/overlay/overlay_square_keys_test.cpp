// The square key map on both key roads and what a digit chooses in each stage.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::normalized_key;
using overlaytest::test_ring;
using overlaytest::tk_key;

// Shift and ctrl belong in the modifiers column and kExtended in flags, which separates the arrow
// block from keypad keys with the same virtual key and scan code.
constexpr int kShift = 4, kCtrl = 2, kExtended = 1;

// The state a key leaves behind. The fields are compared one by one, so a failing row shows which
// part is off.
struct Outcome {
  int active;
  std::string stage;
  int selected;
  bool performed;  // the cell was chosen: the overlay closed before typing it
};

// Rings with the shortcuts 1, 2 and 3 (the first with 12 items, the third with none) and
// centre segments (a fourth layer, shortcut 4); 5 cells per row.
class SquareKeys : public overlaytest::InteractionTest {
 protected:
  // With 5 cells per row, the 12 items of ring a form the rows 0-4, 5-9 and 10-11. The centre
  // segments come after the three rings, as layer 3.
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["rings"] =
        Json::array({test_ring("a", 12, "1"), test_ring("b", 3, "2"), test_ring("c", 0, "3")});
    app->config()["center_segments"] = Json::array({"中心甲"});
    app->config()["presentation_mode"] = "square";
    app->config()["square_items_per_row"] = 5;
  }

  // The overlay open on `layer` in `stage` with `selected`; a row's key then acts on it.
  void prepare(int layer, const char* stage, int selected) {
    // Opening comes first because it sets the active layer itself and would overwrite the values
    // below. It also brings back an overlay that the previous row closed by choosing a cell.
    open_at();
    overlay->active_ring = layer;
    overlay->square_stage = stage;
    overlay->square_selected_index = selected;
  }

  // A choice is recognised only by the closed overlay, so a key that merely moves or points has to
  // leave it visible.
  Outcome outcome() const {
    return {overlay->active_ring, overlay->square_stage, overlay->square_selected_index, !overlay->visible};
  }
  static void expect(const Outcome& got, const Outcome& want, const std::string& name) {
    EXPECT_EQ(got.active, want.active) << name;
    EXPECT_EQ(got.stage, want.stage) << name;
    EXPECT_EQ(got.selected, want.selected) << name;
    EXPECT_EQ(got.performed, want.performed) << name;
  }
};

TEST_F(SquareKeys, HookRoad_MapsDigitsNavigationAndConfirmation_ByStage) {
  struct Row {
    const char* name;
    int layer;
    const char* stage;
    // Some ring rows start above 0 to show that pointing at a layer, even the one already active,
    // resets the selection, while a key without effect keeps it.
    int selected;
    // Virtual key 40 with scan code 80 is Down in the tabs whatever the flags. In the grid it is
    // Down only with kExtended; without it, it is the keypad's digit 2.
    int vk, modifiers, scan, flags;
    Outcome want;
  };
  // In the grid a digit counts from the start of the selected cell's row: with cell 5 selected, 3
  // gives 5 + 3 - 1 = 7. Moving a row adds or subtracts 5, so Down takes 1 to 6 and Page Up takes
  // 7 to 2. From cell 10 there is no further row, and the selection stays. In the tabs the same
  // digits point at layers.
  const std::vector<Row> rows = {
      {"ring: top-row 2 points the second layer", 0, "ring", 3, 50, 0, 3, 0, {1, "ring", 0, false}},
      {"ring: shift+2 as well", 0, "ring", 0, 50, kShift, 3, 0, {1, "ring", 0, false}},
      {"ring: ctrl+2 is no digit and no shortcut", 0, "ring", 0, 50, kCtrl, 3, 0, {0, "ring", 0, false}},
      {"ring: 4 points the centre layer", 0, "ring", 0, 52, 0, 5, 0, {3, "ring", 0, false}},
      {"ring: keypad 2 without NumLock acts as Down", 0, "ring", 0, 40, 0, 80, 0, {0, "items", 0, false}},
      {"ring: keypad 5 without NumLock does nothing", 0, "ring", 2, 12, 0, 76, 0, {0, "ring", 2, false}},
      {"ring: Tab enters a layer without items", 2, "ring", 0, 9, 0, 15, 0, {2, "items", 0, false}},
      {"ring: Enter enters the grid", 1, "ring", 0, 13, 0, 28, 0, {1, "items", 0, false}},
      {"ring: Up on the first layer stays and resets",
       0,
       "ring",
       4,
       38,
       0,
       72,
       kExtended,
       {0, "ring", 0, false}},
      {"ring: Right on the last layer stays", 3, "ring", 0, 39, 0, 77, kExtended, {3, "ring", 0, false}},
      {"ring: Left points the previous layer", 2, "ring", 0, 37, 0, 75, kExtended, {1, "ring", 0, false}},
      {"items: ctrl+2 is the digit 2", 0, "items", 0, 50, kCtrl, 3, 0, {0, "items", 1, true}},
      {"items: keypad 2 without NumLock is the digit 2", 0, "items", 6, 40, 0, 80, 0, {0, "items", 6, true}},
      {"items: the separate Down arrow moves a row",
       0,
       "items",
       1,
       40,
       0,
       80,
       kExtended,
       {0, "items", 6, false}},
      {"items: ctrl+Down acts as Down", 0, "items", 1, 40, kCtrl, 80, kExtended, {0, "items", 6, false}},
      {"items: Tab in the last row stays there", 0, "items", 10, 9, 0, 15, 0, {0, "items", 10, false}},
      {"items: Page Up moves a row up", 0, "items", 7, 33, 0, 73, kExtended, {0, "items", 2, false}},
      {"items: Right moves inside the row", 0, "items", 3, 39, 0, 77, kExtended, {0, "items", 4, false}},
      {"items: Right at the row's end stays", 0, "items", 4, 39, 0, 77, kExtended, {0, "items", 4, false}},
      {"items: 4 chooses a cell, not the centre layer", 0, "items", 0, 52, 0, 5, 0, {0, "items", 3, true}},
      {"items: Space performs the selection", 0, "items", 8, 32, 0, 57, 0, {0, "items", 8, true}},
      {"items: another layer's digit shortcut is a cell", 0, "items", 5, 51, 0, 4, 0, {0, "items", 7, true}},
      {"items: F5 matches nothing", 0, "items", 2, 116, 0, 63, 0, {0, "items", 2, false}},
  };
  // Each row reopens the overlay, so no row depends on the result of the one before.
  for (const Row& r : rows) {
    prepare(r.layer, r.stage, r.selected);
    overlay->handle_square_global_key(r.vk, r.modifiers, r.scan, r.flags);
    expect(outcome(), r.want, r.name);
  }
}

TEST_F(SquareKeys, WindowRoad_TestsTheCharacterThenTheKeypadNameThenTheKeyCode) {
  struct Row {
    const char* name;
    const char* stage;
    int selected;
    triggers::KeyEvent event;
    Outcome want;
  };
  // The state argument uses Tk's bits, 1 for shift and 4 for ctrl. With shift held, the character
  // and the keypad name are skipped: key code 50 still gives 2 for the at sign, but KP_2, passed
  // without a key code, gives nothing. In the first row cell 7 is selected, so the full-width one
  // chooses cell 5, the start of that row.
  const std::vector<Row> rows = {
      {"items: a full-width one", "items", 7, tk_key("1", "１"), {0, "items", 5, true}},
      {"items: a keypad name ending in 3", "items", 0, tk_key("KP_3"), {0, "items", 2, true}},
      {"items: Tab moves a row down", "items", 2, tk_key("Tab", "\t"), {0, "items", 7, false}},
      {"items: Next moves a row down", "items", 2, tk_key("Next"), {0, "items", 7, false}},
      {"items: Prior moves a row up", "items", 7, tk_key("Prior"), {0, "items", 2, false}},
      {"ring: shift skips the character, the key code still gives 2",
       "ring",
       0,
       tk_key("at", "@", 1, 50),
       {1, "ring", 0, false}},
      {"ring: ctrl+2 reaches the layer with the shortcut 2",
       "ring",
       0,
       tk_key("2", "", 4, 50),
       {1, "ring", 0, false}},
      {"ring: the keypad name points by number", "ring", 0, tk_key("KP_2"), {1, "ring", 0, false}},
      {"ring: shift skips the keypad name", "ring", 0, tk_key("KP_2", "", 1), {0, "ring", 0, false}},
      {"ring: a superscript two is no number", "ring", 0, tk_key("twosuperior", "²"), {0, "ring", 0, false}},
      {"ring: KP_Enter enters the grid", "ring", 0, tk_key("KP_Enter", "\r"), {0, "items", 0, false}},
      {"ring: Down enters the grid", "ring", 0, tk_key("Down"), {0, "items", 0, false}},
  };
  for (const Row& r : rows) {
    prepare(0, r.stage, r.selected);
    // The layer list is fetched for each key and contains the centre layer as well as the rings,
    // so its indexes match active_ring.
    overlay->handle_square_key_event(r.event, overlay->square_layers(), normalized_key(r.event));
    expect(outcome(), r.want, r.name);
  }
}

TEST_F(SquareKeys, WindowRoad_ADigitBeyondTheRow_ShowsTheRowsRange) {
  // Cell 0 lies in a full row of 5, and 7 is more than a row can hold. The message names the
  // usable range, and neither the selection nor the stage changes.
  prepare(0, "items", 0);
  const triggers::KeyEvent seven = tk_key("KP_7");
  overlay->handle_square_key_event(seven, overlay->square_layers(), normalized_key(seven));
  EXPECT_EQ(app->status(), "当前行只能选择 1-5");
  expect(outcome(), {0, "items", 0, false}, "nothing chosen");
}

TEST_F(SquareKeys, LayerShortcuts_PointInTheTabs_LockInTheGrid_AndComeAfterNavigationAndDigits) {
  // Two of these shortcuts collide on purpose with keys that have another meaning: ctrl+2 is a
  // digit in the grid, and Tab is navigation in the tabs. The letter a is free in both stages.
  app->config()["rings"][1]["shortcut"] = "a";
  app->config()["rings"][2]["shortcut"] = "ctrl+2";
  app->config()["center_square_shortcut"] = "tab";

  prepare(0, "ring", 0);
  overlay->handle_square_global_key(65, 0, 30, 0);
  EXPECT_EQ(overlay->active_ring, 1);
  EXPECT_EQ(app->status(), "已指向层：b，按 ↓ / Tab / Enter 进入词条");

  // The selection starts at 4 to show that locking another layer goes back to its first cell.
  prepare(0, "items", 4);
  overlay->handle_square_global_key(65, 0, 30, 0);
  expect(outcome(), {1, "items", 0, false}, "A locks the layer");
  EXPECT_EQ(app->status(), "已锁定层：b，请选择词条");

  prepare(0, "ring", 0);
  // The table above has ctrl+2 doing nothing in the tabs, because the shortcut there is a plain 2
  // and the hook road compares modifiers exactly.
  overlay->handle_square_global_key(50, kCtrl, 3, 0);
  expect(outcome(), {2, "ring", 0, false}, "ring stage: ctrl+2 is the third layer's shortcut");

  prepare(0, "items", 0);
  // Had the shortcut been asked first, layer 2 would be locked and the overlay still open; instead
  // the digit chooses cell 1 of layer 0.
  overlay->handle_square_global_key(50, kCtrl, 3, 0);
  expect(outcome(), {0, "items", 1, true}, "items stage: ctrl+2 is the digit 2");

  prepare(0, "ring", 0);
  // The centre is layer 3, so its shortcut would have changed the active layer. Tab enters the
  // grid of layer 0 instead.
  overlay->handle_square_global_key(9, 0, 15, 0);
  expect(outcome(), {0, "items", 0, false}, "Tab navigates before the centre layer's shortcut tab");
}

TEST_F(SquareKeys, NumberInTheTabs_TakesTheLayerWithThatShortcut_ElseThePosition) {
  struct Row {
    const char* name;
    std::vector<Json> shortcuts;  // of the three rings; null: no shortcut key
    int number;
    int active;  // from layer 2
  };
  // With the shortcuts swapped, number 1 goes to layer 1, whose shortcut is 1, and not to position
  // 0. With letters no shortcut matches, so 2 falls back to the second position. A number that
  // names no layer leaves layer 2 active.
  const std::vector<Row> rows = {
      {"swapped shortcuts", {"2", "1", "3"}, 1, 1},
      {"swapped shortcuts, other way", {"2", "1", "3"}, 2, 0},
      {"letters: by position", {"a", "b", "c"}, 2, 1},
      {"letters: the centre layer's own 4", {"a", "b", "c"}, 4, 3},
      {"letters: 5 names no layer", {"a", "b", "c"}, 5, 2},
      {"no shortcut key counts as the position", {"x", nullptr, "y"}, 2, 1},
      {"two layers with 3: the first", {"3", "3", "c"}, 3, 0},
  };
  for (const Row& r : rows) {
    // All three shortcuts are written for every row, because the configuration keeps what the
    // previous row set.
    for (size_t i = 0; i < 3; ++i) {
      Json& ring = app->config()["rings"][i];
      if (r.shortcuts[i].is_null()) {
        // The key is removed, not set to null: a ring without the key is the case under test, and
        // its position then stands in for the shortcut.
        ring.erase("shortcut");
      } else {
        ring["shortcut"] = r.shortcuts[i];
      }
    }
    overlay->active_ring = 2;
    overlay->square_stage = "ring";
    overlay->square_select_number(r.number);
    EXPECT_EQ(overlay->active_ring, r.active) << r.name;
    EXPECT_TRUE(overlay->is_square_ring_stage()) << r.name;
  }
}

TEST_F(SquareKeys, NumberInTheGrid_ChoosesInTheSelectedCellsRow_OrTellsWhyNot) {
  // The last row holds only cells 10 and 11, so a third cell would be index 12, one past the end
  // of the 12 items.
  prepare(0, "items", 11);
  overlay->square_select_number(3);
  EXPECT_EQ(app->status(), "当前行没有第 3 个词条");
  expect(outcome(), {0, "items", 11, false}, "the short last row has no third cell");

  // One row up from 11 is 11 - 5 = 6. The third cell of that row is 5 + 2 = 7, counted from the
  // row's start and not from the selected cell.
  overlay->square_move_row(-1);  // selection 6, row 1
  overlay->square_select_number(3);
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("a-7")) << typed();
}

}  // namespace
