// Simulated kernel objects. Named ones work between real processes: each object is a lock
// file that every holder keeps a shared flock on (so "already exists" means another holder is
// there), an event adds a state file and a FIFO through which SetEvent wakes the waiters.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "config/errors.h"
#include "platform/sim/core.h"
#include "platform/sim/named_objects.h"

namespace sim::detail {
namespace {

// Gives the simulated desktop its Windows mutexes and events: unnamed ones live in memory, named
// ones in files that separate processes can open. CreateMutexW and CreateEventW go through create,
// which makes or opens the object and publishes it in g_objects under a fresh handle; later calls
// look that handle up and hold a shared reference while they work. For named objects a brief
// exclusive flock on the folder orders creation against removal, while the flock on the object's
// own file shows who still holds it. The folder follows REVIVOV_SIM_NAMESPACE, which
// create_private_namespace points at a private one.
enum class Kind { mutex, event };

struct KernelObject {
  Kind kind = Kind::event;
  bool named = false;
  std::string base;  // path without suffix, for a named object
  // The three descriptors stay -1 in an unnamed object, and a named mutex uses lock_fd alone.
  int lock_fd = -1;
  int state_fd = -1;
  int fifo_fd = -1;
  bool manual_reset = false;
  // Unnamed events keep their state here.
  std::mutex m;
  std::condition_variable cv;
  bool signalled = false;
  // Atomic because CreateMutexW and ReleaseMutex touch it without holding m. It belongs to this
  // process's object and is not written to the files, so other processes cannot see it.
  std::atomic<win::DWORD> owner{0};  // the thread that owns a mutex

  ~KernelObject();
};

// Guards the handle table and the counter below, not the objects themselves.
std::mutex g_objects_mutex;
std::map<std::uint64_t, std::shared_ptr<KernelObject>> g_objects;
std::uint64_t g_next_handle = 0x70000;
std::optional<std::string> g_inherited_namespace;  // put back when a test's desktop goes

// Exclusive lock on a folder for the length of a scope. Creating and removing named objects both
// take it, so neither sees the other's files half made or half deleted.
class GuardLock {
 public:
  explicit GuardLock(const std::filesystem::path& dir) {
    fd_ = ::open((dir / "create.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~GuardLock() {
    // Closing the descriptor also drops the flock, so no explicit unlock is needed.
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

KernelObject::~KernelObject() {
  if (!named) return;
  // Held until the destructor ends. Without it another process could open the lock file between
  // the last-holder test and the unlinks, and would then hold a file that no later opener can find
  // by name.
  GuardLock guard(std::filesystem::path(base).parent_path());
  if (fifo_fd >= 0) ::close(fifo_fd);
  if (state_fd >= 0) ::close(state_fd);
  if (lock_fd >= 0) {
    ::flock(lock_fd, LOCK_UN);
    // The exclusive lock is granted only when no other open of the file holds its shared lock;
    // LOCK_NB makes a refusal immediate instead of waiting for the other holders to leave.
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {  // the last holder: the object is gone
      ::unlink((base + ".state").c_str());
      ::unlink((base + ".fifo").c_str());
      ::unlink((base + ".lock").c_str());
    }
    ::close(lock_fd);
  }
}

// Turns an object name into a file name, byte by byte. A slash or backslash becomes an escape, so
// a name cannot lead out of the folder: "Local\App" gives "Local_5cApp". The underscore is escaped
// too, as "_5f", which keeps different names from meeting in one file.
std::string encode(const std::string& name) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Creates the folder if needed and accepts an existing one only when this user owns it and nobody
// else has access. Just the last path component is created, so the parent must exist.
std::filesystem::path checked_private_dir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw OsError("cannot create " + dir.string(), "mkdir", static_cast<std::uint32_t>(errno));
  struct stat info {};
  // lstat does not follow a symbolic link, so a link fails the directory test. The mask covers the
  // group and other bits: mode 0755 leaves 0055 and is refused, 0700 leaves 0 and passes.
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0)
    throw OsError("refusing the shared folder " + dir.string() + ": not a private folder of this user");
  return dir;
}

// Returns a shared reference, so the object outlives a CloseHandle made by another thread while
// the caller uses it.
std::shared_ptr<KernelObject> find(win::HANDLE handle) {
  std::lock_guard lock(g_objects_mutex);
  auto it = g_objects.find(win::handle_value(handle));
  return it == g_objects.end() ? nullptr : it->second;
}

win::HANDLE publish(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(g_objects_mutex);
  // Stepping before use makes the first handle 0x70004. The counter only grows, so a closed
  // handle's value does not come back for a newer object.
  g_next_handle += 4;
  g_objects[g_next_handle] = std::move(object);
  return win::to_handle(g_next_handle);
}

// Opens or creates the named object; sets existed. Null on failure (errno-based reason).
std::shared_ptr<KernelObject> open_named(Kind kind, const std::string& name, bool manual_reset, bool initial,
                                         bool* existed) {
  const std::filesystem::path dir = namespace_dir();
  GuardLock guard(dir);
  if (!guard.ok()) return nullptr;
  auto object = std::make_shared<KernelObject>();
  object->kind = kind;
  object->named = true;
  // The prefix keeps the kinds apart: a mutex and an event of the same name are two objects with
  // separate files.
  object->base = (dir / ((kind == Kind::mutex ? "m-" : "e-") + encode(name))).string();
  // An flock belongs to one open of the file, not to the process, so a second create of the same
  // name within this process also finds the lock taken and reports an existing object.
  object->lock_fd = ::open((object->base + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (object->lock_fd < 0) return nullptr;
  *existed = ::flock(object->lock_fd, LOCK_EX | LOCK_NB) != 0;
  if (kind == Kind::event) {
    // A process that died lost its flock but left its files behind. The first holder therefore
    // replaces the FIFO, which discards stale wake-ups, and writes the state afresh below.
    if (!*existed) {
      ::unlink((object->base + ".fifo").c_str());
      if (::mkfifo((object->base + ".fifo").c_str(), 0600) != 0) return nullptr;
    }
    object->state_fd = ::open((object->base + ".state").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // Opening for both reading and writing keeps the open from waiting for a peer. O_NONBLOCK lets
    // SetEvent carry on when the pipe is full and lets the waiter's drain loop end when it is
    // empty.
    object->fifo_fd = ::open((object->base + ".fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (object->state_fd < 0 || object->fifo_fd < 0) return nullptr;
    if (!*existed) {
      // Byte 0 is the signal and byte 1 the reset mode. SetEvent and take_named_signal rewrite
      // byte 0 alone, so the mode stays as the creator chose it.
      const char state[2] = {static_cast<char>(initial ? 1 : 0), static_cast<char>(manual_reset ? 1 : 0)};
      if (::pwrite(object->state_fd, state, 2, 0) != 2) return nullptr;
    }
    // Read back even by the creator. For an existing event the stored mode wins over the
    // manual_reset argument.
    char state[2] = {0, 0};
    if (::pread(object->state_fd, state, 2, 0) == 2) object->manual_reset = state[1] != 0;
  }
  ::flock(object->lock_fd, LOCK_SH);
  return object;
}

// Takes the signal of a named event when it is set; true when it was.
bool take_named_signal(KernelObject& object) {
  ::flock(object.state_fd, LOCK_EX);
  char state = 0;
  bool taken = false;
  if (::pread(object.state_fd, &state, 1, 0) == 1 && state != 0) {
    taken = true;
    // An auto-reset event is cleared under the same file lock as the read, so two processes cannot
    // both take one signal. A manual-reset event stays set.
    if (!object.manual_reset) {
      state = 0;
      (void)::pwrite(object.state_fd, &state, 1, 0);
    }
  }
  ::flock(object.state_fd, LOCK_UN);
  return taken;
}

win::HANDLE create(Kind kind, win::LPCWSTR name, bool manual_reset, bool initial) {
  // A null name and an empty one both mean an unnamed object.
  const std::string text = name != nullptr ? win::from_utf16(name) : std::string();
  {
    auto core = current();
    std::lock_guard lock(core->mutex);
    // Failures planted by fail_kernel_object are keyed by name alone, so they hit mutexes and
    // events alike. The entry stays in place and fails each later attempt too.
    if (auto it = core->kernel_object_failures.find(text);
        !text.empty() && it != core->kernel_object_failures.end()) {
      set_last_error(it->second);
      return nullptr;
    }
  }
  std::shared_ptr<KernelObject> object;
  bool existed = false;
  if (text.empty()) {
    object = std::make_shared<KernelObject>();
    object->kind = kind;
    object->manual_reset = manual_reset;
    object->signalled = initial;
  } else {
    try {
      object = open_named(kind, text, manual_reset, initial, &existed);
    } catch (const OsError&) {
      // A refused or uncreatable folder ends in the same ERROR_ACCESS_DENIED as a failed open, so
      // no C++ exception of this kind leaves the Windows-style call.
      object = nullptr;
    }
    if (!object) {
      set_last_error(win::ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  win::HANDLE handle = publish(object);
  // Set on success as well, because the last error is how a caller learns that the object was
  // already there.
  set_last_error(existed ? win::ERROR_ALREADY_EXISTS : win::ERROR_SUCCESS);
  return handle;
}

}  // namespace

std::filesystem::path user_namespace_dir() {
  // The runtime folder is used only if it exists and belongs to this user; otherwise the folder is
  // under /tmp with the user id in its name, such as /tmp/revivov-1000.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0) {
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
      return checked_private_dir(std::filesystem::path(runtime) / "revivov-sim");
  }
  return checked_private_dir("/tmp/revivov-" + std::to_string(::getuid()));
}

std::filesystem::path namespace_dir() {
  // Read at each call, so a changed variable affects the next named object, while open ones keep
  // the path in base.
  if (const char* dir = std::getenv("REVIVOV_SIM_NAMESPACE"); dir != nullptr && *dir != 0)
    return checked_private_dir(dir);
  return user_namespace_dir();
}

std::filesystem::path create_private_namespace() {
  // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards. It
  // creates the folder with mode 0700, which checked_private_dir demands later.
  std::string pattern = (user_namespace_dir() / "ns-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw OsError("cannot create a folder in " + user_namespace_dir().string(), "mkdtemp",
                  static_cast<std::uint32_t>(errno));
  const char* inherited = std::getenv("REVIVOV_SIM_NAMESPACE");
  // Copied into a string because the setenv below may invalidate the pointer from getenv. There is
  // one slot, so create and remove calls must pair up without nesting.
  g_inherited_namespace = inherited != nullptr ? std::optional<std::string>(inherited) : std::nullopt;
  ::setenv("REVIVOV_SIM_NAMESPACE", pattern.c_str(), 1);
  return pattern;
}

void remove_private_namespace(const std::filesystem::path& dir) {
  if (g_inherited_namespace) {
    ::setenv("REVIVOV_SIM_NAMESPACE", g_inherited_namespace->c_str(), 1);
  } else {
    ::unsetenv("REVIVOV_SIM_NAMESPACE");
  }
  // Cleanup is best effort: the error code overload keeps a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace sim::detail

namespace win {

using sim::detail::Kind;
using sim::detail::set_last_error;

HANDLE CreateMutexW(void*, BOOL initial_owner, LPCWSTR name) {
  HANDLE handle = sim::detail::create(Kind::mutex, name, false, false);
  const DWORD error = GetLastError();
  // An existing mutex is not handed to the caller, whatever initial_owner says: ReleaseMutex on
  // that handle then fails with ERROR_NOT_OWNER.
  if (handle != nullptr && initial_owner && error != ERROR_ALREADY_EXISTS)
    sim::detail::find(handle)->owner = sim::detail::this_thread_id();
  set_last_error(error);
  return handle;
}

HANDLE CreateEventW(void*, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  return sim::detail::create(Kind::event, name, manual_reset != 0, initial_state != 0);
}

BOOL SetEvent(HANDLE event) {
  auto object = sim::detail::find(event);
  if (!object || object->kind != Kind::event) {
    set_last_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!object->named) {
    std::lock_guard lock(object->m);
    object->signalled = true;
    // Wakes every waiter even for an auto-reset event; the first to get the mutex clears
    // signalled, and the rest find their condition false and sleep on.
    object->cv.notify_all();
    return 1;
  }
  ::flock(object->state_fd, LOCK_EX);
  // The state is written before the FIFO byte, so a waiter woken by that byte can already read the
  // new state.
  const char set = 1;
  const bool written = ::pwrite(object->state_fd, &set, 1, 0) == 1;
  ::flock(object->state_fd, LOCK_UN);
  (void)::write(object->fifo_fd, "!", 1);  // a full pipe already holds a wake-up
  if (!written) set_last_error(ERROR_ACCESS_DENIED);
  return written ? 1 : 0;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  auto object = sim::detail::find(handle);
  if (!object || object->kind != Kind::event) {
    set_last_error(ERROR_INVALID_HANDLE);  // waits on mutexes are not modelled
    return WAIT_FAILED;
  }
  // Fixed once, so wake-ups that bring no signal do not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  if (!object->named) {
    std::unique_lock lock(object->m);
    auto ready = [&] { return object->signalled; };
    if (timeout_ms == INFINITE) {
      object->cv.wait(lock, ready);
    } else if (!object->cv.wait_until(lock, deadline, ready)) {
      return WAIT_TIMEOUT;
    }
    if (!object->manual_reset) object->signalled = false;
    return WAIT_OBJECT_0;
  }
  for (;;) {
    // The state file decides and the FIFO only wakes. Testing first also lets a timeout of 0 take
    // a signal that is already set.
    if (sim::detail::take_named_signal(*object)) return WAIT_OBJECT_0;
    int wait_ms = -1;
    if (timeout_ms != INFINITE) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      // The remainder is cut to whole milliseconds, so less than one counts as expired.
      if (left <= 0) return WAIT_TIMEOUT;
      wait_ms = static_cast<int>(left);
    }
    pollfd poll_fd{object->fifo_fd, POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, wait_ms);
    // An interrupted poll is no failure: the loop tests the state again and works out the
    // remaining time.
    if (ready < 0 && errno != EINTR) {
      set_last_error(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    char drain[64];
    // Emptied before the state is tested again; left-over bytes would make the next poll return at
    // once and the loop spin.
    while (::read(object->fifo_fd, drain, sizeof drain) > 0) {
    }
  }
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = sim::detail::find(mutex);
  if (!object || object->kind != Kind::mutex) {
    set_last_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (object->owner != sim::detail::this_thread_id()) {
    set_last_error(ERROR_NOT_OWNER);
    return 0;
  }
  object->owner = 0;
  return 1;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<sim::detail::KernelObject> object;
  {
    std::lock_guard lock(sim::detail::g_objects_mutex);
    auto it = sim::detail::g_objects.find(handle_value(handle));
    if (it != sim::detail::g_objects.end()) {
      // Moved out so that the destructor, which may wait for the folder lock and delete files,
      // runs after g_objects_mutex is released.
      object = std::move(it->second);
      sim::detail::g_objects.erase(it);
    }
  }
  if (!object) {
    set_last_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  return 1;  // the object goes with its last reference (a wait in progress keeps it)
}

// The simulated desktop runs in a real process, whose heap is the C library's.
void release_free_heap() {
  // Asks the C library to return free heap memory to the system, keeping no extra padding at the
  // top.
  malloc_trim(0);
}

}  // namespace win

namespace sim {

void Desktop::fail_kernel_object(const std::string& name, win::DWORD error_code) {
  // The same mutex that create holds while it looks the name up. A second call for a name replaces
  // its error code.
  std::lock_guard lock(core_->mutex);
  core_->kernel_object_failures[name] = error_code;
}

}  // namespace sim
