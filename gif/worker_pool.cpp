#include "gif/worker_pool.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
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

std::uint64_t ThreadsFrom(std::uint64_t pixels) {
  return WorkerCountChosen() ? 0 : pixels;
}

void SetWorkerCount(int count) {
  chosenCount.store(count <= 0 ? 0 : std::min(count, kMaxWorkers), std::memory_order_relaxed);
}

TWorkerPool::TWorkerPool(int threads)
    : queue_(std::make_shared<TQueue>()), maxThreads_(std::clamp(threads, 0, kMaxWorkers - 1)) {}

TWorkerPool::~TWorkerPool() {
  TQueue& q = *queue_;
  std::unique_lock lock(q.mutex);
  q.stop = true;
  // What the jobs not started hold goes now, with the pool.
  for (std::size_t i = q.next; i < q.newest; ++i)
    if (q.entries[i].state == TState::kQueued) q.entries[i].job = nullptr;
  q.posted.notify_all();
  q.finished.wait(lock, [&] { return q.running == 0; });
}

void TWorkerPool::TQueue::Normalize() {
  while (next < newest && entries[next].state != TState::kQueued) ++next;
  while (newest > next && entries[newest - 1].state != TState::kQueued) --newest;
}

TWorkerPool::TEntry* TWorkerPool::TQueue::TakeNewest() {
  Normalize();
  return next < newest ? &entries[--newest] : nullptr;
}

// One thread woken at a time: the one woken wakes the next if jobs are
// still queued, so the caller pays for at most one wake-up a burst of posts.
bool TWorkerPool::TQueue::WakeOne() {
  if (woken > 0 || idle == woken) return false;
  Normalize();
  if (next == newest) return false;
  ++woken;
  return true;
}

void TWorkerPool::Close() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
  }
  queue_->posted.notify_all();
}

std::size_t TWorkerPool::Post(TJob job) {
  TQueue& q = *queue_;
  std::size_t ticket;
  bool start = false;
  bool wake = false;
  {
    std::lock_guard lock(q.mutex);
    ticket = q.entries.size();
    q.entries.emplace_back(std::move(job));
    q.newest = q.entries.size();
    wake = q.WakeOne();
    // Another thread only while none is idle and more jobs wait than the
    // caller runs when it waits: a single job, or jobs done as fast as they
    // come, start none (starting one costs as much as a small frame).
    start = started_ < maxThreads_ && q.idle == 0 && q.newest - q.next >= 2;
  }
  if (wake) q.posted.notify_one();
  if (start) {
    if (StartThread(started_ + 1)) {
      ++started_;
    } else {
      // No more threads to be had: the ones running and the caller do it.
      maxThreads_ = started_;
    }
  }
  return ticket;
}

bool TWorkerPool::StartThread(int slot) {
  struct TStart {
    std::shared_ptr<TQueue> queue;
    int slot;
  };
  auto start = std::make_unique<TStart>(TStart{queue_, slot});
  const auto run = [](void* arg) -> void* {
    const std::unique_ptr<TStart> s(static_cast<TStart*>(arg));
    s->queue->Work(s->slot);
    return nullptr;
  };
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // Batch work: a wake-up of it does not preempt the thread running on the
  // core it lands on (the loading thread's, often, on a busy machine).
  sched_param param{};
  const bool batch = pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED) == 0 &&
                     pthread_attr_setschedpolicy(&attr, SCHED_BATCH) == 0 &&
                     pthread_attr_setschedparam(&attr, &param) == 0;
  pthread_t thread;
  int error = pthread_create(&thread, &attr, run, start.get());
  if (error == EPERM && batch) {
    pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
    error = pthread_create(&thread, &attr, run, start.get());
  }
  pthread_attr_destroy(&attr);
  if (error != 0) return false;
  start.release();  // the thread owns it
  return true;
}

bool TWorkerPool::SpinUntilDone(const TEntry& entry) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::microseconds(250);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (entry.state.load(std::memory_order_acquire) == TState::kDone) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (Clock::now() >= until) return false;
  }
}

void TWorkerPool::Wait(std::size_t ticket) {
  TQueue& q = *queue_;
  std::unique_lock lock(q.mutex);
  TEntry& entry = q.entries.at(ticket);
  while (entry.state != TState::kDone) {
    // The job itself if no thread has taken it, else the oldest queued one:
    // the caller works rather than sleeps while the job runs elsewhere.
    TEntry* job = entry.state == TState::kQueued ? &entry : nullptr;
    if (job == nullptr) {
      q.Normalize();
      if (q.next < q.newest) job = &q.entries[q.next++];
    }
    if (job == nullptr) {
      // Only the caller posts, so nothing more comes to run meanwhile.
      lock.unlock();
      const bool done = SpinUntilDone(entry);
      lock.lock();
      if (!done && entry.state != TState::kDone) q.finished.wait(lock);
      continue;
    }
    job->state = TState::kRunning;
    lock.unlock();
    Run(*job, 0);
    lock.lock();
    job->state.store(TState::kDone, std::memory_order_release);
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

void TWorkerPool::TQueue::Work(int slot) {
  std::unique_lock lock(mutex);
  for (;;) {
    if (stop) return;
    TEntry* entry = TakeNewest();
    if (entry == nullptr) {
      if (closed) return;
      ++idle;
      posted.wait(lock);
      --idle;
      // Woken or not (a spurious wake-up), this thread now looks.
      if (woken > 0) --woken;
      continue;
    }
    entry->state = TState::kRunning;
    ++running;
    const bool wake = WakeOne();
    lock.unlock();
    if (wake) posted.notify_one();
    Run(*entry, slot);
    lock.lock();
    entry->state.store(TState::kDone, std::memory_order_release);
    --running;
    finished.notify_all();
  }
}

}  // namespace gif
