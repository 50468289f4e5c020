// Done, Cancel and the closing of a recording window: the take becomes blocks
// of the current file (or of new files when it was split on silence) as one
// undoable step named "Record"; closing shuts the capture down, writes the
// options back and hands the main window back.
#include "app/AppGlobals.h"
#include "app/BookmarkSet.h"
#include "app/DirectXMod.h"
#include "app/TimeText.h"
#include "app/UserInterface.h"
#include "dsp/ConvertBitFormat.h"
#include "filecmds/FileTabsMod.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolPanel.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "record/RecordFrmBase.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include "view/KvWavBoxClass.h"
#include <QCloseEvent>
#include <algorithm>
#include <climits>

namespace zv {

namespace {

// A 16-bit take goes into an 8-bit file converted as its bit format changes are.
void ToFileBits(BlockCarrBuffClass& buf, int32_t takeBits, int32_t fileBits) {
    if (takeBits != 16 || fileBits != 8 || buf.WaveINos == 0) return;
    std::unique_ptr<BlockCarrBuffClass> out;
    int32_t to = 8;
    ConvertBitFormat(buf, 16, out, to, 0);
    if (out) buf = std::move(*out);
}

void MakeVisibleAndRefresh(int32_t no, bool refresh) {
    if (KvWavBoxClass* box = WavBoxOf(no)) {
        if (refresh) box->RefreshView();
        else box->MakeVisible();
    }
}

} // namespace

void RecordFrmBase::Done_Btn_Click() {
    {
        BusyPointerShown busy;
        hide();
        BeforeDone();
        TrapCommand(RecordUndoName, [this] { InsertTake(TakeForDone()); });
    }
    if (Options.SwitchIfSilentfor && (SilenceInsertCount() > 0 || HotBookmarkCount() > 0))
        MsgBox("If 'Switch to new file if silent for' option is 'ON'\r\n'Insert Silence' and 'Insert Bookmark' will be "
               "ignored.",
               vbOKOnly, AppTitle);
    MakeVisibleAndRefresh(CurrentFile, false);
    FileTabsRebuild();
    Unload();
    MakeVisibleAndRefresh(CurrentFile, true);
}

void RecordFrmBase::InsertTake(const Take& take) {
    if (!take.Left || !take.Right) return;
    if (Options.SwitchIfSilentfor) InsertSplitTake(take);
    else InsertWholeTake(take);
}

void RecordFrmBase::InsertWholeTake(const Take& take) {
    FileRecord* rec = FileRecordAt(CurrentFile);
    if (!rec || rec->IsFree || !rec->FileMemo) return;
    FileMemoClass& doc = *rec->FileMemo;
    BlockCarrBuffClass left, right;
    // A mono file takes the left input, in the channel that was chosen.
    if (RecordChannels == 2) {
        RecordedFileToBlocks(*take.Left, left);
        RecordedFileToBlocks(*take.Right, right);
    } else {
        RecordedFileToBlocks(*take.Left, InsertChannel == 1 ? left : right);
    }
    ToFileBits(left, take.Bits, doc.WavFmtBits);
    ToFileBits(right, take.Bits, doc.WavFmtBits);
    FileMemoClass::ChangeBatch batch(doc);
    // However the insertion ends, its steps are one closed group.
    FileMemoClass::UndoGroupGuard group(doc, RecordUndoName);
    const int32_t silences = SilenceInsertCount();
    doc.WaveDataInsert(InsertPosition, InsertChannel, left, right, RecordUndoName, silences == 0);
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
    AppendHotBookmarks();
}

void RecordFrmBase::AppendHotBookmarks() {
    FileRecord* rec = FileRecordAt(CurrentFile);
    if (!rec || HotBookmarkCount() == 0) return;
    BookmarkSet& set = rec->Bookmarks;
    const int64_t last = std::max(rec->FileMemo ? rec->FileMemo->WavWaveINos : 0, 1);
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

void RecordFrmBase::InsertSplitTake(const Take& take) {
    FileRecord* rec = FileRecordAt(CurrentFile);
    if (!rec || rec->IsFree || !rec->FileMemo) return;
    const int32_t bits = rec->FileMemo->WavFmtBits;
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
        ToFileBits(partsL[k], take.Bits, bits);
        ToFileBits(partsR[k], take.Bits, bits);
    }
    {
        FileMemoClass& doc = *rec->FileMemo;
        FileMemoClass::ChangeBatch batch(doc);
        FileMemoClass::UndoGroupGuard group(doc, RecordUndoName);
        doc.WaveDataInsert(InsertPosition, InsertChannel, partsL[0], partsR[0], RecordUndoName, true);
    }
    for (int32_t k = 1; k <= n; ++k) {
        // A new file in the recording's own format: its one sample of silence
        // is replaced by the part, so no stray sample is left.
        int32_t no = 0;
        CreateFileRecord(no, RecordRate, bits, RecordChannels, 1);
        FileRecord* r = FileRecordAt(no);
        FileMemoClass& doc = *r->FileMemo;
        {
            FileMemoClass::ChangeBatch batch(doc);
            FileMemoClass::UndoGroupGuard group(doc, RecordUndoName);
            doc.WaveDataReplace(1, InsertChannel, partsL[k], partsR[k], RecordUndoName, true);
        }
        CurrentFile = no;
    }
}

void RecordFrmBase::Cancel_Btn_Click() {
    hide();
    MakeVisibleAndRefresh(CurrentFile, false);
    Unload();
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
                   SecondsToTimeText(static_cast<float>(static_cast<double>(ElapsedSamples) / rate)) +
                   ".\r\n\r\nTo insert recording to file use 'Done' button,\r\nOr\r\nTo ignore the recording use "
                   "'Cancel' button.",
               vbOKOnly, AppTitle);
        return true;
    }
    Unloading = true;
    {
        BusyPointerShown busy;
        ShutDownCapture();
    }
    SaveRecordOptions(Options, WritesShowGrp());
    if (mode != UnloadMode::SystemShutdown && mode != UnloadMode::TaskManager) HandBack();
    hide();
    IsLoaded = false;
    Unloading = false;
    return false;
}

void RecordFrmBase::HandBack() {
    MakeVisibleAndRefresh(CurrentFile, false);
    ToolPanelRecordingModeOff();
    if (!MotherForm) return;
    // Hidden while recording or minimised: the main window comes back.
    if (MotherForm->isMinimized()) MotherForm->showNormal();
    if (MotherForm->isHidden()) MotherForm->show();
}

} // namespace zv
