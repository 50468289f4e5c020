/*
 * Runs a single-thread loop that waits in poll() on one descriptor until the nearest enabled timer
 * is due. When the descriptor is readable it calls its handler, then fires the timers that are
 * due. Timers live in a map keyed by ever-increasing ids. The clock can be replaced, and
 * FireAllTimers fires every enabled timer regardless of its due time.
 */
#include "playserver/ServerLoop.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <vector>

namespace zv {

int64_t ServerLoop::NowMs() const {
    if (Clock) return Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ServerLoop::TimerId ServerLoop::AddTimer(std::function<void()> handler) {
    TimerId id = NextId++;
    Timers[id].Handler = std::move(handler);
    return id;
}

void ServerLoop::RemoveTimer(TimerId id) { Timers.erase(id); }

void ServerLoop::SetInterval(TimerId id, int32_t ms) {
    auto it = Timers.find(id);
    if (it == Timers.end()) return;
    // Re-setting the interval of an enabled timer restarts its count from now.
    it->second.IntervalMs = std::max<int32_t>(ms, 1);
    if (it->second.Enabled) it->second.DueMs = NowMs() + it->second.IntervalMs;
}

void ServerLoop::SetEnabled(TimerId id, bool on) {
    auto it = Timers.find(id);
    if (it == Timers.end()) return;
    // Enabling a timer that is already on keeps its current due time.
    if (on && !it->second.Enabled) it->second.DueMs = NowMs() + it->second.IntervalMs;
    it->second.Enabled = on;
}

bool ServerLoop::IsEnabled(TimerId id) const {
    auto it = Timers.find(id);
    return it != Timers.end() && it->second.Enabled;
}

int32_t ServerLoop::Interval(TimerId id) const {
    auto it = Timers.find(id);
    return it == Timers.end() ? 0 : it->second.IntervalMs;
}

void ServerLoop::WatchFd(int fd, std::function<void()> onReadable) {
    Fd = fd;
    OnReadable = std::move(onReadable);
}

void ServerLoop::FireDueTimers() { FireTimersDueBy(NowMs()); }

void ServerLoop::FireAllTimers() { FireTimersDueBy(INT64_MAX); }

void ServerLoop::FireTimersDueBy(int64_t due) {
    int64_t now = NowMs();
    // Ids are collected first because handlers may erase map entries, which would invalidate a
    // live iterator.
    std::vector<TimerId> ready;
    for (auto& [id, t] : Timers)
        if (t.Enabled && t.DueMs <= due) ready.push_back(id);
    for (TimerId id : ready) {
        // A handler may remove or switch off timers, its own included.
        auto it = Timers.find(id);
        if (it == Timers.end() || !it->second.Enabled) continue;
        // The next due time counts from this pass's now, so missed intervals are not run again to
        // catch up.
        it->second.DueMs = now + it->second.IntervalMs;
        // The handler is copied so that a timer removing itself during its call does not destroy
        // the function that is running.
        auto handler = it->second.Handler;
        handler();
    }
}

void ServerLoop::Run() {
    Quitting = false;
    while (!Quitting) {
        int64_t now = NowMs();
        int64_t wait = -1;
        for (auto& [id, t] : Timers)
            if (t.Enabled) wait = wait < 0 ? std::max<int64_t>(0, t.DueMs - now) : std::min(wait, std::max<int64_t>(0, t.DueMs - now));
        pollfd p{Fd, POLLIN, 0};
        // With no descriptor, poll watches nothing and only sleeps out the wait.
        int r = ::poll(&p, Fd >= 0 ? 1 : 0, static_cast<int>(std::min<int64_t>(wait, INT_MAX)));
        // An interrupted poll just loops again; any other error ends Run.
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && OnReadable) OnReadable();
        // A quit from the readable handler skips the timers.
        if (!Quitting) FireDueTimers();
    }
}

} // namespace zv
