// The one Tcl/Tk interpreter of the user-interface thread, and the handles that hang off it:
// C++ commands, traced variables and timer jobs. Use from the user-interface thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tk/obj.h"

struct Tcl_Interp;

namespace tk {

// Tk could not start (no display, missing script library).
class TkUnavailable : public TclError {
 public:
  using TclError::TclError;
};

class Interp;

// Arguments a C++ command receives: the words after the command name.
using Args = std::vector<std::string>;
using CommandFn = std::function<Obj(const Args&)>;

// Owns a Tcl command backed by a std::function; deleting the handle deletes the command.
// The function itself is owned by the command, so deleting the interpreter frees it too.
class Command {
 public:
  Command() = default;
  Command(Command&&) noexcept = default;
  Command& operator=(Command&& other) noexcept;
  ~Command();
  const std::string& name() const { return name_; }
  bool alive() const { return alive_ && *alive_; }
  void reset();

 private:
  friend class Interp;
  Tcl_Interp* interp_ = nullptr;
  void* token_ = nullptr;
  std::string name_;
  std::shared_ptr<bool> alive_;
};

// A pending `after` job. Cancelling twice, or after it ran, does nothing.
class Job {
 public:
  Job() = default;
  void cancel();
  bool pending() const;

 private:
  friend class Interp;
  struct State;
  explicit Job(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static void fire(void* raw);
  static void cancel_state(State& state);
  std::shared_ptr<State> state_;
};

// A global Tcl variable used as a widget variable (-textvariable, -variable ...).
class Var {
 public:
  Var(Interp& interp, std::string name);
  Var(Interp& interp, std::string name, const Obj& initial);
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  ~Var();

  const std::string& name() const { return name_; }
  std::string get() const;
  long long get_int() const;
  double get_double() const;
  bool get_bool() const;
  void set(const Obj& value);
  void set_bool(bool value) { set(Obj::boolean(value)); }
  // Calls fn after every write (from Tcl or C++). Several traces may be added.
  void on_write(std::function<void()> fn);

  struct Trace;

 private:
  Interp& interp_;
  std::string name_;
  std::vector<std::unique_ptr<Trace>> traces_;
};

class Interp {
 public:
  // Starts Tcl and, when with_tk, Tk on the current display. Throws TkUnavailable.
  explicit Interp(bool with_tk = true);
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;
  // Cancels every pending job, destroys the Tk windows and deletes the interpreter.
  ~Interp();

  Tcl_Interp* raw() const { return interp_; }
  bool has_tk() const { return with_tk_; }

  // Runs one command whose words are the given values; no word is parsed as script.
  Obj call(const std::vector<Obj>& words);
  Obj call(std::initializer_list<Obj> words) { return call(std::vector<Obj>(words)); }
  // Like call, but a failure is swallowed (for calls on windows that may be gone).
  bool try_call(std::initializer_list<Obj> words) noexcept;
  // Evaluates fixed script text of our own; never pass user data here.
  Obj eval_constant(std::string_view script);

  // Creates a command; a generated unique name when name is empty.
  Command create_command(CommandFn fn, std::string name = {});
  Command create_command(std::function<void(const Args&)> fn, std::string name = {});
  // A binding script: the command followed by event substitutions such as "%x" "%y" "%K".
  static std::string bind_script(const Command& command, std::initializer_list<std::string_view> codes);

  Job after(int ms, std::function<void()> fn);
  Job after_idle(std::function<void()> fn);
  size_t pending_jobs() const { return jobs_.size(); }
  void cancel_all_jobs();

  void update();
  void update_idletasks();
  // Processes events without blocking; returns whether any was handled.
  bool do_one_event();
  // The same for window-system events only (no timers, no idle jobs).
  bool do_window_event();
  // Runs Tk's main loop until the root window is destroyed.
  void main_loop();
  bool root_exists();

  // Errors raised inside callbacks and timer jobs land here (default: standard error).
  void set_background_error_handler(std::function<void(const std::string&)> handler);
  void report_background_error(const std::string& message) noexcept;

 private:
  friend class Job;
  Obj take_result(int code);
  Tcl_Interp* interp_ = nullptr;
  bool with_tk_ = false;
  Command bgerror_command_;
  std::function<void(const std::string&)> bgerror_handler_;
  std::unordered_map<Job::State*, std::shared_ptr<Job::State>> jobs_;
  unsigned next_command_id_ = 0;
};

}  // namespace tk
