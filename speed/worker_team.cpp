// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/worker_team.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <system_error>
#include <utility>

namespace brelix {
namespace {

// A worker that starts on the calling thread's core moves onto another core of the process's
// own (coreAwayFrom), and then lets itself go anywhere again. The scheduler does not always move
// it: a new thread is often started on its parent's core, and a core that another program keeps
// busy now and then is never idle long enough to take it over (seen: on two cores, both threads of
// a run shared one for its whole first pass while the other sat mostly idle). A worker that the
// scheduler placed elsewhere stays there, and nothing is pinned: the full mask is given back at
// once.
void moveOffCallersCore(unsigned worker, int callerCore) {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (callerCore < 0 || sched_getcpu() != callerCore ||
      pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) {
    return;
  }
  std::vector<int> cores;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &allowed)) cores.push_back(core);
  }
  const int target = coreAwayFrom(callerCore, cores, worker);
  if (target < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(target, &one);
  if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0) {
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
  }
#else
  static_cast<void>(worker);
  static_cast<void>(callerCore);
#endif
}

int currentCore() {
#if defined(__linux__)
  return sched_getcpu();
#else
  return -1;
#endif
}

}  // namespace

int coreAwayFrom(int callerCore, std::span<const int> allowed, unsigned worker) {
  std::vector<int> others;
  for (int core : allowed) {
    if (core != callerCore) others.push_back(core);
  }
  if (others.empty() || worker == 0) return -1;
  std::size_t first = 0;
  while (first < others.size() && others[first] < callerCore) ++first;
  return others[(first + worker - 1) % others.size()];
}

WorkerTeam::WorkerTeam(unsigned threads) : callerCore_(threads > 1 ? currentCore() : -1) {
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers_.emplace_back(&WorkerTeam::serve, this, t);
    } catch (const std::system_error&) {
      break;  // fewer threads, same result
    }
  }
  // A new thread may be placed on the calling thread's core while another core is idle, and
  // would wait there for the calling thread's time slice to end (2 ms seen) if it went on
  // working: so it sleeps until every worker has run. Sleeping lets such a worker run where it
  // was placed, and whichever thread wakes next goes to the idle core.
  std::unique_lock lock(startMutex_);
  started_.wait(lock, [this] { return running_ == workers_.size(); });
}

WorkerTeam::~WorkerTeam() {
  closing_.store(true);
  idle_.wakeAll();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerTeam::keep(std::exception_ptr thrown) {
  std::lock_guard lock(thrownMutex_);
  if (!thrown_) thrown_ = std::move(thrown);
}

void WorkerTeam::run(const std::function<void(unsigned)>& job) {
  if (workers_.empty()) {
    job(0);
    return;
  }
  job_ = &job;
  busy_.store(static_cast<unsigned>(workers_.size()));
  round_.fetch_add(1);
  idle_.wakeAll();
  try {
    job(0);
  } catch (...) {
    keep(std::current_exception());
  }
  waiting_.wait([this] { return busy_.load() == 0; });
  job_ = nullptr;
  if (std::exception_ptr thrown = std::exchange(thrown_, nullptr)) std::rethrow_exception(thrown);
}

void WorkerTeam::serve(unsigned worker) {
  moveOffCallersCore(worker, callerCore_);
  {
    std::lock_guard lock(startMutex_);
    ++running_;
  }
  started_.notify_one();
  std::uint64_t done = 0;
  for (;;) {
    idle_.wait([&] { return closing_.load() || round_.load() != done; });
    if (closing_.load()) return;
    done = round_.load();
    // An exception left on a worker would end the program: it goes to the calling thread.
    try {
      (*job_)(worker);
    } catch (...) {
      keep(std::current_exception());
    }
    if (busy_.fetch_sub(1) == 1) waiting_.wakeOne();
  }
}

}  // namespace brelix
