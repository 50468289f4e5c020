/*
 * Plays the ring through a numbered slot that SlotService02 returns, learning progress only from a
 * timer poll. PutONDx9Ds stores the owner window that CreateSoundBuffer passes when it sizes the
 * ring and opens the slot, so it must come first. StartFromReadPos writes half 1 and starts the
 * slot, and each poll refills the half the cursor has just left. RunningState is shared by all the
 * handlers: 0 halted, 1 playing, 2 looping, 3 paused. When FillPlayHalf has nothing left,
 * EndReached is set, and the slot's stopped flag then either ends play or restarts the loop.
 */
#include "playserver/StreamDx9Class.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "playserver/Dx9CallBackMod.h"
#include "playserver/PlayDllMod.h"
#include <algorithm>

namespace zv {

namespace {
// The single-precision 0.1 s that the slot's marks are spaced by.
const double TickSeconds = static_cast<double>(0.1f);

} // namespace

// The poll runs every 100 ms until CreateSoundBuffer sets an interval from the tempo.
StreamDx9Class::StreamDx9Class(EngineHost& host)
    : Host(host), Dx9Timer(*host.Loop, [this] { Dx9CallBackTimer_Timer(); }) {
    // A slot of 0 means none: ReleaseSlot only frees a nonzero slot, and CreateSoundBuffer treats
    // a 0 result as failure.
    Dx9Slot = 0;
    Dx9Timer.SetInterval(100);
}

StreamDx9Class::~StreamDx9Class() { ReleaseSlot(); }

void StreamDx9Class::ReleaseSlot() {
    // The engine is going: a status now would reach nobody.
    Dx9Timer.SetEnabled(false);
    try {
        HaltPlay();
        if (Dx9Slot != 0) SlotService03(Dx9Slot);
    } catch (const std::exception&) {
    }
    Dx9Slot = 0;
}

bool StreamDx9Class::PutONDx9Ds(int32_t MFrmHwnd) {
    OwnerWindow = MFrmHwnd;
    return true;
}

bool StreamDx9Class::HaltPlay() {
    // SlotService05 is only called while a buffer is active. The state is reset in every case, and
    // the result is always true, so StopPlay can return it.
    if (BufferActive) SlotService05(Dx9Slot);
    RunningState = 0;
    BufferActive = false;
    return true;
}

bool StreamDx9Class::CreateSoundBuffer() {
    try {
        // The interval is 25 ms × 4 / tempo: tempo 1 gives 100 ms, tempo 2 gives 50 ms and tempo
        // 0.5 gives 200 ms. At tempo 200, CLng(0.5) rounds to 0 and the max lifts it to 1. A tempo
        // of zero, a negative tempo or NaN fails the test below and ends in "Play Buffer -
        // Failed". Any other Direction keeps the previous interval.
        if (RunningState != 0) HaltPlay();
        if (Direction == 1 || Direction == -1) {
            const double tempo = Direction == 1 ? ForwardTempo : ReverseTempo;
            if (!(tempo > 0)) RaiseVbError(vbErrDivByZero);
            LoadInterval = std::max(1, CLng((4.0 / tempo) * (100.0 / 4.0)));
            Dx9Timer.SetInterval(LoadInterval);
        }
        ComputeRingSizes();
        // One 0.1 s tick of bytes: at 44100 Hz stereo, 44100 × 0.1 × 2 × 2 = 17640.
        const int32_t tickBytes = CLng(static_cast<double>(PlayRate) * TickSeconds * PlayChannels * 2);
        Dx9Slot = SlotService02(Dx9Slot, OwnerWindow, PlayChannels, PlayRate, RingBytes, tickBytes);
        if (Dx9Slot == 0) {
            Host.Status("Play Buffer - Failed");
            return false;
        }
        BufferActive = true;
        return true;
    } catch (const std::exception&) {
        // Also a library that cannot be loaded.
        Host.Status("Play Buffer - Failed");
        return false;
    }
}

void StreamDx9Class::KeepPollAhead() {
    // The poll can only get faster, never slower. At PlayRate 44100 and PlayFrequency 88200, 100 ×
    // 44100 / 88200 = 50 ms, which replaces a LoadInterval of 100. A frequency below the rate
    // leaves LoadInterval in place.
    int32_t interval = LoadInterval;
    if (PlayFrequency > 0 && PlayRate > 0) {
        const double atFrequency = 100.0 * PlayRate / PlayFrequency;
        if (atFrequency < interval) interval = std::max(1, CLng(atFrequency));
    }
    Dx9Timer.SetInterval(interval);
}

bool StreamDx9Class::StartFromReadPos(bool resetLoopCount) {
    try {
        // Half 1 goes in at offset 0 with the current stop half and mark, and only then is the
        // slot started. Mode 1 starts from the ring's start; PlayContinue passes 0 to resume.
        // UTurn and PlayAtCurrentPosition keep LoopCount so that their status shows the running
        // loop.
        FillPlayHalf(1);
        if (SlotService06(Dx9Slot, HalfStart(1), HalfBytes, 0, StopHalf, StopMark) == 1) {
            EndReached = false;
            if (resetLoopCount) LoopCount = 0;
            ComputePlayFrequency();
            if (SlotService04(Dx9Slot, 1, PlayFrequency) == 1) {
                KeepPollAhead();
                Dx9Timer.SetEnabled(true);
                RunningState = LoopFlag ? 2 : 1;
                BufferActive = true;
                return true;
            }
        }
    } catch (const std::exception&) {
        // A block file that can no longer be read stops play here as well.
    }
    Host.Status("Play Failed");
    return false;
}

bool StreamDx9Class::PlayMe() {
    HaltPlay();
    // StopHalf and StopMark are cleared so that an end mark from the last run is not written with
    // the new first half.
    ReadPos = 1;
    EndDelayMs = 0;
    BufferBase = 0;
    StopHalf = 0;
    StopMark = 0;
    if (!StartFromReadPos(true)) return false;
    Host.Status(LoopFlag ? "Playing Loop" : "Playing");
    return true;
}

void StreamDx9Class::PlayContinue() {
    // Only a paused slot goes on; after a stop or the end its ring holds
    // nothing that belongs to the wave any more.
    if (RunningState != 3) return;
    ComputePlayFrequency();
    if (SlotService04(Dx9Slot, 0, PlayFrequency) == 1) {
        KeepPollAhead();
        Dx9Timer.SetEnabled(true);
        RunningState = LoopFlag ? 2 : 1;
        BufferActive = true;
    }
}

void StreamDx9Class::UpdatePlayPosition() {
    try {
        int32_t loops = 0, cursor = 0;
        int64_t played = 0;
        // Frames = RingFrames × loops + cursor bytes / (channels × 2). With RingFrames 8820, 3
        // loops and a cursor of 10000 bytes in stereo, that is 26460 + 2500 = 28960. If
        // SlotService07 returns 0, the count is 0.
        if (SlotService07(Dx9Slot, loops, cursor) != 0) {
            const double frames = static_cast<double>(RingFrames) * loops +
                                  static_cast<double>(cursor) / (static_cast<double>(PlayChannels) * 2);
            played = static_cast<int64_t>(RoundHalfEven(frames));
        }
        // The slot stops at a mark after the end: the position stays on the wave.
        played = std::clamp<int64_t>(played, 0, std::max<int64_t>(0, int64_t(WaveLength) - BufferBase));
        PositionFromPlayed(played);
    } catch (const std::exception&) {
        // The position stays as it was.
    }
}

void StreamDx9Class::PlayPause() {
    // Pausing is only allowed from playing or looping. HaltPlay leaves state 0, which is then
    // overwritten with 3 for PlayContinue.
    if (RunningState != 1 && RunningState != 2) return;
    HaltPlay();
    RunningState = 3;
}

bool StreamDx9Class::StopPlay() {
    const bool r = HaltPlay();
    Host.Status("Stopped");
    return r;
}

bool StreamDx9Class::UTurn() {
    EndReached = false;
    // The position is read while the slot still runs, so the turned direction starts from where
    // play had reached. Direction -1 becomes 1, and any other value becomes -1.
    UpdatePlayPosition();
    HaltPlay();
    Direction = Direction == -1 ? 1 : -1;
    ReadPosFromPosition(Direction);
    if (!StartFromReadPos(false)) return false;
    Host.Status(LoopFlag ? PlayingLoopText(LoopCount) : "Playing");
    return true;
}

bool StreamDx9Class::PlayAtCurrentPosition() {
    HaltPlay();
    ReadPosFromPosition(Direction);
    if (!StartFromReadPos(false)) return false;
    Host.Status(LoopFlag ? PlayingLoopText(LoopCount) : "Playing");
    return true;
}

void StreamDx9Class::Dx9CallBackTimer_Timer() {
    // The guard and the disabled timer keep polls from overlapping while halves are filled or
    // PlayMe restarts.
    if (InTimer) return;
    InTimer = true;
    Dx9Timer.SetEnabled(false);
    try {
        int32_t first = 0, second = 0, wrapped = 0, stopped = 0;
        SlotService08(Dx9Slot, first, second, wrapped, stopped);
        // The cursor entered half 1, so half 2 is free; and the other way round.
        if (first != 0) {
            if (!FillPlayHalf(2)) EndReached = true;
            else SlotService06(Dx9Slot, HalfStart(2), HalfBytes, HalfBytes, StopHalf, StopMark);
        }
        if (second != 0) {
            if (!FillPlayHalf(1)) EndReached = true;
            else SlotService06(Dx9Slot, HalfStart(1), HalfBytes, 0, StopHalf, StopMark);
        }
        if (stopped != 0) {
            // PlayMe sets LoopCount back to 0, so the old count is kept and raised by one
            // afterwards: after loop 2 the status shows loop 3.
            if (!LoopFlag) {
                LoopCount = 0;
                HaltPlay();
                Host.Status("Play Done");
            } else {
                const int32_t old = LoopCount;
                if (PlayMe()) {
                    LoopCount = old + 1;
                    Host.Status(PlayingLoopText(LoopCount));
                }
            }
        }
    } catch (const std::exception&) {
        // The wave can no longer be read: play stops and says so.
        LoopCount = 0;
        try {
            HaltPlay();
        } catch (const std::exception&) {
        }
        Host.Status("Play Failed");
    }
    // The poll is switched back on on every path, including after "Play Done" and "Play Failed".
    Dx9Timer.SetEnabled(true);
    InTimer = false;
}

} // namespace zv
