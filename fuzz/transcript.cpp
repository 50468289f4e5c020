// The transcript file loader; the first byte picks the form (RTF or plain
// text) and the add/replace answer of the bookmark import.
#include "app/BookmarkSet.h"
#include "bookmarks/core/TranscriptFileMod.h"
#include "fuzz/FuzzSupport.h"
#include "storage/FileRecords.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    zvfuzz::BeginInput();
    int32_t file = 0;
    CreateFileRecord(file, 8000, 16, 1, 80000);
    if (data[0] & 4) {
        BookmarkSet& set = FileRecords[static_cast<size_t>(file)].Bookmarks;
        set.Items.push_back({"F1", "a/b", 2, 10, 20});
        set.Count = 1;
    }
    zvfuzz::Ui().BookmarkAnswer = data[0] % 3;
    const std::string path = zvfuzz::InputFile(data + 1, size - 1, data[0] & 1 ? "in.rtf" : "in.txt");
    RichTextDoc box;
    LoadTranscriptFile(path, box, file, &BookmarkSet::QtTranscript, [&] {
        box.SetRtf(FileRecords[static_cast<size_t>(file)].Bookmarks.QtTranscript);
    });
    zvfuzz::EndInput();
    return 0;
}
