// Scripted sessions: a small line language that drives the simulated desktop from outside the
// program (REVIVOV_SIM_SCRIPT) or from a test (Desktop::start_script). docs/simulated-desktop.md
// describes it.
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/text.h"
#include "platform/sim/core.h"

namespace sim::detail {

namespace {

// Parses a small command language and plays it against a Desktop on a separate thread. parse
// collects the mistakes of the whole script through check, and one mistake refuses the script, so
// execute converts numbers and button names without testing them again. start_script keeps the run
// inside its Desktop, where it can be awaited or stopped; the environment's session is detached
// and reached through g_session. In both, the run's mutex and condition variable guard two flags:
// cancel asks the thread to stop, and done tells waiters that it has ended.
std::vector<std::string> split_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// At most nine digits, so that std::stoi in execute cannot overflow an int: 999999999 passes and a
// tenth digit is refused. A lone minus and a leading plus are refused too.
bool is_integer(const std::string& word) {
  if (word.empty()) return false;
  std::size_t i = word[0] == '-' ? 1 : 0;
  if (i == word.size() || word.size() - i > 9) return false;
  for (; i < word.size(); ++i)
    if (word[i] < '0' || word[i] > '9') return false;
  return true;
}

std::optional<Button> button_of(const std::string& word) {
  if (word == "left") return Button::left;
  if (word == "right") return Button::right;
  if (word == "middle") return Button::middle;
  if (word == "x1") return Button::x1;
  if (word == "x2") return Button::x2;
  return std::nullopt;
}

// The reason a line is wrong, or empty when it is fine.
std::string check(const ScriptLine& line) {
  const auto& w = line.words;
  // True when there are exactly count words and each is an integer. Callers that then read w[0][0]
  // depend on this test coming first.
  auto integers = [&](std::size_t count) {
    if (w.size() != count) return false;
    for (const auto& word : w)
      if (!is_integer(word)) return false;
    return true;
  };
  const std::string& c = line.command;
  if (c == "wait") return integers(1) && w[0][0] != '-' ? "" : "wait needs a number of milliseconds";
  if (c == "window") return !w.empty() ? "" : "window needs a name";
  if (c == "focus") return w.size() == 1 ? "" : "focus needs one window name";
  if (c == "key") return w.size() == 1 ? "" : "key needs one combination such as ctrl+alt+space";
  if (c == "keydown" || c == "keyup") {
    if (w.size() != 1) return c + " needs one key name";
    // The same lookup that execute dereferences later, so an unknown name must be stopped here.
    return vk_from_name(w[0]) ? "" : "unknown key name: " + w[0];
  }
  if (c == "move") return integers(2) ? "" : "move needs X and Y";
  if (c == "down" || c == "up" || c == "click")
    return w.size() == 1 && button_of(w[0]) ? "" : c + " needs left, right, middle, x1 or x2";
  if (c == "wheel") return integers(1) ? "" : "wheel needs a delta";
  if (c == "tray")
    return w.size() == 1 && (w[0] == "right" || w[0] == "double" || w[0] == "left")
               ? ""
               : "tray needs right, double or left";
  // Tests the rest of the line, not the words, because an entry's text may contain spaces.
  if (c == "menu") return !line.rest.empty() ? "" : "menu needs the text of an entry";
  // Text is optional: a bare clipboard command sets an empty text.
  if (c == "clipboard") return "";
  if (c == "clipboardopen") return integers(1) && w[0][0] != '-' ? "" : "clipboardopen needs milliseconds";
  if (c == "slowpaste")
    return w.size() == 2 && is_integer(w[1]) && w[1][0] != '-'
               ? ""
               : "slowpaste needs a window name and milliseconds";
  if (c == "monitor") return integers(8) ? "" : "monitor needs L T W H WORKL WORKT WORKW WORKH";
  if (c == "admin") return w.size() == 1 && (w[0] == "yes" || w[0] == "no") ? "" : "admin needs yes or no";
  if (c == "elevate")
    return w.size() == 1 && (w[0] == "accept" || w[0] == "decline") ? "" : "elevate needs accept or decline";
  return "unknown command: " + c;
}

// Appends a message for each bad line and keeps going, so the caller sees all mistakes at once.
// The returned lines are only the good ones; callers must look at errors before running them.
std::vector<ScriptLine> parse(const std::string& script, std::vector<std::string>& errors) {
  std::vector<ScriptLine> lines;
  std::istringstream in(script);
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    // Counts blank and comment lines as well, so that messages match the line numbers of the
    // script.
    ++number;
    // getline removes only the line feed, so a script with Windows line ends would keep a carriage
    // return on each line.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string trimmed = text::trim(raw);
    // A # starts a comment only at the beginning of a line; in "clipboard a # b" it belongs to the
    // text.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    ScriptLine line;
    line.number = number;
    // "window edit My Notes" becomes the command "window", the rest "edit My Notes" and the words
    // "edit", "My", "Notes". Without a separator the whole line is the command and the rest is
    // empty.
    const auto space = trimmed.find_first_of(" \t");
    line.command = trimmed.substr(0, space);
    line.rest = space == std::string::npos ? "" : text::trim(trimmed.substr(space));
    line.words = split_words(line.rest);
    if (std::string reason = check(line); !reason.empty()) {
      errors.push_back("line " + std::to_string(number) + ": " + reason);
    } else {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// Converts left, top, width, height to edges: "1920 0 1280 1024" gives {1920,0,3200,1024}. Two
// nine-digit numbers still add up within an int.
win::RECT rect_of(const std::vector<std::string>& w, std::size_t at) {
  const int l = std::stoi(w[at]), t = std::stoi(w[at + 1]);
  return {l, t, l + std::stoi(w[at + 2]), t + std::stoi(w[at + 3])};
}

ScriptRun* g_session = nullptr;  // the session of REVIVOV_SIM_SCRIPT, kept until the process ends

// Runs at process exit with the exit status; the event is noted before the log is marked closed.
void write_exit(int status, void* arg) {
  auto* core = static_cast<Core*>(arg);
  std::lock_guard lock(core->mutex);
  core->note({{"event", "exit"}, {"status", status}});
  core->log_closed = true;
}

}  // namespace

// The window names and monitors live for the whole run, so later lines can refer to earlier ones.
// A line that throws is recorded as a fault and the next line still runs.
void ScriptRun::run() {
  std::map<std::string, win::HWND> windows;
  std::vector<Monitor> monitors;
  for (const auto& line : lines) {
    {
      // Held only for the test: a wait command locks the same mutex, so keeping it during execute
      // would deadlock.
      std::lock_guard lock(m);
      if (cancel) break;
    }
    try {
      execute(line, windows, monitors);
    } catch (const std::exception& e) {
      auto core = current();
      std::lock_guard lock(core->mutex);
      core->fault("script line " + std::to_string(line.number) + ": " + e.what());
    }
  }
  std::lock_guard lock(m);
  // Also set after a cancel, so a waiter wakes however the run ends.
  done = true;
  cv.notify_all();
}

void ScriptRun::execute(const ScriptLine& line, std::map<std::string, win::HWND>& windows,
                        std::vector<Monitor>& monitors) {
  const auto& c = line.command;
  const auto& w = line.words;
  Desktop& d = *desktop;
  if (c == "wait") {
    std::unique_lock lock(m);
    // A cancel ends the pause early; run then sees the flag before the next line.
    cv.wait_for(lock, std::chrono::milliseconds(std::stoi(w[0])), [this] { return cancel; });
  } else if (c == "window") {
    // The title is whatever follows the name, inner spaces kept, and empty when only a name is
    // given.
    const std::string title = text::trim(line.rest.substr(w[0].size()));
    const win::HWND hwnd = d.create_window(w[0], title);
    // Reusing a name points it at the newer window.
    windows[w[0]] = hwnd;
    d.activate(hwnd);
  } else if (c == "focus") {
    auto it = windows.find(w[0]);
    // parse does not track window names, so a wrong one shows up only here and becomes a fault of
    // this line.
    if (it == windows.end()) throw std::runtime_error("no script window named " + w[0]);
    d.activate(it->second);
  } else if (c == "key") {
    d.press(w[0]);
  } else if (c == "keydown") {
    d.key_down(*vk_from_name(w[0]));
  } else if (c == "keyup") {
    d.key_up(*vk_from_name(w[0]));
  } else if (c == "move") {
    d.move_mouse(std::stoi(w[0]), std::stoi(w[1]));
  } else if (c == "down") {
    d.button_down(*button_of(w[0]));
  } else if (c == "up") {
    d.button_up(*button_of(w[0]));
  } else if (c == "click") {
    d.click(*button_of(w[0]));
  } else if (c == "wheel") {
    d.wheel(std::stoi(w[0]));
  } else if (c == "tray") {
    d.tray_click(w[0] == "right" ? TrayClick::right
                                 : (w[0] == "double" ? TrayClick::double_left : TrayClick::left));
  } else if (c == "menu") {
    d.choose_menu_entry(line.rest);
  } else if (c == "clipboard") {
    d.set_clipboard_text(line.rest);
  } else if (c == "clipboardopen") {
    d.hold_clipboard_open(std::chrono::milliseconds(std::stoi(w[0])));
  } else if (c == "slowpaste") {
    auto it = windows.find(w[0]);
    if (it == windows.end()) throw std::runtime_error("no script window named " + w[0]);
    d.set_paste_delay(it->second, std::chrono::milliseconds(std::stoi(w[1])));
  } else if (c == "monitor") {
    // The first monitor line replaces the desktop's own monitors and becomes the primary; each
    // later one adds to those from the script.
    monitors.push_back(Monitor{rect_of(w, 0), rect_of(w, 4)});
    d.set_monitors(monitors);
  } else if (c == "admin") {
    d.set_admin(w[0] == "yes");
  } else if (c == "elevate") {
    d.set_elevation_answer(w[0] == "accept");
  }
  d.settle();
}

// Starts REVIVOV_SIM_SCRIPT and the REVIVOV_SIM_LOG transcript when the process begins.
void start_session_from_environment() {
  const char* script_path = std::getenv("REVIVOV_SIM_SCRIPT");
  const char* log_path = std::getenv("REVIVOV_SIM_LOG");
  const bool has_script = script_path != nullptr && *script_path != 0;
  // A log without a script still needs the exit handler below, so only the absence of both returns
  // here.
  if (!has_script && (log_path == nullptr || *log_path == 0)) return;
  std::shared_ptr<Core> core = current();
  ::on_exit(&write_exit, core.get());
  if (!has_script) return;
  std::ifstream in(script_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> errors;
  // An unreadable file takes the same path as a faulty script; the empty text parsed next adds no
  // further errors.
  if (!in) errors.push_back(std::string("cannot read ") + script_path);
  auto lines = parse(text.str(), errors);
  if (!errors.empty()) {
    std::lock_guard lock(core->mutex);
    for (const auto& error : errors) {
      std::fprintf(stderr, "REVIVOV_SIM_SCRIPT: %s\n", error.c_str());
      core->note({{"event", "script_error"}, {"error", error}});
    }
    // g_session stays null, so wait_for_scripted_session returns true at once.
    return;  // a script with a mistake runs not at all
  }
  g_session = new ScriptRun;
  g_session->lines = std::move(lines);
  g_session->desktop = std::make_unique<Desktop>(core);
  // The fields are filled before the thread starts. Nobody joins it, which is why the run is never
  // deleted.
  g_session->thread = std::thread([run = g_session] { run->run(); });
  g_session->thread.detach();
}

}  // namespace sim::detail

namespace sim {

void Desktop::start_script(const std::string& script) {
  std::vector<std::string> errors;
  // Parsed before the previous script is stopped, so a bad script throws and leaves the running
  // one alone.
  auto lines = detail::parse(script, errors);
  if (!errors.empty()) {
    std::string message = "bad script:";
    for (const auto& error : errors) message += "\n  " + error;
    throw std::invalid_argument(message);
  }
  stop_script();
  script_ = std::make_unique<detail::ScriptRun>();
  script_->lines = std::move(lines);
  // A second Desktop on the same core, so the script acts on the state this Desktop sees.
  script_->desktop = std::make_unique<Desktop>(core_);
  script_->thread = std::thread([run = script_.get()] { run->run(); });
}

// True when there is no script or it has ended; false after 60 seconds, with the script still
// running. Calling again after the end returns true again, as the thread is joined only once.
bool Desktop::wait_script() {
  if (!script_) return true;
  std::unique_lock lock(script_->m);
  const bool done = script_->cv.wait_for(lock, std::chrono::seconds(60), [this] { return script_->done; });
  lock.unlock();
  if (done && script_->thread.joinable()) script_->thread.join();
  return done;
}

void Desktop::stop_script() {
  if (!script_) return;
  {
    std::lock_guard lock(script_->m);
    script_->cancel = true;
    script_->cv.notify_all();
  }
  // The thread uses the run through a raw pointer, so it must end before the reset. A command
  // already in progress finishes first.
  if (script_->thread.joinable()) script_->thread.join();
  script_.reset();
}

// Waits on the done flag alone, for up to 60 seconds, since the detached thread cannot be joined.
bool wait_for_scripted_session() {
  detail::ScriptRun* run = detail::g_session;
  if (run == nullptr) return true;
  std::unique_lock lock(run->m);
  return run->cv.wait_for(lock, std::chrono::seconds(60), [run] { return run->done; });
}

}  // namespace sim
