#include "dsp/WorkerPool.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zv;
using namespace std::chrono_literals;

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

// Loops handed to a team one right after another, and again after its
// helpers fell asleep: every index of every loop runs once, before ForEach
// returns, on no more threads than the team has.
TEST(WorkerTeam, EveryIndexOfEveryLoopRunsOnceWithinTheLoop) {
    for (int32_t size : {1, 2, 4}) {
        SCOPED_TRACE(size);
        WorkerTeam team(size);
        EXPECT_EQ(team.Threads(), size);
        std::mutex m;
        std::set<std::thread::id> threads;
        for (int round = 0; round < 3; ++round) {
            for (int32_t loop = 0; loop < 2000; ++loop) {
                const int32_t count = 1 + loop % 9;
                struct Loop {
                    std::atomic<int> Hits[9];
                    std::mutex* M;
                    std::set<std::thread::id>* Threads;
                } l{{}, &m, &threads};
                team.ForEach(count, [](void* arg, int32_t i) {
                    Loop& l = *static_cast<Loop*>(arg);
                    l.Hits[i].fetch_add(1);
                    std::lock_guard<std::mutex> lock(*l.M);
                    l.Threads->insert(std::this_thread::get_id());
                }, &l);
                for (int32_t i = 0; i < 9; ++i) ASSERT_EQ(l.Hits[i].load(), i < count ? 1 : 0) << loop << " " << i;
            }
            // Long enough for the helpers to stop watching and sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_LE(static_cast<int32_t>(threads.size()), size);
        if (size == 1) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// A task's failure reaches the caller once the other tasks have run, and the
// team goes on with the next loop.
TEST(WorkerTeam, AFailingTaskIsThrownToTheCaller) {
    WorkerTeam team(3);
    std::atomic<int> ran{0};
    auto task = [](void* arg, int32_t i) {
        if (i == 5) throw std::runtime_error("task 5");
        static_cast<std::atomic<int>*>(arg)->fetch_add(1);
    };
    EXPECT_THROW(team.ForEach(12, task, &ran), std::runtime_error);
    EXPECT_EQ(ran.load(), 11);
    ran = 0;
    team.ForEach(5, task, &ran);
    EXPECT_EQ(ran.load(), 5);
}

// More tasks than one hand-over counts go in parts, each index once.
TEST(WorkerTeam, ALoopOfManyTasksRunsEachOnce) {
    WorkerTeam team(2);
    std::vector<std::atomic<int>> hits(70000);
    team.ForEach(70000, [](void* arg, int32_t i) { (*static_cast<std::vector<std::atomic<int>>*>(arg))[static_cast<size_t>(i)].fetch_add(1); }, &hits);
    for (const auto& h : hits) ASSERT_EQ(h.load(), 1);
}

namespace {

double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

// A caller whose own tasks are done while a helper is held up waits asleep:
// over the wait its thread uses a small part of the time that passes, not
// all of it.
TEST(WorkerTeam, ACallerWaitingForAHeldUpHelperSleeps) {
    WorkerTeam team(2);
    struct Held {
        std::thread::id Caller = std::this_thread::get_id();
        std::atomic<bool> HelperBegan{false}, CallerEnded{false};
        double Processor = 0;
        std::chrono::steady_clock::time_point Wall;
    } h;
    // Each thread takes one of the two tasks: the caller's waits until the
    // helper has the other, which is held up once the caller's has ended.
    team.ForEach(2, [](void* arg, int32_t) {
        Held& h = *static_cast<Held*>(arg);
        if (std::this_thread::get_id() != h.Caller) {
            h.HelperBegan = true;
            h.HelperBegan.notify_one();
            h.CallerEnded.wait(false);
            std::this_thread::sleep_for(300ms);
            return;
        }
        h.HelperBegan.wait(false);
        h.Processor = ThreadProcessorSeconds();
        h.Wall = std::chrono::steady_clock::now();
        h.CallerEnded = true;
        h.CallerEnded.notify_one();
    }, &h);
    const double processor = ThreadProcessorSeconds() - h.Processor;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - h.Wall).count();
    EXPECT_GE(wall, 0.3);
    EXPECT_LT(processor, 0.2 * wall) << processor << " s of processor time over " << wall << " s of waiting";
}

// Loops whose helpers end after the caller, some at once, some while it
// still watches and some after it fell asleep, all end: the helper that ends
// a loop wakes the caller every time. The loops run on a thread of their
// own, so that a caller never woken fails the test rather than stalls it.
TEST(WorkerTeam, ACallerAsleepIsWokenByTheHelperThatEndsTheLoop) {
    for (int32_t size : {2, 4}) {
        SCOPED_TRACE(size);
        std::promise<void> ended;
        std::future<void> loopsEnded = ended.get_future();
        std::thread caller([size, ended = std::move(ended)]() mutable {
            WorkerTeam team(size);
            struct Loop {
                std::thread::id Caller = std::this_thread::get_id();
                int32_t Tasks = 0;
                std::atomic<int32_t> Taken{0};
                std::chrono::microseconds HelperTime{};
            } l;
            l.Tasks = size;
            for (int32_t loop = 0; loop < 1500; ++loop) {
                l.Taken = 0;
                // From nothing to well past the caller's watch.
                l.HelperTime = std::chrono::microseconds(loop % 31 * 10);
                // The caller's task ends once every task is taken, so the
                // helpers have all the others.
                team.ForEach(size, [](void* arg, int32_t) {
                    Loop& l = *static_cast<Loop*>(arg);
                    l.Taken.fetch_add(1);
                    if (std::this_thread::get_id() == l.Caller) {
                        for (int32_t t = l.Taken.load(); t < l.Tasks; t = l.Taken.load()) l.Taken.wait(t);
                        return;
                    }
                    l.Taken.notify_all();
                    const auto until = std::chrono::steady_clock::now() + l.HelperTime;
                    while (std::chrono::steady_clock::now() < until) {
                    }
                }, &l);
            }
            ended.set_value();
        });
        if (loopsEnded.wait_for(120s) != std::future_status::ready) {
            caller.detach();   // asleep for good, on its own state only
            FAIL() << "a caller was never woken";
        }
        caller.join();
    }
}
