// Done, Cancel and the closing of a recording window: the take becomes blocks
// of the current file (or of new files when it was split on silence) as one
// undoable step named "Record", in the edit frame like every edit; closing
// shuts the capture down, writes the options back and hands the main window
// back. A take stays until it is inserted or cancelled: a Done that cannot
// insert it leaves the window open, and a run that ends with it unsettled
// leaves it for the next start.
#include "app/AppGlobals.h"
#include "app/BookmarkSet.h"
#include "app/DirectXMod.h"
#include "app/TakeNotes.h"
#include "app/TimeText.h"
#include "app/UserInterface.h"
#include "edit/core/EditFrame.h"
#include "filecmds/FileTabsMod.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolPanel.h"
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "record/RecordFrmBase.h"
#include "record/TakeInsert.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include <QCloseEvent>
#include <algorithm>
#include <climits>
#include <ctime>
#include <optional>

namespace zv {

namespace {

// The current file shown; one already shown is not drawn again.
void ShowCurrentFile() {
    KvWavBoxClass* box = WavBoxOf(CurrentFile);
    if (!box || (box->ThisMonkVisible && DisplayedFileNo() == CurrentFile)) return;
    box->MakeVisible();
}

} // namespace

void RecordFrmBase::Done_Btn_Click() {
    hide();
    const bool split = Options.SwitchIfSilentfor;
    bool inserted = false;
    {
        // After a split the last new file is shown, drawn once when the hold
        // ends; otherwise the insertion's announcement draws the file.
        std::optional<EditorDrawingHold> hold;
        if (split) hold.emplace();
        EditFrame frame(RecordUndoName, {.ErrorTitle = RecordUndoName});
        inserted = frame.Run([&](EditFrame& f) {
            f.Busy();
            const int64_t silence = InsertedSilenceSamples;
            if (!f.CheckDisk(TakeDiskNeed(WrittenSamples, RecordChannels, TakeBits(), f.Doc->WavFmtBits,
                                          split ? 0 : silence)))
                return false;
            BeforeDone();
            const Take take = TakeForDone();
            // Declared before the take's blocks, so it sees them gone.
            TakeFilesHeld held({take.Left ? take.Left->FileName : std::string(),
                                take.Right ? take.Right->FileName : std::string()});
            if (!InsertTake(f, take)) return false;
            held.Kept();
            return true;
        });
        if (inserted && split) ShowCurrentFile();
    }
    if (!inserted) {
        // Nothing went in: the take stays, and the window with it, for
        // another Done once there is room, or a Cancel.
        DoneRefused();
        show();
        return;
    }
    TakeInserted();
    ForgetTake(TakeNotePath);
    if (split && (SilenceInsertCount() > 0 || HotBookmarkCount() > 0))
        MsgBox("If 'Switch to new file if silent for' option is 'ON'\r\n'Insert Silence' and 'Insert Bookmark' will be "
               "ignored.",
               vbOKOnly, AppTitle);
    ShowCurrentFile();
    FileTabsRebuild();
    Unload();
}

bool RecordFrmBase::InsertTake(EditFrame& f, const Take& take) {
    if (!take.Left || !take.Right) return false;
    if (Options.SwitchIfSilentfor) return InsertSplitTake(f, take);
    return InsertWholeTake(f, take);
}

bool RecordFrmBase::InsertWholeTake(EditFrame& f, const Take& take) {
    FileMemoClass& doc = *f.Doc;
    BlockCarrBuffClass left, right;
    // A mono file takes the left input, in the channel that was chosen.
    if (RecordChannels == 2) {
        RecordedFileToBlocks(*take.Left, left);
        RecordedFileToBlocks(*take.Right, right);
    } else {
        RecordedFileToBlocks(*take.Left, InsertChannel == 1 ? left : right);
    }
    TakeToFileBits(left, take.Bits, doc.WavFmtBits);
    TakeToFileBits(right, take.Bits, doc.WavFmtBits);
    const int32_t silences = SilenceInsertCount();
    // Refused (a file that would pass the 32-bit limit, said so): the take stays.
    if (!doc.WaveDataInsert(InsertPosition, InsertChannel, left, right, RecordUndoName, silences == 0)) return false;
    // From the last request to the first, so every earlier position holds;
    // the first closes the group: one Undo removes the take with its silences.
    for (int32_t i = silences; i >= 1; --i) {
        const auto length = CLngClamp(RoundHalfEven(static_cast<double>(SilenceInsertSeconds[i]) * RecordRate));
        BlockCarrBuffClass quietL, quietR;
        if (RecordChannels == 2 || InsertChannel == 1) quietL.ReDimSize(length);
        if (RecordChannels == 2 || InsertChannel != 1) quietR.ReDimSize(length);
        const int64_t at = int64_t(InsertPosition) + SilenceInsertPositions[i];
        doc.WaveDataInsert(static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX)), InsertChannel, quietL, quietR,
                           RecordUndoName, i == 1);
    }
    AppendHotBookmarks(*f.Rec);
    return true;
}

void RecordFrmBase::AppendHotBookmarks(FileRecord& rec) {
    if (HotBookmarkCount() == 0) return;
    BookmarkSet& set = rec.Bookmarks;
    const int64_t last = std::max(rec.FileMemo ? rec.FileMemo->WavWaveINos : 0, 1);
    for (int32_t i = 1; i <= HotBookmarkCount(); ++i) {
        BookmarkInfo b;
        b.Name = "Recorded-" + NumText(i);
        b.StartPos = static_cast<int32_t>(std::clamp<int64_t>(HotBookmarkStarts[i] + InsertPosition, 1, last));
        b.EndPos = static_cast<int32_t>(std::clamp<int64_t>(HotBookmarkEnds[i] + InsertPosition, b.StartPos, last));
        b.PointKind = b.StartPos == b.EndPos ? PointKind::Flag : PointKind::Range;
        b.PosMode = 1;
        b.Height = 60;
        b.Color = DefaultSchemeColor(11);
        set.Items.push_back(b);
        ++set.Count;
    }
    // New bookmarks are a change the file's closing offers to save.
    set.Changed = true;
}

bool RecordFrmBase::InsertSplitTake(EditFrame& f, const Take& take) {
    const int32_t bits = f.Doc->WavFmtBits;
    const int32_t n = SplitCount();
    std::vector<BlockCarrBuffClass> partsL, partsR;
    if (RecordChannels == 2) {
        RecordedFileToBlocksSplit(*take.Left, partsL, n, SplitPoints);
        RecordedFileToBlocksSplit(*take.Right, partsR, n, SplitPoints);
    } else {
        RecordedFileToBlocksSplit(*take.Left, InsertChannel == 1 ? partsL : partsR, n, SplitPoints);
    }
    partsL.resize(static_cast<size_t>(n) + 1);
    partsR.resize(static_cast<size_t>(n) + 1);
    for (int32_t k = 0; k <= n; ++k) {
        TakeToFileBits(partsL[k], take.Bits, bits);
        TakeToFileBits(partsR[k], take.Bits, bits);
    }
    if (!f.Doc->WaveDataInsert(InsertPosition, InsertChannel, partsL[0], partsR[0], RecordUndoName, true)) return false;
    // Each further part is a new file in the recording's own format.
    for (int32_t k = 1; k <= n; ++k) NewFileWithTake(f, RecordRate, bits, RecordChannels, partsL[k], partsR[k]);
    return true;
}

void RecordFrmBase::Cancel_Btn_Click() {
    hide();
    ForgetTake(TakeNotePath);
    ShowCurrentFile();
    Unload();
}

// ---- the take while it is recorded ------------------------------------------------------------------

void RecordFrmBase::NoteTheTake(const std::string& left, const std::string& right, int32_t sampleBits) {
    ForgetTake(TakeNotePath);
    TakeNote note;
    note.Left = left;
    note.Right = right;
    note.Rate = RecordRate;
    note.Channels = RecordChannels == 2 ? 2 : 1;
    note.FileBits = RecordBits == 8 ? 8 : 16;
    note.SampleBits = sampleBits;
    note.Started = static_cast<int64_t>(std::time(nullptr));
    // Without a note the take is still recorded; it only does not outlive the run.
    TakeNotePath = NoteTake(note);
}

void RecordFrmBase::ReportRecordingStopped(int32_t errorNumber, const std::string& folder) {
    MsgBox("Recording stopped: " + VbErrorText(errorNumber) + " (" + folder +
               ").\r\nWhat was recorded up to here is kept: 'Done' inserts it, 'Cancel' drops it.",
           vbOKOnly | vbExclamation, AppTitle);
}

// ---- closing -----------------------------------------------------------------------------------------

void RecordFrmBase::Unload() {
    if (!IsLoaded || Unloading) return;
    Form_QueryUnload(UnloadMode::Program);
}

void RecordFrmBase::closeEvent(QCloseEvent* e) {
    if (!IsLoaded || Unloading) {
        e->accept();
        return;
    }
    if (Form_QueryUnload(UnloadMode::CloseBox)) e->ignore();
    else e->accept();
}

bool RecordFrmBase::Form_QueryUnload(UnloadMode mode) {
    if (mode == UnloadMode::CloseBox && ElapsedSamples != 0) {
        const int32_t rate = std::max(NoticeRate(), 1);
        MsgBox("You have recorded for a duration of " +
                   SecondsInWords(static_cast<float>(static_cast<double>(ElapsedSamples) / rate)) +
                   ".\r\n\r\nTo insert recording to file use 'Done' button,\r\nOr\r\nTo ignore the recording use "
                   "'Cancel' button.",
               vbOKOnly, AppTitle);
        return true;
    }
    Unloading = true;
    // The program's end keeps a take that was neither inserted nor cancelled,
    // for the next start to offer; any other closing settles it.
    const bool programEnds = mode == UnloadMode::SystemShutdown || mode == UnloadMode::TaskManager;
    if (!programEnds) ForgetTake(TakeNotePath);
    {
        BusyPointerShown busy;
        ShutDownCapture();
    }
    TakeNotePath.clear();
    SaveRecordOptions(Options, WritesShowGrp());
    if (!programEnds) HandBack();
    hide();
    IsLoaded = false;
    Unloading = false;
    return false;
}

void RecordFrmBase::EndForExit(bool handBack) {
    if (!IsLoaded || Unloading) return;
    Form_QueryUnload(UnloadMode::SystemShutdown);
    if (handBack) HandBack();
}

void RecordFrmBase::HandBack() {
    ShowCurrentFile();
    ToolPanelRecordingModeOff();
    if (!MotherForm) return;
    // Hidden while recording or minimised: the main window comes back.
    if (MotherForm->isMinimized()) MotherForm->showNormal();
    if (MotherForm->isHidden()) MotherForm->show();
}

} // namespace zv
