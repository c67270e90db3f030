// The modal "录制快捷键" window: records one key combination, or one mouse press or double
// click where the field takes mouse triggers, and hands the normalised trigger to the field.
// Keys come from the dialog's own binding; mouse presses and the armed trigger combination
// (which the hotkey hook swallows) come through the event pump.
#include <exception>
#include <string>
#include <vector>

#include "settings/settings_theme.h"
#include "settings/settings_window.h"
#include "triggers/key_matching.h"
#include "triggers/tk_key_event.h"
#include "triggers/trigger_grammar.h"

namespace {

// A recorded single press waits this long for the press that would make it a double click.
constexpr int RECORDED_CLICK_DELAY_MS = 390;
// Presses this soon after the recorder opened are the click that opened it.
constexpr double RECORDING_SETTLE_S = 0.18;

void show_error_text(tk::Var* value_var, const std::exception& error) {
  if (value_var != nullptr) value_var->set(error.what());
}

}  // namespace

void SettingsWindow::record_shortcut(std::function<void(const std::string&)> setter, bool allow_mouse,
                                     const std::optional<std::string>& parent) {
  cancel_shortcut_recording();
  tk::Interp& tcl = interp;
  // Made once: a handler may end the recording that is running it.
  if (shortcut_recorder_commands.empty()) {
    shortcut_recorder_commands.push_back(
        tcl.create_command([this](const tk::Args&) { cancel_shortcut_recording(); }));
    shortcut_recorder_commands.push_back(tcl.create_command(tk::CommandFn(
        [this](const tk::Args& args) -> tk::Obj { return handle_shortcut_recording_key(args); })));
  }
  const std::string& cancel_command = shortcut_recorder_commands[0].name();
  const tk::Command& key_command = shortcut_recorder_commands[1];

  shortcut_recorder_callback = std::move(setter);
  shortcut_recorder_allow_mouse = allow_mouse;
  shortcut_recorder_started = host.now();
  const std::string holder = tcl.call({"grab", "current", root}).str();
  shortcut_recorder_previous_grab = holder.empty() ? std::nullopt : std::optional<std::string>(holder);

  const std::string owner = parent.value_or(root);
  const std::string dialog = (owner == "." ? "" : owner) + ".shortcut_recorder";
  tcl.call({"toplevel", dialog, "-background", UI_SURFACE});
  shortcut_recorder_dialog = dialog;
  tcl.call({"wm", "title", dialog, "录制快捷键"});
  tcl.call({"wm", "geometry", dialog, "360x150"});
  tcl.call({"wm", "resizable", dialog, 0, 0});
  tcl.call({"wm", "transient", dialog, owner});
  tcl.call({"wm", "protocol", dialog, "WM_DELETE_WINDOW", cancel_command});
  const std::string body = dialog + ".body";
  tcl.call({"ttk::frame", body, "-padding", 22, "-style", "Card.TFrame"});
  tcl.call({"pack", body, "-fill", "both", "-expand", 1});
  shortcut_recorder_value_var = std::make_unique<tk::Var>(tcl, "shortcut_recorder_value_var", "录制中");
  tcl.call({"ttk::label", body + ".value", "-textvariable", shortcut_recorder_value_var->name(), "-anchor",
            "center", "-font", tk::Obj::list({ui_font_family, 14, "bold"})});
  tcl.call({"pack", body + ".value", "-fill", "x", "-pady", tk::Obj::list({8, 18})});
  tcl.call({"ttk::button", body + ".cancel", "-text", "取消", "-command", cancel_command});
  tcl.call({"pack", body + ".cancel"});
  // "break" keeps Tab, Return, Escape and space from their usual work: they are recorded.
  tcl.call(
      {"bind", dialog, "<KeyPress>",
       "if {[" + tk::Interp::bind_script(key_command, {"%K", "%A", "%s", "%k"}) + "] eq \"break\"} break"});
  tcl.call({"grab", "set", dialog});
  tcl.call({"focus", "-force", dialog});
}

std::string SettingsWindow::handle_shortcut_recording_key(const std::vector<std::string>& args) {
  if (!shortcut_recorder_callback) return "break";
  std::string shortcut;
  try {
    const std::string windowing = interp.call({"tk", "windowingsystem"}).str();
    shortcut = triggers::recorded_hotkey_from_event(triggers::key_event_from_tk(args, windowing));
  } catch (const std::exception& error) {
    show_error_text(shortcut_recorder_value_var.get(), error);
    return "break";
  }
  if (!shortcut.empty()) complete_shortcut_recording(shortcut);
  return "break";
}

bool SettingsWindow::handle_shortcut_recording_mouse(const std::string& trigger) {
  if (!shortcut_recorder_callback || !shortcut_recorder_allow_mouse) return false;
  if (host.now() - shortcut_recorder_started < RECORDING_SETTLE_S) return true;
  const std::string normalized = triggers::normalize_trigger(trigger);
  if (!triggers::is_mouse_trigger(normalized)) return false;
  if (shortcut_recorder_mouse_job) {
    shortcut_recorder_mouse_job->cancel();
    shortcut_recorder_mouse_job.reset();
  }
  if (normalized.starts_with("double+")) {
    complete_shortcut_recording(normalized);
    return true;
  }
  shortcut_recorder_mouse_job = interp.after(RECORDED_CLICK_DELAY_MS, [this, normalized] {
    shortcut_recorder_mouse_job.reset();
    complete_shortcut_recording(normalized);
  });
  return true;
}

void SettingsWindow::complete_shortcut_recording(const std::string& shortcut) {
  if (!shortcut_recorder_callback) return;
  const std::function<void(const std::string&)> setter = shortcut_recorder_callback;
  std::string normalized;
  try {
    normalized = triggers::normalize_trigger(shortcut);
    if (shortcut_recorder_allow_mouse)
      triggers::validate_trigger(normalized);
    else
      triggers::parse_hotkey(normalized);
  } catch (const std::exception& error) {
    show_error_text(shortcut_recorder_value_var.get(), error);
    return;
  }
  setter(normalized);
  host.set_status("已录制快捷键：" + normalized);
  cancel_shortcut_recording();
}

void SettingsWindow::cancel_shortcut_recording() {
  if (shortcut_recorder_mouse_job) {
    shortcut_recorder_mouse_job->cancel();
    shortcut_recorder_mouse_job.reset();
  }
  const std::optional<std::string> dialog = std::move(shortcut_recorder_dialog);
  shortcut_recorder_dialog.reset();
  shortcut_recorder_callback = nullptr;
  shortcut_recorder_value_var.reset();
  shortcut_recorder_allow_mouse = false;
  if (dialog) {
    interp.try_call({"grab", "release", *dialog});
    interp.try_call({"destroy", *dialog});
  }
  const std::optional<std::string> previous = std::move(shortcut_recorder_previous_grab);
  shortcut_recorder_previous_grab.reset();
  if (previous) {
    try {
      if (interp.call({"winfo", "exists", *previous}).to_bool()) interp.call({"grab", "set", *previous});
    } catch (const tk::TclError&) {
      // The window went while the recorder was open.
    }
  }
}
