#pragma once
// Documents for tests: a fresh block store and no file records, documents
// filled with known samples, readers of a whole channel, a check that every
// block has exactly one owner and every channel is covered without a gap, and
// a document's whole state as text.
#include "storage/FileRecords.h"
#include "tests/storage/StoreTestSupport.h"
#include <algorithm>
#include <map>
#include <sstream>

namespace zvtest {

// Every live block belongs to exactly one list of the open documents (or of
// 'extra' carriers); the channels are covered from 1 to their length.
inline void ExpectOwnership(const std::vector<const zv::BlockCarrBuffClass*>& extra = {}) {
    std::map<int32_t, int> owners;
    auto own = [&](const std::vector<int32_t>& list, int32_t count) {
        for (int32_t i = 1; i <= count; ++i) owners[list[i]] += 1;
    };
    for (int32_t f = 1; f <= zv::FileRecordsMax; ++f) {
        if (!zv::FileRecords[f].FileMemo) continue;
        const zv::FileMemoClass& d = *zv::FileRecords[f].FileMemo;
        own(d.BlockListL(), d.BlockCountL());
        own(d.BlockListR(), d.BlockCountR());
        for (int32_t s = d.UndoReleasedUpTo() + 1; s <= d.UndoCount(); ++s) {
            own(d.UndoSteps()[s].DelBlocksL.WithSlotZero(), d.UndoSteps()[s].DelBlocksL.Count());
            own(d.UndoSteps()[s].DelBlocksR.WithSlotZero(), d.UndoSteps()[s].DelBlocksR.Count());
        }
        for (int32_t c = 1; c <= 2; ++c) {
            const auto& list = c == 1 ? d.BlockListL() : d.BlockListR();
            std::vector<std::pair<int32_t, int32_t>> spans;
            for (size_t i = 1; i < list.size(); ++i) spans.emplace_back(zv::Blocks[list[i]].WavePos, zv::Blocks[list[i]].Length);
            std::sort(spans.begin(), spans.end());
            int64_t next = 1;
            for (auto [pos, len] : spans) {
                EXPECT_EQ(pos, next) << "file " << f << " channel " << c;
                next = int64_t(pos) + len;
            }
            EXPECT_EQ(next - 1, c == 1 ? d.LengthL() : d.LengthR()) << "file " << f << " channel " << c;
        }
        EXPECT_EQ(d.WavWaveINos, std::max(d.LengthL(), d.LengthR()));
    }
    for (const zv::BlockCarrBuffClass* c : extra) own(c->BlockList.WithSlotZero(), c->BlockCount());
    int live = 0;
    for (int32_t b = 1; b <= zv::BlocksCount(); ++b) live += zv::Blocks[b].Kind != zv::BlkFree;
    EXPECT_EQ(live, static_cast<int>(owners.size())) << "blocks without an owner";
    for (auto [b, n] : owners) {
        EXPECT_EQ(n, 1) << "block " << b << " has " << n << " owners";
        EXPECT_NE(zv::Blocks[b].Kind, zv::BlkFree) << "block " << b << " is owned but free";
    }
}

// A carrier of the values in memory blocks of 'per' samples (0: one block).
inline zv::BlockCarrBuffClass MemoryCarrier(const std::vector<int16_t>& v, size_t per = 0) {
    if (per == 0) per = std::max<size_t>(v.size(), 1);
    std::vector<int32_t> list(1, 0);
    for (size_t p = 0; p < v.size(); p += per) {
        std::vector<int16_t> part(v.begin() + p, v.begin() + std::min(v.size(), p + per));
        list.push_back(MemoryBlock(part, static_cast<int32_t>(p) + 1));
    }
    zv::BlockCarrBuffClass c;
    c.BuffBlocksPutFresh(list);
    return c;
}

// File n's document holds the samples in memory blocks of 'per', in the
// given channels, with no undo history, unchanged.
inline void RefillDocument(int32_t n, int32_t channels, const std::vector<int16_t>& left,
                           const std::vector<int16_t>& right, size_t per) {
    zv::FileMemoClass& d = *zv::FileRecords[n].FileMemo;
    d.StorageReset();
    d.WavFmtChannel = channels;
    d.SwitchUndoOff = true;
    zv::BlockCarrBuffClass l = MemoryCarrier(left, per), r = MemoryCarrier(right, per);
    d.WaveDataInsert(1, channels == 2 ? 0 : 1, l, r, "", false);
    d.SwitchUndoOff = false;
    d.DataChanged = false;
}

// Everything a command may change in file n, as text: format, lengths and
// samples (a hash of each channel), the undo history (with the blocks its steps hold) and the menu it
// shows, and the file's bookmarks.
inline std::string DocumentPicture(int32_t n) {
    const zv::FileMemoClass& d = *zv::FileRecords[n].FileMemo;
    std::ostringstream o;
    o << "format " << d.WavFmtChannel << "/" << d.WavFmtBits << "/" << d.WavFmtFreq << " length " << d.WavWaveINos
      << " " << d.LengthL() << "/" << d.LengthR() << " changed " << d.DataChanged << "\n";
    for (int32_t c = 1; c <= 2; ++c) {
        std::vector<int16_t> l, r;
        d.QuickBuffGet(1, c == 1 ? d.LengthL() : d.LengthR(), c, l, r);
        const std::vector<int16_t>& v = c == 1 ? l : r;
        uint64_t hash = 14695981039346656037u;   // FNV-1a over the samples
        for (size_t i = 1; i < v.size(); ++i) hash = (hash ^ static_cast<uint16_t>(v[i])) * 1099511628211u;
        o << "channel " << c << ": " << v.size() - 1 << " samples, hash " << hash << "\n";
    }
    o << "undo " << d.UndoCount() << " released " << d.UndoReleasedUpTo() << " " << d.UndoMenu().Caption << "\n";
    for (int32_t i = 1; i <= d.UndoCount(); ++i) {
        const zv::UndoInfo& s = d.UndoSteps()[i];
        o << static_cast<int>(s.Kind) << " '" << s.UndoName << "' " << s.IsLastOperation << " " << s.PosStart << " "
          << s.WorkChn << " " << s.Length << " marks " << s.BookmarksSaved << "/" << s.SavedBookmarks.Count << " L";
        for (int32_t b : s.DelBlocksL) o << ' ' << b;
        o << " R";
        for (int32_t b : s.DelBlocksR) o << ' ' << b;
        o << "\n";
    }
    const zv::BookmarkSet& marks = zv::FileRecords[n].Bookmarks;
    for (int32_t i = 1; i <= marks.Count; ++i) o << "mark " << marks.Items[i].StartPos << "-" << marks.Items[i].EndPos << "\n";
    return o.str();
}

class DocFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        zv::FileRecordsReset();
        zv::UndoOptionON = true;
        zv::DefaultSamplingRate = 44100;
        zv::DefaultBits = 16;
        zv::DefaultChannels = 1;
        zv::LastWaveDir = Home;
        // What the undo entries show, as the main window sees it.
        UndoListener = zv::Subscription(zv::FileEvents(), [this](const zv::FileEvent& e) {
            if (e.What != zv::FileChange::UndoState || e.FileNo != zv::CurrentFile) return;
            if (zv::FileRecord* r = zv::FileRecordAt(e.FileNo); r && r->FileMemo) Menu.push_back(r->FileMemo->UndoMenu());
        });
    }
    void TearDown() override {
        UndoListener.Reset();
        zv::FileRecordsReset();   // documents go before the store does
        zv::UndoOptionON = true;
        StoreFixture::TearDown();
    }

    static zv::BlockCarrBuffClass Carrier(const std::vector<int16_t>& v, size_t per = 0) { return MemoryCarrier(v, per); }
    static void ExpectOwnership(const std::vector<const zv::BlockCarrBuffClass*>& extra = {}) {
        zvtest::ExpectOwnership(extra);
    }
    // A file record (made current) whose document holds the samples, no undo
    // history, unchanged. 'per' cuts the channels into blocks.
    int32_t NewDoc(int32_t channels, const std::vector<int16_t>& left, const std::vector<int16_t>& right = {},
                   size_t per = 0) {
        int32_t n = 0;
        zv::CreateFileRecord(n, 8000, 16, channels, 1);
        RefillDocument(n, channels, left, right, per);
        zv::CurrentFile = n;
        return n;
    }
    static zv::FileMemoClass& Doc(int32_t n) { return *zv::FileRecords[n].FileMemo; }
    static zv::ViewInfo& View(int32_t n) { return zv::FileRecords[n].View; }

    // Channel 1 or 2 as samples, read in place.
    static std::vector<int16_t> Samples(const zv::FileMemoClass& d, int32_t chn) {
        int32_t len = chn == 1 ? d.LengthL() : d.LengthR();
        std::vector<int16_t> l, r;
        d.QuickBuffGet(1, len, chn, l, r);
        std::vector<int16_t>& v = chn == 1 ? l : r;
        return std::vector<int16_t>(v.begin() + 1, v.end());
    }
    static std::vector<int16_t> Carried(zv::BlockCarrBuffClass& c) {
        std::vector<int16_t> v(static_cast<size_t>(c.WaveINos));
        c.ReadRange(1, c.WaveINos, v.data());
        return v;
    }

    std::vector<zv::UndoMenuState> Menu;
    zv::Subscription UndoListener;
};

} // namespace zvtest
