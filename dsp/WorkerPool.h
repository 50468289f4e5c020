#pragma once
// A few threads for the processing routines. A task works on plain arrays
// only: it touches no buffer of the block store, no progress bar and no
// window, which stay with the thread that called the routine. The threads
// start on first use, one fewer than the processors this process may run on
// (the calling thread works too), and are stopped and joined at exit.
//
// A thread that waits for its tasks runs queued tasks of its own meanwhile, so
// tasks may start and wait for tasks of their own without running out of
// threads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace zv {

// Threads that work at once: the pool's and the caller.
int32_t WorkerCount();

// Tasks started together and waited for together. The first exception a task
// throws is thrown again by Wait; the other tasks still run to their end.
class TaskGroup {
public:
    TaskGroup() = default;
    ~TaskGroup();   // waits, dropping any exception
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void Run(std::function<void()> task);
    void Wait();

private:
    friend class WorkerPool;
    // Guarded by the pool's lock.
    std::condition_variable AllDone;
    int32_t Pending = 0;
    std::exception_ptr Failure;
};

// body(i) for i = 0 .. count-1, spread over the pool and the calling thread,
// on at most 'most' threads (0: as many as work at once).
void ParallelFor(int32_t count, const std::function<void(int32_t)>& body, int32_t most = 0);

// A caller's own few threads for loops that come one right after another,
// each only a fraction of a millisecond long. Waking a sleeping thread costs
// about as much as such a loop (more on a virtual machine), so between loops
// the helpers watch for the next one a short while before they sleep, and
// the caller hands it over through one counter. The caller waits for a loop's
// last task the same way: a short while watching, then asleep until the
// helper that ends it wakes it. Only the thread that made the team calls
// ForEach.
class WorkerTeam {
public:
    // 'threads' work at once: the caller and threads - 1 helpers (none for 1).
    explicit WorkerTeam(int32_t threads);
    ~WorkerTeam();   // stops and joins the helpers
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    int32_t Threads() const;
    // task(arg, i) for i = 0 .. count-1, spread over the team; returns when
    // all have run. The first exception a task throws is thrown again here,
    // after the others have run.
    void ForEach(int32_t count, void (*task)(void* arg, int32_t index), void* arg);

private:
    struct Shared;
    std::unique_ptr<Shared> S;
};

} // namespace zv
