// Opening files (the open dialog, the recent list, a drop) and making new ones
// (File > New and the start-up file).
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/TimeText.h"
#include "app/UserInterface.h"
#include "app/ui/DsPlayClass.h"
#include "filecmds/FileCmdsMod.h"
#include "filecmds/FileNewFrm.h"
#include "formats/OpenAudioMod.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "view/WaveEditor_Frm.h"
#include "platform/Text.h"
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace zv {

namespace {

void CannotOpenThisType() {
    MsgBox("Can not open this file type" + CRLF + CRLF + "If you know that audio data exists in this file," + CRLF +
           "you can rename it to .raw type and try opening it.");
}

// True (after the message) when a record in use already holds the file.
bool AlreadyOpen(const std::string& path, const std::string& title, const std::string& lastLine) {
    for (int32_t i = 1; i <= FileRecordsMax; ++i) {
        if (FileRecords[i].IsFree || !SamePath(FileRecords[i].FilePath, path)) continue;
        MsgBox("The file \"" + title + "\" is already open" + CRLF +
               "Close the previous one or Save that with a different name" + CRLF + lastLine);
        return true;
    }
    return false;
}

void ShowRecord(int32_t no) {
    if (FileRecords[no].WavBox) FileRecords[no].WavBox->MakeVisible();
    else if (WaveEditorForm) WaveEditorForm->SetCaption("New");   // no view object: the caption at least
    FileTabsRebuild();
}

// Reads path into record no, made current, and shows it. A file that could
// not be read (the reader has said why) leaves nothing behind: a record made
// for it goes and the file current before is shown again.
void ReadIntoRecord(int32_t no, bool madeForIt, const std::string& path) {
    const int32_t before = CurrentFile;
    CurrentFile = no;
    ViewInfo& v = FileRecords[no].View;
    v.PlayFrom = 0;
    v.PlayTo = 0;
    const bool read = OpenAudioOrBookmarkFile(FolderPart(path), NamePart(path), no);
    UpdateRecentFiles(path);
    if (read || !madeForIt) return ShowRecord(no);
    DiscardRecord(no);
    if (before >= 1 && before <= FileRecordsMax && !FileRecords[before].IsFree) CurrentFile = before;
    if (CurrentFile >= 1 && !FileRecords[CurrentFile].IsFree) ShowRecord(CurrentFile);
    else FileTabsRebuild();
}

// The steps every open ends with: the untouched start-up file is reused,
// the file is read into the record, entered in the recent list (also when
// the read failed, so it can be tried again from there), and shown.
void OpenIntoRecord(const std::string& path) {
    int32_t no = 0;
    const bool reuse = FileRecordsMax == 1 && !FileRecords[1].IsFree && IsUntouchedNewFile(1);
    if (reuse) no = 1;
    else CreateFileRecord(no, 0, 0, 0, 0);
    ReadIntoRecord(no, !reuse, path);
}

// A dropped file, read after its drop has returned.
void OpenDropped(const std::string& path) {
    if (!IsRegularFile(path)) return;   // gone meanwhile
    // A dropped file never reuses the untouched new file.
    int32_t no = 0;
    CreateFileRecord(no, 0, 0, 0, 0);
    // The server may hold this very file open.
    try {
        if (PlayObj) PlayObj->ReleasePlayingFiles(false);
    } catch (const VbError&) {
        // A server that is gone holds no files.
    }
    ReadIntoRecord(no, true, path);
}

} // namespace

// ---- open ---------------------------------------------------------------------------------------

void FileOpenCommand() {
    TrapCommand("Open Wave Error", [] {
        FileDialogRequest req;
        req.Title = "Select an audio/wave file to Open";
        req.Filter = "Audio files (Wav, Mp3, Au, Raw, Snd)|*.wav;*.Mp3;*.au;*.raw;*.snd;*.cda|Wave files (Wav)|*.Wav|"
                     "Mp3 files (Mp3)|*.Mp3|(Sun/Next) Sound Clip (Au)|*.au|Raw Sound file (Raw, Snd)|*.raw;*.snd|"
                     "All files (*.*)|*.*";
        req.InitDir = LastWaveDir;
        req.DefaultExt = "wav";
        req.MustExist = true;
        const FileDialogResult res = Dialogs().OpenFile(req);
        if (res.Files.empty()) return;   // cancelled
        const std::string path = res.Files[0];
        if (LCase(Right(path, 4)) == ".cda") {
            CdRipperLink();
            return;
        }
        if (!IsOpenableAudioExtension(path)) return CannotOpenThisType();
        // A pipe or a device never ends: only files are read, as the recent
        // list and a drop read them.
        if (!IsRegularFile(path)) {
            MsgBox("This is not a file that can be opened (a folder, a device or a pipe):" + CRLF + path);
            return;
        }
        if (AlreadyOpen(path, NamePart(path), "and try again")) return;
        OpenIntoRecord(path);
    });
}

void OpenRecentFileCommand(int16_t Index) {
    TrapCommand(AppTitle, [Index] {
        const std::string path = ReadSetting("LastFiles", std::to_string(Index), "");
        if (Trim(path).empty() || !FileExists(path)) {
            MsgBox("File not found");
            return;
        }
        if (!IsOpenableAudioExtension(path)) return CannotOpenThisType();
        if (AlreadyOpen(path, NamePart(path), "and try again.")) return;
        OpenIntoRecord(path);
    });
}

void OpenDroppedFile(const std::string& FileName, int32_t& Effect) {
    Effect = 0;
    if (NamePart(FileName).empty() || !IsRegularFile(FileName) || !IsOpenableAudioExtension(FileName)) return;
    Effect = 1;
    // A message or a question of the reader shown inside the drop would keep
    // the program the file came from waiting for its answer; a drop while a
    // command waits (a save for a copy) opens once that has returned, as the
    // open may replace the document the command uses.
    AfterCommand([FileName] {
        if (MotherForm && !MotherForm->ShutdownDone) TrapCommand("Open", [&] { OpenDropped(FileName); });
    });
}

// ---- new ----------------------------------------------------------------------------------------

void CreateStartupFile() {
    int32_t n = 0;
    CreateFileRecord(n, 0, 0, 0, 0);
    CurrentFile = n;
    ShowRecord(n);
}

void FileNewCommand() {
    FileNewFrm form;
    form.DurationTxt->setText("00:10");
    (DefaultChannels == 2 ? form.StereoOpn : form.MonoOpn)->setChecked(true);
    (DefaultBits == 8 ? form.Bits8Opn : form.Bits16Opn)->setChecked(true);
    form.SetItemData(9, -1);
    int entry = 9;
    for (int i = 0; i <= 8; ++i)
        if (form.ItemData(i) == DefaultSamplingRate) entry = i;
    if (entry == 9) form.SetItemData(9, DefaultSamplingRate);
    form.SampleRateLst->setCurrentRow(entry);
    form.SampleRateLst_Click();
    form.ShowModal();
    if (!form.OkClicked) return;

    const int32_t rate = CLngClamp(Val(form.UserSampleRateTxt->text().toStdString()));
    if (rate < 1000 || rate > 100000) {
        MsgBox("Sampling rate chosen is invalid" + CRLF + "(use value between 1000 to 100000)");
        return;
    }
    const int32_t bits = form.Bits8Opn->isChecked() ? 8 : 16;
    const int32_t channels = form.StereoOpn->isChecked() ? 2 : 1;
    const float duration = TimeTextToSeconds(form.DurationTxt->text().toStdString());
    if (!(duration >= 0.1f && duration <= 1200.0f)) {
        MsgBox("Use duration between 0.1 to 1200 seconds (20 min)");
        return;
    }
    int32_t no = 0;
    CreateFileRecord(no, rate, bits, channels, CLngClamp(double(duration) * rate));
    CurrentFile = no;
    ShowRecord(no);
}

} // namespace zv
