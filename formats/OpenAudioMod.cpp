#include "formats/OpenAudioMod.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace zv {

bool IsOpenableAudioExtension(const std::string& fileName) {
    std::string e = GetFileExtension(fileName);
    return e == "wav" || e == "mp3" || e == "raw" || e == "snd" || e == "au";
}

void OpenAudioOrBookmarkFile(const std::string& folder, const std::string& fileName, int32_t recordIndex) {
    LastWaveDir = folder;
    std::string full = JoinPath(folder, fileName);
    // The readers come with the file-format layer; until then say so plainly.
    MsgBox("This file type cannot be opened yet.", vbOKOnly, "Error Loading " + full);
    (void)recordIndex;
}

} // namespace zv
