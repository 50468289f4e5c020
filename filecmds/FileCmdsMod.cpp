#include "filecmds/FileCmdsMod.h"
#include "view/WaveEditor_Frm.h"

namespace zv {

int32_t CurrentFile = 0;

void CreateStartupFile() {
    // The document itself comes with the file records; the editor shows a new file.
    CurrentFile = 1;
    if (WaveEditorForm) WaveEditorForm->SetCaption("New");
}

void FileTabsRebuild() {}

} // namespace zv
