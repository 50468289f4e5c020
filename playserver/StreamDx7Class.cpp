#include "playserver/StreamDx7Class.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/PlayBuffer.h"
#include "playserver/PlayDllMod.h"
#include <algorithm>

namespace zv {

namespace {
// How often the flags of the notifications are looked at: far below a half.
constexpr int32_t EventPollMs = 2;

} // namespace

StreamDx7Class::StreamDx7Class(EngineHost& host)
    : Host(host), StopPlayTimer(*host.Loop, [this] { StopPlayTimer_Timer(); }),
      EventTimer(*host.Loop, [this] { DeliverNotifications(); }) {
    StopPlayTimer.SetInterval(1);
    EventTimer.SetInterval(EventPollMs);
}

StreamDx7Class::~StreamDx7Class() { ReleaseDevice(); }

void StreamDx7Class::ReleaseDevice() {
    // The engine is going: a status now would reach nobody.
    try {
        HaltPlay();
    } catch (const std::exception&) {
    }
    EventTimer.SetEnabled(false);
    Buf.reset();
    RunningState = 0;
    BufferActive = false;
}

bool StreamDx7Class::PutONDx7Ds(int32_t MFrmHwnd) {
    // No device, nothing made: the caller moves on to the waveOut engine.
    if (!SoundOutputAvailable()) return false;
    OwnerWindow = MFrmHwnd;
    return true;
}

bool StreamDx7Class::HaltPlay() {
    if (BufferActive && Buf) Buf->Stop();
    StopPlayTimer.SetEnabled(false);
    EventTimer.SetEnabled(false);
    StopLeftMs = 0;
    RunningState = 0;
    BufferActive = false;
    return true;
}

bool StreamDx7Class::CreateSoundBuffer() {
    try {
        if (RunningState != 0) StopPlay();
        ComputeRingSizes();
        Buf.reset();
        PcmFormat fmt;
        fmt.Channels = static_cast<int16_t>(PlayChannels == 2 ? 2 : 1);
        fmt.SamplesPerSec = PlayRate;
        fmt.BitsPerSample = 16;
        Buf = PlayBuffer::Create(DefaultAudioDevice(), fmt, RingBytes);
        if (!Buf || Buf->Bytes() != RingBytes) RaiseVbError(vbErrDeviceIO, "play buffer");
        RunningState = 0;
        if (!Buf->SetNotificationPositions({0, HalfBytes, RingBytes - 1})) RaiseVbError(vbErrDeviceIO, "notifications");
        BufferActive = true;
        return true;
    } catch (const std::exception&) {
        Buf.reset();
        BufferActive = false;
        Host.Status("Play Buffer - Failed");
        return false;
    }
}

int32_t StreamDx7Class::EndDelayInterval() const {
    double tempo = Direction == -1 ? ReverseTempo : ForwardTempo;
    if (!(tempo > 0)) tempo = 1;
    return std::max(1, CLng(EndDelayMs / tempo + 1.0));
}

void StreamDx7Class::ArmStopTimer(int32_t ms) {
    StopPlayTimer.SetEnabled(false);
    StopPlayTimer.SetInterval(ms);
    StopPlayTimer.SetEnabled(true);
    StopArmedAt = Host.Loop->NowMs();
    StopArmedFor = ms;
    StopLeftMs = 0;
}

void StreamDx7Class::StartFromReadPos() {
    if (!Buf) RaiseVbError(vbErrObjectNotSet);
    // Nothing loaded: nothing to start, as with the other engines.
    if (WaveLength < 1) RaiseVbError(vbErrInvalidCall);
    FillPlayHalf(1);
    if (!Buf->Write(0, HalfStart(1), HalfBytes)) RaiseVbError(vbErrDeviceIO, Buf->LastError());
    EndReached = false;
    StopWaitedMs = 0;
    WrapCount = 0;
    PendingWraps = 0;
    LastPlayCursor = 0;
    // Flags left from the play before are not this play's.
    for (int32_t i = 0; i < 3; ++i) Buf->TakeNotification(i);
    ComputePlayFrequency();
    if (!Buf->SetCurrentPosition(0) || !Buf->SetFrequency(PlayFrequency) || !Buf->Play(true))
        RaiseVbError(vbErrDeviceIO, Buf->LastError());
    EventTimer.SetEnabled(true);
    if (EndDelayMs >= 1) ArmStopTimer(EndDelayInterval());
    RunningState = LoopFlag ? 2 : 1;
    BufferActive = true;
}

void StreamDx7Class::FailPlay() {
    try {
        HaltPlay();
    } catch (const std::exception&) {
    }
    Host.Status("Play Failed");
}

bool StreamDx7Class::PlayMe() {
    try {
        if (RunningState != 0) HaltPlay();
        PlayFromStartState();
        LoopCount = 0;
        StartFromReadPos();
        Host.Status(LoopFlag ? "Playing Loop" : "Playing");
        return true;
    } catch (const std::exception&) {
        // Also a block file that can no longer be read.
        FailPlay();
        return false;
    }
}

void StreamDx7Class::PlayContinue() {
    // Only a paused buffer goes on; after a stop or the end the ring holds
    // nothing that belongs to the wave any more.
    if (RunningState != 3 || !Buf) return;
    ComputePlayFrequency();
    Buf->SetFrequency(PlayFrequency);
    if (!Buf->Play(true)) return;
    EventTimer.SetEnabled(true);
    // The end was pending: it comes after what the timer still had to run.
    if (StopLeftMs >= 1) ArmStopTimer(StopLeftMs);
    RunningState = LoopFlag ? 2 : 1;
    BufferActive = true;
}

void StreamDx7Class::TrackCursor() {
    int32_t play = 0, write = 0;
    if (!Buf || !Buf->GetCurrentPosition(&play, &write)) return;
    // Looked at every few ms while playing, so a cursor below the last one
    // went round the ring exactly once, whether or not the ring-end
    // notification has been handed over yet.
    if (play < LastPlayCursor) {
        ++WrapCount;
        PendingWraps = 0;
    }
    LastPlayCursor = play;
}

void StreamDx7Class::UpdatePlayPosition() {
    if (!Buf) return;
    TrackCursor();
    const int32_t block = PlayChannels == 2 ? 4 : 2;
    int64_t played = static_cast<int64_t>(
        RoundHalfEven(static_cast<double>(RingFrames) * WrapCount + static_cast<double>(LastPlayCursor) / block));
    // The ring plays on past the end until the stop timer: the position stays on the wave.
    played = std::clamp<int64_t>(played, 0, std::max<int64_t>(0, int64_t(WaveLength) - BufferBase));
    PositionFromPlayed(played);
}

void StreamDx7Class::PlayPause() {
    if (RunningState != 1 && RunningState != 2) return;
    if (BufferActive && Buf) Buf->Stop();
    EventTimer.SetEnabled(false);
    RunningState = 3;
    if (StopPlayTimer.Enabled()) {
        StopPlayTimer.SetEnabled(false);
        const int64_t ran = Host.Loop->NowMs() - StopArmedAt;
        StopLeftMs = static_cast<int32_t>(std::max<int64_t>(1, StopArmedFor - ran));
    }
}

bool StreamDx7Class::StopPlay() {
    const bool r = HaltPlay();
    Host.Status("Stopped");
    return r;
}

bool StreamDx7Class::RestartAtPosition(bool turn) {
    try {
        if (turn) {
            EndReached = false;
            UpdatePlayPosition();
        }
        HaltPlay();
        if (turn) Direction = Direction == -1 ? 1 : -1;
        ReadPosFromPosition(Direction);
        StartFromReadPos();
        Host.Status(LoopFlag ? PlayingLoopText(LoopCount) : "Playing");
        return true;
    } catch (const std::exception&) {
        FailPlay();
        return false;
    }
}

bool StreamDx7Class::UTurn() { return RestartAtPosition(true); }

bool StreamDx7Class::PlayAtCurrentPosition() { return RestartAtPosition(false); }

void StreamDx7Class::DeliverNotifications() {
    if (!Buf) return;
    if (Buf->TakeNotification(0)) DxEventFrm0_DxEventForward(0);
    if (Buf && Buf->TakeNotification(1)) DxEventFrm1_DxEventForward(1);
    if (Buf && Buf->TakeNotification(2)) DxEventFrm2_DxEventForward(2);
    if (RunningState == 1 || RunningState == 2) TrackCursor();
}

void StreamDx7Class::HalfHandler(int32_t HalfNo) {
    if (InNotify) return;
    InNotify = true;
    try {
        if (EndDelayMs < 1 && !EndReached) {
            // A half with nothing left is written as well: silence, not the
            // wave's earlier frames, plays until the stop.
            if (!FillPlayHalf(HalfNo)) EndReached = true;
            Buf->Write(HalfNo == 2 ? HalfBytes : 0, HalfStart(HalfNo), HalfBytes);
        } else if (RunningState == 1 || RunningState == 2) {
            // The cursor is in the last half. The half it left is silenced, so a
            // late stop plays nothing of the wave a second time; and a timer
            // already running is not put off by the notifications that follow.
            std::fill_n(StagingBuffer.begin() + (HalfNo == 2 ? HalfValues : 0) + 1, HalfValues, int16_t{0});
            Buf->Write(HalfNo == 2 ? HalfBytes : 0, HalfStart(HalfNo), HalfBytes);
            if (!StopPlayTimer.Enabled()) ArmStopTimer(EndDelayInterval());
        }
    } catch (const std::exception&) {
        // The wave can no longer be read: play stops and says so.
        LoopCount = 0;
        FailPlay();
    }
    InNotify = false;
}

void StreamDx7Class::DxEventFrm0_DxEventForward(int32_t) { HalfHandler(2); }

void StreamDx7Class::DxEventFrm1_DxEventForward(int32_t) { HalfHandler(1); }

void StreamDx7Class::DxEventFrm2_DxEventForward(int32_t) { ++PendingWraps; }

int64_t StreamDx7Class::FramesStillToPlay() {
    if (!Buf || !BufferActive) return 0;
    TrackCursor();
    const int32_t block = PlayChannels == 2 ? 4 : 2;
    const int64_t played = int64_t(RingFrames) * WrapCount + LastPlayCursor / block;
    return std::max<int64_t>(0, int64_t(WaveLength) - BufferBase - played);
}

void StreamDx7Class::StopPlayTimer_Timer() {
    StopPlayTimer.SetEnabled(false);
    StopLeftMs = 0;
    // The timer counts from the start, the device from when it really began: on a
    // busy machine that is later, and a stop on the timer alone cuts the end off.
    // Waits for the frames still due, two seconds at most, in case the device stalls.
    const int64_t left = FramesStillToPlay();
    if (left > 0 && PlayFrequency > 0 && StopWaitedMs < 2000) {
        const auto ms = static_cast<int32_t>(std::min<int64_t>(250, left * 1000 / PlayFrequency + 1));
        StopWaitedMs += ms;
        ArmStopTimer(ms);
        return;
    }
    StopWaitedMs = 0;
    if (!LoopFlag) {
        LoopCount = 0;
        HaltPlay();
        Host.Status("Play Done");
    } else {
        RestartLoop(*this, LoopCount, Host);
    }
}

} // namespace zv
