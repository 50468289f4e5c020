/*
 * Serves the playback interface. WriteWaveMemo checks the format, turns the editor's block lists
 * into left and right block buffers, records the length and format in shared play state, then asks
 * the engine for a sound buffer. DxObj picks the engine: streaming slots, then Dx7, then waveOut,
 * skipping the earlier ones when FirstEngineToTry names a later one, and returns its choice in
 * MFrmHwnd. The other members check that an engine exists, forward to it and turn failures into
 * statuses. A status is sent through MsgBoxOb with "S2" as the message and the status text as the
 * title.
 */
#include "playserver/PlayDllClass.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "playserver/PlayDllMod.h"
#include "storage/WoroFileBlockMod.h"

namespace zv {

namespace {
// Rates a wave may arrive with: what the editor's files hold, and what the
// device layer accepts.
constexpr int32_t MinWaveRate = 100;
// Both bounds are inclusive in WriteWaveMemo's check.
constexpr int32_t MaxWaveRate = 200000;

std::string ErrorText(const std::exception& e) {
    // A VbError gives its Description; any other exception gives what().
    if (auto* vb = dynamic_cast<const VbError*>(&e)) return vb->Description;
    return e.what();
}
} // namespace

int32_t FirstEngineToTry() {
    std::string forced = EnvOr("ZENTAVO_PLAY_ENGINE", "");
    if (forced == "dx7") return EngineDx7;
    if (forced == "waveout") return EngineWaveOut;
    // Unset, empty, "slots" or any other value starts from the slots.
    return EngineSlots;
}

PlayDllClass::PlayDllClass(ServerLoop& loop, MsgBoxFn msgBoxOb) : MsgBoxOb(std::move(msgBoxOb)) {
    Host.Loop = &loop;
    // The engines' events are forwarded unchanged.
    Host.MsgBoxOb = [this](const std::string& m, const std::string& t) { RaiseMsgBoxOb(m, t); };
    PlayStateReset();
}

PlayDllClass::~PlayDllClass() {
    ReleaseEngine();
    WaveBuffL.reset();
    WaveBuffR.reset();
}

void PlayDllClass::RaiseMsgBoxOb(const std::string& Msg, const std::string& Ttl) {
    if (MsgBoxOb) MsgBoxOb(Msg, Ttl);
}

void PlayDllClass::ReleaseEngine() {
    Eng.reset();
    Kind = EngineNone;
}

void PlayDllClass::DxObj(int32_t& MFrmHwnd) {
    try {
        ReleaseEngine();
        RunningState = 0;
        // A handle of 0 or below releases the engine and picks none, leaving MFrmHwnd unchanged;
        // Terminate relies on this.
        if (MFrmHwnd <= 0) return;
        int32_t first = FirstEngineToTry();
        if (first == EngineSlots) {
            // An engine is kept only when PutON succeeds; otherwise it is dropped and the next one
            // is tried.
            if (auto e = MakePlayEngine(EngineSlots, Host); e && e->PutON(MFrmHwnd)) {
                Eng = std::move(e);
                Kind = EngineSlots;
                // MFrmHwnd comes back as 1 for slots or Dx7, 2 for waveOut and -1 when choosing
                // raised.
                MFrmHwnd = 1;
                return;
            }
        }
        // Forcing "dx7" skips the slots; forcing "waveout" skips Dx7 as well.
        if (first != EngineWaveOut) {
            if (auto e = MakePlayEngine(EngineDx7, Host); e && e->PutON(MFrmHwnd)) {
                Eng = std::move(e);
                Kind = EngineDx7;
                MFrmHwnd = 1;
                return;
            }
        }
        Kind = EngineWaveOut;
        Eng = MakePlayEngine(EngineWaveOut, Host);
        if (!Eng) RaiseVbError(vbErrObjectNotSet);
        // The result is not checked, as waveOut's PutON always returns true.
        Eng->PutON(MFrmHwnd);
        MFrmHwnd = 2;
    } catch (const std::exception&) {
        ReleaseEngine();
        MFrmHwnd = -1;
    }
}

int32_t PlayDllClass::PlayCurrentPosition() {
    try {
        if (Kind == EngineNone || !Eng) return 0;
        // WaveOut keeps PlayPosition current from its own poll, so only the other engines are
        // asked here.
        if (Kind != EngineWaveOut) Eng->UpdatePlayPosition();
        return PlayPosition;
    } catch (const std::exception&) {
        return 0;
    }
}

void PlayDllClass::Replay(int32_t direction, const char* failedText) {
    if (WaveLength < 1) {
        Status(failedText);
        RaiseMsgBoxOb("Do \"Play New\" first", "Not ready");
        return;
    }
    Direction = direction;
    // Replays start from the first sample; Direction is set even when the engine check below
    // fails.
    ReadPos = 1;
    if (Kind == EngineNone || !Eng) {
        Status("Driver is Off");
        return;
    }
    bool ok = Eng->PlayMe();
    // No status is added here for the slot engine.
    if (!ok && Kind != EngineSlots) Status("Play Failed");
}

void PlayDllClass::PlayAgain() { Replay(1, "Play Again - Failed"); }
void PlayDllClass::PlayAgainRev() { Replay(-1, "Play Again Rev. - Failed"); }

int32_t PlayDllClass::PlayRunningDx7State() { return RunningState; }

void PlayDllClass::PlayStateSnapshot(int32_t& State, int32_t& Position, bool& Loop) {
    // The position first: reading it may notice that play has ended.
    Position = PlayCurrentPosition();
    State = RunningState;
    Loop = LoopFlag;
}

void PlayDllClass::Restart(bool uturn, const char* failedText) {
    if (Kind == EngineNone || !Eng) {
        Status("Driver is Off");
        Status(failedText);
        return;
    }
    // Nothing loaded fails as a replay does.
    if (WaveLength < 1) {
        Status(failedText);
        RaiseMsgBoxOb("Do \"Play New\" first", "Not ready");
        return;
    }
    bool ok = uturn ? Eng->UTurn() : Eng->PlayAtCurrentPosition();
    if (!ok) Status(failedText);
}

void PlayDllClass::PlayUTurn() { Restart(true, "U-Turn Failed"); }

void PlayDllClass::PlayAtPos(int32_t& Pos) {
    Direction = 1;
    // RestartAtPosition reads this value through ReadPosFromPosition to find the read position.
    PlayPosition = Pos;
    Restart(false, "Play at.. failed");
}

void PlayDllClass::PlayAtPosRev(int32_t& Pos) {
    Direction = -1;
    PlayPosition = Pos;
    Restart(false, "Play at.. failed");
}

void PlayDllClass::ReleaseFiles() {
    StopPlay();
    // Empty buffers replace the old ones rather than nulls, so members called afterwards still
    // find buffers.
    WaveBuffL = std::make_unique<BlockCarrBuffClass>();
    WaveBuffR = std::make_unique<BlockCarrBuffClass>();
    WaveLength = 0;
}

void PlayDllClass::StopPlay() {
    try {
        if (Kind == EngineNone || !Eng) Status("Driver is Off");
        else Eng->StopPlay();
        // The cached file handles are closed after the stop, numbered from 1.
        for (int32_t i = 1; i <= OrgFilesCount(); ++i) OrgFileCloseCached(i);
        for (int32_t i = 1; i <= BlockFilesCount(); ++i) BlockFileCloseCached(i);
    } catch (const std::exception&) {
        RaiseMsgBoxOb("Stop Play error", "Stop Play error");
    }
}

void PlayDllClass::PlayContinue() {
    try {
        if (WaveLength > 0) {
            if (Kind == EngineNone || !Eng) Status("Driver is Off");
            else Eng->PlayContinue();
        } else {
            Status("Nothing to Continue");
        }
    } catch (const std::exception&) {
        Status("Play Continue error");
    }
}

void PlayDllClass::UpdatePlayPosition() {
    try {
        if (Kind != EngineNone && Eng) Eng->UpdatePlayPosition();
    } catch (const std::exception&) {
        PlayPosition = 0;
    }
}

void PlayDllClass::PlayPause() {
    try {
        if (Kind == EngineNone || !Eng) Status("Driver is Off");
        else Eng->PlayPause();
    } catch (const std::exception&) {
        Status("Play Pause error");
    }
}

void PlayDllClass::WriteWaveMemo(int32_t& FmtBits, int32_t& FmtChannal, int32_t& FmtFriq, int32_t& WaveNos,
                                 std::vector<int32_t>& BlkInLstL, std::vector<int32_t>& BlkInLstR) {
    try {
        Status("Writing to Play Buffer");
        // A length below 1 cannot be played either (the editor never sends one).
        if (WaveNos <= 0) {
            RaiseMsgBoxOb("Zero size wave found", "Play wave error");
            Status("Sound Buffer Failed");
            return;
        }
        // The rate sizes the ring: one outside what a wave can have is a bad format.
        if ((FmtChannal != 1 && FmtChannal != 2) || (FmtBits != 8 && FmtBits != 16) || FmtFriq < MinWaveRate ||
            FmtFriq > MaxWaveRate) {
            RaiseMsgBoxOb("Format not Known to write wave file", "Play wave error");
            Status("Sound Buffer Failed");
            return;
        }
        Direction = 1;
        ReadPos = 1;
        // ReleaseFiles stops play and sets WaveLength to 0 before anything is built, so a throw
        // below leaves no wave loaded.
        ReleaseFiles();
        // The lists become blocks over the editor's files; no sample is read yet.
        std::vector<int32_t> blocks;
        BlocksFromFileList(BlkInLstL, blocks, false);
        WaveBuffL->BuffBlocksPutFresh(blocks);
        if (FmtChannal == 2) {
            BlocksFromFileList(BlkInLstR, blocks, false);
            WaveBuffR->BuffBlocksPutFresh(blocks);
        }
        // Only a wave that was really built counts as loaded.
        WaveLength = WaveNos;
        PlayBits = FmtBits;
        PlayChannels = FmtChannal;
        PlayRate = FmtFriq;
        // With no engine the wave still counts as loaded, and "Done" follows "Driver is Off".
        if (Kind == EngineNone || !Eng) {
            Status("Driver is Off");
        } else if (!Eng->CreateSoundBuffer()) {
            Status("Sound Buffer Failed");
            return;
        }
        Status("Done");
    } catch (const std::exception& e) {
        RaiseMsgBoxOb(ErrorText(e), "Play Wave error");
        Status("Failed to play");
    }
}

void PlayDllClass::MemorySizeToUse(int32_t v) {
    ServerMemorySize = v;
    // The size goes straight to the block store's policy.
    UseServerStorePolicy(ServerMemorySize);
}

void PlayDllClass::LoopPlayON(bool v) { LoopFlag = v; }

void PlayDllClass::PlayTempoFor(float v) { ForwardTempo = LimitTempo(v); }

void PlayDllClass::PlayTempoRev(float v) { ReverseTempo = LimitTempo(v); }

// Kept as the editor's folder only: the server deletes no file, so no folder
// the editor names becomes one whose files it could take for its own.
void PlayDllClass::AppTmpDir(const std::string& v) {
    ServerTempDir = v;
    // Files there only the editor writes: no lease is needed on them.
    StorePolicy.RunFolder = v;
}

void PlayDllClass::Terminate() {
    // DxObj with 0 releases the engine without choosing another.
    int32_t off = 0;
    DxObj(off);
    ReleaseFiles();
    ReleaseEngine();
}

} // namespace zv
