#include "filecmds/FileCmdsMod.h"
#include "app/RecentFilesMod.h"
#include "app/ui/DsPlayClass.h"
#include "formats/OpenAudioMod.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "storage/FileRecords.h"
#include "view/WaveEditor_Frm.h"
#include <filesystem>

namespace zv {

namespace {
FileSaveFn g_fileSave;
} // namespace

void CreateStartupFile() {
    int32_t n = 0;
    CreateFileRecord(n, 0, 0, 0, 0);
    CurrentFile = n;
    FileRecord& r = FileRecords[n];
    r.View.SelectMouseMode = 0;
    r.View.MouseToolMode = 0;
    if (r.WavBox) r.WavBox->MakeVisible();
    else if (WaveEditorForm) WaveEditorForm->SetCaption("New");   // no view object yet: show the caption at least
    FileTabsRebuild();
}

void FileTabsRebuild() {}

void SetFileSaveCommand(FileSaveFn fn) { g_fileSave = std::move(fn); }

void FileSaveCommand(int32_t& Mode, int32_t& FileNo) {
    if (g_fileSave) g_fileSave(Mode, FileNo);
}

void OpenDroppedFile(const std::string& FileName, int32_t& Effect) {
    Effect = 0;
    const std::string folder = FolderPart(FileName), name = NamePart(FileName);
    std::error_code ec;
    if (name.empty() || !std::filesystem::is_regular_file(FileName, ec) || !IsOpenableAudioExtension(FileName))
        return;
    // A dropped file never reuses the untouched new file.
    int32_t no = 0;
    CreateFileRecord(no, 0, 0, 0, 0);
    FileRecord& r = FileRecords[no];
    r.View.SelectMouseMode = 0;
    r.View.MouseToolMode = 0;
    // The server may hold this very file open.
    try {
        if (PlayObj) PlayObj->ReleasePlayingFiles(false);
    } catch (const VbError&) {
        // A server that is gone holds no files.
    }
    r.View.PlayFrom = 0;
    r.View.PlayTo = 0;
    OpenAudioOrBookmarkFile(folder, name, no);
    UpdateRecentFiles(FileName);
    if (FileRecords[no].WavBox) FileRecords[no].WavBox->MakeVisible();
    FileTabsRebuild();
    Effect = 1;
}

} // namespace zv
