/*
 * Runs a Tcl interpreter behind C++ handles and carries calls both ways across the C boundary.
 * Calls go out as word lists and come back through take_result, which turns a failure code into a
 * TclError. Tcl calls in through command_trampoline, Job::fire and var_trace_proc, which catch
 * exceptions so that none unwinds through Tcl's C frames. A failed command reports to the calling
 * script, a failed job or trace to report_background_error. The alive flag of a command and the
 * interpreter's job map record what still exists on the Tcl side.
 */
#include "tk/interp.h"

#include <tcl.h>
#include <tk.h>

#include <cstdio>

#include "tk/font_library.h"

namespace tk {

// Tcl holds only a raw pointer to this; the interpreter's job map keeps it allocated until the job
// runs or is cancelled. Both clear pending and owner.
struct Job::State {
  Interp* owner = nullptr;
  bool idle = false;
  bool pending = true;
  Tcl_TimerToken token = nullptr;
  std::function<void()> fn;
};

namespace {

// Freed by command_deleted, so it lives as long as the Tcl command and not as long as the Command
// handle.
struct CommandData {
  CommandFn fn;
  std::shared_ptr<bool> alive;
};

int command_trampoline(ClientData cd, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
  auto* data = static_cast<CommandData*>(cd);
  try {
    Args args;
    args.reserve(static_cast<size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(Obj::borrow(objv[i]).str());
    Obj result = data->fn(args);
    Tcl_SetObjResult(ip, result.get());
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(ip, Obj(std::string_view(e.what())).get());
  } catch (...) {
    Tcl_SetObjResult(ip, Obj("unknown C++ exception").get());
  }
  return TCL_ERROR;
}

// Runs whether the command goes through Command::reset, a script or the end of the interpreter.
// Clearing the shared flag tells the handle that its token is stale.
void command_deleted(ClientData cd) {
  auto* data = static_cast<CommandData*>(cd);
  *data->alive = false;
  delete data;
}

}  // namespace

// ---- Command ----

Command& Command::operator=(Command&& other) noexcept {
  if (this != &other) {
    // The command held so far goes first, or it would stay registered without a handle. Moving
    // alive_ out leaves the source not alive, so its destructor deletes nothing.
    reset();
    interp_ = other.interp_;
    token_ = other.token_;
    name_ = std::move(other.name_);
    alive_ = std::move(other.alive_);
    other.interp_ = nullptr;
    other.token_ = nullptr;
  }
  return *this;
}

Command::~Command() {
  reset();
}

void Command::reset() {
  if (alive()) Tcl_DeleteCommandFromToken(interp_, static_cast<Tcl_Command>(token_));
  interp_ = nullptr;
  token_ = nullptr;
  alive_.reset();
}

// ---- Job ----

void Job::fire(void* raw) {
  auto* state_ptr = static_cast<State*>(raw);
  Interp* owner = state_ptr->owner;
  if (owner == nullptr) return;
  auto it = owner->jobs_.find(state_ptr);
  if (it == owner->jobs_.end()) return;
  std::shared_ptr<State> state = it->second;  // survives the erase while fn runs
  // Erased and cleared before fn runs: a callback that cancels its own job finds it no longer
  // pending, and pending_jobs does not count it.
  owner->jobs_.erase(it);
  state->pending = false;
  state->owner = nullptr;
  std::function<void()> fn = std::move(state->fn);
  try {
    fn();
  } catch (const std::exception& e) {
    owner->report_background_error(e.what());
  } catch (...) {
    owner->report_background_error("unknown C++ exception in a timer job");
  }
}

// Leaves the jobs_ entry to the caller, so cancel_all_jobs can use it inside a loop. Tcl finds an
// idle call by function and pointer together, so state must be the object given to Tcl_DoWhenIdle;
// a timer goes by its token.
void Job::cancel_state(State& state) {
  if (!state.pending) return;
  state.pending = false;
  if (state.idle) {
    Tcl_CancelIdleCall(&Job::fire, &state);
  } else {
    Tcl_DeleteTimerHandler(state.token);
  }
  state.owner = nullptr;
  state.fn = nullptr;
}

void Job::cancel() {
  if (!state_ || !state_->pending) return;
  // Read first, because cancel_state clears owner. This handle's own reference keeps the state
  // allocated through the erase.
  Interp* owner = state_->owner;
  cancel_state(*state_);
  if (owner != nullptr) owner->jobs_.erase(state_.get());
}

bool Job::pending() const {
  return state_ && state_->pending;
}

// ---- Var ----

struct Var::Trace {
  Interp* interp;
  std::string name;
  std::function<void()> fn;
};

namespace {
// Null tells Tcl that the write stands: a failure in fn is reported but does not undo the new
// value.
char* var_trace_proc(ClientData cd, Tcl_Interp*, const char*, const char*, int flags) {
  auto* trace = static_cast<Var::Trace*>(cd);
  if ((flags & TCL_INTERP_DESTROYED) != 0) return nullptr;
  try {
    trace->fn();
  } catch (const std::exception& e) {
    trace->interp->report_background_error(e.what());
  } catch (...) {
    trace->interp->report_background_error("unknown C++ exception in a variable trace");
  }
  return nullptr;
}
}  // namespace

Var::Var(Interp& interp, std::string name) : interp_(interp), name_(std::move(name)) {
  // A variable that already has a value keeps it; the other constructor overwrites it.
  if (Tcl_GetVar2Ex(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY) == nullptr) set(Obj(""));
}

Var::Var(Interp& interp, std::string name, const Obj& initial) : interp_(interp), name_(std::move(name)) {
  set(initial);
}

Var::~Var() {
  for (auto& trace : traces_) {
    // Tcl drops a trace only when flags, function and pointer match those given in on_write. This
    // must precede the freeing of traces_, and it needs the interpreter, so a Var has to go before
    // its Interp. The Tcl variable itself stays.
    Tcl_UntraceVar2(interp_.raw(), name_.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY,
                    &var_trace_proc, trace.get());
  }
}

std::string Var::get() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value == nullptr ? std::string() : Obj::borrow(value).str();
}

namespace {
Obj var_obj(Tcl_Interp* interp, const std::string& name) {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value == nullptr ? Obj("") : Obj::borrow(value);
}
}  // namespace

long long Var::get_int() const {
  return var_obj(interp_.raw(), name_).to_int();
}
double Var::get_double() const {
  return var_obj(interp_.raw(), name_).to_double();
}
bool Var::get_bool() const {
  return var_obj(interp_.raw(), name_).to_bool();
}

void Var::set(const Obj& value) {
  if (Tcl_SetVar2Ex(interp_.raw(), name_.c_str(), nullptr, value.get(),
                    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
    throw TclError(Obj::borrow(Tcl_GetObjResult(interp_.raw())).str());
  }
}

void Var::on_write(std::function<void()> fn) {
  // Tcl keeps the address of the Trace, so it is allocated on its own: traces_ may move its
  // elements as it grows, but the Trace stays in place.
  auto trace = std::make_unique<Trace>(Trace{&interp_, name_, std::move(fn)});
  Tcl_TraceVar2(interp_.raw(), name_.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY, &var_trace_proc,
                trace.get());
  traces_.push_back(std::move(trace));
}

// ---- Interp ----

Interp::Interp(bool with_tk) {
  ensure_tcl_started();
  interp_ = Tcl_CreateInterp();
  if (Tcl_Init(interp_) != TCL_OK) {
    // The message belongs to the interpreter, so it is copied before the deletion. The destructor
    // does not run when a constructor throws, hence the explicit delete.
    std::string message = Obj::borrow(Tcl_GetObjResult(interp_)).str();
    Tcl_DeleteInterp(interp_);
    throw TkUnavailable("Tcl could not start: " + message);
  }
  if (with_tk) {
    if (Tk_Init(interp_) != TCL_OK) {
      std::string message = Obj::borrow(Tcl_GetObjResult(interp_)).str();
      Tcl_DeleteInterp(interp_);
      throw TkUnavailable("Tk could not start (is DISPLAY set to a running X server?): " + message);
    }
    with_tk_ = true;
    keep_no_unused_fonts(interp_);
  }
  // Tcl-side errors in bindings and scripts go to our handler instead of Tk's dialog.
  bgerror_command_ = create_command(
      [this](const Args& args) { report_background_error(args.empty() ? std::string() : args[0]); },
      "::revivov_bgerror");
  call({"interp", "bgerror", "", bgerror_command_.name()});
}

// The order matters. Jobs go first so that none fires during teardown, then the windows, whose
// destroy bindings can still call commands and report errors. The handler command is deleted while
// the interpreter it belongs to exists. Command handles that remain learn of the deletion through
// their alive flag.
Interp::~Interp() {
  cancel_all_jobs();
  if (with_tk_) try_call({"destroy", "."});
  bgerror_command_.reset();
  Tcl_DeleteInterp(interp_);
}

// Must directly follow the evaluation, since the next command replaces the result. The reference
// taken here keeps the value for the caller.
Obj Interp::take_result(int code) {
  Obj result = Obj::borrow(Tcl_GetObjResult(interp_));
  if (code != TCL_OK) throw TclError(result.str());
  return result;
}

Obj Interp::call(const std::vector<Obj>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Obj& w : words) objv.push_back(w.get());
  Tcl_Preserve(interp_);
  // The words reach the command unsplit, so "a b" or "$x" stays one argument. A command that
  // evaluates its arguments, such as eval, still does so.
  int code = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  Tcl_Release(interp_);
  return take_result(code);
}

bool Interp::try_call(std::initializer_list<Obj> words) noexcept {
  try {
    call(words);
    return true;
  } catch (...) {
    return false;
  }
}

Obj Interp::eval_constant(std::string_view script) {
  int code = Tcl_EvalEx(interp_, script.data(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
  return take_result(code);
}

Command Interp::create_command(CommandFn fn, std::string name) {
  if (name.empty()) name = "::revivov_cmd" + std::to_string(++next_command_id_);
  auto alive = std::make_shared<bool>(true);
  auto* data = new CommandData{std::move(fn), alive};
  Command command;
  command.interp_ = interp_;
  // Tcl first deletes a command of the same name, which marks the older handle not alive, so that
  // handle cannot delete the new command later.
  command.token_ = Tcl_CreateObjCommand(interp_, name.c_str(), &command_trampoline, data, &command_deleted);
  command.name_ = std::move(name);
  command.alive_ = std::move(alive);
  return command;
}

Command Interp::create_command(std::function<void(const Args&)> fn, std::string name) {
  // Naming CommandFn selects the other overload; the script sees an empty result.
  return create_command(CommandFn([fn = std::move(fn)](const Args& args) {
                          fn(args);
                          return Obj();
                        }),
                        std::move(name));
}

std::string Interp::bind_script(const Command& command, std::initializer_list<std::string_view> codes) {
  // Our command names never need quoting; the codes are Tk's own %-substitutions, which Tk
  // quotes itself when it substitutes them.
  std::string script = command.name();
  // With the codes "%x" and "%y", a command named ::f gives "::f %x %y", and its function receives
  // the two coordinates as args[0] and args[1].
  for (std::string_view code : codes) {
    script += ' ';
    script += code;
  }
  return script;
}

Job Interp::after(int ms, std::function<void()> fn) {
  auto state = std::make_shared<Job::State>();
  state->owner = this;
  state->fn = std::move(fn);
  state->token = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, &Job::fire, state.get());
  // The map shares ownership, so dropping the returned Job does not cancel the timer. Tcl fires it
  // only from the event loop, so the entry is in place before fire looks for it.
  jobs_.emplace(state.get(), state);
  return Job(state);
}

Job Interp::after_idle(std::function<void()> fn) {
  auto state = std::make_shared<Job::State>();
  state->owner = this;
  state->idle = true;
  state->fn = std::move(fn);
  Tcl_DoWhenIdle(&Job::fire, state.get());
  jobs_.emplace(state.get(), state);
  return Job(state);
}

void Interp::cancel_all_jobs() {
  // The map is emptied before the loop because cancel_state destroys captured objects; if one of
  // them cancels another job, it cannot alter the map being walked.
  auto jobs = std::move(jobs_);
  jobs_.clear();
  for (auto& [raw, state] : jobs) Job::cancel_state(*state);
}

void Interp::update() {
  call({"update"});
}
void Interp::update_idletasks() {
  call({"update", "idletasks"});
}
bool Interp::do_one_event() {
  return Tcl_DoOneEvent(TCL_DONT_WAIT) != 0;
}

bool Interp::do_window_event() {
  return Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT) != 0;
}

bool Interp::root_exists() {
  // Tk_MainWindow gives null once the root is destroyed, which is what ends main_loop.
  return with_tk_ && Tk_MainWindow(interp_) != nullptr;
}

void Interp::main_loop() {
  while (root_exists()) Tcl_DoOneEvent(0);
}

void Interp::set_background_error_handler(std::function<void(const std::string&)> handler) {
  bgerror_handler_ = std::move(handler);
}

void Interp::report_background_error(const std::string& message) noexcept {
  try {
    if (bgerror_handler_) {
      bgerror_handler_(message);
    } else {
      std::fprintf(stderr, "revivov: background error: %s\n", message.c_str());
    }
  } catch (...) {
  }
}

}  // namespace tk
