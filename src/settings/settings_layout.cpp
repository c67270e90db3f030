// The settings window's construction: theme, header, sidebar, scrolling page area, footer and
// preview panel, then the launch page shown and the preview drawn.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_theme.h"
#include "settings/settings_window.h"
#include "tk/fonts.h"

namespace {

// Builds the window from the top down and wires its events to the methods that answer them.
// build_ui fixes the order of the stages, and build_body creates the sidebar, the page area, the
// footer and the preview panel. All pages are built up front inside one frame that a canvas
// scrolls, and their paths go into a map by key. Callbacks are Tcl commands whose objects are kept
// in ui_commands, because the widgets hold just the command names.
struct PageRow {
  const char* key;
  const char* label;
};

// The order here is the order in the sidebar. A key serves as widget name, as key of nav_buttons
// and pages, and as the choice of builder in build_body. A new key needs its own branch there, or
// it falls through to the settings page.
constexpr std::array<PageRow, 5> kPageRows{{
    {"launch", "启动 / 中心"},
    {"words", "词库"},
    {"appearance", "外观"},
    {"actions", "动作集合"},
    {"settings", "设置"},
}};

}  // namespace

// Wraps a function without arguments as a Tcl command and returns its name for a -command option
// or a binding. Arguments that Tcl appends are ignored.
std::string SettingsWindow::ui_command(std::function<void()> fn) {
  ui_commands.push_back(interp.create_command([fn = std::move(fn)](const tk::Args&) { fn(); }));
  return ui_commands.back().name();
}

// The order matters: the header's labels need the font family, the body goes into the .shell frame
// the header made, and showing a page or drawing the preview needs the widgets of build_body.
void SettingsWindow::build_ui() {
  ui_font_family = overlay.font_family;
  apply_settings_theme();
  build_header();
  build_body();
  show_page("launch");
  draw_preview();
}

// Meant to run once per interpreter, after preview_title_var has been created. A second run would
// clash with the existing widget paths and add the wheel bindings again.
void SettingsWindow::build_body() {
  tk::Interp& tcl = interp;
  // Tk reads a two-element padding as left and right for -padx, and as top and bottom for -pady.
  const auto pair = [](int a, int b) { return tk::Obj::list({a, b}); };
  const std::string body = ".shell.body";
  tcl.call({"frame", body, "-bg", UI_BG});
  tcl.call({"pack", body, "-fill", "both", "-expand", 1, "-padx", 10, "-pady", 10});

  // Sidebar: fixed width, the navigation on top and "后台隐藏" at the bottom.
  const std::string sidebar = body + ".sidebar";
  const std::string nav_top = sidebar + ".nav";
  tcl.call({"frame", sidebar, "-bg", UI_SIDEBAR, "-width", 154, "-highlightbackground", UI_BORDER,
            "-highlightcolor", UI_BORDER, "-highlightthickness", 1});
  tcl.call({"pack", sidebar, "-side", "left", "-fill", "y"});
  // Keeps the width at 154 whatever the buttons inside ask for.
  tcl.call({"pack", "propagate", sidebar, 0});
  tcl.call({"frame", nav_top, "-bg", UI_SIDEBAR});
  tcl.call({"pack", nav_top, "-fill", "x", "-padx", 12, "-pady", pair(22, 0)});
  // Sidebar entries: flat rows that light up under the pointer.
  auto sidebar_button = [&](const std::string& path, const std::string& text, const char* fg,
                            const std::optional<tk::Obj>& font, std::function<void()> action) {
    std::vector<tk::Obj> args = {"button",
                                 path,
                                 "-text",
                                 text,
                                 "-anchor",
                                 "w",
                                 "-relief",
                                 "flat",
                                 "-bd",
                                 0,
                                 "-padx",
                                 14,
                                 "-pady",
                                 12,
                                 "-bg",
                                 UI_SIDEBAR,
                                 "-fg",
                                 fg,
                                 "-activebackground",
                                 UI_SURFACE_ALT,
                                 "-activeforeground",
                                 UI_TEXT};
    // Without a font the option is left out altogether, so the button keeps Tk's default.
    if (font) {
      args.push_back("-font");
      args.push_back(*font);
    }
    args.push_back("-command");
    args.push_back(ui_command(std::move(action)));
    tcl.call(args);
  };
  nav_buttons.clear();
  for (const PageRow& row : kPageRows) {
    // An owned copy, since the click handler captures it and runs long after this loop.
    const std::string key = row.key;
    const std::string button = nav_top + "." + key;
    // The launch entry starts out bold because build_ui opens that page first.
    sidebar_button(button, row.label, UI_TEXT,
                   tk::Obj::list({ui_font_family, 10, key == "launch" ? "bold" : "normal"}),
                   [this, key] { show_page(key); });
    tcl.call({"pack", button, "-fill", "x", "-pady", pair(0, 6)});
    nav_buttons[key] = button;
  }
  const std::string hide_button = sidebar + ".hide";
  sidebar_button(hide_button, "后台隐藏", UI_MUTED, std::nullopt, [this] { host.hide_to_tray(); });
  tcl.call({"pack", hide_button, "-side", "bottom", "-fill", "x", "-padx", 12, "-pady", 14});

  // Page column: title, scrolling page area, footer.
  const std::string workspace = body + ".workspace";
  const std::string left_panel = workspace + ".left";
  const std::string left_header = left_panel + ".head";
  tcl.call({"frame", workspace, "-bg", UI_BG});
  tcl.call({"pack", workspace, "-side", "left", "-fill", "both", "-expand", 1, "-padx", pair(12, 0)});
  tcl.call({"frame", left_panel, "-bg", UI_SURFACE, "-highlightbackground", UI_BORDER, "-highlightcolor",
            UI_BORDER, "-highlightthickness", 1});
  tcl.call({"pack", left_panel, "-side", "left", "-fill", "both", "-expand", 1});
  tcl.call({"frame", left_header, "-bg", UI_SURFACE});
  tcl.call({"pack", left_header, "-fill", "x", "-padx", 18, "-pady", pair(16, 0)});
  // Created before the label that names it; the starting text matches the launch entry in
  // kPageRows.
  page_title_var = std::make_unique<tk::Var>(tcl, "page_title_var", "启动 / 中心");
  tcl.call({"label", left_header + ".title", "-textvariable", page_title_var->name(), "-bg", UI_SURFACE,
            "-fg", UI_TEXT, "-font", tk::Obj::list({ui_font_family, 13, "bold"})});
  tcl.call({"pack", left_header + ".title", "-side", "left"});

  const std::string content_shell = left_panel + ".content";
  const std::string canvas = content_shell + ".canvas";
  const std::string scrollbar = content_shell + ".bar";
  tcl.call({"frame", content_shell, "-bg", UI_SURFACE});
  tcl.call({"pack", content_shell, "-fill", "both", "-expand", 1, "-padx", 0, "-pady", pair(8, 0)});
  // Canvas and scrollbar refer to each other. The scrollbar's path can be named before the widget
  // exists, because Tk runs this command later, when the view changes.
  tcl.call({"canvas", canvas, "-highlightthickness", 0, "-borderwidth", 0, "-bg", UI_SURFACE,
            "-yscrollcommand", tk::Obj::list({scrollbar, "set"})});
  tcl.call(
      {"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command", tk::Obj::list({canvas, "yview"})});
  tcl.call({"pack", canvas, "-side", "left", "-fill", "both", "-expand", 1});
  tcl.call({"pack", scrollbar, "-side", "right", "-fill", "y"});
  scroll_canvas = canvas;
  // The frame is a child of the canvas and is shown as a canvas window item, not packed; that is
  // what lets it scroll. The item's id is kept so that its width can be set later.
  const std::string content = canvas + ".pages";
  tcl.call({"ttk::frame", content, "-style", "Content.TFrame"});
  scroll_content = content;
  scroll_window_item =
      tcl.call({canvas, "create", "window", 0, 0, "-window", content, "-anchor", "nw"}).to_int();

  // Each reference into ui_commands is used before the next command is appended, so it does not
  // matter whether growing the container moves its elements.
  const tk::Command& content_resized =
      ui_commands.emplace_back(tcl.create_command([this](const tk::Args&) { update_scroll_region(); }));
  tcl.call({"bind", content, "<Configure>", tk::Interp::bind_script(content_resized, {})});
  // Pages are laid out at the visible width: only the vertical direction scrolls.
  const tk::Command& canvas_resized =
      ui_commands.emplace_back(tcl.create_command([this](const tk::Args& args) {
        // The new canvas width arrives as %w. If the changed width alters the content's height,
        // the content gets its own <Configure> event, and that updates the scroll region.
        if (scroll_canvas && scroll_window_item && !args.empty())
          interp.try_call({*scroll_canvas, "itemconfigure", *scroll_window_item, "-width", args[0]});
      }));
  tcl.call({"bind", canvas, "<Configure>", tk::Interp::bind_script(canvas_resized, {"%w"})});
  const tk::Command& wheel =
      ui_commands.emplace_back(tcl.create_command(tk::CommandFn([this](const tk::Args& args) -> tk::Obj {
        // Arguments are the widget under the event and the wheel delta; a missing one is passed on
        // as an empty string.
        return on_settings_mousewheel(args.size() > 0 ? args[0] : "", args.size() > 1 ? args[1] : "");
      })));
  // Added after whatever the tag already runs for the wheel; "break" ends the event.
  tcl.call({"bind", "all", "<MouseWheel>",
            "+if {[" + tk::Interp::bind_script(wheel, {"%W", "%D"}) + "] eq \"break\"} break"});
  // Tk on X11 reports the wheel as buttons 4 (up) and 5 (down), one step each.
  tcl.call({"bind", "all", "<Button-4>",
            "+if {[" + tk::Interp::bind_script(wheel, {"%W", "120"}) + "] eq \"break\"} break"});
  tcl.call({"bind", "all", "<Button-5>",
            "+if {[" + tk::Interp::bind_script(wheel, {"%W", "-120"}) + "] eq \"break\"} break"});
  // Text fields and list boxes scroll themselves while they can, then the page: asked before
  // their own class binding, which would otherwise swallow the turn at their end.
  const tk::Command& box_wheel =
      ui_commands.emplace_back(tcl.create_command(tk::CommandFn([this](const tk::Args& args) -> tk::Obj {
        return on_box_mousewheel(args.size() > 0 ? args[0] : "", args.size() > 1 ? args[1] : "");
      })));
  for (const char* box_class : {"Text", "Listbox"}) {
    for (const auto& [sequence, delta] : {std::pair<const char*, const char*>{"<MouseWheel>", "%D"},
                                          {"<Button-4>", "120"},
                                          {"<Button-5>", "-120"}}) {
      // The class's own script has to be read before it is replaced, as it is appended to the new
      // one. It is empty when the class has no binding for this event.
      const std::string own = tcl.call({"bind", box_class, sequence}).str();
      // On "break" neither the class script nor the binding on "all" runs, so one turn of the
      // wheel is not handled twice. On any other answer the box scrolls as usual.
      tcl.call(
          {"bind", box_class, sequence,
           "if {[" + tk::Interp::bind_script(box_wheel, {"%W", delta}) + "] eq \"break\"} break\n" + own});
    }
  }

  std::map<std::string, std::string> built;
  // Each builder gets the same parent and returns its page's path. They run before preview_canvas
  // is set further down, so a builder must not count on it.
  for (const PageRow& row : kPageRows) {
    const std::string key = row.key;
    if (key == "launch")
      built[key] = build_launch_tab(content);
    else if (key == "words")
      built[key] = build_words_tab(content);
    else if (key == "appearance")
      built[key] = build_appearance_tab(content);
    else if (key == "actions")
      built[key] = build_action_collections_tab(content);
    else
      built[key] = build_settings_tab(content);
  }
  // Handed over in one step after the last builder has returned; if one throws, pages keeps its
  // earlier value.
  pages = std::move(built);

  // Footer: the main commands and the status line, fixed below the page area.
  const std::string bottom = left_panel + ".bottom";
  const std::string bottom_inner = bottom + ".inner";
  tcl.call({"frame", bottom, "-bg", UI_SURFACE, "-highlightbackground", UI_BORDER, "-highlightcolor",
            UI_BORDER, "-highlightthickness", 1});
  tcl.call({"pack", bottom, "-fill", "x", "-side", "bottom"});
  tcl.call({"ttk::frame", bottom_inner, "-padding", tk::Obj::list({18, 10}), "-style", "Header.TFrame"});
  tcl.call({"pack", bottom_inner, "-fill", "x"});
  struct FooterButton {
    const char* name;
    const char* text;
    std::function<void()> command;
  };
  const std::vector<FooterButton> footer{
      {"save", "保存设置", [this] { save_from_ui(); }},
      {"test", "测试圆环", [this] { test_overlay(); }},
      {"hide_overlay", "隐藏圆环", [this] { overlay.hide(); }},
      {"readme", "使用说明", [this] { host.open_readme(); }},
      {"about", "关于", [this] { host.show_about(); }},
  };
  // The status line first, on a line of its own below the buttons: a long report stays whole.
  tcl.call({"ttk::label", bottom_inner + ".status", "-textvariable", host.status_variable(), "-anchor", "w",
            "-style", "PageSubtle.TLabel"});
  tcl.call({"pack", bottom_inner + ".status", "-side", "bottom", "-fill", "x", "-pady", pair(8, 0)});
  bool first = true;
  for (const FooterButton& entry : footer) {
    const std::string button = bottom_inner + "." + entry.name;
    // The words are collected first because just the first button, the one that saves, gets the
    // extra accent style.
    std::vector<tk::Obj> words{"ttk::button", button,     "-text",
                               entry.text,    "-command", ui_command(entry.command)};
    if (first) {
      words.insert(words.end(), {"-style", "Accent.TButton"});
    }
    tcl.call(words);
    if (first)
      tcl.call({"pack", button, "-side", "left"});
    else
      tcl.call({"pack", button, "-side", "left", "-padx", pair(8, 0)});
    first = false;
  }

  // Preview panel: fixed width beside the page column.
  const std::string preview_panel = workspace + ".preview";
  const std::string preview_top = preview_panel + ".top";
  tcl.call({"frame", preview_panel, "-bg", UI_PREVIEW_PANEL, "-width", 420, "-highlightbackground", UI_BORDER,
            "-highlightcolor", UI_BORDER, "-highlightthickness", 1});
  tcl.call({"pack", preview_panel, "-side", "right", "-fill", "both", "-padx", pair(12, 0)});
  // The panel keeps its 420 pixels although the canvas asks for 390: two borders of 1 and two
  // margins of 16 leave it 386.
  tcl.call({"pack", "propagate", preview_panel, 0});
  tcl.call({"frame", preview_top, "-bg", UI_PREVIEW_PANEL});
  tcl.call({"pack", preview_top, "-fill", "x", "-padx", 20, "-pady", pair(18, 0)});
  tcl.call({"label", preview_top + ".title", "-textvariable", preview_title_var->name(), "-bg",
            UI_PREVIEW_PANEL, "-fg", UI_TEXT, "-font", tk::Obj::list({ui_font_family, 13, "bold"})});
  tcl.call({"pack", preview_top + ".title", "-side", "left"});
  tcl.call({"label", preview_top + ".hint", "-text", "按 Tab 激活中心", "-bg", UI_PREVIEW_PANEL, "-fg",
            UI_MUTED, "-font", tk::Obj::list({ui_font_family, 9})});
  tcl.call({"pack", preview_top + ".hint", "-side", "right"});
  const std::string preview = preview_panel + ".canvas";
  tcl.call({"canvas", preview, "-bg", UI_PREVIEW_PANEL, "-highlightthickness", 0, "-borderwidth", 0, "-width",
            390, "-height", 650});
  tcl.call({"pack", preview, "-fill", "both", "-expand", 1, "-padx", 16, "-pady", 12});
  // Set once the widget exists, as this member is how other code finds the canvas.
  preview_canvas = preview;
  // The picture follows the canvas's real size: once mapped and after every resize.
  tcl.call({"bind", preview, "<Configure>", ui_command([this] { schedule_preview_redraw(); })});

  // The preview panel first in the packing order: a narrow window narrows the page column only.
  tcl.call({"pack", "forget", left_panel});
  // Pack hands out space in packing order, so both panels are taken out and put back the other way
  // round. Their options are lost on the way and are repeated below.
  tcl.call({"pack", "forget", preview_panel});
  tcl.call({"pack", preview_panel, "-side", "right", "-fill", "both", "-padx", pair(12, 0)});
  tcl.call({"pack", left_panel, "-side", "left", "-fill", "both", "-expand", 1});
}
