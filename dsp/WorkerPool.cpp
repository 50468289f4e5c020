#include "dsp/WorkerPool.h"
#include <algorithm>
#include <deque>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace zv {

namespace {

int32_t ProcessorsWeMayUse() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

class WorkerPool {
public:
    static WorkerPool& Instance() {
        static WorkerPool pool;
        return pool;
    }

    int32_t Workers() const { return static_cast<int32_t>(Threads.size()) + 1; }

    void Push(TaskGroup* g, std::function<void()> f) {
        {
            std::lock_guard<std::mutex> lock(M);
            ++g->Pending;
            Queue.push_back({g, std::move(f)});
        }
        HasWork.notify_one();
        g->AllDone.notify_all();   // a waiter of the group may run it itself
    }

    // Returns the group's first failure, taken from it.
    std::exception_ptr Wait(TaskGroup* g) {
        std::unique_lock<std::mutex> lock(M);
        while (g->Pending > 0) {
            auto own = std::find_if(Queue.begin(), Queue.end(), [g](const Item& i) { return i.Group == g; });
            if (own != Queue.end()) {
                Item item = std::move(*own);
                Queue.erase(own);
                lock.unlock();
                RunItem(item);
                lock.lock();
            } else {
                g->AllDone.wait(lock);
            }
        }
        std::exception_ptr e;
        std::swap(e, g->Failure);
        return e;
    }

private:
    struct Item {
        TaskGroup* Group;
        std::function<void()> Fn;
    };

    WorkerPool() {
        const int32_t n = std::min(ProcessorsWeMayUse(), 16) - 1;
        for (int32_t i = 0; i < n; ++i) Threads.emplace_back([this] { Loop(); });
    }
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(M);
            Stopping = true;
        }
        HasWork.notify_all();
        for (std::thread& t : Threads) t.join();
    }

    void RunItem(Item& item) {
        std::exception_ptr e;
        try {
            item.Fn();
        } catch (...) {
            e = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(M);
        if (e && !item.Group->Failure) item.Group->Failure = e;
        if (--item.Group->Pending == 0) item.Group->AllDone.notify_all();
    }

    void Loop() {
        std::unique_lock<std::mutex> lock(M);
        while (true) {
            HasWork.wait(lock, [this] { return Stopping || !Queue.empty(); });
            if (Queue.empty()) return;   // stopping, nothing left
            Item item = std::move(Queue.front());
            Queue.pop_front();
            lock.unlock();
            RunItem(item);
            lock.lock();
        }
    }

    std::mutex M;
    std::condition_variable HasWork;
    std::deque<Item> Queue;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

int32_t WorkerCount() { return WorkerPool::Instance().Workers(); }

TaskGroup::~TaskGroup() {
    try {
        Wait();
    } catch (...) {
    }
}

void TaskGroup::Run(std::function<void()> task) { WorkerPool::Instance().Push(this, std::move(task)); }

void TaskGroup::Wait() {
    if (std::exception_ptr e = WorkerPool::Instance().Wait(this)) std::rethrow_exception(e);
}

void ParallelFor(int32_t count, const std::function<void(int32_t)>& body, int32_t most) {
    if (count <= 0) return;
    if (count == 1) {
        body(0);
        return;
    }
    std::atomic<int32_t> next{0};
    auto worker = [&] {
        try {
            for (int32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
        } catch (...) {
            next = count;   // the others take no further index
            throw;
        }
    };
    TaskGroup group;
    const int32_t helpers = std::min({count, WorkerCount(), most > 0 ? most : WorkerCount()}) - 1;
    for (int32_t h = 0; h < helpers; ++h) group.Run(worker);
    std::exception_ptr mine;
    try {
        worker();
    } catch (...) {
        mine = std::current_exception();
    }
    group.Wait();
    if (mine) std::rethrow_exception(mine);
}

// The loop handed over, in one word: its number, its count of tasks and the
// next task to take. A helper takes a task by raising the last part of the
// word it read; a loop that has moved on changes the number, so no helper
// takes a task of a loop already done, however late it looks.
struct WorkerTeam::Shared {
    static constexpr int IndexBits = 16;
    static constexpr uint64_t IndexMask = (uint64_t{1} << IndexBits) - 1;
    static constexpr int32_t MostTasks = static_cast<int32_t>(IndexMask);

    std::atomic<uint64_t> Loop{0};   // number << 32 | count << 16 | next
    std::atomic<int32_t> Done{0};    // tasks of the loop run to their end
    // The caller, when its watch for the loop's end ran out, sleeps on Done;
    // the helper that ends the last task rings it then.
    std::atomic<bool> CallerAsleep{false};
    void (*Task)(void*, int32_t) = nullptr;
    void* Arg = nullptr;
    std::mutex FailureLock;
    std::exception_ptr Failure;
    // Helpers asleep wait on Bell, which rings when a loop starts; they ring
    // it only when one of them sleeps.
    std::atomic<uint32_t> Bell{0};
    std::atomic<int32_t> Sleepers{0};
    std::atomic<bool> Stopping{false};
    std::vector<std::thread> Helpers;

    static uint32_t Number(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
    static int32_t Count(uint64_t w) { return static_cast<int32_t>((w >> IndexBits) & IndexMask); }
    static int32_t Next(uint64_t w) { return static_cast<int32_t>(w & IndexMask); }

    // Runs tasks of loop 'number' until none is left to take.
    void TakeTasks(uint32_t number) {
        uint64_t w = Loop.load(std::memory_order_acquire);
        while (Number(w) == number && Next(w) < Count(w)) {
            if (!Loop.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
            try {
                Task(Arg, Next(w));
            } catch (...) {
                std::lock_guard<std::mutex> lock(FailureLock);
                if (!Failure) Failure = std::current_exception();
            }
            if (Done.fetch_add(1) + 1 == Count(w) && CallerAsleep.load()) Done.notify_one();
            w = Loop.load(std::memory_order_acquire);
        }
    }

    void Help() {
        uint32_t seen = 0;
        while (true) {
            // Watch for the next loop a while: loops follow each other within
            // tens of microseconds while a caller is at work.
            uint64_t w = Loop.load(std::memory_order_acquire);
            for (int spin = 0; Number(w) == seen && spin < SpinRounds && !Stopping.load(std::memory_order_relaxed); ++spin) {
                Pause();
                w = Loop.load(std::memory_order_acquire);
            }
            if (Number(w) == seen) {
                const uint32_t bell = Bell.load();
                Sleepers.fetch_add(1);
                if (Number(Loop.load()) == seen && !Stopping.load()) Bell.wait(bell);
                Sleepers.fetch_sub(1);
                if (Stopping.load()) return;
                continue;
            }
            seen = Number(w);
            TakeTasks(seen);
        }
    }

    // Returns when all 'part' tasks of the loop have run. A helper put aside
    // by the system may hold the loop up for milliseconds, so the caller
    // watches only as long as the helpers do, then sleeps. It says so before
    // it looks at Done the last time, and a helper counts its task before it
    // looks whether the caller sleeps (both in the one order of all threads),
    // so one of the two sees the other.
    void AwaitTasks(int32_t part) {
        for (int spin = 0; spin < SpinRounds; ++spin) {
            if (Done.load(std::memory_order_acquire) == part) return;
            Pause();
        }
        CallerAsleep.store(true);
        for (int32_t done = Done.load(); done < part; done = Done.load()) Done.wait(done);
        CallerAsleep.store(false, std::memory_order_relaxed);
    }

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // About 50 to 100 microseconds of watching.
    static constexpr int SpinRounds = 4000;
};

WorkerTeam::WorkerTeam(int32_t threads) : S(std::make_unique<Shared>()) {
    for (int32_t i = 1; i < threads; ++i) S->Helpers.emplace_back([s = S.get()] { s->Help(); });
}

WorkerTeam::~WorkerTeam() {
    S->Stopping = true;
    S->Bell.fetch_add(1);
    S->Bell.notify_all();
    for (std::thread& t : S->Helpers) t.join();
}

int32_t WorkerTeam::Threads() const { return static_cast<int32_t>(S->Helpers.size()) + 1; }

void WorkerTeam::ForEach(int32_t count, void (*task)(void*, int32_t), void* arg) {
    Shared& s = *S;
    for (int32_t from = 0; from < count; from += Shared::MostTasks) {
        const int32_t part = std::min(count - from, Shared::MostTasks);
        if (s.Helpers.empty() || part == 1) {
            for (int32_t i = 0; i < part; ++i) task(arg, from + i);
            continue;
        }
        struct Offset {
            void (*Task)(void*, int32_t);
            void* Arg;
            int32_t From;
        } shifted{task, arg, from};
        s.Task = from == 0 ? task : [](void* a, int32_t i) {
            const Offset& o = *static_cast<const Offset*>(a);
            o.Task(o.Arg, o.From + i);
        };
        s.Arg = from == 0 ? arg : &shifted;
        s.Done.store(0, std::memory_order_relaxed);
        const uint32_t number = Shared::Number(s.Loop.load(std::memory_order_relaxed)) + 1;
        s.Loop.store(uint64_t{number} << 32 | static_cast<uint64_t>(part) << Shared::IndexBits, std::memory_order_seq_cst);
        if (s.Sleepers.load() > 0) {
            s.Bell.fetch_add(1);
            s.Bell.notify_all();
        }
        s.TakeTasks(number);
        s.AwaitTasks(part);
        if (s.Failure) {
            std::exception_ptr e;
            std::swap(e, s.Failure);
            std::rethrow_exception(e);
        }
    }
}

} // namespace zv
