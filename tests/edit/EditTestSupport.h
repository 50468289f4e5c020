#pragma once
// Documents for the edit commands' core: the document fixture with a clipboard
// of its own (a string) and a recording progress bar.
#include "edit/core/OwnClipboard.h"
#include "platform/Env.h"
#include "tests/storage/DocTestSupport.h"

namespace zvtest {

// Samples from..to (from 1) of a channel read whole.
inline std::vector<int16_t> Part(const std::vector<int16_t>& v, int32_t from, int32_t to) {
    return std::vector<int16_t>(v.begin() + (from - 1), v.begin() + to);
}

struct StringClipboard : zv::IClipboard {
    std::string Text;
    std::string GetText() override { return Text; }
    void SetText(const std::string& t) override { Text = t; }
};

class EditCoreFixture : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        zv::SetClipboard(&Clip);
        Ui.Progress = &Ui.Bar;
        Space.Bytes = int64_t(1) << 40;
        zv::SetFreeSpace(&Space);
    }
    void TearDown() override {
        zv::ClearOwnClipboard();
        zv::SetClipboard(nullptr);
        zv::SetFreeSpace(nullptr);
        DocFixture::TearDown();
    }
    // The clip pasted for channel choice chn into document n (or a new file: nullptr).
    bool Paste(int32_t chn, const zv::FileMemoClass* target, std::vector<int16_t>& l, std::vector<int16_t>& r) {
        std::unique_ptr<zv::BlockCarrBuffClass> L, R;
        if (!zv::PasteFromOwnClipboard(L, R, chn, target)) return false;
        l = Carried(*L);
        r = Carried(*R);
        return true;
    }
    // Copies positions from..to of document n's channel choice chn.
    bool Copy(int32_t n, int32_t from, int32_t to, int32_t chn) {
        zv::BlockCarrBuffClass l, r;
        Doc(n).WaveCollectData(from, to, chn, l, r);
        return zv::CopyToOwnClipboard(chn, Doc(n).WavFmtBits, Doc(n).WavFmtFreq, l, r);
    }
    StringClipboard Clip;
    FixedFreeSpace Space;
};

} // namespace zvtest
