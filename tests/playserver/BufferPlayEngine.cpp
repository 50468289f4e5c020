/*
 * Plays a wave through a ring buffer split into two halves. StartFromReadPos stages both halves
 * with FillPlayHalf, copies them into a PlayBuffer, starts it with Play(true) and starts a poll
 * timer. On each tick, CountPlayed turns play-cursor movement into frames played, and each half
 * the cursor has left is refilled with the next part of the wave, or with silence after its end.
 * Played, Written and ToPlay share one unit and decide both the refills and the end of play.
 * RunningState is 0 when stopped, 1 when playing, 2 when looping and 3 when paused, and
 * CreateSoundBuffer must run first because every play path needs Buf.
 */
#include "tests/playserver/BufferPlayEngine.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/PlayBuffer.h"
#include "playserver/PlayDllMod.h"
#include <algorithm>

namespace zv {

BufferPlayEngine::BufferPlayEngine(EngineHost& host)
    : Host(host), PollTimer(*host.Loop, [this] { PollTimer_Timer(); }) {}

// The timer is stopped first so that no tick runs against a buffer that is being released.
BufferPlayEngine::~BufferPlayEngine() {
    // Termination: the device stops; a status now would reach nobody.
    PollTimer.SetEnabled(false);
    if (Buf) Buf->Stop();
    Buf.reset();
    RunningState = 0;
}

// Only stores the owner window handle, and always succeeds.
bool BufferPlayEngine::PutON(int32_t MFrmHwnd) {
    OwnerWindow = MFrmHwnd;
    return true;
}

bool BufferPlayEngine::CreateSoundBuffer() {
    try {
        // A running play is halted first because the old buffer is replaced.
        if (RunningState != 0) HaltPlay();
        ComputeRingSizes();
        Buf.reset();
        PcmFormat fmt;
        // Two channels are used only when PlayChannels is 2; any other value plays mono.
        fmt.Channels = static_cast<int16_t>(PlayChannels == 2 ? 2 : 1);
        fmt.SamplesPerSec = PlayRate;
        fmt.BitsPerSample = 16;
        std::string err;
        Buf = PlayBuffer::Create(DefaultAudioDevice(), fmt, RingBytes, &err);
        // The device buffer must be exactly RingBytes long, because half offsets and cursor
        // wrapping are computed from that size; any other size counts as a failure.
        if (!Buf || Buf->Bytes() != RingBytes) {
            Buf.reset();
            Host.Status("Play Buffer - Failed");
            return false;
        }
        BufferActive = true;
        return true;
    } catch (const std::exception&) {
        Buf.reset();
        Host.Status("Play Buffer - Failed");
        return false;
    }
}

void BufferPlayEngine::CountPlayed() {
    if (!Buf) return;
    int32_t play = 0, write = 0;
    if (!Buf->GetCurrentPosition(&play, &write)) return;
    // The cursor only moves forward around the ring, so a negative step means it wrapped. With
    // RingBytes 8000, LastCursor 7000 and play 1000, the step is 2000 bytes, which is 500 frames
    // of 16-bit stereo. A move of more than a whole ring between calls is undercounted.
    int32_t moved = play - LastCursor;
    if (moved < 0) moved += RingBytes;
    LastCursor = play;
    Played += moved / (2 * (PlayChannels == 2 ? 2 : 1));
}

bool BufferPlayEngine::HaltPlay() {
    if (BufferActive && Buf) {
        // Counting before Stop keeps Played current up to the moment play ends; the method always
        // returns true.
        CountPlayed();
        Buf->Stop();
    }
    RunningState = 0;
    BufferActive = false;
    return true;
}

bool BufferPlayEngine::WriteHalf(int32_t HalfNo) {
    bool filled = FillPlayHalf(HalfNo);
    // A half is always written whole: after the end of the wave it is silence.
    const int16_t* src = StagingBuffer.data() + (HalfNo == 2 ? HalfValues : 0) + 1;
    if (!Buf->Write(HalfNo == 2 ? HalfBytes : 0, src, HalfBytes)) RaiseVbError(vbErrDeviceIO, Buf->LastError());
    // Written grows by a full half even when the wave ended inside it.
    Written += HalfSamples;
    if (!filled) EndReached = true;
    return filled;
}

bool BufferPlayEngine::StartFromReadPos() {
    try {
        if (!Buf || WaveLength < 1) {
            Host.Status("Play Failed");
            return false;
        }
        Buf->Stop();
        Played = 0;
        Written = 0;
        LastCursor = 0;
        EndReached = false;
        // ToPlay counts ReadPos itself, so WaveLength 1000 with ReadPos 1 gives 1000.
        ToPlay = int64_t(WaveLength) - ReadPos + 1;
        WriteHalf(1);
        // If the wave ended within half 1, half 2 is zeroed and written without FillPlayHalf, so
        // the ring never plays stale samples.
        if (!EndReached) WriteHalf(2);
        else {
            std::fill(StagingBuffer.begin() + HalfValues + 1, StagingBuffer.end(), int16_t{0});
            Buf->Write(HalfBytes, StagingBuffer.data() + HalfValues + 1, HalfBytes);
            Written += HalfSamples;
        }
        if (!Buf->SetCurrentPosition(0)) RaiseVbError(vbErrDeviceIO, Buf->LastError());
        ComputePlayFrequency();
        Buf->SetFrequency(PlayFrequency);
        if (!Buf->Play(true)) {
            Host.Status("Play Failed");
            RunningState = 0;
            return false;
        }
        // Polled 40 times per half at the speed it really plays.
        PollTimer.SetInterval(std::clamp(CLng(100.0 * PlayRate / PlayFrequency), 1, 100));
        PollTimer.SetEnabled(true);
        BufferActive = true;
        RunningState = LoopFlag ? 2 : 1;
        return true;
    } catch (const std::exception&) {
        // A block file that cannot be read, or a device that fails.
        if (Buf) Buf->Stop();
        BufferActive = false;
        RunningState = 0;
        Host.Status("Play Failed");
        return false;
    }
}

bool BufferPlayEngine::PlayMe() {
    HaltPlay();
    PlayFromStartState();
    if (!StartFromReadPos()) return false;
    // PlayMe resets LoopCount; the loop restart in the timer saves the count and restores it
    // around this call.
    LoopCount = 0;
    Host.Status(LoopFlag ? "Playing Loop" : "Playing");
    return true;
}

void BufferPlayEngine::PlayContinue() {
    // Resumes only from pause, state 3, without restaging, because the ring and counters are as
    // HaltPlay left them. If Play fails, the state stays 3.
    if (!Buf || RunningState != 3) return;
    ComputePlayFrequency();
    Buf->SetFrequency(PlayFrequency);
    if (Buf->Play(true)) {
        PollTimer.SetEnabled(true);
        RunningState = LoopFlag ? 2 : 1;
        BufferActive = true;
    }
}

void BufferPlayEngine::UpdatePlayPosition() {
    if (BufferActive) CountPlayed();
    // The ring keeps playing silence past the end, so the position is capped at ToPlay.
    PositionFromPlayed(std::min(Played, ToPlay));
}

void BufferPlayEngine::PlayPause() {
    HaltPlay();
    // State 3 is what allows PlayContinue to resume.
    RunningState = 3;
}

bool BufferPlayEngine::StopPlay() {
    bool r = HaltPlay();
    Host.Status("Stopped");
    return r;
}

bool BufferPlayEngine::UTurn() {
    EndReached = false;
    // The position is taken before halting, so the new read position starts where sound was last
    // heard. Any Direction other than -1 becomes -1.
    UpdatePlayPosition();
    HaltPlay();
    Direction = Direction == -1 ? 1 : -1;
    ReadPosFromPosition(Direction);
    if (!StartFromReadPos()) return false;
    Host.Status(LoopFlag ? PlayingLoopText(LoopCount) : "Playing");
    return true;
}

bool BufferPlayEngine::PlayAtCurrentPosition() {
    HaltPlay();
    ReadPosFromPosition(Direction);
    if (!StartFromReadPos()) return false;
    Host.Status(LoopFlag ? PlayingLoopText(LoopCount) : "Playing");
    return true;
}

void BufferPlayEngine::PollTimer_Timer() {
    // InTimer makes a tick that arrives while another is running return at once; only states 1 and
    // 2 do any work.
    if (InTimer || !Buf) return;
    InTimer = true;
    try {
        if (RunningState == 1 || RunningState == 2) {
            CountPlayed();
            // Refills continue while Played has reached the start of the last written half, and
            // the half number alternates with Written. Right after start, Written is two halves,
            // so once Played reaches one half, half 1 is rewritten and Written becomes three
            // halves; half 2 comes next.
            while (!EndReached && Played >= Written - HalfSamples)
                WriteHalf(static_cast<int32_t>((Written / HalfSamples) % 2) + 1);
            // Without looping, play halts and the position is set to the end. With looping, the
            // wave restarts from its start state, and LoopCount rises by one only if the restart
            // succeeds.
            if (Played >= ToPlay) {
                if (!LoopFlag) {
                    LoopCount = 0;
                    HaltPlay();
                    PositionFromPlayed(ToPlay);
                    PollTimer.SetEnabled(false);
                    Host.Status("Play Done");
                } else {
                    int32_t old = LoopCount;
                    if (PlayMe()) {
                        LoopCount = old + 1;
                        Host.Status(PlayingLoopText(LoopCount));
                    }
                }
            }
        }
    } catch (const std::exception&) {
        // The wave can no longer be read: play stops and says so.
        HaltPlay();
        PollTimer.SetEnabled(false);
        Host.Status("Play Failed");
    }
    InTimer = false;
}

} // namespace zv
