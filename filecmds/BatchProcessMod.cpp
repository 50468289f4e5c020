// The batch driver: the list, the per-file loop with its counter, stop and
// report, the output names, and the three commands of the File menu's
// "Batch Process" entries.
#include "filecmds/BatchProcessMod.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"
#include "dsp/FilterBands.h"
#include "dsp/ResampleBuffer.h"
#include "filecmds/BatchConvFrm.h"
#include "filecmds/BatchEffectWindows.h"
#include "filecmds/BatchFileListFrm.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/OpenAudioMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/FileReplacer.h"
#include "platform/OneBased.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "view/KvWavBoxClass.h"
#include "platform/Text.h"
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace zv {

namespace {

constexpr int32_t BatchBarColor = 8421376;   // teal
const char* const StopHint = "Esc stops the batch before the next file";

// ---- the list -----------------------------------------------------------------------------

struct BatchFileList {
    std::vector<std::string> Files;   // full paths
    std::string Suffix;            // empty: each output takes its input's name
};

// Shows the list window; false when it was cancelled or closed with no file.
bool BatchFileListGet(const std::string& Operation, BatchListMemory& memory, BatchFileList& list) {
    bool got = false;
    TrapCommand("Batch Process Get File List Error", [&] {
        // The untouched start-up file makes way, whatever the user does next.
        if (FileRecordsMax == 1 && OpenFileRecord(1) && IsUntouchedNewFile(1)) {
            int32_t n = 0;
            CloseCurrentFile(n);
        }
        BatchFileListFrm form(memory, MotherForm);
        form.setWindowTitle(QString::fromStdString("Batch process file list - [" + Operation + "]"));
        form.ShowModal();
        if (!form.OkClicked || form.BatchFileNos() < 1) return;
        for (int32_t i = 1; i <= form.BatchFileNos(); ++i) list.Files.push_back(form.GetThisFileName(i));
        list.Suffix = form.OutNameOpn[0]->isChecked() ? std::string() : form.SufixText();
        got = true;
    });
    return got;
}

// ---- the batch's hold on the main window -------------------------------------------------------

// While a batch runs, the keyboard and the mouse reach only the windows the
// batch itself shows (a parameter window, a question); everything else is
// dropped, so no other command runs in between. Escape, or the main window's
// close box, asks the batch to stop; what was typed meanwhile is looked at
// between files. The main window's caption carries the file counter, also
// when showing a file would give it that file's name.
class BatchWatch : public QObject {
public:
    BatchWatch() { qApp->installEventFilter(this); }
    ~BatchWatch() override { qApp->removeEventFilter(this); }
    BatchWatch(const BatchWatch&) = delete;
    BatchWatch& operator=(const BatchWatch&) = delete;

    // The program's close asked for meanwhile (a signal) stops the batch as
    // Escape does, and comes once the batch has returned.
    bool StopAsked() {
        {
            LoopInCommand loop;
            QCoreApplication::processEvents();
        }
        return Stop || CloseAskedDuringCommand();
    }
    void ShowCounter(int32_t i, int32_t n) {
        Caption = QString::fromStdString(AppTitle + " <Batch Processing file " + std::to_string(i) + "/" +
                                         std::to_string(n) + ">");
        if (MotherForm) MotherForm->setWindowTitle(Caption);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange && o == MotherForm && MotherForm->windowTitle() != Caption)
            MotherForm->setWindowTitle(Caption);
        if (!IsInput(e->type()) || InShownWindow(o)) return false;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) Stop = true;
        if (e->type() == QEvent::Close) {
            // Only the main window's close box stops; other windows close as they do.
            if (!IsMainWindow(o)) return false;
            Stop = true;
            e->ignore();
        }
        return true;
    }

private:
    bool Stop = false;
    QString Caption;

    static bool IsInput(QEvent::Type t) {
        switch (t) {
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut:
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::Enter:
        case QEvent::HoverEnter: case QEvent::HoverMove: case QEvent::DragEnter: case QEvent::DragMove:
        case QEvent::Drop: case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
    static bool IsMainWindow(QObject* o) {
        return MotherForm && (o == MotherForm || o == MotherForm->windowHandle());
    }
    // A window the batch shows: the modal window or pop-up open now.
    static bool InShownWindow(QObject* o) {
        QWidget* top = QApplication::activePopupWidget();
        if (!top) top = QApplication::activeModalWidget();
        if (!top) return false;
        if (auto* w = qobject_cast<QWidget*>(o)) return w->window() == top;
        if (auto* win = qobject_cast<QWindow*>(o)) return win == top->windowHandle();
        return false;
    }
};

// ---- the per-file loop ----------------------------------------------------------------------

// Writes record no under its new name out: true when the file now holds it.
bool SaveInBatch(int32_t no, const std::string& out) {
    FileRecord* r = OpenFileRecord(no);
    if (!r) return false;
    r->FileName = NamePart(out);
    r->FilePath = out;
    r->DiskStamp = {};
    // The record's name now names a file that does not hold its audio yet.
    r->FileMemo->DataChanged = true;
    int32_t mode = -1, fileNo = no;
    FileSaveCommand(mode, fileNo);
    r = OpenFileRecord(no);
    return r && !r->FileMemo->DataChanged;
}

// Why a listed file's output is not written; empty when it may be. Taken holds
// the files that are someone's source and the outputs written so far.
std::string OutputRefused(const std::string& path, const std::string& out, const std::set<std::string>& taken) {
    if (!SamePath(out, path) && taken.count(CanonicalPath(out)))
        return "Its output " + NamePart(out) + " would replace another file of this batch";
    // A file open in the editor is replaced only by its own Save.
    if (RecordHolding(out)) return "Its output " + NamePart(out) + " is open in this program";
    if (IsNotAFile(out)) return "Its output " + NamePart(out) + " is not a file (a folder, a device, a pipe or a socket)";
    return {};
}

std::set<std::string> ListedFiles(const std::vector<std::string>& files) {
    std::set<std::string> taken;
    for (const std::string& f : files) taken.insert(CanonicalPath(f));
    return taken;
}

// Asks once, before any work, whether the outputs that exist already (other
// than the sources themselves) may be replaced. False on Cancel; Kept gets
// the outputs to leave alone after No.
bool AskBeforeReplacing(const std::vector<std::string>& files, const std::string& suffix, const BatchJob& job,
                        std::set<std::string>& kept) {
    const std::set<std::string> taken = ListedFiles(files);
    std::vector<std::string> existing;
    std::set<std::string> seen;
    for (const std::string& path : files) {
        const std::string out = BatchOutputPath(path, job.Ext, suffix);
        if (SamePath(out, path) || !OutputRefused(path, out, taken).empty() || !PathExists(out)) continue;
        if (seen.insert(CanonicalPath(out)).second) existing.push_back(out);
    }
    if (existing.empty()) return true;
    const size_t n = existing.size();
    std::string text = (n == 1 ? std::string("1 file") : std::to_string(n) + " files") +
                       " this batch would write already exist" + (n == 1 ? "s" : "") + ":";
    constexpr size_t shown = 10;
    for (size_t k = 0; k < n && k < shown; ++k) text += CRLF + existing[k];
    if (n > shown) text += CRLF + "and " + std::to_string(n - shown) + " more";
    text += CRLF + CRLF + "Do you want to replace " + (n == 1 ? "it" : "them") + "?" + CRLF + "No keeps " +
            (n == 1 ? "it and leaves its source" : "them and leaves their sources") + " out of the batch." + CRLF +
            "Cancel stops the batch before it starts.";
    const int a = MsgBox(text, vbYesNoCancel + vbQuestion, "Batch Process");
    if (a == vbYes) return true;
    if (a != vbNo) return false;
    for (const std::string& out : existing) kept.insert(CanonicalPath(out));
    return true;
}

BatchSummary RunBatchLoop(const std::vector<std::string>& files, const std::string& suffix, const BatchJob& job,
                          const std::set<std::string>& kept) {
    BatchSummary res;
    BatchWatch watch;
    // Each file becomes the current one, but none is drawn: between files the
    // batch shows its counter and bar; the file current at the end is drawn then.
    EditorDrawingHold hold;
    const auto n = static_cast<int32_t>(files.size());
    // Every listed file is someone's source; outputs join them as they are written.
    std::set<std::string> taken = ListedFiles(files);
    for (int32_t i = 1; i <= n; ++i) {
        if (i > 1 && watch.StopAsked()) {
            res.StoppedAfter = i - 1;
            break;
        }
        watch.ShowCounter(i, n);
        const std::string& path = files[size_t(i) - 1];
        auto notDone = [&](const std::string& why) { res.NotDone.emplace_back(path, why); };
        const std::string out = BatchOutputPath(path, job.Ext, suffix);
        if (const std::string why = OutputRefused(path, out, taken); !why.empty()) {
            notDone(why);
            continue;
        }
        if (kept.count(CanonicalPath(out))) {
            notDone("Its output " + NamePart(out) + " exists and was kept");
            continue;
        }
        int32_t no = 0;
        if (!BatchOpenListFile(path, no)) {
            notDone("Could not open this file");
            continue;
        }
        ShowStatusText(StopHint);
        std::string why;
        if (job.Step && !job.Step(no, why)) notDone(job.FailText + (why.empty() ? "" : ": " + why));
        else if (SaveInBatch(no, out)) {
            ++res.Done;
            taken.insert(CanonicalPath(out));
        } else {
            notDone("Could not be saved as " + out);
        }
        // Written or failed, the record goes as it is: its source is untouched,
        // and a failure is in the report, not in a question per file.
        DiscardRecord(no);
    }
    ShowStatusText("");
    return res;
}

// The editor shows a file again: the current one when it is open, else the
// first open file, if any.
void ShowAFileAgain() {
    if (CurrentFile < 1 || CurrentFile > FileRecordsMax) {
        for (int32_t i = 1; i <= FileRecordsMax; ++i)
            if (OpenFileRecord(i)) {
                CurrentFile = i;
                break;
            }
    }
    if (FileRecord* r = OpenFileRecord(CurrentFile); r && r->WavBox) r->WavBox->MakeVisible();
}

// A file shown, and tabs, caption and progress bar as they are outside a batch.
void BatchCommonEnd() {
    ShowAFileAgain();
    FileTabsRebuild();
    if (MotherForm) MotherForm->setWindowTitle(QString::fromStdString(AppTitle));
    Progress().MakeVisible(false);
}

// Says what was not done, when anything was not.
void ReportBatch(const BatchSummary& res, int32_t listed) {
    if (res.NotDone.empty() && res.StoppedAfter == 0) return;
    std::string text = res.StoppedAfter > 0 ? "The batch was stopped after file " + std::to_string(res.StoppedAfter) +
                                                  " of " + std::to_string(listed) + "." + CRLF
                                            : std::string();
    text += std::to_string(res.Done) + " of " + std::to_string(listed) + " files were processed.";
    if (!res.NotDone.empty()) {
        text += CRLF + CRLF + "Not processed:";
        constexpr size_t shown = 20;
        for (size_t k = 0; k < res.NotDone.size() && k < shown; ++k)
            text += CRLF + res.NotDone[k].first + CRLF + "    " + res.NotDone[k].second;
        if (res.NotDone.size() > shown) text += CRLF + "and " + std::to_string(res.NotDone.size() - shown) + " more";
    }
    MsgBox(text, vbOKOnly, "Batch Process");
}

// ---- the commands ---------------------------------------------------------------------------

// The batch commands with what they keep for the run: the list window's
// chooser and dialog entry, and the conversion window after a Cancel.
class BatchCommands : public QObject {
public:
    explicit BatchCommands(QObject* owner) : QObject(owner) {}

    void BatchFileTypeConvert() {
        BatchFileList list;
        if (!BatchFileListGet("Convert File Type", Memory, list)) return;
        if (!ConvForm) ConvForm = std::make_unique<BatchConvFrm>(MotherForm);
        ConvForm->OkClicked = false;
        ConvForm->ShowSourceType(list.Files);
        ConvForm->ShowModal();
        if (!ConvForm->OkClicked) {
            // Kept, with the user's choice, for the next conversion.
            BatchCommonEnd();
            return;
        }
        const std::string ext = ConvForm->ExtName;
        ConvForm->StoreSettings();
        ConvForm.reset();
        RunBatch(list.Files, list.Suffix, {.Ext = ext});
    }

    void BatchStretchShrink() {
        BatchFileList list;
        if (!BatchFileListGet("Stretch/Shrink", Memory, list)) return;
        double p1 = 0, p2 = 0;
        if (!AskBatchStretch(p1, p2)) return;
        RunBatch(list.Files, list.Suffix,
                 {.Step = [p1, p2](int32_t no, std::string& why) { return BatchStretchFile(no, p1, p2, why); },
                  .FailText = "Failed in Stretch/Shrink"});
    }

    void BatchEqualize(int32_t Index) {
        BatchFileList list;
        if (!BatchFileListGet(Index == 0 ? "Equalize" : "Band Pass Filter", Memory, list)) return;
        const LongList levels = AskBatchEqualizer(Index);
        if (levels.Count() == 0) return;
        RunBatch(list.Files, list.Suffix,
                 {.Step = [Index, levels](int32_t no, std::string& why) { return BatchEqualizeFile(Index, no, levels, why); },
                  .FailText = Index == 0 ? "Failed in Equalizing" : "Failed in Band Pass/Stop Filter"});
    }

private:
    BatchListMemory Memory;
    std::unique_ptr<BatchConvFrm> ConvForm;
};

} // namespace

BatchSummary RunBatch(const std::vector<std::string>& Files, const std::string& Suffix, const BatchJob& Job) {
    std::set<std::string> kept;
    if (!AskBeforeReplacing(Files, Suffix, Job, kept)) {
        BatchCommonEnd();
        return {};
    }
    BatchSummary res = RunBatchLoop(Files, Suffix, Job, kept);
    BatchCommonEnd();
    ReportBatch(res, static_cast<int32_t>(Files.size()));
    return res;
}

bool StretchValuesAccepted(double P1, double P2) {
    const auto inRange = [](double p) { return p >= 10 && p <= 1000; };
    return inRange(P1) && inRange(P2) && !(P1 == 100 && P2 == 100);
}

// ---- output names -----------------------------------------------------------------------------

std::string BatchOutputPath(const std::string& ListedPath, const std::string& Ext, const std::string& Suffix) {
    std::string name = NamePart(ListedPath);
    if (!Ext.empty()) name = ReplaceExtension(name, Ext);
    const size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string tail = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string suffix = Suffix;
    const std::string folder = FolderPart(ListedPath);
    CutNameToRoom(NameRoom(folder), tail.size(), {&stem, &suffix});
    return JoinPath(folder, stem + suffix + tail);
}

// ---- opening a listed file --------------------------------------------------------------------

bool BatchOpenListFile(const std::string& Path, int32_t& FileNo) {
    FileNo = 0;
    if (Trim(Path).empty() || !FileExists(Path)) return false;
    const std::string last4 = LCase(Right(Path, 4));
    if (last4 == ".cda" || last4 == ".raw" || !IsOpenableAudioExtension(Path)) return false;
    bool open = false;
    FaultOf([&] {
        const std::string name = NamePart(Path);
        CreateFileRecord(FileNo, 0, 0, 0, 0);
        CurrentFile = FileNo;
        ViewInfo& v = FileRecords[FileNo].View;
        v.PlayFrom = 0;
        v.PlayTo = 0;
        open = OpenAudioOrBookmarkFile(FolderPart(Path), name, FileNo) && FileRecords[FileNo].FileName == name;
        if (!open) return;
        if (FileRecords[FileNo].WavBox) FileRecords[FileNo].WavBox->MakeVisible();
        FileTabsRebuild();
    });
    // A file that could not be read leaves no empty record behind.
    if (!open && FileNo > 0) DiscardRecord(FileNo);
    return open;
}

// ---- the stretch and equalizer steps -------------------------------------------------------------

namespace {
// A whole file's channels through one routine, written back as one undo step.
// The routine gets the input buffers and fills the output ones; Share is the
// bar's part of the whole call.
using WholeFileRoutine = std::function<void(BlockCarrBuffClass& inL, BlockCarrBuffClass& inR, BlockCarrBuffClass& outL,
                                            BlockCarrBuffClass& outR, int32_t channel)>;
bool ProcessWholeFile(int32_t FileNo, const std::string& UndoName, bool padToLength, const WholeFileRoutine& routine,
                      std::string& Why) {
    const std::optional<std::string> fault = FaultOf([&] {
        FileRecord* r = OpenFileRecord(FileNo);
        if (!r) RaiseVbError(vbErrObjectNotSet);
        FileMemoClass& doc = *r->FileMemo;
        const int32_t channel = doc.WavFmtChannel == 1 ? 1 : 0;
        BusyPointerShown busy;
        BlockCarrBuffClass inL, inR, outL, outR;
        doc.WaveCollectData(1, doc.WavWaveINos, channel, inL, inR);
        IProgressBar& bar = Progress();
        bar.ProgressBarColor(BatchBarColor);
        bar.CurrentProgress(0);
        bar.MakeVisible(true);
        routine(inL, inR, outL, outR, channel);
        // A shrunk channel keeps the file's length: silence after its audio.
        if (padToLength) {
            if (outL.WaveINos < inL.WaveINos) outL.ReDimSize(inL.WaveINos);
            if (channel == 0 && outR.WaveINos < inR.WaveINos) outR.ReDimSize(inR.WaveINos);
        }
        FileMemoClass::UndoGroupGuard group(doc, UndoName);
        doc.WaveDataReplace(1, channel, outL, outR, UndoName, true);
    });
    if (fault) Why = *fault;
    return !fault;
}
} // namespace

bool BatchStretchFile(int32_t FileNo, double P1, double P2, std::string& Why) {
    return ProcessWholeFile(FileNo, "Stretch/Shrink", true,
                            [&](BlockCarrBuffClass& inL, BlockCarrBuffClass& inR, BlockCarrBuffClass& outL,
                                BlockCarrBuffClass& outR, int32_t channel) {
                                const int32_t bits = FileRecords[FileNo].FileMemo->WavFmtBits;
                                if (channel == 0) ResampleBuffer(inL, inR, bits, P1, P2, outL, outR, 1.0f);
                                else ResampleBuffer(inL, bits, P1, P2, outL, 1.0f);
                            },
                            Why);
}

bool BatchEqualizeFile(int32_t Mode, int32_t FileNo, const LongList& Levels, std::string& Why) {
    const bool done = ProcessWholeFile(
        FileNo, Mode == 0 ? "Equalize" : "Band Pass Filter", false,
        [&](BlockCarrBuffClass& inL, BlockCarrBuffClass& inR, BlockCarrBuffClass& outL, BlockCarrBuffClass& outR,
            int32_t channel) {
            const FileMemoClass& doc = *FileRecords[FileNo].FileMemo;
            if (channel == 0) FilterBands(inL, inR, doc.WavFmtFreq, doc.WavFmtBits, Levels, outL, outR, 1.0f);
            else FilterBands(inL, doc.WavFmtFreq, doc.WavFmtBits, Levels, outL, 1.0f);
        },
        Why);
    Progress().MakeVisible(false);
    return done;
}

// ---- the menu entries ---------------------------------------------------------------------------

void InstallBatchCommands(QObject* owner) {
    auto* batch = new BatchCommands(owner);
    CommandTable& table = Commands();
    table.Add({.Caption = "Convert File Type", .Control = "BatchProcess_FileTypConv_Mnu"}, batch,
            [batch] { batch->BatchFileTypeConvert(); });
    // The stretch and equalizer batches ask their values in the effects' own windows.
    table.Add({.Caption = "Stretch / Shrink", .Control = "BatchProcess_Stretch_Mnu"}, batch,
            [batch] { batch->BatchStretchShrink(); });
    const char* captions[2] = {"Equalizer", "Band Pass/Stop Filter"};
    for (int32_t k = 0; k <= 1; ++k)
        table.Add({.Caption = captions[k], .Control = cmd::BatchProcess_Equalize_Mnu, .Index = k}, batch,
                [batch, k] { batch->BatchEqualize(k); });
}

} // namespace zv
