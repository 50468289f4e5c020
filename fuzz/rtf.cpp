// The RTF reader: any input is read without harm, and what it reads comes
// back the same through our own writer.
#include "fuzz/FuzzSupport.h"
#include "platform/RichText.h"
#include <cstdlib>

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RichTextDoc d;
    d.SetRtf(std::string(reinterpret_cast<const char*>(data), size));
    RichTextDoc back;
    back.SetRtf(d.Rtf());
    if (back.Text() != d.Text()) std::abort();
    d.Select(d.Length() / 3, d.Length() / 2);
    d.SetSelBold(true);
    d.SetSelText(d.SelText());
    (void)d.Find("***BookmarkForLoadingStart***");
    return 0;
}
