#include "tk/wake.h"

#include <tcl.h>

namespace tk {

struct Waker::Event {
  Tcl_Event header;  // first: Tcl frees the event through it
  Waker* waker;
};

Waker::Waker(std::function<void()> fn)
    : thread_(static_cast<void*>(Tcl_GetCurrentThread())), fn_(std::move(fn)) {
  Tcl_CreateEventSource(&Waker::setup, &Waker::check, this);
}

Waker::~Waker() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  Tcl_DeleteEventSource(&Waker::setup, &Waker::check, this);
  Tcl_DeleteEvents(&Waker::is_mine, this);
}

void Waker::wake() {
  if (pending_.exchange(true)) return;
  std::lock_guard lock(mutex_);
  if (closed_) return;
  Tcl_ThreadAlert(static_cast<Tcl_ThreadId>(thread_));
}

// Counted with the events from outside, as a timer would be: `update idletasks` (window and idle
// events) must not run the callback in the middle of the code that asked for a redraw.
void Waker::setup(void* waker, int flags) {
  if ((flags & TCL_FILE_EVENTS) == 0 || !static_cast<Waker*>(waker)->pending_) return;
  Tcl_Time now{0, 0};
  Tcl_SetMaxBlockTime(&now);
}

void Waker::check(void* data, int flags) {
  auto* waker = static_cast<Waker*>(data);
  if ((flags & TCL_FILE_EVENTS) == 0 || !waker->pending_ || waker->queued_) return;
  auto* event = static_cast<Event*>(static_cast<void*>(Tcl_Alloc(sizeof(Event))));
  event->header.proc = &Waker::run;
  event->header.nextPtr = nullptr;
  event->waker = waker;
  Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
  waker->queued_ = true;
}

int Waker::run(Tcl_Event* event, int flags) {
  if ((flags & TCL_FILE_EVENTS) == 0) return 0;
  Waker* waker = reinterpret_cast<Event*>(event)->waker;
  waker->queued_ = false;
  waker->pending_ = false;
  // A copy: the callback may end the program and with it this waker.
  const std::function<void()> fn = waker->fn_;
  if (fn) fn();
  return 1;
}

int Waker::is_mine(Tcl_Event* event, void* waker) {
  return event->proc == &Waker::run && reinterpret_cast<Event*>(event)->waker == waker ? 1 : 0;
}

}  // namespace tk
