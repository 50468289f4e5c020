/*
 * Keeps, per thread, a count of commands under way and a list of work put off until the outermost
 * one ends. That work goes through the poster set by SetAfterCommandPost, if there is one, and on
 * delivery runs only when no other command is open; otherwise it waits again. Close requests made
 * during a command collapse to the latest one.
 */
#include "platform/CommandTrap.h"
#include <utility>
#include <vector>

namespace zv {

namespace {
thread_local int Depth = 0;
thread_local int Loops = 0;
thread_local std::vector<std::function<void()>> Pending;
std::function<void(std::function<void()>)> Post;
thread_local std::function<void()> PendingClose;

// Runs fn when it is delivered outside any command; its own delivery counts one.
void RunOrPutOff(const std::function<void()>& fn) {
    if (Depth <= 1) fn();
    else AfterCommand(fn);
}

void PostPending() {
    std::vector<std::function<void()>> all;
    // Swapping empties Pending first, so work queued by a running fn lands in a fresh list.
    all.swap(Pending);
    for (std::function<void()>& fn : all) {
        if (Post) Post([fn = std::move(fn)] { RunOrPutOff(fn); });
        else fn();
    }
}
} // namespace

int CommandsUnderWay() { return Depth; }

CommandUnderWay::CommandUnderWay() { ++Depth; }

CommandUnderWay::~CommandUnderWay() {
    if (--Depth > 0 || Pending.empty()) return;
    try {
        PostPending();
    } catch (...) {
        // Out of memory while posting: what was put off is dropped, not the program.
    }
}

void AfterCommand(std::function<void()> fn) {
    Pending.push_back(std::move(fn));
    if (Depth == 0) PostPending();
}

void SetAfterCommandPost(std::function<void(std::function<void()>)> post) { Post = std::move(post); }

LoopInCommand::LoopInCommand() { ++Loops; }
LoopInCommand::~LoopInCommand() { --Loops; }
bool LoopRunsInCommand() { return Loops > 0; }

void CloseAfterCommand(std::function<void()> close) {
    const bool asked = static_cast<bool>(PendingClose);
    PendingClose = std::move(close);
    // A second close before the first runs only replaces it: the one queued task runs the latest.
    if (asked) return;
    AfterCommand([] {
        const std::function<void()> close = std::exchange(PendingClose, {});
        if (close) close();
    });
}

bool CloseAskedDuringCommand() { return static_cast<bool>(PendingClose); }

} // namespace zv
