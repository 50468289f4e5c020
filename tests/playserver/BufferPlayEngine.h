#pragma once
// A plain engine over one play buffer of the sound-device layer: it plays the
// ring of the play state looping, refills each half once the play cursor has
// left it, and ends the wave by counting the frames really played. The server
// class's tests drive it step by step on a device they advance themselves; it
// keeps the engines' contract (statuses, states, positions).
#include "playserver/PlayEngine.h"
#include <memory>

namespace zv {

class PlayBuffer;

class BufferPlayEngine : public IPlayEngine {
public:
    explicit BufferPlayEngine(EngineHost& host);
    ~BufferPlayEngine() override;

    bool PlayMe() override;
    bool CreateSoundBuffer() override;
    void PlayContinue() override;
    void UpdatePlayPosition() override;
    void PlayPause() override;
    bool StopPlay() override;
    bool PutON(int32_t MFrmHwnd) override;
    bool UTurn() override;
    bool PlayAtCurrentPosition() override;

    // The poll, every 100 ms at tempo 1 (public so a test can run it).
    void PollTimer_Timer();

private:
    bool HaltPlay();
    // Fills and writes both halves from ReadPos and starts the device.
    bool StartFromReadPos();
    bool WriteHalf(int32_t HalfNo);
    // Adds the frames the play cursor moved since the last look.
    void CountPlayed();

    EngineHost& Host;
    int32_t OwnerWindow = 0;
    std::unique_ptr<PlayBuffer> Buf;
    LoopTimer PollTimer;
    bool BufferActive = false;
    int32_t LoopCount = 0;
    int64_t Played = 0;     // frames played since the device was last started from ReadPos
    int64_t Written = 0;    // ring frames written since then
    int64_t ToPlay = 0;     // frames from that start to the end of the wave
    int32_t LastCursor = 0;
    bool InTimer = false;
};

} // namespace zv
