#pragma once
// Owner of the playback server and the play dispatcher. DsPlayClass starts the
// server (ZentavoDll, a child process on a socket pair), hands it the memory
// budget, the run folder and the loop setting, keeps it in Dll for the whole
// run and turns its MsgBoxOb events into the play-status label or message
// boxes. PlayCommand is the one way every play action reaches the server.
#include "app/PlayDllProxy.h"
#include "platform/Announcer.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class QSocketNotifier;

namespace zv {

struct PreviewWave;

// 1 a DirectSound engine, 2 waveOut, -1 the server failed to switch on, 0 off.
extern int32_t SoundDriverState;

class DsPlayClass {
public:
    // Starts the real server.
    DsPlayClass();
    // Uses the given server object instead (a test's recording fake, or a
    // proxy of another server program, whose events are then watched too);
    // the creation steps are the same.
    explicit DsPlayClass(std::unique_ptr<IPlayDll> dll);
    ~DsPlayClass();   // releases the server: it stops, waits 300 ms and ends
    DsPlayClass(const DsPlayClass&) = delete;
    DsPlayClass& operator=(const DsPlayClass&) = delete;

    // The server object; every call of the program into the server goes here.
    std::unique_ptr<IPlayDll> Dll;

    // Has the server stop and close every file it holds; with OnlyOriginal
    // only when the wave last handed over reads an opened audio file in place.
    // A server that is gone holds none.
    void ReleasePlayingFiles(bool OnlyOriginal = false);

    // One exchange of a command with the server: fn makes the calls. A server
    // that is gone (it ended, was killed, or hung and was ended), before fn or
    // during it, is asked nothing more: the loss is told once (TellLoss; not
    // at all with no title), the next play starts a new server, and the
    // answer is false. A fault that a running server answers with is raised.
    bool Reach(const std::function<void(IPlayDll&)>& fn, const std::string& title = {});
    // Says once that the server ended, if it did and no one has said so yet,
    // titled ServerBoxTitle(title).
    void TellLoss(const std::string& title);
    // The server's event: "S2" puts Ttl into the play-status label, anything
    // else is a message box.
    void Dll_MsgBoxOb(const std::string& Msg, const std::string& Ttl);

    bool ServerRunning() const;
    pid_t ServerPid() const;
    void Release();
    // A server that has died or hung is gone for good: a new one (the same
    // program) takes its place and is handed the budget, the run folder and
    // the loop setting. False when no new one runs (or Dll is not a server).
    bool RestartServer();
    // The server (not a stand-in) has ended, died or hung.
    bool ServerGone() const;

    // Set when the server reports that play could not start or its sound
    // buffer could not be made; PlayCommand clears it before each action.
    bool PlayFailureSeen = false;
    // The server ended unexpectedly, no new one was started since, and no
    // command has told the user yet.
    bool LossUntold = false;
    // The program is ending: a server lost now is told to no one.
    bool Ending = false;

private:
    void Created();
    void WatchEvents();
    // The server ended without being released: play has stopped, which the
    // windows are told at once; the next play starts a new server.
    void ServerLost();
    // The end of the server now running was seen (once per server).
    void NoteLoss();
    bool LossSeen = false;
    PlayDllProxy* Proxy = nullptr;   // Dll when it is the real server
    QSocketNotifier* Notifier = nullptr;
    bool InEvent = false;
    // Lives as long as the server it watches: a loss noticed for a server
    // already replaced is not acted on.
    std::shared_ptr<bool> Watching;
};

// Why the sound device cannot play, naming it and how to choose another; empty
// when it can play.
std::string SoundDeviceProblem();

extern DsPlayClass* PlayObj;

// Said once when a command meets a server that has ended; said by a play that
// starts a new one in its place when nothing has said so yet.
inline constexpr char ServerLostText[] =
    "The playback server has ended unexpectedly. Sound starts again with the next play.";
inline constexpr char ServerRestartedText[] = "The playback server had ended unexpectedly, so sound was restarted.";
// The title of a box about the server: the command of the table under way
// that met it, however deep in its windows ("Equalizer" for a preview in
// the equalizer's window), else 'title' (a key, a bar or a tab of the editor).
std::string ServerBoxTitle(const std::string& title);

// Mode -1 switches sound output on with the main window's handle, 0 off;
// other values do nothing.
void InitSoundDriver(int16_t Mode);

// ---- what the windows learn of play ------------------------------------------------------
// The server's running state, numbered as the server numbers it.
enum class RunningState : int32_t { Stopped = 0, Playing = 1, PlayingLoop = 2, Paused = 3 };

// The server's play state at one moment, read with one call.
struct PlaySnapshot {
    RunningState State = RunningState::Stopped;
    int32_t Position = 0;   // samples from the start of the wave handed over, in forward numbering
    bool Loop = false;      // the server's loop flag
    // The position in samples of the file in play (PlayDataFrom + Position).
    int64_t FilePosition() const;
};

enum class PlayNews : int32_t {
    StatusText,   // the server's status text ("Playing", "Play Done", ...), in Text
    Running,      // a play action ran: Now is the state after it
    Position,     // a tick of the play cursor (40 ms while play runs): Now
    ServerLost,   // the server ended unexpectedly: play has stopped
};

struct PlayReport {
    PlayNews What = PlayNews::Running;
    PlaySnapshot Now;
    std::string Text;
};

// The dispatcher announces play here; the main window, the tool buttons and
// the view listen. It calls none of them.
Announcer<PlayReport>& PlayEvents();

// One call to the server; stopped when there is none or it is gone.
PlaySnapshot TakePlaySnapshot();

// ---- the play dispatcher -----------------------------------------------------------
// The wave last handed to the server (changed only by PlayCommand; the effect
// previews fill the play buffers themselves before action 5).
extern int32_t PlayFileNo;
extern int32_t PlayDataFrom;
extern int32_t PlayDataTo;
extern int32_t PlayWaveNos;
extern int32_t PlayFmtBits;
extern int32_t PlayFmtChannels;
extern int32_t PlayFmtFreq;
extern int32_t PlayChannel;      // 0 both, 1 left, 2 right
extern int32_t PlayDirection;    // 1 forward, -1 reverse, 0 before the first start
extern std::unique_ptr<BlockCarrBuffClass> PlayBufferLeft;
extern std::unique_ptr<BlockCarrBuffClass> PlayBufferRight;
// A play request of the bookmark edit window, placed before action 7.
extern int32_t BmPlayFrom;
extern int32_t BmPlayTo;
extern int32_t BmPlayDirection;

// The play actions, numbered as every caller has always numbered them. Any
// other number (8 and 9 among them) only sends the speed factors and updates
// the play buttons.
enum class PlayAction : int32_t {
    PlaySelection = 1,
    Stop = 2,
    PauseOrContinue = 3,
    UTurn = 4,
    PlayBuffersAgain = 5,          // the effect previews fill the play buffers first
    StopAndDropBuffers = 6,        // shutdown
    PlayRequestedRange = 7,        // BmPlayFrom..BmPlayTo in BmPlayDirection
    PlaySelectionReversed = 10,
    Replay = 11,
    ReplayReversed = 12,
    PlayFromPosition = 13,         // Pos counts from the first sample of the play range
    PlayReversedFromPosition = 14,
    PlayAll = 15,
    PlayView = 16,
};

void PlayCommand(PlayAction Action, int32_t Pos = 0);

// A parameter window's preview (platform/qt/EntryForm.h): file-resident copies
// of its buffers become the play buffers, the play state describes them (the
// chosen channel alone when one is chosen; the wave as long as the buffers, an
// echo's tail included), and they play forwards from their start as the play
// buffers' replay (PlayBuffersAgain) plays. The window's buffers stay its own.
void PlayPreviewWave(const PreviewWave& wave);

// The main window's 40 ms play-position tick: one snapshot of the server,
// announced as PlayNews::Position (the playing file's view moves its play
// cursor); answers whether the timer goes on (false once play has stopped).
bool PlayPositionTick();

} // namespace zv
