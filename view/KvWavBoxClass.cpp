/*
 * Ties one document slot to the editor window. The object listens for file and play events and
 * redraws or updates menus only while its slot is the one shown. It also keeps rings of past
 * selections and views, places the play cursor, and runs the close sequence that asks about
 * saving. Most operations fetch the record through Record() and do nothing when it yields nullptr.
 * Drawing can be held with EditorDrawingHold; showing a file while a hold is active only marks it
 * visible, and the drawing happens when the last hold ends.
 */
#include "view/KvWavBoxClass.h"
#include "app/TimeText.h"
#include "app/ui/DsPlayClass.h"
#include "filecmds/FileCmdsMod.h"
#include "filecmds/SaveDialogFrm.h"
#include "formats/OpenSaveBookClass.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <malloc.h>

namespace zv {

namespace {
// Length of the selection and view history rings, which are indexed from 1: RingOn(50) gives 1, so
// the 51st entry overwrites the first.
constexpr int32_t HistorySize = 50;

// One step back in a ring of 1..50 (0 counts as before 1).
int32_t RingBack(int32_t pos) { return pos <= 1 ? HistorySize : pos - 1; }
int32_t RingOn(int32_t pos) { return pos >= HistorySize ? 1 : pos + 1; }

void SetPlayLabel(const std::string& text) {
    if (MotherForm) MotherForm->SetPlayPositionText(text);
}
} // namespace

// Both handlers capture this and receive every file and play event; each filters by file number
// itself.
KvWavBoxClass::KvWavBoxClass(int32_t FileNo) {
    ThisMonkNo = FileNo;
    InitializeBox();
    Listening = Subscription(FileEvents(), [this](const FileEvent& e) { FileChanged(e); });
    PlayListening = Subscription(PlayEvents(), [this](const PlayReport& r) { PlayNewsArrived(r); });
}

// Only position reports and a lost play server move the cursor; every other kind of news is
// ignored.
void KvWavBoxClass::PlayNewsArrived(const PlayReport& r) {
    if (r.What == PlayNews::Position || r.What == PlayNews::ServerLost) PlayCursorPositioning(r.Now);
}

// Events for other slots are dropped. An opened file resets its view state before drawing and then
// records the new view in the history. A new selection puts the mouse back in select mode and
// records the selection.
void KvWavBoxClass::FileChanged(const FileEvent& e) {
    if (e.FileNo != ThisMonkNo) return;
    switch (e.What) {
    case FileChange::Opened:
        State.ResetForOpen();
        SetBoxCaption();
        SetMainMenuForThis();
        RefreshView();
        ViewPrevNoteValues();
        break;
    case FileChange::Samples:
        RefreshView();
        break;
    case FileChange::Format:
        if (CurrentFile == ThisMonkNo) {
            SetMainMenuForThis();
            ShowFormatOnStatusBar();
        }
        break;
    case FileChange::Selection:
        State.SelectMouseMode = SelectMouseMode::Select;
        RefreshView();
        SelectPrevNoteValues();
        break;
    case FileChange::PlayRange:
        RefreshPlayScale();
        RefreshScrollScale();
        break;
    case FileChange::UndoState:
    case FileChange::PlayStatus:
    case FileChange::Shown:
    case FileChange::SelectionChanged:
    case FileChange::ViewChanged:
        break;
    }
}

// Announces the selection and the view only when they differ from the values last announced, so a
// call with nothing changed sends nothing. The selection goes out with channel 0 when both
// channels are selected. The view goes out as first and last position: start 100 with length 50
// announces 100..149.
void KvWavBoxClass::AnnounceShownRanges() {
    FileRecord* r = Record();
    if (!r) return;
    const ViewInfo& v = r->View;
    const std::array<int32_t, 3> sel{v.SelBothChannels ? 0 : int32_t(v.SelChannel), v.SelStart, v.SelEnd};
    const std::array<int32_t, 2> view{v.ViewStart, v.ViewLength};
    if (sel != ShownSelection) {
        ShownSelection = sel;
        FileEvents().Announce({ThisMonkNo, FileChange::SelectionChanged, sel[0], sel[1], sel[2]});
    }
    if (view != ShownView) {
        ShownView = view;
        FileEvents().Announce({ThisMonkNo, FileChange::ViewChanged, 0, v.ViewStart, v.ViewStart + v.ViewLength - 1});
    }
}

// A slot counts only when it is in use and holds its audio object; every caller treats nullptr as
// nothing to do.
FileRecord* KvWavBoxClass::Record() const {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}

KvWavBoxClass* WavBoxOf(int32_t FileNo) {
    FileRecord* r = FileRecordAt(FileNo);
    return r ? dynamic_cast<KvWavBoxClass*>(r->WavBox.get()) : nullptr;
}

void ViewState::ResetForOpen() {
    PicScaleWidth = 0;
    PixelsPerSample = 0;
    YScale = 0;
    WaveCenterY = 0;
    WaveBandHeight = 0;
    MouseDownPos1 = 0;
    MouseDownPos2 = 0;
    PlainSelecting();
    MouseIconFlag = true;
}

ViewState& StateOf(const FileRecord& r) {
    if (auto* box = dynamic_cast<KvWavBoxClass*>(r.WavBox.get())) return box->State;
    // Every record of the program has its view object; one made without it
    // (a test's record) gets a state of its own that nothing keeps.
    static ViewState loose;
    // The fallback state is reset on each call, so anything written to it is lost at the next call
    // for any record.
    loose = ViewState{};
    return loose;
}

// ---- forwarding operations: only while this file is shown ------------------------------------

namespace {
bool DrawingHeld() { return WaveEditorForm && WaveEditorForm->DrawingHolds > 0; }
} // namespace

EditorDrawingHold::EditorDrawingHold() {
    if (WaveEditorForm) ++WaveEditorForm->DrawingHolds;
}

EditorDrawingHold::~EditorDrawingHold() { End(); }

// Holds nest. Only the End that brings the count to zero draws anything, and a second End on the
// same object, including the one from the destructor, does nothing. At that point the shown file
// is drawn only if its box is still marked visible and its record is in use with its audio.
void EditorDrawingHold::End() {
    if (Ended) return;
    Ended = true;
    if (!WaveEditorForm || WaveEditorForm->DrawingHolds <= 0 || --WaveEditorForm->DrawingHolds > 0) return;
    const FileRecord* r = FileRecordAt(DisplayedFileNo());
    KvWavBoxClass* box = WavBoxOf(DisplayedFileNo());
    if (box && box->ThisMonkVisible && r && !r->IsFree && r->FileMemo) box->MakeVisible();
}

// These forwarders act only while this slot is the visible one and its record is in use; otherwise
// they do nothing.
void KvWavBoxClass::RefreshView() {
    if (ThisMonkVisible && Record()) RefreshWaveView();
}
void KvWavBoxClass::RefreshPlayScale() {
    if (ThisMonkVisible && Record()) DrawPlayScale();
}
void KvWavBoxClass::RefreshScrollScale() {
    if (ThisMonkVisible && Record()) DrawScrollScale();
}
void KvWavBoxClass::ResetMousePtrIcon() {
    if (ThisMonkVisible && WaveEditorForm && Record()) WaveEditorForm->ResetMousePtrIcon();
}
void KvWavBoxClass::MainMenuSetForSelSingleOrBothChan() {
    if (ThisMonkVisible && WaveEditorForm && Record()) WaveEditorForm->MainMenuSetForSelSingleOrBothChan();
}
void KvWavBoxClass::SetMainMenuForThis() {
    if (ThisMonkVisible && WaveEditorForm && Record()) WaveEditorForm->MainMenuSetAllForThisWindow();
}
void KvWavBoxClass::ShowFormatOnStatusBar() {
    if (ThisMonkVisible && WaveEditorForm && Record()) WaveEditorForm->ShowFormatOnStatusBar();
}
void KvWavBoxClass::SetBoxCaption() {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    if (!ThisMonkVisible || !r || !WaveEditorForm) return;
    WaveEditorForm->SetCaption(QString::fromStdString(ShownFileName(*r)));
}

// ---- showing ------------------------------------------------------------------------------------

void KvWavBoxClass::MakeInvisible() { ThisMonkVisible = false; }

// Marks this slot as displayed and current, and clears the visible flag of every other slot, so
// the forwarders of other files stop drawing. The play cursor shapes are parked at x = -2 and the
// mouse lines hidden.
void KvWavBoxClass::MakeVisible() {
    SetDisplayedFileNo(ThisMonkNo);
    ThisMonkVisible = true;
    CurrentFile = ThisMonkNo;
    for (int32_t i = 1; i <= FileRecordsMax; ++i)
        if (i != ThisMonkNo && FileRecords[i].WavBox) FileRecords[i].WavBox->ThisMonkVisible = false;
    // Drawn, and announced as shown, when the hold ends.
    if (!WaveEditorForm || DrawingHeld()) return;
    WaveEditor_Frm& f = *WaveEditorForm;
    if (f.parentWidget()) f.parentWidget()->show();
    f.show();
    f.Wave_Pic[1]->show();
    f.ScalePic->show();
    f.HScrollFramPic->show();
    f.Bottom_Frame->show();
    RefreshWaveView();
    DrawPlayScale();
    DrawScrollScale();
    ShowViewSelectionLabels(0);
    SetBoxCaption();
    ResetMousePtrIcon();
    f.MainMenuSetAllForThisWindow();
    f.ShowFormatOnStatusBar();
    for (int i = 1; i <= 2; ++i) {
        f.MouseLine[i]->hide();
        f.PlayPosShp[i]->move(-2, 0);
    }
    f.update();
    // The Quick Transcript window follows the file shown.
    AnnounceFileChange(ThisMonkNo, FileChange::Shown);
}

// ---- selection and view ---------------------------------------------------------------------------

void KvWavBoxClass::ClearSelection() {
    FileRecord* r = Record();
    if (!r) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    // Positions start at 1 (SelectAll takes 1 through the sample count), so 0..0 marks no
    // selection.
    v.SelStart = 0;
    v.SelEnd = 0;
    vs.PlainSelecting();
    if (!ThisMonkVisible || !WaveEditorForm) return;
    WaveEditorForm->ClearSelectionSub();
    WaveEditorForm->ResetMousePtrIcon();
    RefreshWaveView();
}

void KvWavBoxClass::SelectAllSub() {
    FileRecord* r = Record();
    if (!r) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    v.SelStart = 1;
    v.SelEnd = r->FileMemo->WavWaveINos;
    vs.PlainSelecting();
    ResetMousePtrIcon();
    RefreshView();
    SelectPrevNoteValues();
}

// When the start is unchanged, the current entry's end is updated in place, so dragging the end
// leaves a single history entry. A new start advances the ring, which overwrites the oldest entry
// once 50 are stored.
void KvWavBoxClass::SelectPrevNoteValues() {
    FileRecord* r = Record();
    if (!r) return;
    ViewInfo& v = r->View;
    const size_t p = static_cast<size_t>(v.SelHistPos);
    if (v.SelHistStart[p] == v.SelStart) {
        // A selection whose end is being adjusted stays one entry.
        if (v.SelHistEnd[p] != v.SelEnd) v.SelHistEnd[p] = v.SelEnd;
        return;
    }
    v.SelHistPos = RingOn(v.SelHistPos);
    v.SelHistStart[static_cast<size_t>(v.SelHistPos)] = v.SelStart;
    v.SelHistEnd[static_cast<size_t>(v.SelHistPos)] = v.SelEnd;
}

void KvWavBoxClass::ViewPrevNoteValues() {
    FileRecord* r = Record();
    if (!r) return;
    ViewInfo& v = r->View;
    const size_t p = static_cast<size_t>(v.ViewHistPos);
    // A view equal to the current entry adds nothing, so recording the same view twice leaves the
    // ring unchanged.
    if (v.ViewHistLength[p] == v.ViewLength && v.ViewHistStart[p] == v.ViewStart) return;
    v.ViewHistPos = RingOn(v.ViewHistPos);
    v.ViewHistLength[static_cast<size_t>(v.ViewHistPos)] = v.ViewLength;
    v.ViewHistStart[static_cast<size_t>(v.ViewHistPos)] = v.ViewStart;
}

void KvWavBoxClass::SelectPrevious() {
    FileRecord* r = Record();
    if (!r) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    v.SelHistPos = RingBack(v.SelHistPos);
    v.SelStart = v.SelHistStart[static_cast<size_t>(v.SelHistPos)];
    v.SelEnd = v.SelHistEnd[static_cast<size_t>(v.SelHistPos)];
    vs.PlainSelecting();
    if (!ThisMonkVisible || !WaveEditorForm) return;
    WaveEditorForm->ResetMousePtrIcon();
    RefreshWaveView();
}

void KvWavBoxClass::ViewPrevious() {
    FileRecord* r = Record();
    if (!r) return;
    ViewInfo& v = r->View;
    const int32_t back = RingBack(v.ViewHistPos);
    const size_t b = static_cast<size_t>(back);
    // Unlike the selection ring, an entry with a zero start or length stops the step. Stepping
    // back past the recorded views therefore leaves the view as it is.
    if (v.ViewHistLength[b] == 0 || v.ViewHistStart[b] == 0) return;
    v.ViewHistPos = back;
    v.ViewLength = v.ViewHistLength[b];
    v.ViewStart = v.ViewHistStart[b];
    v.ViewIsAll = false;
    if (ThisMonkVisible) RefreshWaveView();
}

// ---- play cursor --------------------------------------------------------------------------------

void KvWavBoxClass::PlayCursorPositioning(const PlaySnapshot& now) {
    // Only the visible box of the playing file draws a cursor. Outside the view the cursor hides,
    // but the label still shows the time. Positions at or beyond PlayDataTo are drawn at
    // PlayDataTo.
    if (PlayFileNo != ThisMonkNo || !ThisMonkVisible || !WaveEditorForm) return;
    FileRecord* r = Record();
    if (!r) return;
    WaveEditor_Frm& f = *WaveEditorForm;
    const ViewInfo& v = r->View;
    const ViewState& vs = StateOf(*r);
    const int64_t P = now.FilePosition();
    auto hide = [&] {
        for (int i = 1; i <= 2; ++i) f.PlayPosShp[i]->move(-2, 0);
    };
    // A rate of 0 or less is replaced by 1 so the time-text divisions stay finite.
    const double rate = PlayFmtFreq > 0 ? PlayFmtFreq : 1;
    if (now.State == RunningState::Stopped) {
        hide();
        SetPlayLabel("");
        return;
    }
    if (P > int64_t(v.ViewStart) + v.ViewLength || P < v.ViewStart) {
        hide();
        SetPlayLabel(SecondsToTimeText(static_cast<float>(double(P) / rate)));
        return;
    }
    const int64_t Q = P >= PlayDataTo ? PlayDataTo : P;
    // Pixels from the left edge: with ViewStart 1000 and 0.5 pixels per sample, position 1200
    // lands at x = 100.
    const int32_t x = CLngClamp((double(Q) - v.ViewStart) * vs.PixelsPerSample);
    const std::string text = SecondsToTimeText(static_cast<float>(double(Q) / rate));
    auto place = [&](int i, int32_t at) {
        f.PlayPosShp[i]->move(at, 0);
        f.PlayPosShp[i]->raise();
    };
    // Channel 0 places both shapes, 1 only shape 1 and 2 only shape 2; the unused shape is parked
    // at -2.
    switch (PlayChannel) {
    case 0: place(1, x); place(2, x); break;
    case 1: place(1, x); place(2, -2); break;
    case 2: place(2, x); place(1, -2); break;
    default: break;
    }
    SetPlayLabel(text);
}

// ---- closing ------------------------------------------------------------------------------------

bool KvWavBoxClass::QueryCanUnload() {
    int32_t q = 0, a = 0;
    return QueryCanUnload(q, a);
}

// Returns 1 to save, 0 to skip and -1 to cancel. State 0 asks yes/no/cancel. State 1 asks through
// AskSaveReply, stores its answer for the caller, and treats 1 or 2 as save and 3 or 4 as skip.
// State 2 saves without asking; any other state skips.
int KvWavBoxClass::AskSaveAudio(int32_t QuestionState, int32_t& AnsweredState, const std::string& name) {
    const std::string line = "The file " + name + " is changed.";
    if (QuestionState == 0) {
        const int a = MsgBox(line + "\r\nDo you want to save it?", vbYesNoCancel, AppTitle);
        return a == vbYes ? 1 : a == vbNo ? 0 : -1;
    }
    if (QuestionState == 1) {
        AnsweredState = AskSaveReply(line);
        if (AnsweredState == 1 || AnsweredState == 2) return 1;
        if (AnsweredState == 3 || AnsweredState == 4) return 0;
        return -1;
    }
    return QuestionState == 2 ? 1 : 0;
}

bool KvWavBoxClass::Save() {
    // FileSaveCommand may change mode and fileNo; a mode of -1 after the call counts as no save.
    int32_t mode = 1, fileNo = ThisMonkNo;
    CurrentFile = ThisMonkNo;
    FileSaveCommand(mode, fileNo);
    // Only a save that really happened lets the file close.
    FileRecord* r = Record();
    return mode != -1 && r && !r->FileMemo->DataChanged;
}

// Returns true when the close may go on: No skips saving, Yes saves, and anything else cancels.
// State 2 takes Yes without asking.
bool KvWavBoxClass::OfferBookmarks(int32_t QuestionState) {
    FileRecord* r = Record();
    int answer = vbYes;
    if (QuestionState != 2)
        answer = MsgBox("Bookmarks of the file " + r->FileName + " is changed.\r\nDo you want to save it?",
                        vbYesNoCancel, AppTitle);
    if (answer == vbNo) return true;
    if (answer != vbYes) return false;
    const std::string companion = r->FileName == "_new" ? "" : BookmarkCompanionName(r->FilePath);
    if (companion.empty()) {
        // A file never saved has no companion name yet: Save As gives it one
        // and writes the bookmarks with it.
        return Save();
    }
    OpenSaveBookClass book;
    return book.SaveTimeLine(companion, ThisMonkNo);
}

namespace {
// The allocator keeps up to its trim threshold free in every arena (one per
// thread that opened or copied a file), so the memory of closed documents
// would stay with the process for good. It goes back once the program has
// been left alone a moment after the closes: a trim costs more than a close
// (the next pictures drawn come from the system again, page by page), so a
// run of closes makes one, and none comes while the user drags or a command
// runs.
constexpr int GiveBackAfterMs = 1500;
QTimer* GiveBackTimer = nullptr;

// While a mouse button is down or more than one command is under way, the timer is restarted
// instead of trimming, so the trim waits for another quiet 1.5 seconds.
void GiveBackWhenIdle() {
    if (QApplication::mouseButtons() != Qt::NoButton || CommandsUnderWay() > 1) {
        GiveBackTimer->start();
        return;
    }
    ::malloc_trim(0);
}

void GiveClosedDocumentsMemoryBack() {
    if (!GiveBackTimer) {
        GiveBackTimer = new QTimer(qApp);
        GiveBackTimer->setSingleShot(true);
        GiveBackTimer->setInterval(GiveBackAfterMs);
        QObject::connect(GiveBackTimer, &QTimer::timeout, qApp, [] { GiveBackWhenIdle(); });
    }
    GiveBackTimer->start();
}
} // namespace

// True while a trim is pending, from a close until the timer's handler trims.
bool ClosedDocumentsMemoryToGiveBack() { return GiveBackTimer && GiveBackTimer->isActive(); }

// Works on the slot directly rather than through Record(), so it also runs for a slot without
// audio. Afterwards CurrentFile moves to the nearest lower slot in use, or else the nearest higher
// one: with CurrentFile 3 being closed and slots 1 and 5 open, it picks 1. With no slot left,
// nothing is displayed.
void KvWavBoxClass::Close() {
    FileRecord& r = FileRecords[ThisMonkNo];
    if (WaveEditorForm) {
        WaveEditor_Frm& f = *WaveEditorForm;
        f.Wave_Pic[1]->hide();
        f.Wave_Pic[2]->hide();
        f.ScalePic->hide();
        f.HScrollFramPic->hide();
        f.Bottom_Frame->hide();
        f.FreqDispTimer->stop();
    }
    if (r.FileMemo) r.FileMemo->StorageReset();
    r.FileMemo.reset();
    r.IsFree = true;
    GiveClosedDocumentsMemoryBack();
    if (CurrentFile > FileRecordsMax) CurrentFile = FileRecordsMax;
    auto inUse = [](int32_t i) { return i >= 1 && i <= FileRecordsMax && !FileRecords[i].IsFree; };
    if (!inUse(CurrentFile)) {
        int32_t next = 0;
        for (int32_t i = std::min(CurrentFile, FileRecordsMax); i >= 1 && next == 0; --i)
            if (inUse(i)) next = i;
        for (int32_t i = CurrentFile + 1; i <= FileRecordsMax && next == 0; ++i)
            if (inUse(i)) next = i;
        CurrentFile = next;
    }
    if (CurrentFile == 0) SetDisplayedFileNo(0);
}

// Play of this file and its timers are stopped, followed by a 400 ms sleep, before any question is
// asked. Changed audio comes first: bookmarks are offered only when the audio is unchanged. A
// false return leaves the file open.
bool KvWavBoxClass::QueryCanUnload(int32_t& QuestionState, int32_t& AnsweredState) {
    FileRecord* r = Record();
    if (!r) return true;
    if (PlayFileNo == ThisMonkNo) {
        try {
            if (SoundDriverState != 0) PlayCommand(PlayAction::Stop);
        } catch (const VbError&) {
            // A server that is gone plays nothing of this file any more.
        }
        if (MotherForm) MotherForm->StopPlayPosTimer();
        if (WaveEditorForm) WaveEditorForm->FreqDispTimer->stop();
        Clock().SleepMs(400);
    }
    AnsweredState = 0;
    const std::string name = r->FileName == "_new" ? "<New>" : r->FileName;
    if (r->FileMemo->DataChanged) {
        const int answer = AskSaveAudio(QuestionState, AnsweredState, name);
        if (answer < 0) return false;
        if (answer == 1 && !Save()) return false;
    } else if (r->Bookmarks.Changed) {
        if (!OfferBookmarks(QuestionState)) return false;
    }
    Close();
    return true;
}

} // namespace zv
