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

} // namespace zv
