#pragma once
// The streaming-slot engine: plays the ring of the play state through one slot
// of KorvantaService2. It writes halves into the slot, starts, pauses and stops
// it, and learns its progress only by polling the slot's flags from a timer;
// the slot stops itself at the end mark passed with the last write.
#include "playserver/PlayEngine.h"

namespace zv {

class StreamDx9Class : public IPlayEngine {
public:
    explicit StreamDx9Class(EngineHost& host);
    ~StreamDx9Class() override;   // ReleaseSlot

    bool PlayMe() override;
    bool CreateSoundBuffer() override;
    void PlayContinue() override;
    void UpdatePlayPosition() override;
    void PlayPause() override;
    bool StopPlay() override;
    bool PutON(int32_t MFrmHwnd) override { return PutONDx9Ds(MFrmHwnd); }
    bool PutONDx9Ds(int32_t MFrmHwnd);
    bool UTurn() override;
    bool PlayAtCurrentPosition() override;

    // The poll, every 100 ms divided by the tempo (public so a test can run it).
    void Dx9CallBackTimer_Timer();
    int32_t PollIntervalMs() const { return Dx9Timer.Interval(); }
    bool PollEnabled() const { return Dx9Timer.Enabled(); }

private:
    bool HaltPlay();
    void ReleaseSlot();
    // Fills and writes half 1 from ReadPos and starts the slot from its start;
    // "Play Failed" and false when that does not work.
    bool StartFromReadPos(bool resetLoopCount);
    // Brings the poll down so that a half is polled often at the frequency
    // about to play (a reverse tempo far above the forward one).
    void KeepPollAhead();

    EngineHost& Host;
    int32_t OwnerWindow = 0;
    bool BufferActive = false;
    int32_t LoopCount = 0;
    int32_t LoadInterval = 100;   // the poll interval set when the wave was loaded
    LoopTimer Dx9Timer;
    bool InTimer = false;
};

} // namespace zv
