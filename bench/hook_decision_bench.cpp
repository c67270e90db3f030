// The decisions the hook procedures wait for, on every key and every mouse move of the desktop:
// each call is timed on its own, and the median and 99th percentile are reported (p50_ns,
// p99_ns) beside Google Benchmark's mean, and the heap allocations per decision
// (allocs_per_decision, counted on the deciding thread by the replaced operator new below: a
// hook procedure must not wait on the heap). Off Windows it runs on the simulated desktop, whose
// key state stands in for GetAsyncKeyState. What a decision leaves due (keys to send) is the work
// of the hook thread's loop, after the procedure: it is no part of a decision and is not counted.
// The BM_HookPath_ runs add the application's posting to the decision, on a hook thread of their
// own: the event goes through the callback gate into the App event queue, whose wake alerts the
// benchmark's thread, the user-interface thread blocked in Tcl's event loop, which drains it
// outside the count. Under AddressSanitizer its allocator hooks also count every block of the C
// heap (mallocs_per_decision), Tcl's included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "controller/app_event_queue.h"
#include "platform/winapi.h"
#include "tk/interp.h"
#include "tk/wake.h"
#include "triggers/callback_gate.h"
#include "triggers/hook_state.h"
#include "triggers/hotkey_listener.h"
#include "triggers/key_hold.h"
#include "triggers/mouse_button_listener.h"
#include "triggers/overlay_keyboard_listener.h"

#include <tcl.h>

#include <thread>

#ifdef _WIN32
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define REVIVOV_COUNT_C_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REVIVOV_COUNT_C_HEAP 1
#endif
#endif
#ifdef REVIVOV_COUNT_C_HEAP
// AddressSanitizer's allocator hooks (its sanitizer/allocator_interface.h, which GCC does not ship).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

// GCC, inlining the replaced operators below, sees a block from operator new go to free and warns
// of a mismatch; they pair malloc with free themselves.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Per thread: the simulated desktop's own threads (its input road) allocate as they like.
thread_local long long t_allocations = 0;
thread_local long long t_c_heap_blocks = 0;  // every malloc-family block, where counted

#ifdef REVIVOV_COUNT_C_HEAP
void count_c_heap_block(const volatile void*, std::size_t) {
  ++t_c_heap_blocks;
}
void count_c_heap_free(const volatile void*) {}
const bool c_heap_counted =
    __sanitizer_install_malloc_and_free_hooks(count_c_heap_block, count_c_heap_free) != 0;
#endif

// The Windows C runtime has no aligned_alloc; its aligned blocks go back through _aligned_free.
#ifdef _WIN32
void* aligned_block(std::size_t alignment, std::size_t size) {
  return _aligned_malloc(size, alignment);
}
void free_aligned_block(void* p) {
  _aligned_free(p);
}
#else
void* aligned_block(std::size_t alignment, std::size_t size) {
  return std::aligned_alloc(alignment, size);
}
void free_aligned_block(void* p) {
  std::free(p);
}
#endif
}  // namespace

void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  ++t_allocations;
  const auto alignment = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = aligned_block(alignment, rounded == 0 ? alignment : rounded)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return ::operator new(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  free_aligned_block(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  free_aligned_block(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  free_aligned_block(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  free_aligned_block(p);
}

namespace {

// What the application's predicates read: atomic flags and the published snapshot.
struct Published {
  std::atomic<bool> visible{false};
  std::atomic<bool> capture_paused{false};
  triggers::PublishedHookState state;
  bool capturing() const { return visible.load() && !capture_paused.load(); }
};

Published& published() {
  static Published p;
  return p;
}

// Times and counts calls on the thread that makes them: the allocations (and, where counted, the
// C heap blocks) of each call, and its time for the median and the 99th percentile.
class CallMeasure {
 public:
  CallMeasure() { samples_.reserve(1 << 20); }
  template <typename Call>
  void measure(Call call) {
    const long long allocations_before = t_allocations;
    const long long c_heap_before = t_c_heap_blocks;
    const auto start = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
    } else {
      benchmark::DoNotOptimize(call());
    }
    const auto end = std::chrono::steady_clock::now();
    allocations_ += t_allocations - allocations_before;
    c_heap_blocks_ += t_c_heap_blocks - c_heap_before;
    if (samples_.size() < samples_.capacity())
      samples_.push_back(std::chrono::duration<double, std::nano>(end - start).count());
  }
  void report(benchmark::State& state) {
    const auto per_call = [&](long long count) {
      return static_cast<double>(count) /
             static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["allocs_per_decision"] = per_call(allocations_);
#ifdef REVIVOV_COUNT_C_HEAP
    if (c_heap_counted) state.counters["mallocs_per_decision"] = per_call(c_heap_blocks_);
#endif
    if (samples_.empty()) return;
    std::sort(samples_.begin(), samples_.end());
    state.counters["p50_ns"] = samples_[samples_.size() / 2];
    state.counters["p99_ns"] = samples_[samples_.size() * 99 / 100];
  }

 private:
  std::vector<double> samples_;
  long long allocations_ = 0;
  long long c_heap_blocks_ = 0;
};

// Times each call of `decide` and reports the median, the 99th percentile and the allocations
// per call. `between` runs after each call, neither timed nor counted: it puts the state back
// for the next call (Google Benchmark's mean includes it; p50_ns and p99_ns do not).
template <typename Decide, typename Between>
void run_timed(benchmark::State& state, Decide decide, Between between) {
  CallMeasure measure;
  benchmark::DoNotOptimize(decide());  // first-use statics are made before counting
  between();
  // Counted around each call only: the benchmark's own loop takes C heap blocks now and then.
  for (auto _ : state) {
    measure.measure(decide);
    between();
  }
  measure.report(state);
}

template <typename Decide>
void run_timed(benchmark::State& state, Decide decide) {
  run_timed(state, decide, [] {});
}

triggers::HotkeyListener& hotkey_listener() {
  static triggers::HotkeyListener listener([] {}, [](const std::string&) {},
                                           [] { return published().capturing(); },
                                           [](const triggers::CapturedKey&) {});
  return listener;
}

constexpr int kCtrlAlt = win::MOD_CONTROL | win::MOD_ALT;

// A letter with the overlay closed: the commonest key event of the desktop.
void BM_HotkeyDecision_OtherKey(benchmark::State& state) {
  auto& listener = hotkey_listener();
  run_timed(state, [&] {
    return listener.handle_keyboard_event(win::WM_KEYDOWN, 'A', 30, 0, win::VK_SPACE, kCtrlAlt);
  });
}
BENCHMARK(BM_HotkeyDecision_OtherKey);

// The trigger's key without its modifiers: the held modifiers are read (five key states).
void BM_HotkeyDecision_TriggerKeyNoMatch(benchmark::State& state) {
  auto& listener = hotkey_listener();
  run_timed(state, [&] {
    return listener.handle_keyboard_event(win::WM_KEYDOWN, win::VK_SPACE, 57, 0, win::VK_SPACE, kCtrlAlt);
  });
}
BENCHMARK(BM_HotkeyDecision_TriggerKeyNoMatch);

// A key-up on the normal path.
void BM_HotkeyDecision_KeyUp(benchmark::State& state) {
  auto& listener = hotkey_listener();
  run_timed(state, [&] {
    return listener.handle_keyboard_event(win::WM_KEYUP, 'A', 30, win::LLKHF_UP, win::VK_SPACE, kCtrlAlt);
  });
}
BENCHMARK(BM_HotkeyDecision_KeyUp);

// The hotkey run's decision as its procedure asks it: the verdict and whether work is due.
struct HotkeyRun {
  triggers::HotkeyListener::Callbacks callbacks;
  std::function<double()> clock = triggers::monotonic_seconds;
  triggers::HotkeyKeyState state;
  triggers::ParsedHotkey trigger{kCtrlAlt, win::VK_SPACE};

  HotkeyRun() {
    callbacks.on_hotkey = [] {};
    callbacks.is_overlay_active = [] { return published().capturing(); };
    // The user holds Ctrl and Alt: the run has seen them go down.
    decide(win::WM_KEYDOWN, win::VK_LCONTROL);
    decide(win::WM_KEYDOWN, win::VK_LMENU);
  }
  triggers::HookVerdict decide(win::WPARAM message, win::DWORD vk) {
    const triggers::KeyRecord key{message, vk, 0, message == win::WM_KEYUP ? win::LLKHF_UP : 0, 0};
    const bool swallow = triggers::decide_hotkey_event(callbacks, clock, state, key, trigger);
    return triggers::HookVerdict{swallow, triggers::hotkey_work_due(callbacks, state)};
  }
};

// The trigger pressed: swallowed, reported, and the release of Ctrl and Alt left due. Between
// presses the owner handles the press (so no transition window stays open), the trigger's
// key-up passes the hook and the due release is dropped unsent.
void BM_HotkeyDecision_TriggerPress(benchmark::State& state) {
  HotkeyRun run;
  long long missed = 0;
  run_timed(
      state,
      [&] {
        const triggers::HookVerdict verdict = run.decide(win::WM_KEYDOWN, win::VK_SPACE);
        missed += verdict.swallow && verdict.work_due ? 0 : 1;
        return verdict.work_due;
      },
      [&] {
        run.callbacks.presses->handled = run.callbacks.presses->reported.load();
        run.decide(win::WM_KEYUP, win::VK_SPACE);
        run.state.release_due = 0;
      });
  if (missed != 0) state.SkipWithError("a press did not match the trigger");
}
BENCHMARK(BM_HotkeyDecision_TriggerPress);

// A letter typed while a choice is on its way: the hotkey hook's decision holds it. Now and then
// a fresh hold is begun, out of the count (a release would type the held keys on Windows).
void BM_HotkeyDecision_HeldKeyTaken(benchmark::State& state) {
  HotkeyRun run;
  const auto fresh_hold = [&] {
    run.callbacks.key_hold = std::make_shared<triggers::KeyHold>();
    run.callbacks.key_hold->begin();
  };
  fresh_hold();
  bool down = true;
  int taken = 0;
  long long missed = 0;
  run_timed(
      state,
      [&] {
        const triggers::HookVerdict verdict = run.decide(down ? win::WM_KEYDOWN : win::WM_KEYUP, 'A');
        missed += verdict.swallow ? 0 : 1;
        return verdict.swallow;
      },
      [&] {
        down = !down;
        if (++taken < 512) return;
        taken = 0;
        fresh_hold();
      });
  if (missed != 0) state.SkipWithError("a key was not held");
}
BENCHMARK(BM_HotkeyDecision_HeldKeyTaken);

// The overlay keyboard hook with the overlay closed: one predicate call.
void BM_OverlayKeyboardDecision_OverlayClosed(benchmark::State& state) {
  static triggers::OverlayKeyboardListener listener(
      [] { return published().capturing(); }, [](const triggers::CapturedKey&) {}, [](const std::string&) {});
  run_timed(state, [&] { return listener.handle_keyboard_event(win::WM_KEYDOWN, 'A', 30, 0, 0); });
}
BENCHMARK(BM_OverlayKeyboardDecision_OverlayClosed);

triggers::MouseButtonListener& mouse_listener() {
  static triggers::MouseButtonListener listener(
      [](const std::string&, win::POINT) {}, [](const std::string&) {},
      [](std::string_view trigger) { return published().state.load()->configured_trigger == trigger; },
      [](const std::string&, win::POINT) {},
      [](std::string_view name) {
        return published().state.load()->right_hold_mode && name == "mouse_right_down";
      });
  return listener;
}

// A mouse move: no name, so no predicate and no callback.
void BM_MouseDecision_Move(benchmark::State& state) {
  auto& listener = mouse_listener();
  run_timed(state, [&] { return listener.handle_mouse_event(win::WM_MOUSEMOVE, 0, 0, 0); });
}
BENCHMARK(BM_MouseDecision_Move);

// A middle press (for comparison): both predicates read the snapshot, the trigger is reported.
void BM_MouseDecision_Press(benchmark::State& state) {
  published().state.publish(triggers::HookState{true, "double+mouse_x1"});
  auto& listener = mouse_listener();
  run_timed(state, [&] { return listener.handle_mouse_event(win::WM_MBUTTONDOWN, 0, 0, 0); });
}
BENCHMARK(BM_MouseDecision_Press);

// The application's posting around a decision, with the threads it has: this thread is the
// user-interface thread (its Tcl event loop drains the App event queue when the queue's waker
// alerts it), and a hook thread of the rig's own runs `press` once per iteration, timed and
// counted there; `between` follows on the hook thread, neither timed nor counted.
class HookPathRig {
 public:
  using Step = std::function<void()>;
  HookPathRig() {
    queue_.set_wake([this] { waker_.wake(); });
  }
  ~HookPathRig() { queue_.set_wake({}); }
  HookPathRig(const HookPathRig&) = delete;
  HookPathRig& operator=(const HookPathRig&) = delete;

  // Hook thread: as the application's callbacks post.
  void post(const HookEvent& event) const {
    gate_->call([&](HookPathRig& rig) { rig.queue_.push(event); });
  }

  void run(benchmark::State& state, const Step& press, const Step& between) {
    CallMeasure measure;
    std::atomic<long long> asked{0};
    std::atomic<long long> done{0};
    std::atomic<bool> stop{false};
    std::thread hook([&] {
      press();  // first-use statics are made before counting
      between();
      done_waker_.wake();
      for (long long served = 0;; ++served) {
        while (asked.load() == served && !stop.load()) std::this_thread::yield();
        if (stop.load()) return;
        measure.measure(press);
        between();
        ++done;
        done_waker_.wake();
      }
    });
    settle(done, 0);
    for (auto _ : state) {
      const long long target = ++asked;
      settle(done, target);
    }
    stop = true;
    hook.join();
    measure.report(state);
    state.counters["events_drained"] = static_cast<double>(drained_);
  }

 private:
  // This thread's event loop, blocking, until the hook thread has done `target` presses and
  // everything posted is drained: only the wakes end each wait.
  void settle(const std::atomic<long long>& done, long long target) {
    while (done.load() < target || queue_.size() != 0) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  }

  tk::Interp interp_{false};
  AppEventQueue queue_;
  long long drained_ = 0;
  tk::Waker waker_{[this] {
    while (queue_.try_pop()) ++drained_;
  }};
  tk::Waker done_waker_{[] {}};
  std::shared_ptr<triggers::CallbackGate<HookPathRig>> gate_ =
      std::make_shared<triggers::CallbackGate<HookPathRig>>(this);
};

// The trigger pressed, reported as the application reports it: an App event posted and the
// user-interface thread woken.
void BM_HookPath_TriggerPressPosted(benchmark::State& state) {
  HookPathRig rig;
  HotkeyRun run;
  run.callbacks.on_hotkey = [&rig] { rig.post({HookEvent::Kind::hotkey, {}, {}}); };
  long long missed = 0;
  rig.run(
      state,
      [&] {
        const triggers::HookVerdict verdict = run.decide(win::WM_KEYDOWN, win::VK_SPACE);
        missed += verdict.swallow && verdict.work_due ? 0 : 1;
      },
      [&] {
        run.callbacks.presses->handled = run.callbacks.presses->reported.load();
        run.decide(win::WM_KEYUP, win::VK_SPACE);
        run.state.release_due = 0;
      });
  if (missed != 0) state.SkipWithError("a press did not match the trigger");
}
BENCHMARK(BM_HookPath_TriggerPressPosted)->UseRealTime();

// A key typed while the overlay captures the keyboard: handed to the overlay through the queue.
// Its key-up, swallowed without a post, runs between the presses.
void BM_HookPath_OverlayKeyPosted(benchmark::State& state) {
  HookPathRig rig;
  triggers::OverlayKeyboardListener listener(
      [] { return true; },
      [&rig](const triggers::CapturedKey& key) {
        const win::POINT at = key.cursor.value_or(win::POINT{});
        rig.post({HookEvent::Kind::overlay_key,
                  {},
                  {key.vk, key.modifiers, key.scan_code, key.flags, static_cast<int>(key.time),
                   key.repeat ? 1 : 0, at.x, at.y},
                  key.cursor.has_value()});
      },
      [](const std::string&) {});
  long long missed = 0;
  rig.run(
      state, [&] { missed += listener.handle_keyboard_event(win::WM_KEYDOWN, 'A', 30, 0, 0) ? 0 : 1; },
      [&] { listener.handle_keyboard_event(win::WM_KEYUP, 'A', 30, win::LLKHF_UP, 0); });
  if (missed != 0) state.SkipWithError("a key was not captured");
}
BENCHMARK(BM_HookPath_OverlayKeyPosted)->UseRealTime();

// A configured mouse trigger pressed: the trigger's name and the point go through the queue (a
// press soon after the last one posts its double as well).
void BM_HookPath_MousePressPosted(benchmark::State& state) {
  HookPathRig rig;
  published().state.publish(triggers::HookState{false, "mouse_middle"});
  triggers::MouseButtonListener listener(
      [&rig](const std::string& trigger, win::POINT at) {
        rig.post({HookEvent::Kind::mouse, trigger, {at.x, at.y}});
      },
      [](const std::string&) {},
      [](std::string_view trigger) { return published().state.load()->configured_trigger == trigger; });
  long long missed = 0;
  rig.run(
      state,
      [&] {
        missed += listener.handle_mouse_event(win::WM_MBUTTONDOWN, 0, 0, 0, {640, 480}) ? 0 : 1;
      },
      [&] {
        listener.handle_mouse_event(win::WM_MBUTTONUP, 0, 0, 0, {640, 480});
      });
  if (missed != 0) state.SkipWithError("a press was not taken");
}
BENCHMARK(BM_HookPath_MousePressPosted)->UseRealTime();

// A listener's status text, as its thread posts it once its hook is installed.
void BM_HookPath_StatusPosted(benchmark::State& state) {
  HookPathRig rig;
  const std::string text = "快捷键已启用：ctrl+alt+space";
  rig.run(
      state,
      [&] {
        rig.post({HookEvent::Kind::status, text, {}});
      },
      [] {});
}
BENCHMARK(BM_HookPath_StatusPosted)->UseRealTime();

}  // namespace
