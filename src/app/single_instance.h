// One running instance per logon: a named mutex marks it, a named event lets a later start ask
// it to show its settings window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/winapi_types.h"

namespace app {

inline constexpr std::u16string_view SINGLE_INSTANCE_MUTEX = u"Local\\Revivov.SingleInstance";
inline constexpr std::u16string_view SINGLE_INSTANCE_EVENT = u"Local\\Revivov.ShowSettings";

// How long close waits for the listener thread before abandoning it.
inline constexpr int LISTENER_JOIN_TIMEOUT_MS = 500;

}  // namespace app

class SingleInstanceGuard {
 public:
  SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
  ~SingleInstanceGuard();

  // True when no other instance exists. Also true when the mutex cannot be created for a
  // reason other than another instance.
  bool acquire();
  // Sets the shared event, so that the running instance shows its settings window. False when
  // the event could not be opened or set; signal_call and signal_error then name the failing
  // call and its code.
  bool signal_existing();
  // Starts the listener thread (acquired guards only); on_signal runs on that thread, once per
  // setting of the event, and must return quickly.
  void start_listener(std::function<void()> on_signal);
  // Stops the listener (waiting at most LISTENER_JOIN_TIMEOUT_MS), releases and closes the
  // handles. Safe to call more than once.
  void close();

  // Written by acquire and close on the owning thread.
  win::HANDLE mutex = nullptr;
  win::HANDLE event = nullptr;
  bool acquired = false;
  const char* signal_call = "";
  win::DWORD signal_error = 0;

  // Shared with the listener thread.
  struct Listener;

 private:
  std::shared_ptr<Listener> listener_;
};
