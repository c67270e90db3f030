// Simulated low-level hooks and the road every input event travels: from a queue (filled by
// SendInput and by the tests' physical input) through each hook chain, most recent hook first,
// each procedure run on its installing thread, then on to key state and the focused window.
#include <algorithm>

#include "platform/sim/core.h"

namespace sim::detail {
namespace {

// How long a hook procedure may take before its event passes on without it.
constexpr auto kHookTimeout = std::chrono::seconds(5);
constexpr auto kSettleBound = std::chrono::seconds(20);

thread_local bool t_in_hook_procedure = false;

bool is_alt(win::DWORD vk) {
  return vk == win::VK_MENU || vk == win::VK_LMENU || vk == win::VK_RMENU;
}

void fill_key_call(const Core& core, const InputEvent& event, HookCall& call) {
  const bool alt = core.keys[win::VK_MENU];
  const bool ctrl = core.keys[win::VK_CONTROL];
  bool sys = false;
  if (event.down) {
    sys = !ctrl && (alt || is_alt(event.vk) || event.vk == static_cast<win::DWORD>(win::VK_F10));
  } else {
    sys = !ctrl && alt;
  }
  if (event.down) {
    call.message = sys ? win::WM_SYSKEYDOWN : win::WM_KEYDOWN;
  } else {
    call.message = sys ? win::WM_SYSKEYUP : win::WM_KEYUP;
  }
  call.is_key = true;
  call.key.vkCode = event.vk;
  call.key.scanCode = event.scan;
  call.key.flags = event.key_flags | (event.injected ? win::LLKHF_INJECTED : 0) |
                   ((alt || (event.down && is_alt(event.vk))) && !ctrl ? win::LLKHF_ALTDOWN : 0) |
                   (event.down ? 0 : win::LLKHF_UP);
  call.key.time = event.time;
  call.key.dwExtraInfo = event.extra;
}

void fill_mouse_call(const InputEvent& event, HookCall& call) {
  call.is_key = false;
  call.message = event.mouse_message;
  call.mouse.pt = event.point;
  call.mouse.mouseData = event.mouse_data;
  call.mouse.flags = event.injected ? win::LLMHF_INJECTED : 0;
  call.mouse.time = event.time;
  call.mouse.dwExtraInfo = event.extra;
}

const char* kind_name(const InputEvent& event) {
  if (event.is_key) return "key";
  if (event.mouse_message == win::WM_MOUSEMOVE) return "move";
  if (event.mouse_message == win::WM_MOUSEWHEEL || event.mouse_message == win::WM_MOUSEHWHEEL) return "wheel";
  return "button";
}

}  // namespace

bool inside_hook_procedure() {
  return t_in_hook_procedure;
}

void run_hook_call(Core& core, const std::shared_ptr<HookCall>& call) {
  win::LPARAM result = 0;
  void* record = call->is_key ? static_cast<void*>(&call->key) : static_cast<void*>(&call->mouse);
  struct Inside {
    Inside() { t_in_hook_procedure = true; }
    ~Inside() { t_in_hook_procedure = false; }
  };
  try {
    const Inside inside;
    result = call->procedure(win::HC_ACTION, call->message, reinterpret_cast<win::LPARAM>(record));
  } catch (const std::exception& e) {
    std::lock_guard lock(core.mutex);
    core.fault(std::string("hook procedure threw: ") + e.what());
  } catch (...) {
    std::lock_guard lock(core.mutex);
    core.fault("hook procedure threw");
  }
  std::lock_guard lock(core.mutex);
  call->result = result;
  call->done = true;
  core.hook_done.notify_all();
}

void Core::enqueue_input(InputEvent event) {
  // Stamped when it happens, as Windows stamps input, not when the hooks get round to it.
  if (!event.timed) event.time = std::max(static_cast<win::DWORD>(elapsed_ms()), last_input_time);
  last_input_time = std::max(last_input_time, event.time);
  input_queue.push_back(std::move(event));
  input_wake.notify_all();
}

void Core::input_loop() {
  std::unique_lock lock(mutex);
  for (;;) {
    input_wake.wait(lock, [this] { return stopping || !input_queue.empty(); });
    if (stopping) break;
    InputEvent event = std::move(input_queue.front());
    input_queue.pop_front();
    input_busy = true;
    // A button or the wheel acts where the cursor is when the event comes through, after the
    // moves queued before it.
    if (!event.is_key && event.mouse_message != win::WM_MOUSEMOVE) event.point = cursor;

    const int kind = event.is_key ? win::WH_KEYBOARD_LL : win::WH_MOUSE_LL;
    std::vector<Hook> chain;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
      if (it->kind == kind) chain.push_back(*it);
    bool swallowed = false;
    for (const Hook& hook : chain) {
      const bool installed =
          std::any_of(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook.handle; });
      ThreadRec* rec = existing_thread(hook.thread);
      if (!installed || rec == nullptr) continue;
      auto call = std::make_shared<HookCall>();
      call->procedure = hook.procedure;
      if (event.is_key) {
        fill_key_call(*this, event, *call);
      } else {
        fill_mouse_call(event, *call);
      }
      rec->hook_calls.push_back(call);
      wake_thread(*rec);
      const bool answered = hook_done.wait_for(lock, kHookTimeout, [&] { return call->done || stopping; });
      if (stopping) break;
      if (!answered) {
        if (ThreadRec* still = existing_thread(hook.thread)) std::erase(still->hook_calls, call);
        fault("a hook procedure did not answer in time; the event passed it");
        continue;
      }
      if (call->result != 0) {
        swallowed = true;
        break;
      }
    }
    if (stopping) break;

    note({{"event", "input"},
          {"source", event.injected ? "injected" : "physical"},
          {"kind", kind_name(event)},
          {"vk", event.vk},
          {"button", event.button},
          {"down", event.down},
          {"extra", event.extra},
          {"swallowed", swallowed},
          {"x", event.is_key ? cursor.x : event.point.x},
          {"y", event.is_key ? cursor.y : event.point.y},
          {"delta", event.wheel}});
    if (!swallowed) {
      apply_key_state(event);
      if (event.is_key) deliver_key(event, lock);
    }
    input_busy = false;
    if (input_queue.empty()) input_idle.notify_all();
  }
  input_busy = false;
  input_idle.notify_all();
}

}  // namespace sim::detail

namespace win {

using sim::detail::current;
using sim::detail::Hook;
using sim::detail::set_last_error;
using sim::detail::this_thread_id;

HHOOK SetWindowsHookExW(int hook_kind, HOOKPROC procedure, HINSTANCE module, DWORD thread_id) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  HHOOK handle = nullptr;
  if (core->hook_refusal) {
    set_last_error(*core->hook_refusal);
  } else if (hook_kind != WH_KEYBOARD_LL && hook_kind != WH_MOUSE_LL) {
    set_last_error(ERROR_INVALID_PARAMETER);  // the only kinds modelled
  } else if (procedure == nullptr) {
    set_last_error(ERROR_INVALID_PARAMETER);
  } else if (thread_id != 0) {
    set_last_error(1429);  // ERROR_GLOBAL_ONLY_HOOK: low-level hooks serve the whole desktop
  } else {
    core->next_hook += 4;
    handle = to_handle(core->next_hook);
    const DWORD me = this_thread_id();
    core->thread_rec(me);
    core->hooks.push_back(Hook{handle, hook_kind, procedure, me});
  }
  core->note_call("SetWindowsHookExW",
                  {hook_kind, static_cast<std::int64_t>(handle_value(module)), thread_id},
                  static_cast<std::int64_t>(handle_value(handle)));
  return handle;
}

// Each hook of the chain is called by the desktop in turn, so passing on is the default.
LPARAM CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
  return 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const auto removed = std::erase_if(core->hooks, [hook](const Hook& h) { return h.handle == hook; });
  if (removed == 0) set_last_error(ERROR_INVALID_HOOK_HANDLE);
  core->input_idle.notify_all();  // settle() no longer waits for this thread's messages
  core->note_call("UnhookWindowsHookEx", {static_cast<std::int64_t>(handle_value(hook))}, removed != 0);
  return removed != 0;
}

}  // namespace win

namespace sim {

bool Desktop::settle() {
  std::unique_lock lock(core_->mutex);
  const win::DWORD me = detail::this_thread_id();
  // A hook thread's messages count as input still on its way: what a procedure leaves for its
  // loop (keys to send) is part of the event it decided.
  const auto hook_threads_quiet = [this, me] {
    for (const detail::Hook& hook : core_->hooks) {
      const detail::ThreadRec* rec = core_->existing_thread(hook.thread);
      if (rec != nullptr && rec->id != me && (!rec->queue.empty() || rec->handling)) return false;
    }
    return true;
  };
  return core_->input_idle.wait_for(lock, detail::kSettleBound, [&] {
    return core_->stopping || (core_->input_queue.empty() && !core_->input_busy && hook_threads_quiet());
  });
}

void Desktop::refuse_hooks(std::optional<win::DWORD> error_code) {
  std::lock_guard lock(core_->mutex);
  core_->hook_refusal = error_code;
}

void Desktop::fail_next_get_message(win::DWORD thread) {
  std::lock_guard lock(core_->mutex);
  core_->thread_rec(thread).fail_next_get_message = true;
}

std::size_t Desktop::hook_count(int kind) const {
  std::lock_guard lock(core_->mutex);
  return static_cast<std::size_t>(std::count_if(core_->hooks.begin(), core_->hooks.end(),
                                                [kind](const auto& h) { return h.kind == kind; }));
}

}  // namespace sim
