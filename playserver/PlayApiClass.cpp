/*
 * Plays the wave through a polled output queue: the staging buffer is split into two halves, each
 * queued through its own WaveHeader. Every 40 ms CallBackTimer reads the device position, updates
 * the play position and refills the half that is free. QueueNextHalf fills half n, writes it,
 * advances QueuedEnd by the frames filled and switches NextHalf between 1 and 2. A short or failed
 * fill sets EndReached, after which StopPlayTimer fires once to end play or restart the loop.
 * Every start goes through StartQueue; RunningState is 1 while playing, 2 while playing a loop, 3
 * while paused and 0 after a reset.
 */
#include "playserver/PlayApiClass.h"
#include "platform/audio/WaveOutPlayer.h"
#include "playserver/PlayDllMod.h"

namespace zv {

namespace {
constexpr int32_t PollMs = 40;
constexpr int32_t StopDelayMs = 40;

// Bytes per 16-bit frame, used to turn device byte positions into frame counts: 8000 bytes in
// stereo are 2000 frames, in mono 4000.
int32_t RingBlockAlign() { return PlayChannels == 2 ? 4 : 2; }
} // namespace

PlayApiClass::PlayApiClass(EngineHost& host)
    : Host(host), StopPlayTimer(*host.Loop, [this] { StopPlayTimer_Timer(); }),
      CallBackTimer(*host.Loop, [this] { CallBackTimer_Timer(); }) {
    CallBackTimer.SetInterval(PollMs);
    StopPlayTimer.SetInterval(StopDelayMs);
}

PlayApiClass::~PlayApiClass() {
    EndReached = true;
    CloseDevice();
}

void PlayApiClass::OpenDevice() {
    // Closing first means only one device is ever held.
    if (DeviceOpen) CloseDevice();
    PcmFormat fmt;
    fmt.Channels = static_cast<int16_t>(PlayChannels == 2 ? 2 : 1);
    fmt.SamplesPerSec = PlayRate;
    fmt.BitsPerSample = 16;
    std::string err;
    // Polled, never called back, as the device was opened without a callback.
    Device = OpenWaveOut(DefaultAudioDevice(), fmt, {}, &err);
    // A failed open leaves Device null and DeviceOpen false; CreateSoundBuffer returns that flag,
    // so the failure reaches the caller as false.
    DeviceOpen = Device != nullptr;
}

void PlayApiClass::CloseDevice() {
    if (!DeviceOpen) return;
    CallBackTimer.SetEnabled(false);
    StopPlayTimer.SetEnabled(false);
    EndReached = true;
    // Both flags are set before the reset so that QueueNextHalf, if it runs afterwards, neither
    // queues nor arms the stop timer.
    Stopping = true;
    Device->Reset();
    HeaderPrepared[1] = HeaderPrepared[2] = false;
    Device.reset();
    DeviceOpen = false;
}

void PlayApiClass::ResetDevice() {
    // The device stays open, so the next start reuses it without reopening.
    Stopping = true;
    CallBackTimer.SetEnabled(false);
    // A pending end would otherwise say "Play Done" after the stop.
    StopPlayTimer.SetEnabled(false);
    if (Device) Device->Reset();
    RunningState = 0;
}

bool PlayApiClass::CreateSoundBuffer() {
    try {
        // Running play is stopped first, so its position is kept and "Stopped" is reported before
        // the buffer is rebuilt.
        if (RunningState != 0) StopPlay();
        ComputeRingSizes();
        CloseDevice();
        OpenDevice();
        RunningState = 0;
        return DeviceOpen;
    } catch (const std::exception&) {
        Host.Status("Play Buffer - Failed");
        return false;
    }
}

void PlayApiClass::PrepareHalfHeader(int32_t HalfNo) {
    WaveHeader& h = Headers[HalfNo];
    // Half 2 starts HalfValues elements into the staging buffer and both halves skip element 0:
    // with HalfValues 4410, half 1 starts at element 1 and half 2 at element 4411.
    h.Data = reinterpret_cast<uint8_t*>(StagingBuffer.data() + (HalfNo == 2 ? HalfValues : 0) + 1);
    // Only FillBytes are queued, so a short last half plays only what was filled.
    h.BufferLength = FillBytes;
    h.BytesRecorded = 0;
    h.User = 0;
    HeaderPrepared[HalfNo] = true;
}

void PlayApiClass::QueueNextHalf() {
    // A call made while one is still running returns at once.
    if (InQueue) return;
    InQueue = true;
    const int32_t n = NextHalf;
    // Cleared first, so StartQueue sees true only when this call really wrote a half.
    HalfQueued = false;
    try {
        if (EndReached) {
            // Armed once; a poll re-arming it would put the end off for ever.
            if (!Stopping && !StopPlayTimer.Enabled()) {
                StopPlayTimer.SetInterval(StopDelayMs);
                StopPlayTimer.SetEnabled(true);
            }
        } else if (n != 1 && n != 2) {
            EndReached = true;
        } else if (!FillPlayHalf(n)) {
            NextHalf = 0;
            EndReached = true;
        } else {
            PrepareHalfHeader(n);
            if (Device && Device->Write(Headers[n])) {
                HalfQueued = true;
                // Once the device count passes PrevQueuedEnd, the earlier half has played and can
                // be refilled: with 4410-frame halves, after both are queued PrevQueuedEnd is 4410
                // and QueuedEnd is 8820.
                PrevQueuedEnd = QueuedEnd;
                QueuedEnd += FillFrames;
                // A half that holds fewer frames than HalfSamples is the last one.
                if (FillFrames < HalfSamples) EndReached = true;
            }
            NextHalf = n == 1 ? 2 : 1;
        }
    } catch (const std::exception&) {
        // The block store could not be read: play stops with "Play Failed".
        EndReached = true;
        NextHalf = 0;
        // Only set while a device is open, as the poll that reports it returns early otherwise.
        ReadFailed = DeviceOpen;
    }
    InQueue = false;
}

bool PlayApiClass::StartQueue() {
    // All queue state starts fresh, so a start after an end or a failure does not inherit it.
    EndReached = false;
    Stopping = false;
    RanDry = false;
    ReadFailed = false;
    NextHalf = 1;
    QueuedEnd = 0;
    PrevQueuedEnd = 0;
    QueueNextHalf();
    // With nothing queued the poll stays off and the caller reports the failure.
    if (!HalfQueued) {
        CallBackTimer.SetEnabled(false);
        return false;
    }
    CallBackTimer.SetEnabled(true);
    RunningState = LoopFlag ? 2 : 1;
    return true;
}

bool PlayApiClass::PlayMe() {
    try {
        if (RunningState != 0) ResetDevice();
        PlayFromStartState();
        // Only a fresh play resets the loop count; a U-turn or play-at keeps it.
        LoopCount = 0;
        if (StartQueue()) {
            Host.Status(LoopFlag ? "Playing Loop" : "Playing");
            return true;
        }
    } catch (const std::exception&) {
    }
    CallBackTimer.SetEnabled(false);
    Host.Status("Play Failed");
    return false;
}

void PlayApiClass::UpdatePlayPosition() {
    // A stopped device counts from 0 again: the position stays where play ended.
    if (!DeviceOpen || RunningState == 0) return;
    // Converts the device's byte position to frames, using 16-bit samples and the current channel
    // count.
    PositionFromPlayed(Device->PositionBytes() / RingBlockAlign());
}

void PlayApiClass::CallBackTimer_Timer() {
    if (!DeviceOpen) return;
    const int64_t count = Device->PositionBytes() / RingBlockAlign();
    PositionFromPlayed(count);
    // The device has started on the latest half: the other one is free.
    if (PrevQueuedEnd < count && !EndReached) QueueNextHalf();
    // Everything queued has played, seen twice in a row.
    if (RanDry && count == QueuedEnd) QueueNextHalf();
    RanDry = count == QueuedEnd;
    // The read failure is reported here, after the position has been updated from the device.
    if (ReadFailed) {
        ReadFailed = false;
        LoopCount = 0;
        ResetDevice();
        Host.Status("Play Failed");
    }
}

void PlayApiClass::StopPlayTimer_Timer() {
    // Disabled at once, so the end is handled a single time.
    StopPlayTimer.SetEnabled(false);
    UpdatePlayPosition();
    if (!LoopFlag) {
        LoopCount = 0;
        ResetDevice();
        Host.Status("Play Done");
    } else {
        ResetDevice();
        // LoopCount goes along to RestartLoop with the host.
        RestartLoop(*this, LoopCount, Host);
    }
}

void PlayApiClass::PlayPause() {
    // Only a running play pauses; a pause after a stop would leave nothing to continue.
    if (RunningState != 1 && RunningState != 2) return;
    // The poll is stopped so nothing is refilled while the device is paused.
    CallBackTimer.SetEnabled(false);
    if (Device) Device->Pause();
    RunningState = 3;
}

void PlayApiClass::PlayContinue() {
    if (RunningState != 3) return;
    ComputePlayFrequency();
    if (Device) Device->Restart();
    CallBackTimer.SetEnabled(true);
    RunningState = LoopFlag ? 2 : 1;
}

bool PlayApiClass::StopPlay() {
    UpdatePlayPosition();
    ResetDevice();
    Host.Status("Stopped");
    return true;
}

void PlayApiClass::ReportFailure(const char* text) {
    CallBackTimer.SetEnabled(false);
    // A pending read failure takes the place of the given text and is cleared.
    Host.Status(ReadFailed ? "Play Failed" : text);
    ReadFailed = false;
}

bool PlayApiClass::RestartAtPosition(bool turn) {
    try {
        // Read before the reset, because UpdatePlayPosition does nothing once RunningState is 0;
        // play-at uses the PlayPosition its caller set instead.
        if (turn) UpdatePlayPosition();
        if (RunningState != 0) ResetDevice();
        // Flips -1 and 1; any other value becomes -1.
        if (turn) Direction = Direction == -1 ? 1 : -1;
        ReadPosFromPosition(Direction);
        if (StartQueue()) {
            Host.Status(LoopFlag ? PlayingLoopText(LoopCount) : "Playing");
            return true;
        }
    } catch (const std::exception&) {
    }
    ReportFailure(turn ? "UTurn failed" : "Play at.. failed");
    return false;
}

bool PlayApiClass::UTurn() { return RestartAtPosition(true); }

bool PlayApiClass::PlayAtCurrentPosition() { return RestartAtPosition(false); }

} // namespace zv
