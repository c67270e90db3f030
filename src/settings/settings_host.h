// What the settings window needs of the program around it: the toolkit and the dialogs, the
// running configuration and the pipeline that arms the triggers after a change, the overlay, the
// status line and the window's own showing and hiding. User-interface thread.
#pragma once

#include <string>

#include "config/value.h"

class RadialOverlay;
namespace tk {
class Dialogs;
class Interp;
}  // namespace tk

class SettingsHost {
 public:
  virtual tk::Interp& interp() = 0;
  virtual tk::Dialogs& dialogs() = 0;
  virtual RadialOverlay& overlay() = 0;
  // The running configuration document: the form reads it, and a save or a test replaces it.
  virtual Json& config() = 0;
  // After every change of the configuration or of the trigger field, so the hooks see it whole.
  virtual void publish_hook_state() = 0;
  // The keyboard trigger's hook, with the given trigger; and without it (the placement editor).
  virtual void arm_hotkey(const std::string& trigger) = 0;
  virtual void disarm_hotkey() = 0;
  virtual void set_status(const std::string& text) = 0;
  // The Tcl variable the status line shows.
  virtual std::string status_variable() const = 0;
  // Monotonic seconds.
  virtual double now() const = 0;
  // True once the program has begun to end.
  virtual bool exiting() const = 0;
  // The commands the window shares with the notification-area menu.
  virtual void show_settings() = 0;
  virtual void hide_to_tray() = 0;
  virtual void open_readme() = 0;
  virtual void open_app_dir() = 0;
  virtual void show_about() = 0;

 protected:
  ~SettingsHost() = default;
};
