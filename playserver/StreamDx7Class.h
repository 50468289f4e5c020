#pragma once
// The DirectX 7 engine: plays the ring of the play state through one play
// buffer of the device layer, looping, with notifications as the cursor enters
// half 1, enters half 2 and reaches the ring's end. The half handlers refill
// the half just left; a stop timer ends the wave once its last part plays.
#include "playserver/PlayEngine.h"
#include <memory>

namespace zv {

class PlayBuffer;

class StreamDx7Class : public IPlayEngine {
public:
    explicit StreamDx7Class(EngineHost& host);
    ~StreamDx7Class() override;   // ReleaseDevice

    bool PlayMe() override;
    bool CreateSoundBuffer() override;
    void PlayContinue() override;
    void UpdatePlayPosition() override;
    void PlayPause() override;
    bool StopPlay() override;
    bool PutON(int32_t MFrmHwnd) override { return PutONDx7Ds(MFrmHwnd); }
    bool PutONDx7Ds(int32_t MFrmHwnd);
    bool UTurn() override;
    bool PlayAtCurrentPosition() override;

    // The notification handlers and the stop timer (public so a test can run them).
    void DxEventFrm0_DxEventForward(int32_t eventid);
    void DxEventFrm1_DxEventForward(int32_t eventid);
    void DxEventFrm2_DxEventForward(int32_t eventid);
    void StopPlayTimer_Timer();
    bool StopTimerEnabled() const { return StopPlayTimer.Enabled(); }
    int32_t StopTimerInterval() const { return StopPlayTimer.Interval(); }
    int32_t Wraps() const { return WrapCount; }

private:
    bool HaltPlay();
    void ReleaseDevice();
    // Fill half HalfNo, write it to the ring; the end of the wave arms the stop timer.
    void HalfHandler(int32_t HalfNo);
    // Fills and writes half 1 from ReadPos and plays the ring from its start.
    void StartFromReadPos();
    void ArmStopTimer(int32_t ms);
    // EndDelayMs at the tempo of the current direction, plus 1 ms.
    int32_t EndDelayInterval() const;
    // Hands the notifications the device thread has flagged to their handlers,
    // on the server's thread, as the notification windows did.
    void DeliverNotifications();
    void FailPlay();
    // U-turn (turn) or play-at: a new start from PlayPosition.
    bool RestartAtPosition(bool turn);
    // Reads the play cursor and counts the ring's wraps.
    void TrackCursor();
    // Frames of this start the device has not yet played (0 when not playing).
    int64_t FramesStillToPlay();

    EngineHost& Host;
    int32_t OwnerWindow = 0;
    std::unique_ptr<PlayBuffer> Buf;
    bool BufferActive = false;
    bool InNotify = false;
    int32_t LoopCount = 0;
    int32_t WrapCount = 0;
    int32_t PendingWraps = 0;     // ring-end notifications since the last wrap was counted
    int32_t LastPlayCursor = 0;
    // The stop timer's remaining run: armed at StopArmedAt (the loop's clock,
    // ms) for StopArmedFor ms; after a pause, StopLeftMs is what it still had
    // to run (0 none).
    int64_t StopArmedAt = 0;
    int32_t StopArmedFor = 0;
    int32_t StopLeftMs = 0;
    // How long the stop has waited for a device that started late.
    int32_t StopWaitedMs = 0;
    LoopTimer StopPlayTimer;
    LoopTimer EventTimer;
};

} // namespace zv
