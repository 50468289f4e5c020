#pragma once
// Owner of the playback server: starts ZentavoDll as a child process connected
// by a socket pair and holds it until the main window closes.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace zv {

extern int32_t SoundDriverState;   // 1 DirectSound engine, 2 waveOut, -1 server failed, 0 off

class DsPlayClass {
public:
    DsPlayClass();    // starts the server and hands it the budget, run folder and loop setting
    ~DsPlayClass();   // releases the server: it stops, waits 300 ms and ends
    DsPlayClass(const DsPlayClass&) = delete;
    DsPlayClass& operator=(const DsPlayClass&) = delete;

    bool ServerRunning() const { return Pid > 0; }
    pid_t ServerPid() const { return Pid; }
    // Has the server stop play and let go of the files it reads.
    void ReleasePlayingFiles(bool onlyOriginal);
    void Release();
private:
    pid_t Pid = -1;
    int Channel = -1;
};

extern DsPlayClass* PlayObj;

// Switches sound output on (1) or off (0) through the server.
void InitSoundDriver(int32_t on);
// Every play action by code; the actions come with the play dispatcher.
void PlayCommand(int32_t action);

} // namespace zv
