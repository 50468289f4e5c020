// The own clipboard as another instance leaves it, pasted: the clipboard text
// (the bytes before the first zero byte), a byte of choices, the left info
// file (behind its 32-bit length) and the right info file (the rest).
//
// The other instance's files lie in the harness's folder, which an input names
// as /proc/self/cwd: its program folder (where the info files are written),
// the block file kv2/tm1.tmp of its run folder (4000 samples) and the opened
// audio file source.wav (16-bit stereo frames after a 44-byte header). Their
// identities change from run to run, so with choice bit 0 an info file's
// identities are made from the files as they are now, as the copy would.
//
// Choices: bits 1-2 the paste's channel choice (3 reads as 0); bit 3 a paste
// into a new file (nothing converted); bit 4 a target file of 8 bits, else 16;
// bit 5 a target rate other than the clip's, answered Yes; bit 6 a second
// paste (the adopted clip again).
#include "app/AppGlobals.h"
#include "edit/core/OwnClipboard.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Env.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "storage/FileMemoClass.h"
#include <algorithm>
#include <cstring>
#include <memory>

using namespace zv;

namespace {

struct TextClipboard : IClipboard {
    std::string Text;
    std::string GetText() override { return Text; }
    void SetText(const std::string& t) override { Text = t; }
};

struct AmpleSpace : IFreeSpace {
    int64_t FreeBytes(const std::string&) override { return int64_t(1) << 40; }
};

// Clips longer than this are pasted as a new file: a depth conversion of a
// clip of two billion silent samples would write gigabytes.
constexpr int32_t ConvertedClipMax = 1 << 20;

void MakeFile(const std::string& path, size_t bytes, int skip) {
    if (FileLength(path) == int64_t(bytes)) return;
    std::string data(bytes, '\0');
    for (size_t i = size_t(skip); i + 1 < bytes; i += 2) PutLe16(reinterpret_cast<uint8_t*>(&data[i]), uint16_t(i * 37));
    WriteFileAtomic(path, data);
}

// The other instance's files, made once; nothing the inputs do changes them.
void OtherInstanceFiles() {
    MakeDirectory(JoinPath(zvfuzz::Root(), "kv2"));
    MakeFile(JoinPath(zvfuzz::Root(), "kv2/tm1.tmp"), 8000, 0);
    MakeFile(JoinPath(zvfuzz::Root(), "source.wav"), 44 + 8000, 44);
}

// The info file as given, or with its identities made from the files as they are now.
void PutInfoFile(const char* name, const uint8_t* data, size_t size, bool stamp) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (stamp && size >= 8) {
        const int64_t last = static_cast<int32_t>(GetLe32(data));
        if (last >= 1 && (last + 1) * 4 <= int64_t(size)) {
            std::vector<int32_t> list(static_cast<size_t>(last) + 1);
            for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<int32_t>(GetLe32(data + 4 * i));
            try {
                bytes = ClipInfoBytes(list);
            } catch (const VbError&) {
                // A damaged list or a missing file: kept as given.
            }
        }
    }
    WriteFileAtomic(JoinPath(zvfuzz::Root(), name), bytes);
}

void ReadSome(BlockCarrBuffClass* b) {
    if (!b || b->WaveINos < 1) return;
    std::vector<int16_t> s(static_cast<size_t>(std::min(b->WaveINos, 4096)));
    b->ReadRange(1, static_cast<int32_t>(s.size()), s.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextClipboard clip;
    static AmpleSpace space;
    zvfuzz::BeginInput();
    SetClipboard(&clip);
    SetFreeSpace(&space);
    OtherInstanceFiles();
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textLen = zero ? static_cast<size_t>(zero - data) : size;
    clip.Text.assign(reinterpret_cast<const char*>(data), textLen);
    size_t pos = textLen + 1;
    const uint8_t choices = pos < size ? data[pos] : 0;
    pos += 1;
    const size_t leftLen = pos + 4 <= size ? std::min<size_t>(GetLe32(data + pos), size - pos - 4) : 0;
    pos = std::min(pos + 4, size);
    PutInfoFile("InfoLeft.dat", data + pos, leftLen, choices & 1);
    pos += leftLen;
    PutInfoFile("InfoRight.dat", data + pos, size - pos, choices & 1);

    OwnClipFields f;
    const bool parsed = OwnClipTextParse(clip.Text, f);
    FileMemoClass doc;
    doc.WavFmtBits = choices & 16 ? 8 : 16;
    doc.WavFmtFreq = parsed && !(choices & 32) ? f.Rate : 44100;
    const bool newFile = (choices & 8) || !parsed || f.Length > ConvertedClipMax;
    zvfuzz::Ui().Script.MsgAnswers = {vbYes};
    const int32_t chn = (choices >> 1) & 3;
    for (int round = 0; round < (choices & 64 ? 2 : 1); ++round) {
        std::unique_ptr<BlockCarrBuffClass> l, r;
        if (PasteFromOwnClipboard(l, r, chn == 3 ? 0 : chn, newFile ? nullptr : &doc)) {
            ReadSome(l.get());
            ReadSome(r.get());
        }
    }
    ClearOwnClipboard();
    SetClipboard(nullptr);
    SetFreeSpace(nullptr);
    zvfuzz::EndInput();
    return 0;
}
