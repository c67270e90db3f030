// Page switching, cards, the scroll region and the wheel, the deferred preview redraw, and
// trigger fields that record the Tab key.
#include <map>
#include <string>

#include "settings/settings_theme.h"
#include "settings/settings_window.h"
#include "triggers/key_matching.h"
#include "triggers/tk_key_event.h"

namespace {

// The table is built on the first call and shared from then on. A key without an entry is no
// error: show_page then uses the key itself as the title.
const std::map<std::string, std::string>& page_titles() {
  static const std::map<std::string, std::string> titles{
      {"launch", "启动 / 中心"}, {"words", "词库"},    {"appearance", "外观"},
      {"actions", "动作集合"},   {"settings", "设置"},
  };
  return titles;
}

// The whole text has to be a number: "-120" gives -120, while "12.5" stops after two characters
// and gives 0. Empty or overflowing text makes stoll throw and also gives 0, so callers read 0 as
// no turn.
long long whole_number(const std::string& text) {
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    return used == text.size() ? value : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void SettingsWindow::show_page(const std::string& key) {
  const auto page = pages.find(key);
  // An unknown key leaves before anything changes, so the current page stays packed and
  // active_page stays true.
  if (page == pages.end()) return;
  active_page = key;
  // Forgetting a frame only takes it off the screen; its widgets and what was typed in them
  // survive until the page is packed again.
  for (const auto& [other, frame] : pages) interp.call({"pack", "forget", frame});
  interp.call({"pack", page->second, "-in", *scroll_content, "-fill", "both", "-expand", 1, "-padx", 18,
               "-pady", tk::Obj::list({0, 18})});
  const auto title = page_titles().find(key);
  page_title_var->set(title == page_titles().end() ? key : title->second);
  for (const auto& [other, button] : nav_buttons) {
    const bool shown = other == key;
    interp.call({button, "configure", "-bg", shown ? UI_ACCENT : UI_SIDEBAR, "-fg",
                 shown ? "#ffffff" : UI_TEXT, "-activebackground", shown ? UI_ACCENT_HOVER : UI_SURFACE_ALT,
                 "-activeforeground", shown ? "#ffffff" : UI_TEXT, "-font",
                 tk::Obj::list({ui_font_family, 10, shown ? "bold" : "normal"})});
  }
  if (scroll_canvas) interp.try_call({*scroll_canvas, "yview", "moveto", 0});
  update_scroll_region();
  // Drawn at once rather than scheduled; draw_preview cancels a waiting redraw itself, so the
  // picture is not drawn a second time.
  draw_preview();
}

// Returns the outer frame and the body. The outer frame is not packed here: the caller places it
// and puts its content into the body.
std::pair<std::string, std::string> SettingsWindow::create_card(const std::string& parent,
                                                                const std::string& title,
                                                                const std::string& subtitle) {
  // One counter serves all parents, so a widget path is not used twice, which Tk would refuse.
  const std::string outer = parent + ".card" + std::to_string(++card_count);
  const std::string header = outer + ".header";
  const std::string body = outer + ".body";
  interp.call({"frame", outer, "-bg", UI_SURFACE, "-highlightbackground", UI_BORDER, "-highlightcolor",
               UI_BORDER, "-highlightthickness", 1});
  interp.call({"frame", header, "-bg", UI_SURFACE});
  interp.call({"pack", header, "-fill", "x", "-padx", 14, "-pady", tk::Obj::list({12, 0})});
  interp.call({"label", header + ".title", "-text", title, "-bg", UI_SURFACE, "-fg", UI_TEXT, "-font",
               tk::Obj::list({ui_font_family, 11, "bold"})});
  interp.call({"pack", header + ".title", "-anchor", "w"});
  if (!subtitle.empty()) {
    interp.call({"label", header + ".subtitle", "-text", subtitle, "-bg", UI_SURFACE, "-fg", UI_MUTED,
                 "-font", tk::Obj::list({ui_font_family, 9})});
    interp.call({"pack", header + ".subtitle", "-anchor", "w", "-pady", tk::Obj::list({3, 0})});
  }
  interp.call({"ttk::frame", body, "-style", "Card.TFrame", "-padding", tk::Obj::list({14, 12, 14, 14})});
  interp.call({"pack", body, "-fill", "both", "-expand", 1});
  return {outer, body};
}

void SettingsWindow::update_scroll_region() {
  if (!scroll_canvas) return;
  try {
    const tk::Obj box = interp.call({*scroll_canvas, "bbox", "all"});
    interp.call({*scroll_canvas, "configure", "-scrollregion", box});
  } catch (const tk::TclError&) {
    // A canvas being destroyed has no region to keep.
  }
}

// "break" means the page took the wheel; an empty result leaves the event to the widget.
std::string SettingsWindow::on_settings_mousewheel(const std::string& widget, const std::string& delta) {
  if (!scroll_canvas) return {};
  const std::string widget_class = interp.call({"winfo", "class", widget}).str();
  // Text fields and list boxes scroll themselves.
  if (widget_class == "Text" || widget_class == "Listbox") return {};
  const long long turn = whole_number(delta);
  // C++ division truncates toward zero, as the wheel's steps of 120 ask.
  if (turn != 0) interp.call({*scroll_canvas, "yview", "scroll", -(turn / 120), "units"});
  return "break";
}

std::string SettingsWindow::on_box_mousewheel(const std::string& widget, const std::string& delta) {
  // Only boxes on the scrolling page hand the wheel on; a dialog's box keeps it.
  if (!scroll_canvas || !scroll_content || !widget.starts_with(*scroll_content + ".")) return {};
  const long long turn = whole_number(delta);
  if (turn == 0) return {};
  try {
    const std::vector<tk::Obj> view = interp.call({widget, "yview"}).elements();
    if (view.size() == 2) {
      // yview gives the visible top and bottom as fractions. With 0.0 and 0.4 a turn upwards goes
      // to the page, as the box is at its top, while a turn downwards stays with the box.
      const bool can_scroll = turn > 0 ? view[0].to_double() > 0.0 : view[1].to_double() < 1.0;
      if (can_scroll) return {};
    }
  } catch (const tk::TclError&) {
    return {};
  }
  interp.call({*scroll_canvas, "yview", "scroll", -(turn / 120), "units"});
  return "break";
}

// Each call replaces the waiting job, so a burst of changes ends in one redraw, 40 ms after the
// last of them.
void SettingsWindow::schedule_preview_redraw() {
  if (host.exiting()) return;
  if (preview_redraw_job) {
    try {
      preview_redraw_job->cancel();
    } catch (const tk::TclError&) {
    }
    preview_redraw_job.reset();
  }
  try {
    preview_redraw_job = interp.after(40, [this] { run_scheduled_preview_redraw(); });
  } catch (const tk::TclError&) {
    preview_redraw_job.reset();
  }
}

void SettingsWindow::run_scheduled_preview_redraw() {
  // Cleared first, because draw_preview cancels any job it still finds here, and this one has
  // already fired.
  preview_redraw_job.reset();
  draw_preview();
}

void SettingsWindow::bind_tab_as_key(const std::string& entry, const tk::Var& variable) {
  // By name: the handler outlives no variable it could reach through a dangling reference.
  const std::string name = variable.name().starts_with("::") ? variable.name() : "::" + variable.name();
  const tk::Command& set_tab = ui_commands.emplace_back(
      interp.create_command(tk::CommandFn([this, name](const tk::Args& args) -> tk::Obj {
        const triggers::KeyEvent event =
            triggers::key_event_from_tk(args, interp.call({"tk", "windowingsystem"}).str());
        const std::string trigger = triggers::event_to_keyboard_trigger(event);
        // A key press that yields no trigger is recorded as "tab", so the field is never set to
        // empty text.
        interp.call({"set", name, trigger.empty() ? "tab" : trigger});
        return tk::Obj("break");
      })));
  // The command's result alone would not stop Tk; the script turns it into a real break, which
  // keeps the later Tab binding from moving the focus away.
  const std::string script =
      "if {[" + tk::Interp::bind_script(set_tab, {"%K", "%A", "%s", "%k"}) + "] eq \"break\"} break";
  for (const char* sequence : {"<Tab>", "<Shift-Tab>", "<ISO_Left_Tab>", "<Control-Tab>"})
    interp.call({"bind", entry, sequence, script});
}
