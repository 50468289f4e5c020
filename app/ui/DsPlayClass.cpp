#include "app/ui/DsPlayClass.h"
#include "app/AppGlobals.h"
#include "app/ConfirmSelection.h"
#include "app/UserInterface.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"   // the window handle sound output is switched on with
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/qt/EntryForm.h"
#include "platform/VbError.h"
#include "platform/audio/AudioProbe.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cctype>
#include <utility>

namespace zv {

int32_t SoundDriverState = 0;
DsPlayClass* PlayObj = nullptr;

int32_t PlayFileNo = 0;
int32_t PlayDataFrom = 0;
int32_t PlayDataTo = 0;
int32_t PlayWaveNos = 0;
int32_t PlayFmtBits = 0;
int32_t PlayFmtChannels = 0;
int32_t PlayFmtFreq = 0;
int32_t PlayChannel = 0;
int32_t PlayDirection = 0;
std::unique_ptr<BlockCarrBuffClass> PlayBufferLeft;
std::unique_ptr<BlockCarrBuffClass> PlayBufferRight;
int32_t BmPlayFrom = 0;
int32_t BmPlayTo = 0;
int32_t BmPlayDirection = 1;

Announcer<PlayReport>& PlayEvents() {
    static Announcer<PlayReport> a;
    return a;
}

namespace {
void AnnouncePlay(PlayNews what, const PlaySnapshot& now = {}, const std::string& text = {}) {
    PlayEvents().Announce(PlayReport{what, now, text});
}
} // namespace

int64_t PlaySnapshot::FilePosition() const { return int64_t(PlayDataFrom) + Position; }

PlaySnapshot TakePlaySnapshot() {
    PlaySnapshot s;
    if (!PlayObj || !PlayObj->Dll) return s;
    int32_t state = 0, pos = 0;
    bool loop = false;
    // A server that is gone plays nothing; the next command that needs it says so.
    if (!PlayObj->Reach([&](IPlayDll& dll) { dll.PlayStateSnapshot(state, pos, loop); })) return s;
    s.State = static_cast<RunningState>(state);
    s.Position = pos;
    s.Loop = loop;
    return s;
}

// ---- DsPlayClass ---------------------------------------------------------------------

DsPlayClass::DsPlayClass() {
    auto proxy = std::make_unique<PlayDllProxy>([this](const std::string& m, const std::string& t) { Dll_MsgBoxOb(m, t); });
    Proxy = proxy.get();
    Dll = std::move(proxy);
    Created();
    WatchEvents();
}

bool DsPlayClass::ServerGone() const { return Proxy && !Proxy->Running(); }

bool DsPlayClass::RestartServer() {
    if (!Proxy) return false;
    LossSeen = LossUntold = false;
    const std::string path = Proxy->ServerPath();
    Release();
    auto proxy = std::make_unique<PlayDllProxy>([this](const std::string& m, const std::string& t) { Dll_MsgBoxOb(m, t); },
                                                path);
    Proxy = proxy.get();
    Dll = std::move(proxy);
    Created();
    WatchEvents();
    return Proxy->Running();
}

DsPlayClass::DsPlayClass(std::unique_ptr<IPlayDll> dll) : Dll(std::move(dll)) {
    Proxy = dynamic_cast<PlayDllProxy*>(Dll.get());
    Created();
    WatchEvents();
}

void DsPlayClass::Created() {
    if (!PlayBufferLeft) PlayBufferLeft = std::make_unique<BlockCarrBuffClass>();
    if (!PlayBufferRight) PlayBufferRight = std::make_unique<BlockCarrBuffClass>();
    try {
        Dll->MemorySizeToUse(MemoryBudget);
        Dll->AppTmpDir(SessionTempDir);
        Dll->LoopPlayON(LoopOn);
    } catch (const VbError&) {
        // A server that did not start: every later call fails the same way,
        // and switching sound on reports it.
    }
}

void DsPlayClass::WatchEvents() {
    if (!Proxy || Proxy->EventFd() < 0 || !QCoreApplication::instance()) return;
    Watching = std::make_shared<bool>(true);
    // Events that come while no call waits (the end of play, a loop restart).
    Notifier = new QSocketNotifier(Proxy->EventFd(), QSocketNotifier::Read);
    QObject::connect(Notifier, &QSocketNotifier::activated, [this] {
        if (InEvent || !Proxy) return;
        Proxy->PumpEvents();
    });
    // The watch ends before the descriptor does, however the channel closes.
    // Released on purpose, the hook is gone first; so a close that reaches it
    // is the server's own end (killed, crashed, or hung and ended): acted on
    // once the call or event that saw it has returned.
    std::weak_ptr<bool> watched = Watching;
    Proxy->SetBeforeClose([this, watched] {
        NoteLoss();
        if (Notifier) Notifier->setEnabled(false);
        if (Notifier) Notifier->deleteLater();
        Notifier = nullptr;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, watched] {
                if (!watched.expired() && PlayObj == this) ServerLost();
            },
            Qt::QueuedConnection);
    });
}

void DsPlayClass::ServerLost() {
    Watching.reset();
    AnnouncePlay(PlayNews::ServerLost);
    AnnouncePlay(PlayNews::StatusText, {}, "Stopped");
    AnnounceFileChange(PlayFileNo, FileChange::PlayStatus);
}

void DsPlayClass::NoteLoss() {
    // The next command that needs the server says so, once; the next play
    // (or switching sound on) starts a new one.
    if (!LossSeen) LossSeen = LossUntold = true;
}


std::string ServerBoxTitle(const std::string& title) {
    std::string command = Commands().CaptionUnderWay();
    // As a title the caption goes without what only the menu needs: the dots
    // of "Save As ..", the key of "Add Selection (B)" or "View 1 : 1 (F4)".
    const auto trimEnd = [&] {
        while (!command.empty() && (command.back() == ' ' || command.back() == '.')) command.pop_back();
    };
    trimEnd();
    if (const size_t open = command.rfind(" ("); open != std::string::npos && command.back() == ')') {
        const std::string key = command.substr(open + 2, command.size() - open - 3);
        const bool letter = key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]));
        const bool fKey = key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
                          std::all_of(key.begin() + 1, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (letter || fKey) command.erase(open);
        trimEnd();
    }
    return command.empty() ? title : command;
}

void DsPlayClass::TellLoss(const std::string& title) {
    if (!LossUntold || title.empty() || Ending) return;
    LossUntold = false;
    MsgBox(ServerLostText, vbOKOnly, ServerBoxTitle(title));
}

bool DsPlayClass::Reach(const std::function<void(IPlayDll&)>& fn, const std::string& title) {
    if (!Dll) return false;
    if (!ServerGone()) {
        try {
            fn(*Dll);
        } catch (const VbError&) {
            if (!ServerGone()) throw;
        }
        // A call inside fn may have met the end and gone on.
        if (!ServerGone()) return true;
    }
    TellLoss(title);
    return false;
}

DsPlayClass::~DsPlayClass() { Release(); }

void DsPlayClass::Release() {
    Watching.reset();
    if (Proxy) Proxy->SetBeforeClose({});
    delete Notifier;
    Notifier = nullptr;
    Proxy = nullptr;
    Dll.reset();
}

bool DsPlayClass::ServerRunning() const { return Proxy ? Proxy->Running() : static_cast<bool>(Dll); }
pid_t DsPlayClass::ServerPid() const { return Proxy ? Proxy->ServerPid() : -1; }

void DsPlayClass::Dll_MsgBoxOb(const std::string& Msg, const std::string& Ttl) {
    // While a box is open the notifier must not deliver the next event inside it.
    ScopedFlag inEvent(InEvent);
    if (Msg == "S2") {
        AnnouncePlay(PlayNews::StatusText, {}, Ttl);
        if (Ttl == "Play Failed" || Ttl == "Sound Buffer Failed" || Ttl == "Play Buffer - Failed")
            PlayFailureSeen = true;
        AnnounceFileChange(PlayFileNo, FileChange::PlayStatus);
    } else {
        MsgBox(Msg, vbOKOnly, Ttl);
    }
}

namespace {
bool ReadsOpenedFile(const BlockCarrBuffClass* buf) {
    if (!buf) return false;
    std::vector<int32_t> blocks;
    buf->BuffBlocksGet(blocks);
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i] >= 1 && blocks[i] <= BlocksCount() && Blocks[blocks[i]].Kind == BlkOrgFile) return true;
    return false;
}
} // namespace

void DsPlayClass::ReleasePlayingFiles(bool OnlyOriginal) {
    if (OnlyOriginal) {
        bool any = ReadsOpenedFile(PlayBufferLeft.get()) ||
                   (PlayFmtChannels == 2 && ReadsOpenedFile(PlayBufferRight.get()));
        if (!any) return;
    }
    // Outside a command (a file dropped on the window) no play is under way: the program's own title.
    Reach([](IPlayDll& dll) { dll.ReleaseFiles(); }, AppTitle);
    Commands().SetEnabled(cmd::PlayPause, true);
}

void InitSoundDriver(int16_t Mode) {
    if (!PlayObj || !PlayObj->Dll) return;
    if (Mode == -1) {
        std::string why;
        // Switching on again after the server died or hung starts a new one.
        if (PlayObj->ServerGone()) PlayObj->RestartServer();
        try {
            int32_t h = MotherForm ? static_cast<int32_t>(MotherForm->winId() & 0x7fffffff) : 1;
            if (h <= 0) h = 1;
            PlayObj->Dll->DxObj(h);
            SoundDriverState = h;
        } catch (const VbError& e) {
            SoundDriverState = 0;
            why = e.Description;
        }
        if (SoundDriverState == -1 || SoundDriverState == 0)
            MsgBox("There is an error initializing Sound Driver", vbOKOnly, why);
    } else if (Mode == 0) {
        int32_t h = 0;
        // Switching off a server that is gone leaves it off all the same.
        try {
            PlayObj->Dll->DxObj(h);
        } catch (const VbError&) {
        }
        SoundDriverState = 0;
    }
}

// ---- PlayCommand ---------------------------------------------------------------------

namespace {

std::vector<int32_t> ListOf(const BlockCarrBuffClass* buf) {
    std::vector<int32_t> blocks, list;
    if (buf) buf->BuffBlocksGet(blocks);
    else blocks.assign(1, 0);
    BlocksToFileList(blocks, list);
    return list;
}

// Steps 7 and 8 of the hand-over: the play buffers as block lists to the server.
void SendPlayBuffers() {
    std::vector<int32_t> left = ListOf(PlayBufferLeft.get()), right;
    if (PlayFmtChannels == 2) {
        right = ListOf(PlayBufferRight.get());
    } else {
        PlayBufferRight.reset();
        right.assign(1, 0);
    }
    int32_t bits = PlayFmtBits, chn = PlayFmtChannels, freq = PlayFmtFreq, nos = PlayWaveNos;
    PlayObj->Dll->WriteWaveMemo(bits, chn, freq, nos, left, right);
}

// Collects first..last of the current file's channel choice into the play
// buffers and hands them over. False: too short (already reported).
bool HandOver(FileRecord& rec, int32_t first, int32_t last, int32_t channel) {
    FileMemoClass& doc = *rec.FileMemo;
    const int32_t N = doc.WavWaveINos;
    if (first == 0 || last == 0) {
        first = 1;
        last = N;
    }
    // What the server is given lies inside the file, start before end.
    if (N >= 1) {
        first = std::clamp(first, 1, N);
        last = std::clamp(last, 1, N);
        if (first > last) std::swap(first, last);
    }
    PlayFmtBits = doc.WavFmtBits;
    PlayFmtFreq = doc.WavFmtFreq;
    double seconds = PlayFmtFreq > 0 ? (static_cast<double>(last) - first + 1) / PlayFmtFreq : 0.0;
    if (N < 1 || seconds < 0.005) {
        PlayCommand(PlayAction::Stop, 0);
        MsgBox("Too small to play", vbOKOnly);
        return false;
    }
    PlayDataFrom = first;
    PlayDataTo = last;
    PlayWaveNos = last - first + 1;
    BusyPointerShown wait;   // the hourglass over the collection and hand-over
    PlayBufferLeft = std::make_unique<BlockCarrBuffClass>();
    PlayBufferRight = std::make_unique<BlockCarrBuffClass>();
    if (channel == 2) doc.WaveCollectData_ForPlay(first, last, channel, *PlayBufferRight, *PlayBufferLeft);
    else doc.WaveCollectData_ForPlay(first, last, channel, *PlayBufferLeft, *PlayBufferRight);
    PlayFmtChannels = channel == 0 ? doc.WavFmtChannel : 1;
    PlayChannel = channel;
    SendPlayBuffers();
    // The editor window shows the current file.
    FileRecord* shown = FileRecordAt(CurrentFile);
    if (shown && shown->View.PlayFrom != 0) {
        for (const char* name : {cmd::PlayReplay, cmd::PlayReplayReverse, cmd::PlayPause, cmd::PlayStop, cmd::PlayUTurn})
            Commands().SetEnabled(name, true);
    }
    return true;
}

// The file's play range takes the range (its view redraws the scales).
void StoreRange(FileRecord& rec, int32_t first, int32_t last) {
    rec.View.PlayFrom = first;
    rec.View.PlayTo = last;
    AnnounceFileChange(PlayFileNo, FileChange::PlayRange);
}

// The play buttons and the position timer follow the state after the action.
void UpdatePlayButtons() { AnnouncePlay(PlayNews::Running, TakePlaySnapshot()); }

// The record of the current file when it has a document; nullptr otherwise.
FileRecord* CurrentDocument() {
    FileRecord* rec = FileRecordAt(CurrentFile);
    return rec && !rec->IsFree && rec->FileMemo ? rec : nullptr;
}

// Runs an action; false when it returned early (no button update).
bool RunAction(IPlayDll& dll, PlayAction Action, int32_t Pos) {
    switch (Action) {
    case PlayAction::PlaySelection:
    case PlayAction::PlaySelectionReversed:
    case PlayAction::PlayAll:
    case PlayAction::PlayView: {
        FileRecord* rec = CurrentDocument();
        if (!rec) return true;   // no file: nothing to play
        PlayFileNo = CurrentFile;
        const int32_t N = rec->FileMemo->WavWaveINos;
        int32_t first = 0, last = 0, channel = 0;
        if (Action == PlayAction::PlayAll) {
            first = 1;
            last = N;
        } else if (Action == PlayAction::PlayView) {
            first = rec->View.ViewStart;
            last = rec->View.ViewStart + rec->View.ViewLength;
        } else if (!ConfirmSelection(first, last, channel, 0, "Play")) {
            first = 1;
            last = N;
        }
        StoreRange(*rec, first, last);
        first = rec->View.PlayFrom;
        last = rec->View.PlayTo;
        if (first == last) {
            if (Action == PlayAction::PlaySelectionReversed) first = 1;
            else last = N;
        }
        if (!HandOver(*rec, first, last, channel)) return false;
        if (Action == PlayAction::PlaySelectionReversed) {
            PlayDirection = -1;
            dll.PlayAgainRev();
        } else {
            PlayDirection = 1;
            dll.PlayAgain();
        }
        return true;
    }
    case PlayAction::Replay:
    case PlayAction::ReplayReversed:
    case PlayAction::PlayFromPosition:
    case PlayAction::PlayReversedFromPosition: {
        FileRecord* rec = CurrentDocument();
        if (!rec) return true;
        PlayFileNo = CurrentFile;
        int32_t first = rec->View.PlayFrom, last = rec->View.PlayTo;
        if (first == last) {
            if (Action == PlayAction::ReplayReversed) first = 1;
            else last = rec->FileMemo->WavWaveINos;
        }
        if (!HandOver(*rec, first, last, PlayChannel)) return false;
        int32_t pos = Pos;
        if (Action == PlayAction::Replay) {
            PlayDirection = 1;
            dll.PlayAgain();
        } else if (Action == PlayAction::ReplayReversed) {
            PlayDirection = -1;
            dll.PlayAgainRev();
        } else if (Action == PlayAction::PlayFromPosition) {
            PlayDirection = 1;
            dll.PlayAtPos(pos);
        } else {
            PlayDirection = -1;
            dll.PlayAtPosRev(pos);
        }
        return true;
    }
    case PlayAction::PlayRequestedRange: {
        FileRecord* rec = CurrentDocument();
        if (!rec) return true;
        PlayFileNo = CurrentFile;
        const int32_t N = rec->FileMemo->WavWaveINos;
        int32_t first = BmPlayFrom, last = BmPlayTo;
        PlayDirection = BmPlayDirection;
        if (first == last) {
            if (BmPlayDirection == -1) first = 1;
            else last = N;
        }
        if (first < 1) first = 1;
        if (last > N) last = N;
        if (first >= last) return false;
        StoreRange(*rec, first, last);
        if (!HandOver(*rec, first, last, 0)) return false;
        if (BmPlayDirection == -1) dll.PlayAgainRev();
        else dll.PlayAgain();
        return true;
    }
    case PlayAction::PlayBuffersAgain:
        PlayFileNo = CurrentFile;
        {
            BusyPointerShown wait;   // the hourglass over the collection and hand-over
            SendPlayBuffers();
        }
        PlayDirection = 1;
        dll.PlayAgain();
        return true;
    case PlayAction::Stop:
        dll.StopPlay();
        return true;
    case PlayAction::StopAndDropBuffers:
        dll.StopPlay();
        PlayBufferLeft.reset();
        PlayBufferRight.reset();
        return true;
    case PlayAction::PauseOrContinue: {
        const RunningState state = TakePlaySnapshot().State;
        if (state == RunningState::Playing || state == RunningState::PlayingLoop) {
            dll.PlayPause();
            dll.UpdatePlayPosition();
        } else if (state == RunningState::Paused) {
            dll.PlayContinue();
        }
        return true;
    }
    case PlayAction::UTurn:
        if (PlayDirection == -1 || PlayDirection == 1) {
            PlayDirection = -PlayDirection;
            dll.PlayUTurn();
        }
        return true;
    default:
        return true;
    }
}

} // namespace

namespace {
// A copy of buf whose blocks all lie in files (silence needs none), for the
// server to read.
std::unique_ptr<BlockCarrBuffClass> ResidentCopy(const BlockCarrBuffClass* buf) {
    auto copy = std::make_unique<BlockCarrBuffClass>();
    if (!buf) return copy;
    std::vector<int32_t> blocks;
    buf->BuffBlocksGetCopy(blocks);
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i] > 0 && Blocks[blocks[i]].Kind != BlkSilence) BlockWriteToFile(blocks[i]);
    copy->BuffBlocksPutFresh(blocks);
    return copy;
}
} // namespace

void PlayPreviewWave(const PreviewWave& wave) {
    // With sound off the replay only says so.
    if (SoundDriverState != 0) {
        BusyPointerShown wait;
        const bool two = wave.Channel == 0 && wave.Channels == 2;
        PlayBufferLeft = ResidentCopy(wave.Channel == 2 ? wave.Right : wave.Left);
        PlayBufferRight = two ? ResidentCopy(wave.Right) : std::make_unique<BlockCarrBuffClass>();
        PlayFmtBits = wave.Bits;
        PlayFmtFreq = wave.Freq;
        PlayFmtChannels = two ? 2 : 1;
        PlayChannel = wave.Channel;
        PlayDataFrom = wave.From;
        PlayDataTo = wave.To;
        PlayWaveNos = std::max(PlayBufferLeft->WaveINos, PlayBufferRight->WaveINos);
    }
    PlayCommand(PlayAction::PlayBuffersAgain);
}

std::string SoundDeviceProblem() {
    const std::string why = SoundOutputProblem();
    if (why.empty()) return why;
    return "Sound cannot play on the device \"" + SoundOutputName() + "\": " + why + ".\r\n" +
           "Choose another sound device with ZENTAVO_PCM_OUT (an ALSA device name; \"aplay -L\" lists them), or "
           "play without a sound card with ZENTAVO_AUDIO=sim, then start Zentavo again.";
}

namespace {
bool StartsPlay(PlayAction a) {
    switch (a) {
    case PlayAction::PlaySelection:
    case PlayAction::PlayBuffersAgain:
    case PlayAction::PlayRequestedRange:
    case PlayAction::PlaySelectionReversed:
    case PlayAction::Replay:
    case PlayAction::ReplayReversed:
    case PlayAction::PlayFromPosition:
    case PlayAction::PlayReversedFromPosition:
    case PlayAction::PlayAll:
    case PlayAction::PlayView:
        return true;
    default:
        return false;
    }
}
} // namespace

void PlayCommand(PlayAction Action, int32_t Pos) {
    if (SoundDriverState == 0) {
        MsgBox("Put ON the Sound driver in Options box (Tools-Options menu) to play", vbOKOnly, "Play failed");
        return;
    }
    if (!PlayObj || !PlayObj->Dll) return;
    // The server died or hung since the last action: a play starts a new one.
    if (StartsPlay(Action) && PlayObj->ServerGone()) {
        const bool untold = PlayObj->LossUntold;
        InitSoundDriver(-1);
        if (SoundDriverState == 0) return;   // already said why
        if (untold) MsgBox(ServerRestartedText, vbOKOnly, ServerBoxTitle("Play"));
    }
    PlayObj->PlayFailureSeen = false;
    bool ran = true;
    const bool reached = PlayObj->Reach(
        [&](IPlayDll& dll) {
            dll.PlayTempoFor(TempoFor * GearFactor);
            dll.PlayTempoRev(TempoRev * GearFactor);
            ran = RunAction(dll, Action, Pos);
        },
        "Play");
    if (!reached) {
        // Nothing plays now, which the buttons show; a stop at the end still lets the buffers go.
        if (Action == PlayAction::StopAndDropBuffers) {
            PlayBufferLeft.reset();
            PlayBufferRight.reset();
        }
        UpdatePlayButtons();
        AnnounceFileChange(PlayFileNo, FileChange::PlayStatus);
        return;
    }
    // "Play Failed" alone does not tell a user without a working device why.
    if (PlayObj->PlayFailureSeen) {
        PlayObj->PlayFailureSeen = false;
        const std::string why = SoundDeviceProblem();
        if (!why.empty()) MsgBox(why, vbOKOnly, "Play failed");
    }
    if (!ran) return;
    UpdatePlayButtons();
    AnnounceFileChange(PlayFileNo, FileChange::PlayStatus);
}

bool PlayPositionTick() {
    if (!PlayObj || !PlayObj->Dll) return false;
    try {
        const PlaySnapshot now = TakePlaySnapshot();
        AnnouncePlay(PlayNews::Position, now);
        return now.State != RunningState::Stopped;
    } catch (const VbError&) {
        // The server is gone: the display stops; the next play action says so.
        return false;
    }
}

} // namespace zv
