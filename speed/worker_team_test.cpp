// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brelix {
namespace {

// Every job calls each worker once, the calling thread as worker 0, and the workers are the
// same threads from one job to the next: a team that started threads for each job would lose
// what it is for.
TEST(WorkerTeamTest, EachJobCallsEveryWorkerOnceOnTheSameThreads) {
  for (unsigned threads : {1u, 2u, 4u, 8u}) {
    WorkerTeam team(threads);
    ASSERT_EQ(team.size(), threads);
    std::vector<std::thread::id> firstJob;
    for (int job = 0; job < 40; ++job) {
      std::vector<std::thread::id> ids(threads);
      std::vector<std::atomic<int>> calls(threads);
      team.run([&](unsigned w) {
        ASSERT_LT(w, threads);
        ++calls[w];
        ids[w] = std::this_thread::get_id();
      });
      for (unsigned w = 0; w < threads; ++w) {
        EXPECT_EQ(calls[w].load(), 1) << "worker " << w << " of " << threads;
      }
      EXPECT_EQ(ids[0], std::this_thread::get_id());
      EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), threads)
          << "two workers on one thread";
      if (job == 0) firstJob = ids;
      EXPECT_EQ(ids, firstJob) << "job " << job << " ran on other threads";
    }
  }
}

// run() returns only once every worker has returned: here the workers cannot finish before the
// calling thread's part has, so a run() that returned early would find them still at work.
TEST(WorkerTeamTest, RunReturnsOnceEveryWorkerHasReturned) {
  WorkerTeam team(4);
  for (int job = 0; job < 20; ++job) {
    std::atomic<bool> callerDone{false};
    std::atomic<unsigned> finished{0};
    team.run([&](unsigned w) {
      if (w == 0) {
        callerDone = true;
      } else {
        while (!callerDone.load()) std::this_thread::yield();
        // Still at work for a moment after the calling thread is done.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      }
      ++finished;
    });
    EXPECT_EQ(finished.load(), 4u) << "job " << job;
  }
}

// An exception on any thread comes out of run() on the calling thread, after the other workers
// have returned, and the team takes the next job as before.
TEST(WorkerTeamTest, AnExceptionOnAnyThreadReachesTheCallerAndTheTeamGoesOn) {
  constexpr unsigned kThreads = 4;
  for (unsigned thrower : {0u, 1u, kThreads - 1}) {
    WorkerTeam team(kThreads);
    std::atomic<unsigned> returned{0};
    EXPECT_THROW(team.run([&](unsigned w) {
      if (w == thrower) throw std::bad_alloc();
      ++returned;
    }),
                 std::bad_alloc)
        << "thrown by worker " << thrower;
    EXPECT_EQ(returned.load(), kThreads - 1);
    std::atomic<unsigned> next{0};
    team.run([&](unsigned) { ++next; });
    EXPECT_EQ(next.load(), kThreads) << "after worker " << thrower << " threw";
  }
}

TEST(WorkerTeamTest, ForEachTakesEveryItemOnce) {
  for (unsigned threads : {1u, 3u, 8u}) {
    WorkerTeam team(threads);
    for (std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{threads - 1}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> taken(count);
      team.forEach(count, [&](unsigned w, std::size_t i) {
        EXPECT_LT(w, threads);
        ++taken[i];
      });
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(taken[i].load(), 1) << "item " << i << " of " << count << ", " << threads;
      }
    }
  }
}

// The first exception stops the others taking more items: far fewer are taken than there are.
TEST(WorkerTeamTest, ForEachStopsAtAnException) {
  // On one thread the items come in order, so the stop is exact. On four, the others may go on
  // taking items while the exception is thrown, which takes long enough under an emulator for
  // them to take every one; what holds there is that it reaches the caller.
  constexpr std::size_t kCount = 100000;
  for (const unsigned threads : {1u, 4u}) {
    WorkerTeam team(threads);
    std::atomic<std::size_t> taken{0};
    EXPECT_THROW(team.forEach(kCount,
                              [&](unsigned, std::size_t i) {
                                ++taken;
                                if (i == 10) throw std::runtime_error("stop");
                              }),
                 std::runtime_error)
        << threads << " threads";
    if (team.size() == 1) {
      EXPECT_EQ(taken.load(), 11u);
    }
  }
}

// The core a worker moves to when it starts on the calling thread's: never the caller's, each
// worker its own while there are cores enough, and round again after the last.
TEST(WorkerTeamTest, AWorkerOnTheCallersCoreMovesToACoreOfItsOwn) {
  struct Case {
    int caller;
    std::vector<int> allowed;
    unsigned worker;
    int expected;
  };
  const std::vector<int> fifteen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const Case cases[] = {
      {0, {0, 1}, 1, 1},                         // taskset -c 0,1, the caller on 0
      {1, {0, 1}, 1, 0},                         // the caller on 1
      {5, fifteen, 1, 6},                        // the first after the caller's
      {5, fifteen, 9, 14},                       // up to the last
      {5, fifteen, 10, 0},                       // then round from the first
      {5, fifteen, 14, 4},                       // the last of the others
      {5, fifteen, 15, 6},                       // more workers than cores: round again
      {3, {2, 3, 8, 9}, 2, 9},                   // a mask with gaps
      {7, {2, 3, 8, 9}, 1, 8},                   // a caller outside the mask (moved since)
      {7, {2, 3, 8, 9}, 3, 2}, {4, {4}, 1, -1},  // no other core
      {4, {}, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coreAwayFrom(c.caller, c.allowed, c.worker), c.expected)
        << "caller " << c.caller << ", worker " << c.worker << ", " << c.allowed.size() << " cores";
  }
}

}  // namespace
}  // namespace brelix
