#include "gif/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace gif {

namespace {
std::atomic<int> chosenCount{0};  // 0: the default
}

int DefaultWorkerCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 1;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = CPU_COUNT(&set);
  return std::clamp(cpus, 1, kMaxWorkers);
}

int WorkerCount() {
  const int chosen = chosenCount.load(std::memory_order_relaxed);
  if (chosen > 0) return chosen;
  // Read once: the affinity of a running process rarely changes.
  static const int fallback = DefaultWorkerCount();
  return fallback;
}

bool WorkerCountChosen() {
  return chosenCount.load(std::memory_order_relaxed) > 0;
}

std::uint64_t ThreadsFrom() {
  return WorkerCountChosen() ? 0 : kThreadsFromPixels;
}

void SetWorkerCount(int count) {
  chosenCount.store(count <= 0 ? 0 : std::min(count, kMaxWorkers), std::memory_order_relaxed);
}

TWorkerPool::TWorkerPool(int threads) : maxThreads_(std::clamp(threads, 0, kMaxWorkers - 1)) {
  threads_.reserve(static_cast<std::size_t>(maxThreads_));
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  posted_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// One thread woken at a time: the one woken wakes the next if jobs are
// still queued, so the caller pays for at most one wake-up a burst of posts.
bool TWorkerPool::WakeOne() {
  if (woken_ > 0 || idle_ == woken_ || next_ == entries_.size()) return false;
  ++woken_;
  return true;
}

void TWorkerPool::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  posted_.notify_all();
}

std::size_t TWorkerPool::Post(TJob job) {
  std::size_t ticket;
  bool start = false;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    ticket = entries_.size();
    entries_.push_back({std::move(job), TState::kQueued, nullptr});
    while (next_ < entries_.size() && entries_[next_].state != TState::kQueued) ++next_;
    wake = WakeOne();
    // Another thread only while none is idle and more jobs wait than the
    // caller runs when it waits: a single job, or jobs done as fast as they
    // come, start none (starting one costs as much as a small frame).
    start = static_cast<int>(threads_.size()) < maxThreads_ && idle_ == 0 &&
            entries_.size() - next_ >= 2;
  }
  if (wake) posted_.notify_one();
  if (start) {
    const int slot = static_cast<int>(threads_.size()) + 1;
    try {
      threads_.emplace_back([this, slot] { Work(slot); });
    } catch (const std::system_error&) {
      // No more threads to be had: the ones running and the caller do it.
      maxThreads_ = static_cast<int>(threads_.size());
    }
  }
  return ticket;
}

void TWorkerPool::Wait(std::size_t ticket) {
  std::unique_lock lock(mutex_);
  TEntry& entry = entries_.at(ticket);
  while (entry.state != TState::kDone) {
    // The job itself if no thread has taken it, else the next queued one:
    // the caller works rather than sleeps while the job runs elsewhere.
    TEntry* job = entry.state == TState::kQueued ? &entry : nullptr;
    if (job == nullptr) {
      while (next_ < entries_.size() && entries_[next_].state != TState::kQueued) ++next_;
      if (next_ < entries_.size()) job = &entries_[next_++];
    }
    if (job == nullptr) {
      finished_.wait(lock);
      continue;
    }
    job->state = TState::kRunning;
    lock.unlock();
    Run(*job, 0);
    lock.lock();
    job->state = TState::kDone;
    if (job != &entry) finished_.notify_all();
  }
  if (entry.error) std::rethrow_exception(std::exchange(entry.error, nullptr));
}

void TWorkerPool::Run(TEntry& entry, int slot) {
  try {
    entry.job(slot);
  } catch (...) {
    entry.error = std::current_exception();
  }
  entry.job = nullptr;  // its captures go now, not with the pool
}

void TWorkerPool::Work(int slot) {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (next_ < entries_.size() && entries_[next_].state != TState::kQueued) ++next_;
    if (stop_) return;
    if (next_ == entries_.size()) {
      if (closed_) return;
      ++idle_;
      posted_.wait(lock);
      --idle_;
      // Woken or not (a spurious wake-up), this thread now looks.
      if (woken_ > 0) --woken_;
      continue;
    }
    TEntry& entry = entries_[next_++];
    entry.state = TState::kRunning;
    while (next_ < entries_.size() && entries_[next_].state != TState::kQueued) ++next_;
    const bool wake = WakeOne();
    lock.unlock();
    if (wake) posted_.notify_one();
    Run(entry, slot);
    lock.lock();
    entry.state = TState::kDone;
    finished_.notify_all();
  }
}

}  // namespace gif
