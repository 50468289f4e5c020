// Saving: Save, Save As, Save As Mp3, Save Selected, Save Bookmarked Parts and
// Export to Wma. The writers write beside the target and rename over it only
// when the write is complete; a record is marked saved, renamed, given its
// companion bookmark file and ID3 tag and entered in the recent files only
// after its writer succeeded.
#include "app/AppGlobals.h"
#include "app/ConfirmSelection.h"
#include "app/FileHelpers.h"
#include "app/RecentFilesMod.h"
#include "app/UserInterface.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/ID3Module.h"
#include "formats/OpenAudioMod.h"
#include "formats/OpenSaveBookClass.h"
#include "formats/OpenSaveClass.h"
#include "formats/WmaWriteMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/ScopedFlag.h"
#include "platform/VbNum.h"
#include "storage/ChangedFiles.h"
#include "storage/FileRecords.h"
#include "platform/Text.h"
#include <algorithm>
#include <set>

namespace zv {

namespace {

const char* const NameHere = "Type Your File Name Here";

FileSaveFn g_fileSave;
BookmarkPartsAsker g_bookmarkParts;

} // namespace

int32_t RecordHolding(const std::string& path) {
    for (int32_t i = 1; i <= FileRecordsMax; ++i)
        if (OpenFileRecord(i) && SamePath(FileRecords[i].FilePath, path)) return i;
    return 0;
}

namespace {

// An open file is replaced only by its own Save: its record reads it, and would
// be left naming a file that holds something else.
bool RefuseOpenFile(const std::string& path) {
    if (!RecordHolding(path)) return false;
    MsgBox(path + CRLF + "is open in this program, and only its own Save may replace it." + CRLF +
           "Choose another name, or close that file first.");
    return true;
}

// The part writer a target's last three characters choose; false when none
// fits or the write failed.
bool WritePart(FileMemoClass& doc, int32_t from, int32_t to, int32_t channel, const std::string& target) {
    const std::string end = LCase(Right(target, 3));
    OpenSaveClass w;
    if (end == "wav") return w.FileWriteWavePart(doc, from, to, channel, target);
    if (end == "mp3") return w.FileWriteMp3Part(doc, from, to, channel, target);
    if (end == ".au") return w.FileWriteAuSndPart(doc, from, to, channel, target);
    if (end == "raw" || end == "snd") return w.FileWriteRawPart(doc, from, to, channel, target);
    return false;
}

bool WriteWhole(FileMemoClass& doc, const std::string& target, bool mp3UsePrevious) {
    const std::string ext = GetFileExtension(target);
    OpenSaveClass w;
    if (ext == "wav") return w.FileWriteWave(doc, target);
    if (ext == "mp3") return w.FileWriteMp3(doc, target, mp3UsePrevious);
    if (ext == "au") return w.FileWriteAuSnd(doc, target);
    if (ext == "raw" || ext == "snd") return w.FileWriteRaw(doc, target);
    return false;
}

// The name a save dialog starts with for a record.
std::string ProposedName(const FileRecord& r) { return LCase(r.FileName) == "_new" ? NameHere : r.FileName; }

// The save dialog's loop: false when the user cancelled. Target gets the
// chosen path with its extension fixed by the filter entry.
bool AskSaveTarget(const FileRecord& r, int32_t Mode, std::string& target) {
    FileDialogRequest req;
    req.Title = "Choose an audio file name to save";
    req.InitDir = LastWaveDir;
    req.FileName = ProposedName(r);
    if (Mode == 2) {
        req.Filter = "Mp3 files (Mp3)|*.Mp3|All files (*.*)|*.*";
        req.DefaultExt = "mp3";
    } else {
        req.Filter = "Audio files (Wav, Mp3, Au, Raw, Snd)|*.wav;*.Mp3;*.au;*.raw;*.snd|Wave files (Wav)|*.Wav|"
                     "Mp3 files (Mp3)|*.Mp3|(Sun/Next) Sound Clip (Au)|*.au|Raw Sound file (Snd)|*.snd|"
                     "Raw Sound file (Raw)|*.raw|All files (*.*)|*.*";
        req.DefaultExt = "wav";
    }
    req.FilterIndex = 1;
    for (;;) {
        const FileDialogResult res = AskSaveFile(req);
        if (res.Files.empty()) return false;
        target = res.Files[0];
        const std::string title = NamePart(target);
        std::string base = title;
        if (title.size() > 4)
            if (size_t dot = title.find('.', 1); dot != std::string::npos) base = title.substr(0, dot);
        if (EqualsNoCase(base, NameHere) || EqualsNoCase(base, "_new")) {
            MsgBox("Please type a file name to save the file.");
            req.FileName = ProposedName(r);
            continue;
        }
        if (Mode == 2) {
            target = ReplaceExtension(target, "mp3");
        } else if (res.FilterIndex >= 2 && res.FilterIndex <= 6) {
            static const char* const exts[] = {"wav", "mp3", "au", "snd", "raw"};
            if (IsOpenableAudioExtension(target)) target.resize(target.size() - ExtensionPart(target).size() - 1);
            target += std::string(".") + exts[res.FilterIndex - 2];
        } else if (!IsOpenableAudioExtension(target)) {
            target += ".wav";
        }
        // A refused name comes back in the dialog, to be changed.
        if (RefuseNotAFile(target)) {
            req.ShowAgainWith(res.Files[0]);
            continue;
        }
        if (SamePath(target, r.FilePath)) return true;
        if (RefuseOpenFile(target)) {
            req.ShowAgainWith(res.Files[0]);
            continue;
        }
        if (FileExists(target)) {
            const int a = AskReplaceFile(target);
            if (a == vbNo) continue;
            if (a != vbYes) return false;
        }
        return true;
    }
}

// Before a save writes frames from..to of a document over 'target': where the
// file is there and what replaces it has silence standing for sound that could
// not be kept (another program changed the file it was read from), or where
// it is the file the document was read from or last saved to and another
// program changed it since, the user says whether to replace it. Yes, No
// (what 'no' says it does) or Cancel, No the default; Yes where neither holds,
// or where a loss not yet told is about to be told by the save (which then
// writes nothing).
int AskSaveOverChanged(const FileRecord& r, int32_t from, int32_t to, const std::string& target, const std::string& no) {
    if (!FileExists(target)) return vbYes;
    NoticeChangedFiles();
    if (SoundLostUntold()) return vbYes;
    // The document's own file, as it was read or last saved.
    const bool known = SamePath(target, r.FilePath) && r.DiskStamp.Size >= 0;
    const bool changed = known && !r.DiskStamp.SameBytes(FileStamp::OfPath(target));
    std::vector<LostFromFile> lost;
    // The file this document was last saved to holds the silence it had then.
    const bool heldAlready = known && !changed && LostSecondsIn(*r.FileMemo) <= r.DiskLostSeconds;
    if (!heldAlready) lost = LostSecondsBySource(*r.FileMemo, from, to);
    if (!changed && lost.empty()) return vbYes;
    // One paragraph: the target's own change is told once, what it cost with it.
    // Its stamp tells only that the file is no longer as it was here (a touch
    // or a rename over its name is enough), not that a byte changed.
    const bool own =
        std::any_of(lost.begin(), lost.end(), [&](const LostFromFile& l) { return SamePath(l.File, target); });
    std::string told = changed && !own ? "Another program changed or touched this file since it was opened or last "
                                         "saved here."
                                       : "";
    for (const LostFromFile& l : lost)
        told += std::string(told.empty() ? "" : " ") + "Another program changed " +
                (SamePath(l.File, target) ? std::string("this file") : l.File) + " while it was open here: " +
                Format(l.Seconds, "0.0") + " seconds of its sound could not be kept and are silent in the document.";
    told += lost.empty() ? " Saving over it replaces what it holds now with the sound as it is here."
                         : " Saving over this file writes those seconds as silence in place of what it holds now.";
    return MsgBox(target + CRLF + told + CRLF + CRLF + "Replace the file anyway?" + CRLF + CRLF + "Yes: replace it." +
                      CRLF + "No: " + no + "." + CRLF + "Cancel: save nothing.",
                  vbYesNoCancel | vbExclamation | vbDefaultButton2,
                  changed || own ? "Save over a changed file" : "Save silence over a file");
}

void SaveRecord(int32_t& Mode, int32_t FileNo) {
    FileRecord* r = OpenFileRecord(FileNo);
    if (!r) return;
    bool dialog = Trim(r->FilePath).empty() || Trim(r->FileName).empty();
    if (!dialog && Mode != -1) dialog = LCase(r->FileName) == "_new" || !FileExists(r->FilePath);
    std::string target;
    bool usePrevious = false;
    if (Mode != 1 && !dialog) {
        target = r->FilePath;
        usePrevious = true;
        // Save As Mp3 writes beside the file: another file there is asked
        // about, and No chooses another name in the dialog.
        if (Mode == 2) target = ReplaceExtension(target, "mp3");
        if (Mode == 2 && !SamePath(target, r->FilePath)) {
            int a = vbYes;
            if (RefuseOpenFile(target) || RefuseNotAFile(target)) a = vbNo;
            else if (FileExists(target)) a = AskReplaceFile(target);
            if (a == vbNo) dialog = true;
            else if (a != vbYes) {
                Mode = -1;
                return;
            }
        }
    }
    if ((Mode == 1 || dialog) && !AskSaveTarget(*r, Mode, target)) {
        Mode = -1;
        return;
    }
    if (dialog) usePrevious = false;
    // Neither silence for lost sound nor this document's sound over another
    // program's changes is written over a file unasked.
    for (;;) {
        const int a = AskSaveOverChanged(*r, 1, r->FileMemo->WavWaveINos, target, "save under another name (Save As)");
        if (a == vbYes) break;
        if (a != vbNo || !AskSaveTarget(*r, Mode == 2 ? 2 : 1, target)) {
            Mode = -1;
            return;
        }
        usePrevious = false;
    }

    LastWaveDir = FolderPart(target);
    BusyPointerShown busy;
    Ui().ReleasePlayingFiles();
    const std::string ext = GetFileExtension(target);
    // A failed write leaves the record changed, under its old name.
    if (!WriteWhole(*r->FileMemo, target, usePrevious && r->Mp3ParamsChosen)) return;
    r = OpenFileRecord(FileNo);
    if (!r) return;
    r->FileMemo->DataChanged = false;
    r->FileName = NamePart(target);
    r->FilePath = target;
    r->DiskStamp = FileStamp::OfPath(target);
    r->DiskLostSeconds = LostSecondsIn(*r->FileMemo);
    if (r->WavBox) r->WavBox->SetBoxCaption();
    if (ext == "mp3" && r->ID3TagSet) WriteID3V1Tag(target, r->ID3Tag);
    // The bookmarks count as saved only once their file is written: a failure
    // (shown by the writer) leaves them to be offered again at close.
    const bool booked = OpenSaveBookClass().SaveTimeLine(BookmarkCompanionName(target), FileNo);
    if (booked && (r = OpenFileRecord(FileNo))) r->Bookmarks.Changed = false;
    UpdateRecentFiles(target);
}

} // namespace

// ---- Save, Save As, Save As Mp3 -------------------------------------------------------------------

void SetFileSaveCommand(FileSaveFn fn) { g_fileSave = std::move(fn); }

void FileSaveCommand(int32_t& Mode, int32_t& FileNo) {
    if (g_fileSave) return g_fileSave(Mode, FileNo);
    const int32_t no = FileNo;
    TrapCommand("Save Error", [&] { SaveRecord(Mode, no); });
}

// ---- Save Selected -----------------------------------------------------------------------------

namespace {
// The chosen path with the extension the filter entry left selected asks for.
std::string SelectedPartTarget(std::string path, int filterIndex) {
    const std::string last4 = LCase(Right(path, 4));
    switch (filterIndex) {
    case 2:
        if (last4 != ".wav") path += ".wav";
        break;
    case 3:
        if (last4 != ".mp3") path += ".mp3";
        break;
    case 4:
        if (LCase(Right(path, 3)) != ".au") path += ".au";
        break;
    case 5:
        if (last4 != ".raw" && last4 != ".snd") path += ".snd";
        break;
    default:
        if (!IsOpenableAudioExtension(path)) path += ".wav";
        break;
    }
    return path;
}
} // namespace

void SaveSelectedCommand() {
    if (!OpenFileRecord(CurrentFile)) return;
    TrapCommand(AppTitle, [] {
        int32_t from = 0, to = 0, channel = 0;
        if (!ConfirmSelection(from, to, channel, SelRange, "Save Selected")) return;
        FileDialogRequest req;
        req.Title = "Select file name to save selected";
        req.Filter = AudioFilter;
        req.InitDir = LastPartSaveDir;
        req.DefaultExt = "wav";
        std::string path;
        for (;;) {
            const FileDialogResult res = AskSaveFile(req);
            if (res.Files.empty() || Trim(res.Files[0]).empty()) return;
            path = SelectedPartTarget(res.Files[0], res.FilterIndex);
            // Never over an open file (the current one would drop to the
            // selection); another file only when the user says so.
            if (RefuseOpenFile(path) || RefuseNotAFile(path)) {
                req.ShowAgainWith(res.Files[0]);
                continue;
            }
            int a = FileExists(path) ? AskReplaceFile(path) : vbYes;
            if (a == vbYes) a = AskSaveOverChanged(*CurrentRecord(), from, to, path, "choose another name");
            if (a == vbYes) break;
            if (a != vbNo) return;
        }
        LastPartSaveDir = FolderPart(path);
        Ui().ReleasePlayingFiles();
        if (FileRecord* r = OpenFileRecord(CurrentFile)) WritePart(*r->FileMemo, from, to, channel, path);
    });
}

// ---- Save Bookmarked Parts -----------------------------------------------------------------------

void SetBookmarkPartsWindow(BookmarkPartsAsker ask) { g_bookmarkParts = std::move(ask); }
bool BookmarkPartsWindowInstalled() { return static_cast<bool>(g_bookmarkParts); }

namespace {

// The overwrite question of Save Bookmarked Parts: Yes, No or Cancel.
int AskOverwrite(const std::string& path) {
    return MsgBox(path + CRLF + "This file already exists," + CRLF + "Do you wish to overwrite?", vbYesNoCancel);
}

// The files of one Save Bookmarked Parts: the typed name's prefix, a part's
// name and the extension, cut to what the file system takes, and numbered
// where an earlier part or an open file has the name.
class PartNames {
public:
    PartNames(const std::string& prefix, const std::string& ext)
        : Head(NamePart(prefix)), Dir(prefix.substr(0, prefix.size() - Head.size())), Ext(ext),
          Room(NameRoom(FolderPart(prefix))) {}

    std::string Next(const std::string& part) {
        for (int n = 1;; ++n) {
            const std::string tail = (n == 1 ? "" : " (" + std::to_string(n) + ")") + Ext;
            // The part's own name gives way first, then the typed one.
            std::string head = Head, middle = part;
            CutNameToRoom(Room, tail.size(), {&middle, &head});
            const std::string path = Dir + head + middle + tail;
            if (Given.count(path) || RecordHolding(path)) continue;
            Given.insert(path);
            return path;
        }
    }

private:
    std::string Head, Dir, Ext;
    size_t Room;
    std::set<std::string> Given;
};

} // namespace

std::string BookmarkFileNamePart(const std::string& Name, int32_t Number) {
    std::string valid = MakeValidFileName(Name);
    // Leading dots would hide the part's file (a name "../x" gives "..x").
    valid.erase(0, valid.find_first_not_of('.'));
    return valid.empty() ? std::to_string(Number) : valid;
}

void SaveBookmarkPartsCommand() {
    FileRecord* r = OpenFileRecord(CurrentFile);
    if (!r) return;
    if (r->Bookmarks.Count < 1) {
        MsgBox("No bookmark found" + CRLF + "Please add a few bookmarks before using this command");
        return;
    }
    if (!g_bookmarkParts) return;
    TrapCommand(AppTitle, [] {
        const BookmarkPartsChoice choice = g_bookmarkParts(CurrentFile);
        if (!choice.OkClicked) return;
        std::string name = Trim(choice.FileName);
        if (name.empty()) {
            MsgBox("File name not found");
            return;
        }
        if (!IsOpenableAudioExtension(name)) name += ".wav";
        const std::string ext = "." + LCase(ExtensionPart(name));
        const std::string prefix = name.substr(0, name.size() - ext.size());
        Ui().ReleasePlayingFiles();
        FileRecord* src = OpenFileRecord(CurrentFile);
        if (!src) return;
        FileMemoClass& doc = *src->FileMemo;
        const BookmarkSet& set = src->Bookmarks;
        const int32_t channel = doc.WavFmtChannel == 2 ? 0 : 1;
        auto mark = [&](int32_t k) -> const BookmarkInfo* {
            return k >= 1 && k <= set.Count ? &set.Items[static_cast<size_t>(k)] : nullptr;
        };
        auto ticked = [](const std::vector<bool>& v, int32_t k) { return k < int32_t(v.size()) && v[size_t(k)]; };
        // The ranges to write, in order: ticked bookmarks, then ticked regions.
        struct Part {
            int32_t From, To;
            std::string Name;
        };
        std::vector<Part> parts;
        for (int32_t i = 1; i <= set.Count; ++i)
            if (ticked(choice.BookmarkTicked, i))
                parts.push_back({set.Items[size_t(i)].StartPos, set.Items[size_t(i)].EndPos,
                                 BookmarkFileNamePart(set.Items[size_t(i)].Name, i)});
        for (int32_t k = 1; k <= choice.RegionCount; ++k) {
            if (!ticked(choice.RegionTicked, k)) continue;
            const int32_t a = k < int32_t(choice.RegionStart.size()) ? choice.RegionStart[size_t(k)] : -1;
            const int32_t b = k < int32_t(choice.RegionEnd.size()) ? choice.RegionEnd[size_t(k)] : -1;
            const BookmarkInfo* first = mark(a);
            const BookmarkInfo* second = mark(b);
            parts.push_back({first ? first->EndPos : 1, second ? second->StartPos : doc.WavWaveINos,
                             (first ? BookmarkFileNamePart(first->Name, a) : "Start") + "_" +
                                 (second ? BookmarkFileNamePart(second->Name, b) : "End")});
        }
        const int32_t count = static_cast<int32_t>(parts.size());

        if (choice.SaveMode == 0) {
            // Each part gets a name of its own that the file system takes; a
            // file that was there before is replaced only when the user says so.
            PartNames names(prefix, ext);
            int32_t written = 0;
            for (const Part& p : parts) {
                const std::string target = names.Next(p.Name);
                if (RefuseNotAFile(target)) continue;
                if (FileExists(target)) {
                    int a = AskOverwrite(target);
                    if (a == vbYes) a = AskSaveOverChanged(*src, p.From, p.To, target, "leave it as it is");
                    if (a == vbNo) continue;
                    if (a != vbYes) break;
                }
                if (WritePart(doc, p.From, p.To, channel, target)) ++written;
            }
            if (written == 1) MsgBox("One file saved");
            else if (written == 0) MsgBox("No file is saved");
            else MsgBox(std::to_string(written) + " part files are saved");
            return;
        }

        // All parts joined in a temporary record of one silent sample.
        const int32_t shown = CurrentFile;
        int32_t tmp = 0;
        CreateFileRecord(tmp, doc.WavFmtFreq, doc.WavFmtBits, doc.WavFmtChannel, 1);
        FileMemoClass& joined = *FileRecords[tmp].FileMemo;
        FileMemoClass& source = *FileRecords[shown].FileMemo;
        for (const Part& p : parts) {
            if (p.To <= p.From) continue;
            BlockCarrBuffClass left, right;
            source.WaveCollectData(std::max(p.From, 1), std::min(p.To, source.WavWaveINos), channel, left, right);
            ScopedFlag off(joined.SwitchUndoOff);
            joined.WaveDataInsert(joined.WavWaveINos, channel, left, right, "");
        }
        bool write = count > 0 && !RefuseOpenFile(name) && !RefuseNotAFile(name);
        if (write && FileExists(name)) write = AskOverwrite(name) == vbYes;
        if (write) write = AskSaveOverChanged(FileRecords[tmp], 1, joined.WavWaveINos, name, "leave it as it is") == vbYes;
        if (write) WriteWhole(joined, name, false);
        joined.DataChanged = false;
        int32_t q = 0, a = 0;
        if (CloseRecord(tmp, q, a) && OpenFileRecord(shown) && FileRecords[shown].WavBox) FileRecords[shown].WavBox->MakeVisible();
        FileTabsRebuild();
    });
}

// ---- Export to Wma -------------------------------------------------------------------------------

void ExportWmaCommand() {
    FileRecord* r = OpenFileRecord(CurrentFile);
    if (!r) return;
    const int32_t ch = r->FileMemo->WavFmtChannel, rate = r->FileMemo->WavFmtFreq;
    static const int32_t mono[] = {8000, 11025, 16000, 22050, 32000, 44100};
    static const int32_t stereo[] = {8000, 16000, 22050, 32000, 44100, 48000};
    const bool ok = (ch == 1 && std::find(std::begin(mono), std::end(mono), rate) != std::end(mono)) ||
                    (ch == 2 && std::find(std::begin(stereo), std::end(stereo), rate) != std::end(stereo));
    if (!ok) {
        MsgBox("Only these formats are supported for exporting to Wma, using wma8 utility" + CRLF +
               "44100Hz, 32000Hz, 22050Hz, 16000Hz, 8000Hz," + CRLF + "48000Hz (stereo only) and 11025Hz (mono only)" +
               CRLF + "Please change the format to one of these and try again.");
        return;
    }
    TrapCommand("Export to Wma Error", [] {
        FileRecord* r = OpenFileRecord(CurrentFile);
        FileDialogRequest req;
        // The proposal replaces the extension of the file's name, when it has one.
        if (!Trim(r->FilePath).empty() && FileExists(r->FilePath) && !ExtensionPart(r->FilePath).empty())
            req.FileName = ReplaceExtension(r->FilePath, "wma");
        req.Title = "Choose a Windows media file name to export to";
        req.Filter = "Windows media audio files (Wma)|*.Wma|All files (*.*)|*.*";
        req.DefaultExt = "wma";
        req.InitDir = LastWaveDir;
        req.OverwritePrompt = true;
        std::string path;
        for (;;) {
            const FileDialogResult res = AskSaveFile(req);
            if (res.Files.empty()) return;
            path = res.Files[0];
            if (LCase(ExtensionPart(path)) != "wma") path += ".wma";
            // A name the encoding could not be put under is refused before
            // anything is asked or encoded.
            if (!RefuseNotAFile(path) && !RefuseWmaTarget(path)) {
                const int a = AskSaveOverChanged(*r, 1, r->FileMemo->WavWaveINos, path, "choose another name");
                if (a == vbYes) break;
                if (a != vbNo) return;
            }
            req.ShowAgainWith(res.Files[0]);
        }
        BusyPointerShown busy;
        Ui().ReleasePlayingFiles();
        OpenSaveClass().FileWriteWma(*r->FileMemo, path);
    });
}

} // namespace zv
