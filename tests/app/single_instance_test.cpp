// The single-instance guard on the simulated desktop's named objects.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

// Counts on_signal calls made on the listener thread.
struct SignalCounter {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;

  std::function<void()> callback(bool throws = false) {
    return [this, throws] {
      {
        std::lock_guard lock(mutex);
        ++calls;
      }
      changed.notify_all();
      if (throws) throw std::runtime_error("handler failed");
    };
  }
  // Waits on the condition; the bound only keeps a broken listener from hanging the suite.
  bool wait_for(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls >= count; });
  }
  int count() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// A later start of the program: finds the instance, signals it and closes.
bool start_second_instance() {
  SingleInstanceGuard second;
  const bool acquired = second.acquire();
  if (!acquired) second.signal_existing();
  second.close();
  return acquired;
}

TEST(SingleInstance, SecondStartFindsTheInstance_AndItsSignalReachesTheListener) {
  sim::Desktop desk;
  SingleInstanceGuard first;
  ASSERT_TRUE(first.acquire());
  EXPECT_NE(first.mutex, nullptr);
  EXPECT_NE(first.event, nullptr);
  SignalCounter counter;
  first.start_listener(counter.callback());
  EXPECT_FALSE(start_second_instance());
  EXPECT_TRUE(counter.wait_for(1));
  first.close();
  EXPECT_LE(counter.count(), 2) << "at most once per setting of the event";
  EXPECT_TRUE(start_second_instance()) << "after close the next start is the instance";
}

TEST(SingleInstance, AccessDeniedMutex_CountsAsAnotherInstance_AndStillSignals) {
  sim::Desktop desk;
  SingleInstanceGuard first;
  ASSERT_TRUE(first.acquire());
  SignalCounter counter;
  first.start_listener(counter.callback());
  // What an unelevated start gets while the instance runs elevated.
  desk.fail_kernel_object(win::from_utf16(app::SINGLE_INSTANCE_MUTEX), win::ERROR_ACCESS_DENIED);
  SingleInstanceGuard second;
  EXPECT_FALSE(second.acquire());
  EXPECT_EQ(second.mutex, nullptr);
  EXPECT_NE(second.event, nullptr) << "the event is opened all the same";
  second.signal_existing();
  second.close();
  EXPECT_TRUE(counter.wait_for(1));
  first.close();
}

TEST(SingleInstance, MutexFailingForAnotherReason_RunsAsTheInstance) {
  sim::Desktop desk;
  desk.fail_kernel_object(win::from_utf16(app::SINGLE_INSTANCE_MUTEX), win::ERROR_INVALID_PARAMETER);
  SingleInstanceGuard guard;
  EXPECT_TRUE(guard.acquire());
  EXPECT_EQ(guard.mutex, nullptr);
  guard.close();
}

TEST(SingleInstance, SignalsBeforeTheListenerStarts_MergeIntoOneCall) {
  sim::Desktop desk;
  SingleInstanceGuard first;
  ASSERT_TRUE(first.acquire());
  EXPECT_FALSE(start_second_instance());  // sets the event twice: signal and close
  SignalCounter counter;
  first.start_listener(counter.callback());
  EXPECT_TRUE(counter.wait_for(1));
  first.close();  // joins the listener: no call can come after it
  EXPECT_EQ(counter.count(), 1);
}

TEST(SingleInstance, ThrowingCallback_KeepsTheListenerRunning) {
  sim::Desktop desk;
  SingleInstanceGuard first;
  ASSERT_TRUE(first.acquire());
  SignalCounter counter;
  first.start_listener(counter.callback(/*throws=*/true));
  EXPECT_FALSE(start_second_instance());
  ASSERT_TRUE(counter.wait_for(1));
  const int after_first = counter.count();
  EXPECT_FALSE(start_second_instance());
  EXPECT_TRUE(counter.wait_for(after_first + 1));
  first.close();
}

TEST(SingleInstance, CloseTwice_AndCloseOfASecondInstance_AreHarmless) {
  sim::Desktop desk;
  SingleInstanceGuard first;
  ASSERT_TRUE(first.acquire());
  SingleInstanceGuard second;
  ASSERT_FALSE(second.acquire());
  second.close();
  second.close();
  EXPECT_EQ(second.mutex, nullptr);
  EXPECT_EQ(second.event, nullptr);
  EXPECT_FALSE(second.acquired);
  first.close();
  first.close();
  EXPECT_FALSE(first.acquired);
  SignalCounter counter;
  first.start_listener(counter.callback());  // a closed guard starts no listener
  EXPECT_TRUE(start_second_instance());
  EXPECT_EQ(counter.count(), 0);
}

}  // namespace
