// Text insertion and key combinations: the request prepares the clipboard and returns; the
// sending step, ACTION_SEND_DELAY_MS later, brings the target back, releases the modifiers and
// sends the keys, blocking the user-interface thread while it waits.
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "controller/radial_input_app.h"
#include "platform/focus.h"
#include "platform/synth_input.h"
#include "platform/winapi.h"
#include "tk/clipboard.h"

// Written on the user-interface thread; read by the simulated desktop's applications when a
// paste reaches them, on whichever thread delivers it.
struct SharedClipboardText {
  std::mutex mutex;
  std::optional<std::string> text;
};

namespace {

constexpr double SEND_PAUSE_S = 0.1;
constexpr int SEND_REFOCUS_MS = 180;
constexpr const char* NOT_RECEIVED_HINT = "（如果目标未收到，请用管理员权限启动本软件）";
constexpr const char* NOT_RESPONDING_HINT = "（如果目标未响应，请用管理员权限启动本软件）";

// One insertion's state, shared by its sending step and its restore.
struct Insertion {
  std::string text;
  std::uint64_t hwnd = 0;
  std::uint64_t focus_hwnd = 0;
  bool refocus_overlay = false;
  std::string old_clipboard;
  bool had_text_clipboard = false;
  bool clipboard_ready = false;
};

void share_clipboard(RadialInputApp& app, std::optional<std::string> text) {
  if (!app.shared_clipboard) {
    app.shared_clipboard = std::make_shared<SharedClipboardText>();
    // The source keeps its own reference, so a paste after the application is gone stays safe.
    win::set_clipboard_text_source([shared = app.shared_clipboard]() -> std::optional<std::string> {
      std::lock_guard lock(shared->mutex);
      return shared->text;
    });
  }
  std::lock_guard lock(app.shared_clipboard->mutex);
  app.shared_clipboard->text = std::move(text);
}

void stop_sharing_clipboard(RadialInputApp& app) {
  if (app.shared_clipboard) win::set_clipboard_text_source({});
}

void set_tk_clipboard(RadialInputApp& app, const std::string& text) {
  tk::clipboard_clear(*app.interp);
  share_clipboard(app, std::nullopt);
  tk::clipboard_append(*app.interp, text);
  share_clipboard(app, text);
}

// Once per application: the root's "<Destroy>" (Tk delivers it for every widget inside too)
// cancels a pending restore; the root's own end also stops sharing the clipboard.
void bind_restore_cancel(RadialInputApp& app) {
  if (app.clipboard_restore_cancel_bound) return;
  try {
    app.clipboard_restore_cancel_command = app.interp->create_command([&app](const tk::Args& args) {
      app.cancel_clipboard_restore();
      if (!args.empty() && args[0] == app.root) stop_sharing_clipboard(app);
    });
    app.interp->call({"bind", app.root, "<Destroy>",
                      "+" + tk::Interp::bind_script(app.clipboard_restore_cancel_command, {"%W"})});
    app.clipboard_restore_cancel_bound = true;
  } catch (const tk::TclError&) {
    app.clipboard_restore_cancel_command.reset();  // the next insertion tries again
  }
}

void schedule_overlay_refocus(RadialInputApp& app, bool refocus_overlay) {
  if (refocus_overlay) app.interp->after(SEND_REFOCUS_MS, [&app] { app.overlay->focus_for_keys(); });
}

void restore_clipboard(RadialInputApp& app, const std::shared_ptr<Insertion>& insertion) {
  app.clipboard_restore_job.reset();
  if (!insertion->had_text_clipboard) return;
  if (app.exiting) return;
  try {
    // Whatever the clipboard holds now is replaced.
    set_tk_clipboard(app, insertion->old_clipboard);
    app.interp->update();
  } catch (const tk::TclError&) {
  }
}

void start_next_held_insertion(RadialInputApp& app) {
  if (app.exiting) app.held_insertions.clear();
  if (app.held_insertions.empty()) {
    app.insertion_in_flight = false;
    return;
  }
  auto next = std::move(app.held_insertions.front());
  app.held_insertions.pop_front();
  // The target reads the clipboard when the paste reaches it: give it that time before the next
  // text replaces it. Requests meanwhile keep waiting behind this one.
  app.interp->after(ACTION_SEND_DELAY_MS, std::move(next));
}

void send_insertion(RadialInputApp& app, const std::shared_ptr<Insertion>& insertion) {
  const bool focused = platform::wait_for_foreground(insertion->hwnd, insertion->focus_hwnd,
                                                     platform::FOREGROUND_TIMEOUT_S, app.send_wait_clock);
  platform::release_modifier_keys();
  app.send_wait_clock.sleep(SEND_PAUSE_S);
  bool ok = false;
  if (insertion->clipboard_ready) {
    ok = platform::send_key_combo("ctrl+v");
    app.cancel_clipboard_restore();
    try {
      app.clipboard_restore_job = app.interp->after(CLIPBOARD_RESTORE_DELAY_MS,
                                                    [&app, insertion] { restore_clipboard(app, insertion); });
    } catch (const tk::TclError&) {
    }
  } else {
    try {
      ok = platform::send_unicode_text(insertion->text);
    } catch (const std::invalid_argument&) {
      ok = false;  // a text that cannot be typed: nothing was sent
    }
  }
  if (ok && focused) {
    app.set_status("已输入：" + insertion->text);
  } else if (ok) {
    app.set_status("已发送输入：" + insertion->text + NOT_RECEIVED_HINT);
  } else {
    app.set_status("输入失败：无法发送按键");
  }
  schedule_overlay_refocus(app, insertion->refocus_overlay);
}

void prepare_insertion(RadialInputApp& app, const std::shared_ptr<Insertion>& insertion) {
  app.insertion_in_flight = true;
  bind_restore_cancel(app);
  if (std::optional<std::string> old = tk::clipboard_get(*app.interp)) {
    insertion->old_clipboard = std::move(*old);
    insertion->had_text_clipboard = true;
  }
  try {
    set_tk_clipboard(app, insertion->text);
    // No earlier restore may run once this text is on the clipboard.
    app.cancel_clipboard_restore();
    app.interp->update();
    insertion->clipboard_ready = true;
  } catch (const tk::TclError&) {
  }
  app.interp->after(ACTION_SEND_DELAY_MS, [&app, insertion] {
    try {
      send_insertion(app, insertion);
    } catch (...) {
      start_next_held_insertion(app);
      throw;
    }
    start_next_held_insertion(app);
  });
}

}  // namespace

void RadialInputApp::insert_text(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                 bool refocus_overlay) {
  auto insertion = std::make_shared<Insertion>();
  insertion->text = text;
  insertion->hwnd = hwnd;
  insertion->focus_hwnd = focus_hwnd;
  insertion->refocus_overlay = refocus_overlay;
  // The clipboard serves one insertion from its request to its paste: a request in that span
  // waits, so that every paste delivers its own text.
  if (insertion_in_flight) {
    held_insertions.push_back([this, insertion] { prepare_insertion(*this, insertion); });
    return;
  }
  prepare_insertion(*this, insertion);
}

void RadialInputApp::cancel_clipboard_restore() {
  if (!clipboard_restore_job) return;
  try {
    clipboard_restore_job->cancel();
  } catch (...) {
  }
  clipboard_restore_job.reset();
}

void RadialInputApp::send_hotkey(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                 bool refocus_overlay) {
  interp->after(ACTION_SEND_DELAY_MS, [this, text, hwnd, focus_hwnd, refocus_overlay] {
    const bool focused =
        platform::wait_for_foreground(hwnd, focus_hwnd, platform::FOREGROUND_TIMEOUT_S, send_wait_clock);
    platform::release_modifier_keys();
    send_wait_clock.sleep(SEND_PAUSE_S);
    std::string status;
    try {
      const bool ok = platform::send_key_combo(text);
      if (ok && focused) {
        status = "已发送快捷键：" + text;
      } else if (ok) {
        status = "已发送快捷键：" + text + NOT_RESPONDING_HINT;
      } else {
        status = "快捷键发送失败";
      }
    } catch (const std::exception& error) {
      status = std::string("快捷键发送失败：") + error.what();
    }
    set_status(status);
    schedule_overlay_refocus(*this, refocus_overlay);
  });
}
