#include "engine/in_order_pool.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace merlox {
namespace {

TEST(InOrderPoolTest, ResultsComeBackInTheOrderHandedOverWhateverOrderTheyFinish) {
  InOrderPool<std::string> pool(3);
  std::promise<void> releaseFirst;
  std::shared_future<void> firstMayFinish = releaseFirst.get_future().share();
  std::promise<void> secondDone;
  std::promise<void> thirdDone;
  pool.Submit([firstMayFinish] {
    firstMayFinish.wait();
    return std::string("first");
  });
  pool.Submit([&secondDone] {
    secondDone.set_value();
    return std::string("second");
  });
  pool.Submit([&thirdDone] {
    thirdDone.set_value();
    return std::string("third");
  });
  secondDone.get_future().wait();
  thirdDone.get_future().wait();

  // The later two are done, the oldest is not: nothing can be taken back yet.
  EXPECT_EQ(pool.InFlight(), 3u);
  EXPECT_FALSE(pool.WaitOldest(std::chrono::milliseconds(0)));
  releaseFirst.set_value();
  EXPECT_EQ(pool.TakeOldest(), "first");
  EXPECT_TRUE(pool.WaitOldest(std::chrono::milliseconds(0)));
  EXPECT_EQ(pool.TakeOldest(), "second");
  EXPECT_EQ(pool.TakeOldest(), "third");
  EXPECT_EQ(pool.InFlight(), 0u);
}

// Signals are for the run's thread: no worker takes one that comes from outside.
TEST(InOrderPoolTest, TheWorkersHaveTheSignalsFromOutsideBlocked) {
  InOrderPool<std::string> pool(2);
  const auto blocked = [] {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    std::string names;
    for (const auto& [sig, name] : {std::pair<int, const char*>{SIGINT, "INT"},
                                    {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"},
                                    {SIGTSTP, "TSTP"}, {SIGWINCH, "WINCH"}, {SIGCONT, "CONT"}}) {
      if (sigismember(&mask, sig) == 1) names += std::string(" ") + name;
    }
    return names;
  };
  for (int i = 0; i < 4; ++i) pool.Submit(blocked);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.TakeOldest(), " INT TERM HUP QUIT TSTP WINCH CONT");
}

TEST(InOrderPoolTest, OneWorkerRunsTheJobsOneAtATimeInTheirOrder) {
  InOrderPool<int> pool(1);
  std::vector<int> ran;  // touched by the one worker only, read after TakeOldest
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  for (int i = 0; i < 20; ++i) {
    pool.Submit([i, &ran, &running, &mostAtOnce] {
      const int now = ++running;
      if (now > mostAtOnce) mostAtOnce = now;
      ran.push_back(i);
      --running;
      return i * i;
    });
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pool.TakeOldest(), i * i) << i;
  EXPECT_EQ(mostAtOnce.load(), 1);
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(ran, expected);
}

TEST(InOrderPoolTest, JobsTakenBackWhileOthersAreHandedOverKeepTheirOrder) {
  InOrderPool<int> pool(4);
  int next = 0;
  for (int round = 0; round < 200; ++round) {
    pool.Submit([round] { return round; });
    if (pool.InFlight() == 4) {
      EXPECT_EQ(pool.TakeOldest(), next++);
    }
  }
  while (pool.InFlight() > 0) EXPECT_EQ(pool.TakeOldest(), next++);
  EXPECT_EQ(next, 200);
}

// Jobs that no worker has begun are dropped at once and never run: each gives back an
// empty result in its place, in its order; the job a worker is in runs to its end.
TEST(InOrderPoolTest, DroppedJobsNeverRunAndGiveBackNothingInTheirPlace) {
  InOrderPool<std::string> pool(1);
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> mayFinish = release.get_future().share();
  std::atomic<int> ran{0};
  pool.Submit([&started, mayFinish, &ran] {
    started.set_value();
    mayFinish.wait();
    ++ran;
    return std::string("begun");
  });
  started.get_future().wait();
  for (int i = 0; i < 5; ++i) {
    pool.Submit([&ran] {
      ++ran;
      return std::string("queued");
    });
  }
  pool.DropQueued();
  EXPECT_EQ(pool.InFlight(), 6u);
  release.set_value();
  std::vector<std::string> results;
  while (pool.InFlight() > 0) results.push_back(pool.TakeOldest());
  EXPECT_EQ(results, (std::vector<std::string>{"begun", "", "", "", "", ""}));
  EXPECT_EQ(ran.load(), 1);
  // The pool takes jobs again after a drop.
  pool.Submit([] { return std::string("after"); });
  EXPECT_EQ(pool.TakeOldest(), "after");
}

// A result that owns something gives it up when the run discards it, as an unnamed copy
// vanishes when its descriptor is closed.
struct Owned {
  std::shared_ptr<int> held;
};

TEST(InOrderPoolTest, TheEndFinishesEveryJobHandedOverAndReleasesWhatTheResultsHold) {
  std::atomic<int> finished{0};
  std::weak_ptr<int> watched;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  {
    InOrderPool<Owned> pool(2);
    auto resource = std::make_shared<int>(7);
    watched = resource;
    for (int i = 0; i < 6; ++i) {
      pool.Submit([resource, open, &finished] {
        open.wait();
        ++finished;
        return Owned{resource};
      });
    }
    resource.reset();
    gate.set_value();
    EXPECT_EQ(*pool.TakeOldest().held, 7);
    // Five results are left in flight, some perhaps not yet run, when the pool ends.
  }
  EXPECT_EQ(finished.load(), 6);
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace merlox
