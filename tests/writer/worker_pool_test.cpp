// The worker pool the writer and the load spread frames over.
#include "gif/worker_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(WorkerPool, EveryJobRunsOnceInASlotOfItsOwn) {
  for (int threads : {0, 1, 3, 15}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    gif::TWorkerPool pool(threads);
    ASSERT_EQ(pool.Slots(), threads + 1);
    std::vector<int> runs(200, 0);
    std::array<std::atomic<bool>, gif::kMaxWorkers> busy{};
    std::atomic<bool> shared{false};
    std::vector<std::size_t> tickets;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      tickets.push_back(pool.Post([&, i](int slot) {
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, pool.Slots());
        if (busy[static_cast<std::size_t>(slot)].exchange(true)) shared = true;
        ++runs[i];
        busy[static_cast<std::size_t>(slot)] = false;
      }));
    }
    for (std::size_t t : tickets) pool.Wait(t);
    EXPECT_FALSE(shared);
    for (int r : runs) EXPECT_EQ(r, 1);
  }
}

TEST(WorkerPool, WaitRethrowsWhatTheJobThrew) {
  gif::TWorkerPool pool(2);
  const std::size_t bad = pool.Post([](int) { throw std::runtime_error("job"); });
  int done = 0;
  const std::size_t good = pool.Post([&](int) { done = 1; });
  EXPECT_THROW(pool.Wait(bad), std::runtime_error);
  pool.Wait(good);
  EXPECT_EQ(done, 1);
}

// Jobs never waited for: the running ones finish, the rest are dropped, and
// the threads are joined, also while an exception unwinds.
TEST(WorkerPool, DestructionJoinsWithJobsLeft) {
  std::atomic<int> ran{0};
  try {
    gif::TWorkerPool pool(3);
    for (int i = 0; i < 1000; ++i) pool.Post([&](int) { ++ran; });
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_LE(ran.load(), 1000);
}

// Closed, the threads end once the queue is empty; a job posted after that
// still runs, inside Wait.
TEST(WorkerPool, JobsRunAfterClose) {
  gif::TWorkerPool pool(3);
  std::atomic<int> ran{0};
  std::vector<std::size_t> tickets;
  for (int i = 0; i < 100; ++i) tickets.push_back(pool.Post([&](int) { ++ran; }));
  pool.Close();
  for (std::size_t t : tickets) pool.Wait(t);
  int slot = -1;
  pool.Wait(pool.Post([&](int s) {
    ++ran;
    slot = s;
  }));
  EXPECT_EQ(ran.load(), 101);
  EXPECT_GE(slot, 0);
}

TEST(WorkerPool, CountIsClampedAndDefaultsToTheAffinity) {
  const int fallback = gif::DefaultWorkerCount();
  EXPECT_GE(fallback, 1);
  EXPECT_LE(fallback, gif::kMaxWorkers);
  gif::SetWorkerCount(100);
  EXPECT_EQ(gif::WorkerCount(), gif::kMaxWorkers);
  gif::SetWorkerCount(3);
  EXPECT_EQ(gif::WorkerCount(), 3);
  gif::SetWorkerCount(0);
  EXPECT_EQ(gif::WorkerCount(), fallback);
}

// Small inputs keep to the calling thread only with the default count: a
// chosen one (the tests' comparisons of counts) is used from the first frame.
TEST(WorkerPool, OnlyTheDefaultCountWaitsForLargeInputs) {
  EXPECT_EQ(gif::ThreadsFrom(gif::kLoadThreadsFrom), gif::kLoadThreadsFrom);
  gif::SetWorkerCount(1);
  EXPECT_EQ(gif::ThreadsFrom(gif::kEncodeThreadsFrom), 0u);
  gif::SetWorkerCount(0);
  EXPECT_EQ(gif::ThreadsFrom(gif::kEncodeThreadsFrom), gif::kEncodeThreadsFrom);
}

// A batch is posted once its frames reach kBatchPixels, and starts again
// empty; the window lets in a few frames a slot, more while they are small.
TEST(WorkerPool, BatchesAndWindowsCountPixels) {
  std::array<int, 3> frames{};
  gif::TFrameBatch<int> batch;
  EXPECT_FALSE(batch.Add(&frames[0], gif::kBatchPixels - 1));
  EXPECT_TRUE(batch.Add(&frames[1], 1));
  EXPECT_EQ(batch.Take(), (std::vector<int*>{&frames[0], &frames[1]}));
  EXPECT_EQ(batch.Size(), 0u);
  EXPECT_FALSE(batch.Add(&frames[2], 1));

  const gif::TWindow window(3);
  EXPECT_FALSE(window.Passed(5, std::uint64_t{1} << 40));  // fewer than two frames a slot
  EXPECT_FALSE(window.Passed(6, 12 * gif::kBatchPixels));
  EXPECT_TRUE(window.Passed(6, 12 * gif::kBatchPixels + 1));
}

}  // namespace
