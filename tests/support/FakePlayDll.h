#pragma once
// A playback server object for window tests that records every call it gets
// and answers the state and position a test sets.
#include "app/PlayDllProxy.h"
#include "app/ui/DsPlayClass.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <string>
#include <vector>

namespace zvtest {

// The server object as a recorder: every call becomes a line.
struct FakeDll : zv::IPlayDll {
    std::vector<std::string> Calls;
    int32_t State = 0;           // what PlayRunningDx7State answers
    int32_t Position = 0;        // what PlayCurrentPosition answers
    int32_t DxAnswer = 1;        // what DxObj writes back when switching on
    bool DxThrows = false;
    std::vector<int32_t> ListL, ListR;

    void Log(const std::string& s) { Calls.push_back(s); }
    void DxObj(int32_t& h) override {
        Log("DxObj " + zv::NumText(h));
        if (DxThrows) zv::RaiseVbError(zv::ServerGoneErr, zv::ServerGoneText);
        if (h > 0) h = DxAnswer;
    }
    int32_t PlayCurrentPosition() override { Log("PlayCurrentPosition"); return Position; }
    bool FailPlay = false;       // the engine cannot start: the server says "Play Failed"
    void PlayAgain() override {
        Log("PlayAgain");
        if (FailPlay && zv::PlayObj) zv::PlayObj->Dll_MsgBoxOb("S2", "Play Failed");
    }
    void PlayAgainRev() override { Log("PlayAgainRev"); }
    int32_t PlayRunningDx7State() override { Log("PlayRunningDx7State"); return State; }
    void PlayUTurn() override { Log("PlayUTurn"); }
    void PlayAtPos(int32_t& p) override { Log("PlayAtPos " + zv::NumText(p)); }
    void PlayAtPosRev(int32_t& p) override { Log("PlayAtPosRev " + zv::NumText(p)); }
    void ReleaseFiles() override { Log("ReleaseFiles"); }
    void StopPlay() override { Log("StopPlay"); }
    void PlayContinue() override { Log("PlayContinue"); }
    void UpdatePlayPosition() override { Log("UpdatePlayPosition"); }
    void PlayPause() override { Log("PlayPause"); }
    void WriteWaveMemo(int32_t& b, int32_t& c, int32_t& f, int32_t& n, std::vector<int32_t>& l,
                       std::vector<int32_t>& r) override {
        Log("WriteWaveMemo " + zv::NumText(b) + " " + zv::NumText(c) + " " + zv::NumText(f) + " " + zv::NumText(n));
        ListL = l;
        ListR = r;
    }
    void MemorySizeToUse(int32_t v) override { Log("MemorySizeToUse " + zv::NumText(v)); }
    void LoopPlayON(bool v) override { Log(std::string("LoopPlayON ") + (v ? "1" : "0")); }
    void PlayTempoFor(float v) override { Log("PlayTempoFor " + zv::SngText(v)); }
    void PlayTempoRev(float v) override { Log("PlayTempoRev " + zv::SngText(v)); }
    void AppTmpDir(const std::string& v) override { Log("AppTmpDir " + v); }
    bool Loop = false;           // what PlayStateSnapshot answers for the loop flag
    void PlayStateSnapshot(int32_t& s, int32_t& p, bool& l) override {
        Log("PlayStateSnapshot");
        s = State;
        p = Position;
        l = Loop;
    }
};

} // namespace zvtest
