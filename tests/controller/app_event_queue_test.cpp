// The App event queue: the hook lane and the ordinary lane hand events out in posting order, and
// a hook event that finds no room in its lane still arrives, whole and in its place.
#include "controller/app_event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Posts mixed sequences of events through both forms of push and compares what try_pop hands back.
// In the single-threaded tests events are flattened to text, the kind followed by its arguments,
// strings bare and other values as JSON, so a lost, moved or shortened event shows as a difference
// between two string lists. The thread test reads the arguments directly instead, because only the
// order within one thread is fixed there.
std::string describe(const AppEvent& event) {
  std::string text = event.kind;
  for (const Json& arg : event.args) text += " " + (arg.is_string() ? arg.get<std::string>() : arg.dump());
  return text;
}

// Pops until try_pop returns nothing, which leaves the queue empty, so a test has to check size()
// before it calls this.
std::vector<std::string> drain(AppEventQueue& queue) {
  std::vector<std::string> texts;
  while (auto event = queue.try_pop()) texts.push_back(describe(*event));
  return texts;
}

HookEvent key(int vk) {
  return HookEvent{HookEvent::Kind::overlay_key, {}, {vk, 0, 0, 0}};
}

TEST(AppEventQueue, HookAndOrdinaryPosts_ComeOutInPostingOrder_AsTheEventsTheyStandFor) {
  AppEventQueue queue;
  queue.push(HookEvent{HookEvent::Kind::status, "快捷键已启用：ctrl+alt+space", {}});
  queue.push(AppEvent{"tray_menu", {}});
  queue.push(HookEvent{HookEvent::Kind::hotkey, {}, {}});
  // The trailing flag decides whether the last two numbers become arguments: with true all eight
  // come out, with false the next event gives only six, "66 0 48 0 5010 0".
  queue.push(HookEvent{HookEvent::Kind::overlay_key, {}, {65, 4, 30, 128, 5000, 1, 300, 200}, true});
  queue.push(HookEvent{HookEvent::Kind::overlay_key, {}, {66, 0, 48, 0, 5010, 0, 0, 0}, false});
  queue.push(AppEvent{"overlay_key", {Json(13), Json(0)}});
  queue.push(HookEvent{HookEvent::Kind::mouse, "double+mouse_middle", {-1920, 1079, 0, 0}});
  queue.push(HookEvent{HookEvent::Kind::mouse_event, "mouse_right_down", {5, 6, 0, 0}});
  queue.push(AppEvent{"tray_show_settings", {}});
  EXPECT_EQ(queue.size(), 9u);
  EXPECT_EQ(drain(queue), (std::vector<std::string>{
                              "status 快捷键已启用：ctrl+alt+space",
                              "tray_menu",
                              "hotkey",
                              "overlay_key 65 4 30 128 5000 1 300 200",
                              "overlay_key 66 0 48 0 5010 0",
                              "overlay_key 13 0",
                              "mouse double+mouse_middle -1920 1079",
                              "mouse_event mouse_right_down 5 6",
                              "tray_show_settings",
                          }));
  EXPECT_EQ(queue.size(), 0u);
}

TEST(AppEventQueue, FullHookLane_OverflowGoesTheOrdinaryWay_NothingLostNorReordered) {
  AppEventQueue queue;
  std::vector<std::string> expected;
  // Records the expected text together with the post. The key carries no trailing flag, so its
  // text has six numbers: the key and five zeros.
  const auto post_key = [&](int vk) {
    queue.push(key(vk));
    expected.push_back("overlay_key " + std::to_string(vk) + " 0 0 0 0 0");
  };
  // Half drained first, so the ring has wrapped when it fills.
  for (int vk = 0; vk < 100; ++vk) post_key(vk);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(queue.try_pop());
  expected.erase(expected.begin(), expected.begin() + 50);
  // 50 keys are still queued here and kHookCapacity + 20 more follow, so 70 hook events find no
  // room in the lane.
  for (int vk = 100; vk < 100 + static_cast<int>(AppEventQueue::kHookCapacity) + 20; ++vk) {
    post_key(vk);
    if (vk == 300) {
      // An ordinary event in the middle of the keys has to come out between 300 and 301, although
      // it travels in the other lane.
      queue.push(AppEvent{"tray_menu", {}});
      expected.push_back("tray_menu");
    }
  }
  EXPECT_EQ(queue.size(), expected.size());
  // Once drained, the lane takes hook events again, behind the overflow still queued.
  for (std::size_t i = 0; i < 10; ++i) expected.erase(expected.begin());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.try_pop());
  // The ten pops made room in the lane, but overflow is still waiting. Emptying the lane first
  // would bring 9999 out ahead of older keys.
  post_key(9999);
  EXPECT_EQ(drain(queue), expected);
}

TEST(AppEventQueue, TextPastTheRecordsRoom_ArrivesWhole) {
  struct Row {
    const char* name;
    std::size_t bytes;
  };
  for (const Row row : {Row{"fits", AppEventQueue::kHookTextCapacity},
                        Row{"one byte too long", AppEventQueue::kHookTextCapacity + 1}, Row{"empty", 0}}) {
    AppEventQueue queue;
    const std::string text(row.bytes, 'x');
    queue.push(HookEvent{HookEvent::Kind::status, "before", {}});
    queue.push(HookEvent{HookEvent::Kind::status, text, {}});
    queue.push(HookEvent{HookEvent::Kind::status, "after", {}});
    // The neighbours show that the text kept its place. The empty text still counts as an
    // argument, hence "status " with its trailing space.
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"status before", "status " + text, "status after"}))
        << row.name;
  }
}

TEST(AppEventQueue, EveryPushOfEitherLaneWakes_AndPostsFromManyThreadsAllArrive) {
  AppEventQueue queue;
  std::atomic<int> wakes = 0;
  queue.set_wake([&] { ++wakes; });
  constexpr int kThreads = 4;
  constexpr int kEach = 200;  // together past the lane's room
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&queue, t] {
      for (int i = 0; i < kEach; ++i) {
        // Of 200 posts 20 take the ordinary lane and 180 the hook lane, 720 hook events over four
        // threads. Both forms put the thread and the index first, so the check below reads them
        // alike.
        if (i % 10 == 0) {
          queue.push(AppEvent{"overlay_key", {Json(t), Json(i)}});
        } else {
          queue.push(HookEvent{HookEvent::Kind::overlay_key, {}, {t, i, 0, 0}});
        }
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wakes.load(), kThreads * kEach);
  // Each thread's own posts keep their order.
  std::vector<int> next(kThreads, 0);
  int total = 0;
  while (auto event = queue.try_pop()) {
    const int t = event->args.at(0).get<int>();
    EXPECT_EQ(event->args.at(1).get<int>(), next[t]) << "thread " << t;
    // Continues from the index received, so a single gap is reported once and not again for the
    // events after it.
    next[t] = event->args.at(1).get<int>() + 1;
    ++total;
  }
  EXPECT_EQ(total, kThreads * kEach);
}

}  // namespace
