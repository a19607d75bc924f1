// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Threads started once for a whole run and given one job after another: a run's passes each
// take every thread, and a thread started for each pass would cost its start each time and,
// on a machine with few cores, could be placed on the calling thread's core and wait there
// while another core stays idle (seen on two cores: up to 2.3 ms of a 25 ms run). A worker
// kept between passes spins for a moment and then sleeps where it last ran, and is woken
// there.
//
// Example: WorkerTeam team(4); team.run(job) calls job(0) on the calling thread and job(1),
// job(2) and job(3) on the three workers, and returns once all four have returned.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace brelix {

// Waking a sleeping thread costs the waker a system call and, on a virtual machine, tens of
// microseconds more: as long as handing on a few pieces. So a thread that waits spins this long
// first (a piece takes about as long to make).
inline constexpr std::chrono::microseconds kSpinBeforeSleep{100};

// Where threads sleep once spinning has not been enough, and are woken only when one sleeps.
// The sleeper counts itself and checks its condition under the mutex; the waker changes what
// the condition reads, then reads the count (both sequentially consistent), so that either it
// sees the sleeper or the sleeper sees the change.
class Sleepers {
 public:
  template <typename Done>
  void wait(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    for (unsigned round = 1;; ++round) {
      if (done()) return;
      if (round % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    std::unique_lock lock(mutex_);
    sleeping_.fetch_add(1);
    woken_.wait(lock, done);
    sleeping_.fetch_sub(1);
  }
  // One sleeper, for a change that lets only one go on.
  void wakeOne() {
    if (sleeping_.load() == 0) return;
    letSleepersReachTheirWait();
    woken_.notify_one();
  }
  void wakeAll() {
    if (sleeping_.load() == 0) return;
    letSleepersReachTheirWait();
    woken_.notify_all();
  }

 private:
  // A sleeper holds the mutex from its count to its wait: taking it waits until one that has
  // counted itself is waiting, so that the notification reaches it.
  void letSleepersReachTheirWait() { std::lock_guard lock(mutex_); }

  std::mutex mutex_;
  std::condition_variable woken_;
  std::atomic<unsigned> sleeping_{0};
};

// Where worker `worker` (1 and up) of a team goes when it starts on the calling thread's core:
// the worker-th of the other `allowed` cores (ascending), counted from the first after
// callerCore and round again, so that the workers take cores of their own in turn, and teams
// started on other cores pick other cores. -1 where no other core is allowed.
// Example: callerCore 5 of cores 0 to 14 sends worker 1 to core 6, worker 9 to core 14, worker
// 10 to core 0.
int coreAwayFrom(int callerCore, std::span<const int> allowed, unsigned worker);

class WorkerTeam {
 public:
  // The calling thread and threads - 1 workers, or fewer where no more can be started (the
  // results are the same, only slower).
  explicit WorkerTeam(unsigned threads);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // The threads, the calling one included: at least 1.
  unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Calls job(w) for every w below size() at once, w = 0 on the calling thread, and returns
  // once every call has returned. The first exception that a call throws, on whichever thread,
  // is thrown from here after that. Only one thread may call run(), one job at a time.
  void run(const std::function<void(unsigned worker)>& job);

  // Calls work(w, i) for every i below count, each once, on the team's threads (w tells them
  // apart, as in run()); the first exception stops the threads taking more and is thrown from
  // here once they have finished.
  template <typename Work>
  void forEach(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    run([&](unsigned w) {
      try {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) work(w, i);
      } catch (...) {
        next = count;
        throw;
      }
    });
  }

 private:
  void serve(unsigned worker);
  void keep(std::exception_ptr thrown);

  const int callerCore_;  // where the calling thread ran when the team started; -1: not known
  std::vector<std::thread> workers_;
  std::mutex startMutex_;
  std::condition_variable started_;
  std::size_t running_ = 0;  // workers that have started
  const std::function<void(unsigned)>* job_ = nullptr;
  std::atomic<std::uint64_t> round_{0};  // jobs given so far
  std::atomic<unsigned> busy_{0};        // workers still in this round's job
  std::atomic<bool> closing_{false};
  std::mutex thrownMutex_;
  std::exception_ptr thrown_;
  Sleepers idle_;     // workers, for the next job
  Sleepers waiting_;  // the calling thread, for the workers to finish the job
};

}  // namespace brelix
