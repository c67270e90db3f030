// Named mutexes and events of the simulated desktop, between two real processes.
#include <gtest/gtest.h>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"
#include "sim_processes.h"

namespace {

// Checks that named mutexes and events are shared between handles and between processes, as a
// single-instance program needs. The test process holds the objects while the helper's contend
// mode opens them by the same names and reports through its exit status what it found.
// GetLastError is read straight after the call it belongs to, since a later call may replace the
// code.
constexpr const char16_t* kMutex = u"Local\\Revivov.SingleInstance";
constexpr const char16_t* kEvent = u"Local\\Revivov.ShowSettings";

TEST(SimNamedObjects, SecondProcessFindsTheMutexAndSignalsTheFirstsEvent) {
  sim::Desktop desk;
  win::HANDLE mutex = win::CreateMutexW(nullptr, 0, kMutex);
  ASSERT_NE(mutex, nullptr);
  // CreateMutexW returns a handle whether it creates or opens the mutex; only the error code tells
  // the two apart.
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  win::HANDLE event = win::CreateEventW(nullptr, 0, 0, kEvent);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);

  EXPECT_EQ(testsupport::run_helper({"contend", win::from_utf16(kMutex), win::from_utf16(kEvent)}), 0)
      << "the second process finds the mutex and signals";
  EXPECT_EQ(win::WaitForSingleObject(event, 30000), win::WAIT_OBJECT_0);
  // The second argument of CreateEventW was 0, so a successful wait uses up the signal.
  EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT) << "the event resets itself";

  EXPECT_TRUE(win::CloseHandle(event));
  EXPECT_TRUE(win::CloseHandle(mutex));
  // The helper returns 1 only when it created the mutex itself, so the name must have gone with
  // its last handle.
  EXPECT_EQ(testsupport::run_helper({"contend", win::from_utf16(kMutex), win::from_utf16(kEvent)}), 1)
      << "once the first has closed its handles, the next start is the instance";
}

TEST(SimNamedObjects, SignalsWhileSet_Merge) {
  sim::Desktop desk;
  win::HANDLE first = win::CreateEventW(nullptr, 0, 0, kEvent);
  win::HANDLE second = win::CreateEventW(nullptr, 0, 0, kEvent);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(win::SetEvent(second));
  EXPECT_TRUE(win::SetEvent(second));
  // Set twice through one handle and waited for through the other: one wait succeeds and the next
  // times out.
  EXPECT_EQ(win::WaitForSingleObject(first, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(win::WaitForSingleObject(first, 0), win::WAIT_TIMEOUT);
  win::CloseHandle(first);
  win::CloseHandle(second);
}

TEST(SimNamedObjects, MutexOwnershipAndClosedHandles_FollowWindows) {
  sim::Desktop desk;
  win::HANDLE mutex = win::CreateMutexW(nullptr, 0, kMutex);
  EXPECT_FALSE(win::ReleaseMutex(mutex)) << "created without an initial owner";
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
  win::HANDLE again = win::CreateMutexW(nullptr, 1, kMutex);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(win::ReleaseMutex(again)) << "opening an existing mutex grants no ownership";
  win::CloseHandle(again);
  win::CloseHandle(mutex);
  EXPECT_FALSE(win::CloseHandle(mutex));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  // Both earlier handles are closed, so this call creates the mutex anew and its initial-owner
  // argument counts.
  win::HANDLE owned = win::CreateMutexW(nullptr, 1, kMutex);
  EXPECT_TRUE(win::ReleaseMutex(owned));
  win::CloseHandle(owned);
}

TEST(SimNamedObjects, ChosenFailure_GivesNullAndItsCode) {
  sim::Desktop desk;
  desk.fail_kernel_object(win::from_utf16(kMutex), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(win::CreateMutexW(nullptr, 0, kMutex), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

}  // namespace
