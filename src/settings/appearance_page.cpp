// The page "外观": the sixteen appearance values as texts in appearance_vars. The page never
// validates or stores them; every write only asks for a preview redraw.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/defaults.h"
#include "config/text.h"
#include "config/value.h"
#include "overlay/appearance.h"
#include "settings/form_values.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

namespace {

// The page's three groups, in the fields' order: sizes, opacities, colours.
constexpr size_t kFirstOpacity = 5;
// Both bounds index settings::APPEARANCE_FIELDS: 0 to 4 are plain entries, 5 and 6 opacities, 7
// onwards colours. Reordering that table or adding a field before the colours means changing them
// too.
constexpr size_t kFirstColor = 7;

// The text when it is a colour, else white.
std::string color_or_white(const std::string& text) {
  return overlay::is_hex_color(text) ? text::trim(text) : std::string("#ffffff");
}

// Looks in the given appearance first, then in the default configuration, and gives an empty text
// when neither has the key.
std::string initial_text(const Json& appearance, const std::string& key) {
  if (const Json* value = config::find_member(appearance, key)) return config::text_form(*value);
  const Json* defaults = config::find_member(config::DEFAULT_CONFIG(), "appearance");
  if (defaults != nullptr)
    if (const Json* value = config::find_member(*defaults, key)) return config::text_form(*value);
  return "";
}

}  // namespace

std::string SettingsWindow::build_appearance_tab(const std::string& parent) {
  tk::Interp& tcl = interp;
  const std::string page = parent + ".appearance";
  tcl.call({"ttk::frame", page, "-style", "Page.TFrame"});
  const Json* stored = config::find_member(config, "appearance");
  // A stored value that is not an object is treated as empty, so every field then starts from its
  // default.
  const Json appearance = stored != nullptr && stored->is_object() ? *stored : Json::object();
  // Destroys the variables of an earlier build before new ones take the same Tcl names. Otherwise
  // the assignment in make_var would destroy an old variable after its namesake already exists.
  appearance_vars.clear();
  appearance_scale_vars.clear();

  // The two upper cards sit side by side by grid, while the page itself uses pack. Tk does not
  // allow both managers in one container, hence this extra frame.
  const std::string inner = page + ".top";
  tcl.call({"ttk::frame", inner, "-style", "Page.TFrame"});
  tcl.call({"pack", inner, "-fill", "x", "-pady", pad(0, 14)});
  tcl.call({"grid", "columnconfigure", inner, 0, "-weight", 1});
  tcl.call({"grid", "columnconfigure", inner, 1, "-weight", 1});
  const auto [size_card, size_body] = create_card(inner, "尺寸");
  tcl.call({"grid", size_card, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", pad(0, 12)});
  const auto [opacity_card, opacity_body] = create_card(inner, "透明度");
  tcl.call({"grid", opacity_card, "-row", 0, "-column", 1, "-sticky", "nsew"});
  const auto [color_card, color_body] = create_card(page, "颜色");
  tcl.call({"pack", color_card, "-fill", "x"});

  // Creates the field's variable and hands it to appearance_vars, whose unique_ptr keeps its
  // address stable for the handlers that hold a pointer to it. The redraw handler is attached
  // after the initial text is in place, so only later writes reach it.
  auto make_var = [&](const std::string& key) -> tk::Var& {
    auto var = std::make_unique<tk::Var>(tcl, "appearance_var_" + key, initial_text(appearance, key));
    var->on_write([this] { schedule_preview_redraw(); });
    return *(appearance_vars[key] = std::move(var));
  };
  auto add_label = [&](const std::string& path, const std::string& text, int row, int column, int pady) {
    tcl.call({"ttk::label", path, "-text", text});
    tcl.call({"grid", path, "-row", row, "-column", column, "-sticky", "w", "-pady", pady});
  };

  auto add_entry = [&](const std::string& parent_frame, int row, const std::string& key,
                       const std::string& label, int width) {
    add_label(parent_frame + "." + key + "_label", label, row, 0, 6);
    const tk::Var& var = make_var(key);
    const std::string entry = parent_frame + "." + key;
    tcl.call({"ttk::entry", entry, "-textvariable", var.name(), "-width", width});
    tcl.call({"grid", entry, "-row", row, "-column", 1, "-sticky", "w", "-padx", pad(12, 0), "-pady", 6});
  };

  // An opacity row has two variables: the text, which is the field's value, and a number that only
  // positions the slider. Each side updates the other through its own handler below.
  auto add_opacity = [&](const std::string& parent_frame, int row, const std::string& key,
                         const std::string& label) {
    add_label(parent_frame + "." + key + "_label", label, row, 0, 8);
    tk::Var& var = make_var(key);
    // A starting text that is no number puts the slider at 1.0 and leaves the text as it is.
    auto& scale_value = appearance_scale_vars[key] = std::make_unique<tk::Var>(
        tcl, "appearance_scale_var_" + key, tk::Obj(config::read_number_text(var.get()).value_or(1.0)));
    tk::Var* text = &var;
    tk::Var* position = scale_value.get();
    // Keeps the two handlers of one row from re-entering each other during one write.
    auto syncing = std::make_shared<bool>(false);
    var.on_write([text, position, syncing] {
      if (*syncing) return;
      const std::optional<double> number = config::read_number_text(text->get());
      // Half-typed or unreadable text leaves the slider where it was.
      if (!number) return;
      *syncing = true;
      // Only the slider is clamped, the typed text stays: "1.5" moves the slider to 1.0 and "0.01"
      // moves it to 0.05.
      position->set(overlay::clamp(*number, 0.05, 1.0));
      *syncing = false;
    });
    const std::string sync_from_scale = ui_command([text, position, syncing] {
      if (*syncing) return;
      *syncing = true;
      char formatted[32];
      std::snprintf(formatted, sizeof formatted, "%.2f", position->get_double());
      // With syncing set, the text handler returns early. A slider at 0.837 therefore writes
      // "0.84" without being pulled to 0.84 itself.
      text->set(std::string(formatted));
      *syncing = false;
    });
    const std::string scale = parent_frame + "." + key + "_scale";
    tcl.call({"ttk::scale", scale, "-orient", "horizontal", "-from", 0.05, "-to", 1.0, "-variable",
              position->name(), "-command", sync_from_scale});
    tcl.call({"grid", scale, "-row", row, "-column", 1, "-sticky", "ew", "-padx", pad(12, 10), "-pady", 8});
    const std::string entry = parent_frame + "." + key;
    tcl.call({"ttk::entry", entry, "-textvariable", var.name(), "-width", 7});
    tcl.call({"grid", entry, "-row", row, "-column", 2, "-sticky", "w", "-pady", 8});
    tcl.call({"grid", "columnconfigure", parent_frame, 1, "-weight", 1});
  };

  auto add_color = [&](const std::string& parent_frame, int row, int column, const std::string& key,
                       const std::string& label) {
    add_label(parent_frame + "." + key + "_label", label, row, column, 6);
    tk::Var& var = make_var(key);
    const std::string entry = parent_frame + "." + key;
    // Room for "#rrggbb" and a little more: two colour columns fit the narrowest window.
    tcl.call({"ttk::entry", entry, "-textvariable", var.name(), "-width", 9});
    tcl.call(
        {"grid", entry, "-row", row, "-column", column + 1, "-sticky", "w", "-padx", pad(10, 8), "-pady", 6});
    const std::string swatch = parent_frame + "." + key + "_swatch";
    tcl.call({"canvas", swatch, "-width", 28, "-height", 20, "-highlightthickness", 1, "-highlightbackground",
              UI_BORDER, "-highlightcolor", UI_BORDER, "-background", UI_SURFACE});
    tcl.call(
        {"grid", swatch, "-row", row, "-column", column + 2, "-sticky", "w", "-padx", pad(0, 8), "-pady", 6});
    tk::Var* text = &var;
    // Runs on later writes, after this function has returned, so it captures the path by value and
    // reaches the interpreter through this instead of the local tcl.
    auto refresh_swatch = [this, text, swatch] {
      const std::string color = color_or_white(text->get());
      // Without the delete, each write would stack another rectangle on the canvas.
      interp.call({swatch, "delete", "all"});
      interp.call({swatch, "create", "rectangle", 2, 2, 26, 18, "-fill", color, "-outline", color});
    };
    var.on_write(refresh_swatch);
    // Draws the first colour directly, since the handler only answers later writes.
    refresh_swatch();
    const std::string button = parent_frame + "." + key + "_pick";
    // A negative width is a minimum in ttk: at least four characters, more if the label needs it.
    tcl.call({"ttk::button", button, "-text", "选择", "-width", -4, "-command",
              ui_command([this, key] { pick_color(key); })});
    tcl.call({"grid", button, "-row", row, "-column", column + 3, "-sticky", "w", "-pady", 6});
  };

  const auto& fields = settings::APPEARANCE_FIELDS;
  for (size_t i = 0; i < kFirstOpacity; ++i)
    add_entry(size_body, static_cast<int>(i), std::string(fields[i].key), std::string(fields[i].label), 12);
  for (size_t i = kFirstOpacity; i < kFirstColor; ++i)
    add_opacity(opacity_body, static_cast<int>(i - kFirstOpacity), std::string(fields[i].key),
                std::string(fields[i].label));
  // Each colour takes four grid columns: label, entry, swatch and button. The first four fields
  // fill the block at column 0 and the rest the block at column 4: field 7 has index 0 and lands
  // in row 0, column 0; field 11 has index 4 and lands in row 0, column 4.
  for (size_t i = kFirstColor; i < fields.size(); ++i) {
    const int index = static_cast<int>(i - kFirstColor);
    const bool left = index < 4;
    add_color(color_body, left ? index : index - 4, left ? 0 : 4, std::string(fields[i].key),
              std::string(fields[i].label));
  }
  // Columns 3 and 7 hold the buttons that end each block; sharing the spare width between them
  // keeps the other columns tight.
  tcl.call({"grid", "columnconfigure", color_body, 3, "-weight", 1});
  tcl.call({"grid", "columnconfigure", color_body, 7, "-weight", 1});
  return page;
}

// The key must belong to a field already built on the page, because at() throws for an unknown
// one.
void SettingsWindow::pick_color(const std::string& key) {
  tk::Var& var = *appearance_vars.at(key);
  const std::optional<std::string> chosen = dialogs.choose_color("", color_or_white(var.get()), root);
  // A cancelled dialog or an empty answer leaves the field unchanged.
  if (!chosen || chosen->empty()) return;
  // Setting the variable also runs the field's write handlers, which is how the swatch gets the
  // new colour.
  var.set(*chosen);
  schedule_preview_redraw();
}
