#include "app/single_instance.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "app/startup.h"
#include "platform/winapi.h"

// The listener thread's state, kept alive by the thread itself so that an abandoned thread
// never touches a destroyed guard.
struct SingleInstanceGuard::Listener {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;
  std::thread thread;
};

namespace {

// Both objects carry the user's own descriptor at medium integrity: an elevated instance's
// default one would keep the same user's unelevated start from signalling it.
win::HANDLE create_show_settings_event() {
  const win::SameUserSecurity security;
  return win::CreateEventW(security.attributes(), 0, 0, app::SINGLE_INSTANCE_EVENT.data());
}

void listen(const std::shared_ptr<SingleInstanceGuard::Listener>& state, win::HANDLE event,
            const std::function<void()>& on_signal) noexcept {
  try {
    while (!state->stop) {
      const win::DWORD result = win::WaitForSingleObject(event, win::INFINITE);
      if (state->stop) break;
      if (result == win::WAIT_OBJECT_0) {
        try {
          on_signal();
        } catch (const std::exception& e) {
          app::log_event(std::string("single instance signal failed: ") + e.what());
        } catch (...) {
          app::log_event("single instance signal failed: unknown error");
        }
      } else if (result == win::WAIT_FAILED) {
        // A handle that no longer waits would spin; nothing more can arrive through it.
        break;
      }
    }
  } catch (...) {
    // Nothing may leave a thread's entry.
  }
  std::lock_guard lock(state->mutex);
  state->ended = true;
  state->ended_cv.notify_all();
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard() : listener_(std::make_shared<Listener>()) {}

SingleInstanceGuard::~SingleInstanceGuard() {
  close();
}

bool SingleInstanceGuard::acquire() {
  win::DWORD error = 0;
  {
    const win::SameUserSecurity security;
    mutex = win::CreateMutexW(security.attributes(), 0, app::SINGLE_INSTANCE_MUTEX.data());
    error = win::GetLastError();
  }
  // An instance running elevated makes the unelevated creation fail with "access denied":
  // that, too, means another instance exists.
  const bool other_exists =
      error == win::ERROR_ALREADY_EXISTS || (mutex == nullptr && error == win::ERROR_ACCESS_DENIED);
  event = create_show_settings_event();
  acquired = !other_exists;
  return acquired;
}

bool SingleInstanceGuard::signal_existing() {
  win::HANDLE handle = event != nullptr ? event : create_show_settings_event();
  if (handle == nullptr) {
    signal_error = win::GetLastError();
    signal_call = "CreateEventW";
    return false;
  }
  const bool set = win::SetEvent(handle) != 0;
  signal_error = set ? 0 : win::GetLastError();
  signal_call = set ? "" : "SetEvent";
  if (handle != event) win::CloseHandle(handle);
  return set;
}

void SingleInstanceGuard::start_listener(std::function<void()> on_signal) {
  if (!acquired || event == nullptr) return;
  if (listener_->thread.joinable()) return;  // one listener per guard
  listener_ = std::make_shared<Listener>();
  listener_->thread = std::thread(listen, listener_, event, std::move(on_signal));
}

void SingleInstanceGuard::close() {
  std::shared_ptr<Listener> state = listener_;
  state->stop = true;
  if (event != nullptr) win::SetEvent(event);
  if (state->thread.joinable()) {
    std::unique_lock lock(state->mutex);
    const bool ended = state->ended_cv.wait_for(
        lock, std::chrono::milliseconds(app::LISTENER_JOIN_TIMEOUT_MS), [&] { return state->ended; });
    lock.unlock();
    if (ended) {
      state->thread.join();
    } else {
      state->thread.detach();  // abandoned; it owns its state and ends with the process
    }
  }
  if (mutex != nullptr && acquired) win::ReleaseMutex(mutex);
  if (event != nullptr) win::CloseHandle(event);
  if (mutex != nullptr) win::CloseHandle(mutex);
  event = nullptr;
  mutex = nullptr;
  acquired = false;
}
