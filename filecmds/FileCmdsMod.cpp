#include "filecmds/FileCmdsMod.h"
#include "storage/FileRecords.h"
#include "view/WaveEditor_Frm.h"

namespace zv {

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

} // namespace zv
