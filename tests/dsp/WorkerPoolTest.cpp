#include "dsp/WorkerPool.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zv;

// Every index runs once, also when the tasks start and wait for tasks of
// their own (more of them than there are threads).
TEST(WorkerPool, EveryIndexRunsOnceAndNestedWaitsDoNotStall) {
    std::vector<std::atomic<int>> hits(64 * 16);
    ParallelFor(64, [&](int32_t i) {
        ParallelFor(16, [&](int32_t j) { hits[static_cast<size_t>(i * 16 + j)].fetch_add(1); });
    });
    for (const auto& h : hits) ASSERT_EQ(h.load(), 1);

    TaskGroup group;
    std::atomic<int> ran{0};
    for (int t = 0; t < 4 * WorkerCount(); ++t)
        group.Run([&] {
            ParallelFor(8, [&](int32_t) { ran.fetch_add(1); });
        });
    group.Wait();
    EXPECT_EQ(ran.load(), 32 * WorkerCount());
}

// A task's failure reaches the thread that waits, once the others are done.
TEST(WorkerPool, AFailingTaskIsThrownToTheWaiter) {
    std::atomic<int> finished{0};
    TaskGroup group;
    for (int t = 0; t < 6; ++t)
        group.Run([&, t] {
            if (t == 2) throw std::runtime_error("task 2");
            finished.fetch_add(1);
        });
    EXPECT_THROW(group.Wait(), std::runtime_error);
    EXPECT_EQ(finished.load(), 5);
    group.Wait();   // the failure was handed over once

    EXPECT_THROW(ParallelFor(100, [](int32_t i) {
                     if (i == 37) throw std::logic_error("index 37");
                 }),
                 std::logic_error);
}

// A loop held to a number of threads runs every index once on no more
// threads than that, one of them the caller's; held to one, all on the caller's.
TEST(WorkerPool, ALoopHeldToSomeThreadsUsesNoMore) {
    for (int32_t most : {1, 2, 3}) {
        SCOPED_TRACE(most);
        std::vector<std::atomic<int>> hits(200);
        std::mutex m;
        std::set<std::thread::id> threads;
        ParallelFor(200, [&](int32_t i) {
            hits[static_cast<size_t>(i)].fetch_add(1);
            {
                std::lock_guard<std::mutex> lock(m);
                threads.insert(std::this_thread::get_id());
            }
            // Long enough for every thread to be woken and take a share.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }, most);
        for (const auto& h : hits) ASSERT_EQ(h.load(), 1);
        EXPECT_LE(static_cast<int32_t>(threads.size()), most);
        if (most == 1) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}
