// Copy, cut, delete, trim, the new-file commands, copy another file, undo and
// change size: the commands that move or remove audio as a whole.
#include "edit/EditCmdMod.h"
#include "app/AppGlobals.h"
#include "app/TimeText.h"
#include "app/ui/GuideTipMod.h"
#include "dsp/ui/CopiedFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "edit/core/EditFrame.h"
#include "edit/core/OwnClipboard.h"
#include "filecmds/FileCmdsMod.h"
#include "filecmds/FileTabsMod.h"
#include "formats/OpenAudioMod.h"
#include "formats/OpenSaveClass.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "view/KvWavBoxClass.h"
#include <QLabel>
#include <QLineEdit>
#include <climits>
#include <optional>

namespace zv {

// The one record the commands read their previous entries from and store accepted ones into. It
// lives only in memory, so each run starts from the record's member defaults.
LastEntriesRecord LastEntries;

namespace {

std::string N(int64_t v) { return NumText(v); }
// Converts samples to seconds, narrowed to float before formatting. For example, 22050 samples at
// 44100 give 0.5 s.
std::string T(double samples, int32_t rate) { return SecondsToTimeText(static_cast<float>(samples / rate)); }

// The channel a buffer of the collected pair serves as the only one.
BlockCarrBuffClass& OnlyChannel(EditFrame& f) { return f.Channel == 2 ? f.R : f.L; }

// A new untitled file of the given format, current and shown, with its tab,
// holding left and right as one undo step. It is drawn once, filled, when the
// caller's hold ends, after the frame's announcements. Should filling it fail
// half way (a full disk), the file made goes unasked and the file current
// before is current again before the fault is shown: a failed command leaves
// no file.
void NewCurrentFileOf(EditFrame& f, std::optional<EditorDrawingHold>& hold, int32_t rate, int32_t bits,
                      int32_t channels, int32_t length, const BlockCarrBuffClass& left,
                      const BlockCarrBuffClass& right, const std::string& undoName) {
    // Emplaced here rather than by the caller, so only a command that reaches this point holds
    // drawing back.
    hold.emplace();
    // Kept so that, on failure, the file that was current can be made current again.
    const int32_t before = CurrentFile;
    int32_t no = 0;
    // CreateFileRecord sets no to the new record's index. It sits outside the try, so the catch
    // only ever discards a record that exists.
    CreateFileRecord(no, rate, bits, channels, length);
    try {
        // CurrentFile must name the new record before UseCurrentFile, which binds the frame to the
        // current file. f.Doc is then the new file's document.
        CurrentFile = no;
        if (FileRecords[no].WavBox) FileRecords[no].WavBox->MakeVisible();
        FileTabsRebuild();
        f.UseCurrentFile(undoName);
        // Written from sample 1. Channel 0 writes both buffers to a stereo file; channel 1 writes
        // only left to a mono file.
        f.Doc->WaveDataReplace(1, channels == 2 ? 0 : 1, left, right, undoName, true);
    } catch (...) {
        DiscardRecord(no);
        // The earlier file is made current again only when its index names a record still in use.
        // The tabs are rebuilt either way, and the rethrow lets the frame report the error.
        if (FileRecord* r = FileRecordAt(before); r && !r->IsFree) {
            CurrentFile = before;
            if (r->WavBox) r->WavBox->MakeVisible();
        }
        FileTabsRebuild();
        throw;
    }
}

// Copy's and Cut's first steps: a range confirmed, collected and made the clip.
enum class Copied { Refused, Failed, Done };
// Refused means the range was not confirmed, and nothing was made busy. Failed means the clip
// store declined. Both Done and Failed leave the frame busy, so the caller must call Idle.
Copied SelectionToClip(EditFrame& f) {
    if (!f.Confirm(SelRange)) return Copied::Refused;
    f.Busy();
    // Fills f.L and f.R with the selection of f.Channel.
    f.Collect();
    // The clip keeps the channel choice, bits and rate with the samples, so Paste New File can
    // take its format from them.
    return CopyToOwnClipboard(f.Channel, f.Doc->WavFmtBits, f.Doc->WavFmtFreq, f.L, f.R) ? Copied::Done : Copied::Failed;
}

void MaybeSaveSelectedTip() {
    // Reseeded from the clock on each call. The tip shows only when the draw falls below 0.2.
    Random().Randomize(Clock().SecondsSinceMidnight());
    if (Random().Rnd() < 0.2f)
        ShowUserGuideTip("If you want to copy part of the file to a new file use \"Save Selected\" command (under File "
                         "menu / Tool button)",
                         "", false);
}

} // namespace

// A 50-character path becomes its first 3 characters, " .. " and its last 30, which is 37
// characters. A shortened path is therefore never longer than the longest one kept whole.
std::string ShortPathText(const std::string& path) {
    if (path.size() <= 37) return path;
    return path.substr(0, 3) + " .. " + path.substr(path.size() - 30);
}

void EditCopyCommand() {
    EditFrame frame("Copy", {.Traps = false});
    frame.Run([](EditFrame& f) {
        const Copied copied = SelectionToClip(f);
        if (copied == Copied::Refused) return false;
        const int32_t rate = f.Doc->WavFmtFreq, len = f.SelectionLength();
        const bool ok = copied == Copied::Done;
        // Idle comes before any box is shown, so the notice or message is not drawn under the busy
        // state.
        f.Idle();
        if (ok) {
            ShowCopiedNotice("Samples: " + N(len) + " (From " + N(f.Start) + " to " + N(f.End) + ")",
                             "Duration: " + T(len, rate) + " (From " + T(f.Start, rate) + " to " + T(f.End, rate) + ")");
        } else {
            MsgBox("Copying failed", vbOKOnly);
        }
        // Shown after both success and failure, but never after the range was refused.
        MaybeSaveSelectedTip();
        return ok;
    });
}

// Audio is deleted only after the clip was made, so a failed copy never loses samples.
void EditCutCommand() {
    EditFrame frame("Cut", {.Traps = false});
    frame.Run([](EditFrame& f) {
        const Copied copied = SelectionToClip(f);
        if (copied == Copied::Refused) return false;
        const int32_t rate = f.Doc->WavFmtFreq, len = f.SelectionLength();
        if (copied == Copied::Failed) {
            f.Idle();
            MsgBox("Copying failed,\r\nDeleting not done.", vbOKOnly);
            return false;
        }
        // As in Trim and the grouped delete-insert pairs, the last argument is true only on the
        // final change a command makes.
        f.Doc->WaveDataDelete(f.Start, f.Channel, len, "Cut", true);
        f.Idle();
        // Unlike Copy, the duration is plain seconds to three places. For example, 22050 samples
        // at 44100 show "0.500 Seconds".
        ShowCopiedNotice("Samples: " + N(len) + " (" + N(f.Start) + " to " + N(f.End) + ")",
                         "Duration: " + Format(double(float(len) / float(rate)), "0.000") + " Seconds");
        return true;
    });
}

// Nothing goes to the clip, and the frame is never made busy.
void EditDeleteCommand() {
    EditFrame frame("Delete", {.Traps = false});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        f.Doc->WaveDataDelete(f.Start, f.Channel, f.SelectionLength(), "Delete", true);
        return true;
    });
}

void EditTrimCommand() {
    EditFrame frame("Trim", {.Traps = false});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        const int32_t len = f.Doc->WavWaveINos;
        // Only the parts that exist are deleted. A whole-file selection deletes nothing and still
        // returns true.
        const bool before = f.Start > 1, after = f.End < len;
        // The part after first, so the positions of the part before stay valid.
        if (after) f.Doc->WaveDataDelete(f.End + 1, f.Channel, len - f.End, "Trim", !before);
        if (before) f.Doc->WaveDataDelete(1, f.Channel, f.Start - 1, "Trim", true);
        return true;
    });
}

void EditCopyToNewCommand() {
    std::optional<EditorDrawingHold> hold;   // outlives the frame
    EditFrame frame("Copy");
    frame.Run([&hold](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        f.Busy();
        f.Collect();
        const int32_t bits = f.Doc->WavFmtBits, rate = f.Doc->WavFmtFreq, len = f.SelectionLength();
        // The new file is stereo only when a stereo file has both channels selected. A single
        // channel, or a mono source, gives a mono file.
        const int32_t channels = f.Doc->WavFmtChannel == 2 && f.Channel == 0 ? 2 : 1;
        // For a right-channel selection, the right buffer becomes the new file's left, and only,
        // channel. The buffers are moved out of the frame, not copied.
        BlockCarrBuffClass left = std::move(OnlyChannel(f)), right = std::move(f.R);
        NewCurrentFileOf(f, hold, rate, bits, channels, len, left, right, "Copy To New");
        return true;
    });
}

void PasteNewFileCommand() {
    std::optional<EditorDrawingHold> hold;   // outlives the frame
    // Needs no open file, since the new file is made from the clip alone.
    EditFrame frame("Paste New File", {.NeedsFile = false});
    frame.Run([&hold](EditFrame& f) {
        f.Busy();
        int32_t rate = 0, bits = 0, channels = 0, length = 0;
        std::unique_ptr<BlockCarrBuffClass> left, right;
        // The new file takes the clip's own format: nothing is converted or asked.
        if (!GetOwnClipboardInfo(rate, bits, channels, length) || !PasteFromOwnClipboard(left, right, 0, nullptr))
            return false;
        // An empty clip still makes a file, with a length of at least 1.
        NewCurrentFileOf(f, hold, rate, bits, channels, std::max(left->WaveINos, 1), *left, *right, "Paste New File");
        return true;
    });
}

void CopyAnotherFileCommand() {
    // Loads another file into a local document and puts all of its audio on the clip. The current
    // file is left unchanged, and none need be open.
    EditFrame frame("Copy Another File", {.ErrorTitle = "Open Wave Error", .NeedsFile = false});
    frame.Run([](EditFrame& f) {
        FileDialogRequest req;
        req.InitDir = LastWaveDir;
        req.MustExist = true;
        req.Filter = AudioFilter;
        req.DefaultExt = "wav";
        // The dialog starts on the current file's name when a file is open.
        if (f.Rec) req.FileName = f.Rec->FileName;
        req.Title = "Select a Wave file to Copy";
        const FileDialogResult chosen = Dialogs().OpenFile(req);
        if (chosen.Files.empty()) return false;
        // Only the first chosen file is used.
        const std::string path = chosen.Files.front();
        if (!IsOpenableAudioExtension(path)) {
            MsgBox("Can not open this file type\r\n\r\nIf you know that audio data exists in this file,\r\nyou can rename "
                   "it to .raw type and try opening it.",
                   vbOKOnly);
            return false;
        }
        f.Busy();
        FileMemoClass doc;
        OpenSaveClass loader;
        // The last three characters, lower-cased, are compared. For "x.AU" this gives ".au", which
        // is why the dot is part of that test. A path shorter than three characters is compared
        // whole.
        const std::string end = LCase(path.size() >= 3 ? path.substr(path.size() - 3) : path);
        bool loaded = false;
        if (end == "wav") loaded = loader.FileLoadWave(doc, path);
        else if (end == "mp3") loaded = loader.FileLoadMp3(doc, path);
        else if (end == ".au") loaded = loader.FileLoadAuSnd(doc, path);
        else if (end == "raw" || end == "snd") loaded = loader.FileLoadRaw(doc, path);
        // An extension accepted above but matched by none of these branches leaves loaded false.
        // It ends here, as does a file with no samples.
        if (!loaded || doc.WavWaveINos < 1) {
            f.Idle();
            MsgBox("Copying failed", vbOKOnly);
            return false;
        }
        // A mono file is taken as channel 1 (left only); any other is taken as 0, both channels.
        const int32_t len = doc.WavWaveINos, rate = doc.WavFmtFreq, chn = doc.WavFmtChannel == 1 ? 1 : 0;
        BlockCarrBuffClass left, right;
        doc.WaveCollectData(1, len, chn, left, right);
        const bool ok = CopyToOwnClipboard(chn, doc.WavFmtBits, rate, left, right);
        f.Idle();
        if (ok) ShowCopiedNotice(ShortPathText(path) + " is copied", "Duration: " + T(len, rate) + ", Samples: " + N(len));
        else MsgBox("Copying failed", vbOKOnly);
        return ok;
    });
}

void UndoCommand(int16_t Mode) {
    FileRecord* cur = FileRecordAt(CurrentFile);
    // A free slot, or one without a document, counts as no file.
    if (cur && (cur->IsFree || !cur->FileMemo)) cur = nullptr;
    switch (Mode) {
    case 1:
        if (!cur) return;
        // Cleared before the undo, so the view is not left showing the whole file.
        cur->View.ViewIsAll = false;
        // The undo's announcement repaints the view.
        cur->FileMemo->Undo();
        return;
    case 2:
        // Only while the current file has something to undo, as its entry shows.
        if (!cur || !cur->FileMemo->UndoMenu().Enabled) {
            MsgBox("Nothing to clear", vbOKOnly);
            return;
        }
        // Once allowed by the current file, backups are cleared for every file in use. Slots are
        // numbered from 1 to FileRecordsMax inclusive.
        for (int32_t i = 1; i <= FileRecordsMax; ++i)
            if (!FileRecords[i].IsFree && FileRecords[i].FileMemo) FileRecords[i].FileMemo->UndoClearFiles_UserAssisted();
        return;
    case 3:
        // Needs no file. The menu check follows the new state.
        SetUndoOption(!UndoOptionON);
        Commands().SetChecked(CommandOf(cmd::Undo_Mnu, 3), UndoOptionON);
        return;
    default:
        return;
    }
}

void ChangeSizeCommand() {
    EditFrame frame("Change Size", {.Traps = false});
    frame.Run([](EditFrame& f) {
        const int32_t len = f.Doc->WavWaveINos, rate = f.Doc->WavFmtFreq, channels = f.Doc->WavFmtChannel;
        EntDurFrm& w = EntDurForm();
        w.setWindowTitle(" Change Size (Duration)");
        w.PromptLbl->setText("Enter New Size:");
        w.RefSizeLbl->setText("Current File Size:");
        // The reference and the starting entry both show the current length.
        w.ShowReference(len, rate);
        w.ShowStart(len, rate);
        w.ShowModal();
        if (!w.OkClicked) return false;
        // Checked on the typed text because EnteredSamples gives an int32. For example, 3000000000
        // is refused here with a message.
        const double typed = ValClamped(w.EnterSmpTxt->text().toStdString());
        if (RoundHalfEven(typed) > INT32_MAX) {
            MsgBox("The size entered is larger than a file can hold (2147483647 samples).", vbOKOnly, "Change Size");
            return false;
        }
        const int32_t newLen = w.EnteredSamples();
        // A size below 1, or one equal to the current size, ends the command with nothing changed.
        if (newLen < 1 || newLen == len) return false;
        // 0 acts on both channels of a stereo file; 1 acts on a mono file's only channel.
        const int32_t workChn = channels == 2 ? 0 : 1;
        if (newLen > len) {
            const int32_t add = newLen - len;
            // Two bytes per sample per channel, whatever the bits. For example, adding 44100
            // samples to a stereo file asks for 176400 bytes.
            if (!f.CheckDisk(int64_t(channels == 2 ? 4 : 2) * add)) return false;
            // Buffers of add samples of silence, inserted after the last sample.
            f.L.ReDimSize(add);
            if (channels == 2) f.R.ReDimSize(add);
            f.Doc->WaveDataInsert(len + 1, workChn, f.L, f.R, "Change Size", true);
        } else {
            // Cuts from the end. For example, going from 1000 to 600 deletes 601 to 1000, which is
            // 400 samples.
            f.Doc->WaveDataDelete(newLen + 1, workChn, len - newLen, "Change Size", true);
        }
        return true;
    });
}

} // namespace zv
