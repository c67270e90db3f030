// The simulated desktop's life: which desktop the product's calls reach, thread identities,
// the record of observations, and the test-side settings that belong to no single area.
#include "platform/sim/desktop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/sim/core.h"
#include "platform/sim/named_objects.h"

namespace sim {
namespace detail {
namespace {

// Guards the choice of desktop, not its contents, which have Core::mutex.
std::mutex g_mutex;
std::shared_ptr<Core> g_test_desktop;        // guarded by g_mutex
std::shared_ptr<Core>* g_default = nullptr;  // created once, kept until the process ends

thread_local win::DWORD t_last_error = 0;

// Gives each real thread a stable id and takes its queue and hooks away when it ends, as
// Windows does for a thread that exits.
struct ThreadIdentity {
  win::DWORD id;
  // Weak references, so that a long-lived thread does not keep a finished desktop alive; the
  // destructor skips those already gone.
  std::vector<std::weak_ptr<Core>> cores;
  ThreadIdentity() {
    // Shared by all threads and atomic, so ids are unique without a lock: 1000, 1004, 1008 and so
    // on.
    static std::atomic<win::DWORD> next{1000};
    id = next.fetch_add(4);
  }
  ~ThreadIdentity() {
    for (auto& weak : cores) {
      if (auto core = weak.lock()) core->thread_ended(id);
    }
  }
};
thread_local ThreadIdentity t_identity;

}  // namespace

void start_session_from_environment();

namespace {
// A session script is timed from the start of the process, so it starts with the process.
const bool g_session_started = (start_session_from_environment(), true);
}  // namespace

// A test's desktop takes precedence over the default one, which is created at the first call that
// finds no test desktop. The returned reference keeps the core alive for the caller even if the
// test's desktop is destroyed meanwhile.
std::shared_ptr<Core> current() {
  std::lock_guard lock(g_mutex);
  if (g_test_desktop) return g_test_desktop;
  if (g_default == nullptr) {
    DesktopOptions options;
    options.private_namespace = false;
    if (const char* log = std::getenv("REVIVOV_SIM_LOG"); log != nullptr && *log != 0) options.log_path = log;
    // The pointer is never deleted, so no static destructor shuts the default core down while
    // other threads may still use it.
    g_default = new std::shared_ptr<Core>(std::make_shared<Core>(options));
  }
  return *g_default;
}

win::DWORD this_thread_id() {
  return t_identity.id;
}

void register_thread_with(const std::shared_ptr<Core>& core) {
  t_identity.cores.push_back(core);
}

void set_last_error(win::DWORD code) {
  t_last_error = code;
}

std::string hwnd_text(win::HWND hwnd) {
  return std::to_string(win::handle_value(hwnd));
}

Core::Core(DesktopOptions opts) : options(std::move(opts)), start(Clock::now()) {
  monitors.push_back(Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}});
  cursor = {960, 540};
  if (!options.log_path.empty()) {
    log.open(options.log_path, std::ios::binary | std::ios::trunc);
    if (!log) std::fprintf(stderr, "simulated desktop: cannot write %s\n", options.log_path.c_str());
  }
  Window console_window;
  console_window.hwnd = new_window_handle();
  console_window.name = "console";
  console_window.thread = new_simulated_thread();
  console = console_window.hwnd;
  windows[win::handle_value(console)] = std::move(console_window);
  // The threads start last, after the monitors, log and console window they may use are set up. An
  // exception leaving a thread function would end the process, so the input loop's is caught and
  // reported.
  input_thread = std::thread([this] {
    try {
      input_loop();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "simulated desktop: the input road stopped: %s\n", e.what());
    }
  });
  late_thread = std::thread([this] { late_loop(); });
}

Core::~Core() {
  shut_down();
}

void Core::shut_down() {
  {
    std::lock_guard lock(mutex);
    // A second call, such as the destructor's after Desktop has already shut the core down, finds
    // the thread joined and returns.
    if (stopping && !input_thread.joinable()) return;
    stopping = true;
    for (auto& [id, rec] : threads) rec.wake->notify_all();
    // Pending hook calls are marked done so that nobody waits for a procedure that will not run;
    // their result stays 0 unless already set.
    for (auto& call_list : threads)
      for (auto& call : call_list.second.hook_calls) call->done = true;
  }
  input_wake.notify_all();
  hook_done.notify_all();
  input_idle.notify_all();
  late_wake.notify_all();
  // Joined without the mutex, which the loops may need in order to finish. A thread cannot join
  // itself, so if the shutdown runs on one of these two it is detached instead; destroying a
  // joinable std::thread would end the process.
  for (std::thread* thread : {&input_thread, &late_thread}) {
    if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) thread->join();
    if (thread->joinable()) thread->detach();
  }
}

std::int64_t Core::elapsed_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The caller holds the mutex; locking it again here would deadlock. The JSON type keeps insertion
// order, which is what puts "t" first.
void Core::note(Json event) {
  Json entry;
  entry["t"] = elapsed_ms();
  for (auto& [key, value] : event.items()) entry[key] = value;
  if (log.is_open() && !log_closed) {
    // Each entry is one line, and invalid UTF-8 is replaced instead of throwing. Flushing every
    // time keeps the log complete up to a crash.
    log << entry.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    log.flush();
  }
  if (keep_transcript) keep_latest(transcript, std::move(entry));
}

void Core::note_call(const char* name, std::vector<std::int64_t> args, std::int64_t result) {
  if (recording_calls) calls.push_back(Call{name, std::move(args), result});
}

// Goes to the faults list, standard error and the record. The list is not trimmed, unlike the
// transcript.
void Core::fault(const std::string& what) {
  faults.push_back(what);
  std::fprintf(stderr, "simulated desktop: %s\n", what.c_str());
  note({{"event", "fault"}, {"what", what}});
}

}  // namespace detail

using detail::Core;

Desktop::Desktop(DesktopOptions options) {
  std::lock_guard lock(detail::g_mutex);
  // Checked before the private folder is created, so a refused second desktop leaves nothing to
  // remove.
  if (detail::g_test_desktop) throw std::logic_error("a simulated desktop already exists");
  if (options.private_namespace) namespace_dir_ = detail::create_private_namespace();
  core_ = std::make_shared<Core>(std::move(options));
  core_->keep_transcript = true;
  // g_mutex is held from the check to here, so a thread calling current() meanwhile waits and then
  // gets this desktop.
  detail::g_test_desktop = core_;
}

// A view on an existing core: its destructor stops its own script but neither shuts the core down
// nor unregisters it.
Desktop::Desktop(std::shared_ptr<Core> core) : core_(std::move(core)), owner_(false) {}

Desktop::~Desktop() {
  stop_script();
  if (!owner_) return;
  {
    std::lock_guard lock(detail::g_mutex);
    // Unregistered first, so new calls no longer reach this core. The lock is released before
    // shut_down joins the threads, since one of them could be waiting for it in current().
    detail::g_test_desktop.reset();
  }
  core_->shut_down();
  if (!namespace_dir_.empty()) detail::remove_private_namespace(namespace_dir_);
}

const std::filesystem::path& Desktop::namespace_dir() const {
  return namespace_dir_;
}

std::vector<nlohmann::ordered_json> Desktop::transcript() const {
  std::lock_guard lock(core_->mutex);
  return {core_->transcript.begin(), core_->transcript.end()};
}

// An entry without an "event" member is treated as having an empty name.
std::vector<nlohmann::ordered_json> Desktop::transcript(std::string_view event) const {
  std::lock_guard lock(core_->mutex);
  std::vector<nlohmann::ordered_json> out;
  for (const auto& entry : core_->transcript)
    if (entry.value("event", "") == event) out.push_back(entry);
  return out;
}

void Desktop::record_calls(bool on) {
  std::lock_guard lock(core_->mutex);
  core_->recording_calls = on;
}

std::vector<Call> Desktop::calls() const {
  std::lock_guard lock(core_->mutex);
  return core_->calls;
}

std::vector<Call> Desktop::calls(std::string_view name) const {
  std::lock_guard lock(core_->mutex);
  std::vector<Call> out;
  for (const auto& call : core_->calls)
    if (call.name == name) out.push_back(call);
  return out;
}

void Desktop::clear_calls() {
  std::lock_guard lock(core_->mutex);
  core_->calls.clear();
}

std::vector<std::string> Desktop::faults() const {
  std::lock_guard lock(core_->mutex);
  return core_->faults;
}

}  // namespace sim

namespace win {
// Each thread has its own code, and reading it does not reset it.
DWORD GetLastError() {
  return sim::detail::t_last_error;
}
}  // namespace win
