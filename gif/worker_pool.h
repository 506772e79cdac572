// The threads a load or an encode spreads its frames over. Pure: workers run
// codec jobs on buffers handed to them, never a platform call.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace gif {

inline constexpr int kMaxWorkers = 16;

// Small frames go a batch of about this many pixels to a job, so that
// handing a job over costs little beside its work; the frames in flight
// hold a few batches a thread.
inline constexpr std::uint64_t kBatchPixels = 1 << 16;

// The frames gathered for one job, until they reach kBatchPixels.
template <typename T>
class TFrameBatch {
 public:
  // True once the batch is full: it is to be posted.
  bool Add(T* frame, std::uint64_t pixels) {
    frames_.push_back(frame);
    pixels_ += pixels;
    return pixels_ >= kBatchPixels;
  }
  std::size_t Size() const { return frames_.size(); }
  // The frames gathered; the batch starts again empty.
  std::vector<T*> Take() {
    pixels_ = 0;
    return std::exchange(frames_, {});
  }

 private:
  std::vector<T*> frames_;
  std::uint64_t pixels_ = 0;
};

// The frames in flight ahead of the one the caller needs next: a few a
// thread, or more while they are small.
class TWindow {
 public:
  explicit TWindow(int slots)
      : frames_(2 * static_cast<std::size_t>(slots)),
        pixels_(4 * kBatchPixels * static_cast<std::uint64_t>(slots)) {}
  // Whether a frame after `frames` in flight, which with them make
  // `pixels`, is one too many.
  bool Passed(std::size_t frames, std::uint64_t pixels) const {
    return frames >= frames_ && pixels > pixels_;
  }

 private:
  std::size_t frames_;
  std::uint64_t pixels_;
};

// With the default worker count, a load or an encode keeps to the calling
// thread until its frames reach a number of pixels: below, it is done
// sooner alone than with threads started for it (a fresh process pays for
// each, and for the system's cross-core work on every unmap after). An
// encode's is lower, since a pixel costs it several times what it costs a
// decode: from two batches on, when a thread has a job of its own.
inline constexpr std::uint64_t kLoadThreadsFrom = std::uint64_t{1} << 19;
inline constexpr std::uint64_t kEncodeThreadsFrom = 2 * kBatchPixels;
// With the default count a load also keeps to the calling thread unless at
// least this many bytes of image data are still to come: on a machine whose
// cores are all busy, starting a thread, or a thread holding the queue's
// lock when its core is taken, can hold the caller for milliseconds, which
// only a long load earns back.
inline constexpr std::size_t kThreadsForBytes = std::size_t{4} << 20;
// `pixels`, or 0 when SetWorkerCount has chosen the count: a chosen count
// is used from the first frame on.
std::uint64_t ThreadsFrom(std::uint64_t pixels);

// Threads a load or an encode uses, the calling thread included: the CPUs
// the process may run on (its affinity), at most kMaxWorkers, unless set.
int WorkerCount();
// 1 .. kMaxWorkers (others are clamped); 0 goes back to the default. For
// tests and benchmarks; not while a load or an encode runs.
void SetWorkerCount(int count);
// The default: the CPUs of the process's affinity, 1 .. kMaxWorkers.
int DefaultWorkerCount();
// Whether SetWorkerCount has chosen the count (else it is the default).
bool WorkerCountChosen();

// Runs posted jobs on threads of its own, started as jobs come (at most
// `threads` of them), and on the calling thread when it waits for a job no
// thread has taken yet. The threads take the newest job queued, the caller
// the one it waits for or else the oldest: the caller waits in posting
// order, so the threads work ahead of it, and it does the jobs it reaches
// first itself rather than wait for a thread that has no core to run on (on
// a busy machine a woken thread can wait milliseconds for one). With 0
// threads every job runs inside Wait, in the order waited for. The
// destructor drops the jobs not started and waits for the running ones,
// also when an exception unwinds; it does not wait for the threads to end:
// they hold only the pool's queue, which they share, and end as soon as
// they next run (joining them cost a load on busy cores several
// milliseconds, the time each waited for its core). The threads run as
// batch work: woken or started, they never take the core from the thread
// that woke them, which has the frames to finish in order.
class TWorkerPool {
 public:
  // A job gets the slot it runs in: 0 for the calling thread, 1 .. threads
  // for the pool's own; one job at a time per slot, so per-slot scratch
  // needs no lock.
  using TJob = std::function<void(int slot)>;

  explicit TWorkerPool(int threads = WorkerCount() - 1);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int Slots() const { return maxThreads_ + 1; }
  // Queues a job; the ticket names it for Wait.
  std::size_t Post(TJob job);
  // Returns once the job has run, having run it here if no thread took it
  // (and other queued jobs while a thread runs it); rethrows what the job
  // threw.
  void Wait(std::size_t ticket);
  // The last job is posted: the threads end as soon as none is left for
  // them, while the caller still has its own work. (A job posted later runs
  // inside Wait.)
  void Close();

 private:
  enum class TState { kQueued, kRunning, kDone };
  struct TEntry {
    explicit TEntry(TJob j) : job(std::move(j)) {}
    TJob job;
    // Changed under the lock; kDone also read without it by a caller that
    // spins for a job a thread runs.
    std::atomic<TState> state{TState::kQueued};
    std::exception_ptr error;
  };
  // The queue, shared by the pool and its threads, which may outlive it.
  struct TQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::condition_variable finished;
    std::deque<TEntry> entries;  // by ticket; elements never move
    std::size_t next = 0;        // entries before it are taken
    std::size_t newest = 0;      // entries from it on are taken
    int idle = 0;                // threads waiting for a job
    int woken = 0;               // of them, woken and not yet running
    int running = 0;             // jobs running on the threads
    bool stop = false;
    bool closed = false;

    // Moves next and newest past the taken entries at either end.
    void Normalize();
    // The newest queued job, for a thread; null when none is.
    TEntry* TakeNewest();
    // Whether a queued job waits for an idle thread that nobody wakes yet;
    // if so, the caller wakes one (once the lock is let go).
    bool WakeOne();
    void Work(int slot);
  };

  static void Run(TEntry& entry, int slot);
  // A thread of its own for `slot`, detached; false when none can be had.
  bool StartThread(int slot);
  // Spins a little for a job that a thread runs, since a caller that sleeps
  // may wait long for its core once woken; true once it is done.
  static bool SpinUntilDone(const TEntry& entry);

  std::shared_ptr<TQueue> queue_;
  int maxThreads_;
  int started_ = 0;
};

}  // namespace gif
