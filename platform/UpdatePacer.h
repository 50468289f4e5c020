#pragma once
// Pacing of a display that costs to update: a repaint over X is a round trip,
// so progress shown per block can take longer than the work it reports. A
// pacer says when an update is due: at most once per interval of the
// program's clock (Env.h, which a test replaces), however often it is asked.
#include "platform/Env.h"
#include <cstdint>

namespace zv {

// About thirty updates a second.
inline constexpr int64_t DisplayUpdateMs = 33;

class UpdatePacer {
public:
    explicit UpdatePacer(int64_t intervalMs = DisplayUpdateMs) : Interval(intervalMs) {}
    // True when no update was made yet or the interval has passed since the
    // last one, which it then takes as made now.
    bool Due() {
        const int64_t now = Clock().MonotonicMs();
        if (Made && now - Last < Interval) return false;
        Made = true;
        Last = now;
        return true;
    }
    // Milliseconds until the next update is due (0 when it is).
    int64_t Wait() const {
        if (!Made) return 0;
        const int64_t left = Interval - (Clock().MonotonicMs() - Last);
        return left > 0 ? left : 0;
    }
    // The next Due() is true.
    void Reset() { Made = false; }

private:
    int64_t Interval;
    int64_t Last = 0;
    bool Made = false;
};

} // namespace zv
