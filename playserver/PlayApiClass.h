#pragma once
// The waveOut engine: queues the two halves of the play ring as two wave
// headers and polls the device position every 40 ms to refill and queue again
// the half that has finished. It always plays at the wave's own rate; the
// tempo factors have no effect on it.
#include "playserver/PlayEngine.h"
#include "platform/audio/WaveQueue.h"
#include <memory>

namespace zv {

class PlayApiClass : public IPlayEngine {
public:
    explicit PlayApiClass(EngineHost& host);
    ~PlayApiClass() override;   // closes the device

    bool StopPlay() override;
    void UpdatePlayPosition() override;
    bool CreateSoundBuffer() override;
    bool PlayMe() override;
    void PlayPause() override;
    void PlayContinue() override;
    bool UTurn() override;
    bool PlayAtCurrentPosition() override;
    // No switch-on step.
    bool PutON(int32_t) override { return true; }

    // The timers' handlers (public so a test can run them).
    void CallBackTimer_Timer();
    void StopPlayTimer_Timer();

private:
    void PrepareHalfHeader(int32_t HalfNo);
    void ResetDevice();
    void QueueNextHalf();
    void CloseDevice();
    void OpenDevice();
    // The start shared by PlayMe, UTurn and play-at: queues half 1 from ReadPos.
    bool StartQueue();
    void ReportFailure(const char* text);
    // U-turn (turn) or play-at: a new start from PlayPosition.
    bool RestartAtPosition(bool turn);

    EngineHost& Host;
    std::unique_ptr<WaveOutQueue> Device;
    bool DeviceOpen = false;
    WaveHeader Headers[3];            // 1 and 2; 0 unused
    bool HeaderPrepared[3] = {false, false, false};
    int32_t NextHalf = 0;
    int64_t QueuedEnd = 0;
    int64_t PrevQueuedEnd = 0;
    bool HalfQueued = false;
    bool Stopping = false;
    bool InQueue = false;
    bool RanDry = false;
    bool ReadFailed = false;          // the block store could not be read
    int32_t LoopCount = 0;
    LoopTimer StopPlayTimer;
    LoopTimer CallBackTimer;
};

} // namespace zv
