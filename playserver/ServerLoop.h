#pragma once
// The server's one thread: a poll() loop over the channel and the timers of
// the engines. Timer handlers and calls run one at a time, never at once.
#include <cstdint>
#include <functional>
#include <map>

namespace zv {

class ServerLoop {
public:
    using TimerId = int32_t;
    // A new timer, disabled, interval 100 ms.
    TimerId AddTimer(std::function<void()> handler);
    void RemoveTimer(TimerId id);
    void SetInterval(TimerId id, int32_t ms);   // below 1 counts as 1
    void SetEnabled(TimerId id, bool on);       // enabling starts a new interval
    bool IsEnabled(TimerId id) const;
    int32_t Interval(TimerId id) const;

    // The descriptor whose readiness runs onReadable (the channel).
    void WatchFd(int fd, std::function<void()> onReadable);
    // Runs until Quit.
    void Run();
    void Quit() { Quitting = true; }
    // Runs every timer that is due now (tests drive the loop with it).
    void FireDueTimers();
    // Runs every enabled timer now, due or not (for a clock that is not the
    // loop's own, as the simulated device's).
    void FireAllTimers();
    // The loop's clock in milliseconds: the monotonic clock, unless a test
    // gives one of its own (a simulated device's, which moves only when told).
    int64_t NowMs() const;
    void UseClock(std::function<int64_t()> nowMs) { Clock = std::move(nowMs); }

private:
    void FireTimersDueBy(int64_t due);
    struct Timer {
        std::function<void()> Handler;
        int32_t IntervalMs = 100;
        bool Enabled = false;
        int64_t DueMs = 0;
    };
    std::map<TimerId, Timer> Timers;
    TimerId NextId = 1;
    int Fd = -1;
    std::function<void()> OnReadable;
    std::function<int64_t()> Clock;
    bool Quitting = false;
};

// A timer of the loop that goes away with its owner.
class LoopTimer {
public:
    LoopTimer(ServerLoop& loop, std::function<void()> handler) : Loop(loop), Id(loop.AddTimer(std::move(handler))) {}
    ~LoopTimer() { Loop.RemoveTimer(Id); }
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;
    void SetInterval(int32_t ms) { Loop.SetInterval(Id, ms); }
    void SetEnabled(bool on) { Loop.SetEnabled(Id, on); }
    bool Enabled() const { return Loop.IsEnabled(Id); }
    int32_t Interval() const { return Loop.Interval(Id); }
private:
    ServerLoop& Loop;
    ServerLoop::TimerId Id;
};

} // namespace zv
