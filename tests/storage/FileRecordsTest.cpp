/*
 * Exercises how file records are made and judged. CreateFileRecord takes a record number in and
 * out: a 0 asks for a slot, and a freed slot is taken before FileRecordsMax grows. An existing
 * number remakes that record in place, keeping its document object. Each record gets a silent
 * document in the given or the default format, a view over all of it, the name "_new", open and
 * active order numbers, and an Opened event. IsUntouchedNewFile says whether a record still
 * matches what a default call would make. Table tests set the Default* globals for each row and
 * call FileRecordsReset between rows.
 */
#include "tests/storage/DocTestSupport.h"

using namespace zv;

namespace {

class Records : public zvtest::DocFixture {};

struct NewFileCase {
    int32_t freq, bits, channels, length;
    int32_t wantFreq, wantBits, wantChannels, wantLength;
};

TEST_F(Records, NewFilesAreSilenceOfTenSecondsInTheDefaultFormat) {
    DefaultSamplingRate = 44100;
    DefaultBits = 16;
    DefaultChannels = 1;
    // Zero arguments take the defaults, and a zero length gives ten seconds at the chosen rate:
    // 44100 gives 441000 and 8000 gives 80000. At 500 Hz ten seconds is only 5000, so the 10000
    // floor applies. An explicit length of 1 is kept, so the floor only bounds the derived length.
    const NewFileCase cases[] = {
        {0, 0, 0, 0, 44100, 16, 1, 441000},
        {8000, 0, 0, 0, 8000, 16, 1, 80000},
        {500, 8, 2, 0, 500, 8, 2, 10000},     // the 10000-sample floor
        {22050, 8, 2, 1, 22050, 8, 2, 1},
        {0, 0, 2, 700000, 44100, 16, 2, 700000},
    };
    for (const NewFileCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.freq) + "/" + std::to_string(c.length));
        int32_t n = 0;
        // n starts at 0 and comes back as the number of the slot that was filled.
        CreateFileRecord(n, c.freq, c.bits, c.channels, c.length);
        FileRecord& r = FileRecords[n];
        FileMemoClass& d = *r.FileMemo;
        EXPECT_EQ(d.WavFmtFreq, c.wantFreq);
        EXPECT_EQ(d.WavFmtBits, c.wantBits);
        EXPECT_EQ(d.WavFmtChannel, c.wantChannels);
        EXPECT_EQ(d.WavWaveINos, c.wantLength);
        // A mono document has an empty right channel. A stereo one has both channels at the full
        // length.
        EXPECT_EQ(d.LengthR(), c.wantChannels == 2 ? c.wantLength : 0);
        EXPECT_EQ(d.UndoCount(), 0) << "made without undo";
        EXPECT_FALSE(d.DataChanged);
        EXPECT_EQ(d.ThisMonkNo, n);
        // Block lists are indexed from 1, and a new file holds nothing but silence blocks.
        for (int32_t i = 1; i <= d.BlockCountL(); ++i) EXPECT_EQ(Blocks[d.BlockListL()[i]].Kind, BlkSilence);
        EXPECT_EQ(r.View.ViewLength, c.wantLength);
        EXPECT_EQ(r.View.ViewStart, 1);
        EXPECT_TRUE(r.View.ViewIsAll);
        EXPECT_TRUE(r.View.SelBothChannels);
        EXPECT_EQ(r.View.SelStart, 0);
        EXPECT_EQ(r.FileName, "_new");
        EXPECT_EQ(r.FilePath, Home + "/_new");
        EXPECT_EQ(r.Bookmarks.Count, 0);
        EXPECT_EQ(r.OpenOrder, n);
        EXPECT_EQ(r.ActiveOrder, n);
        EXPECT_FALSE(r.IsFree);
        // Every row that passes an argument differs from the defaults in rate, channels or length,
        // so only the all-zero row counts as untouched.
        EXPECT_EQ(IsUntouchedNewFile(n), c.freq == 0 && c.bits == 0 && c.channels == 0 && c.length == 0);
    }
    // Five rows with no slot freed leave five records. Record numbers start at 1.
    EXPECT_EQ(FileRecordsMax, 5);
    EXPECT_EQ(CurrentFile, 0) << "the caller makes it current";
    ExpectOwnership();
}

TEST_F(Records, FreeSlotsAreReusedBeforeTheArrayGrows) {
    int32_t a = 0, b = 0, c = 0, d = 0;
    CreateFileRecord(a, 8000, 16, 1, 100);
    CreateFileRecord(b, 8000, 16, 1, 100);
    CreateFileRecord(c, 8000, 16, 1, 100);
    // Closing file 2 the way the view object does.
    FileRecords[b].FileMemo.reset();
    // Only the document and the free flag are cleared here. The view's selection history is left
    // in the slot for the next record to inherit.
    FileRecords[b].IsFree = true;
    FileRecords[b].View.SelHistStart[7] = 42;   // a field the new record keeps
    CreateFileRecord(d, 8000, 16, 1, 100);
    // The lowest free slot, 2, is taken before the array grows.
    EXPECT_EQ(d, 2);
    EXPECT_EQ(FileRecordsMax, 3);
    EXPECT_EQ(FileRecords[d].View.SelHistStart[7], 42);
    // The open order keeps counting creations (a, b and c were 1 to 3), so it is not the slot
    // number.
    EXPECT_EQ(FileRecords[d].OpenOrder, 4);
    int32_t e = 0;
    // With no free slot left, the default-argument form grows the array to 4.
    CreateFileRecord(e);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(FileRecordsMax, 4);
    // A record made new again keeps its number and its document.
    FileMemoClass* before = FileRecords[a].FileMemo.get();
    FileRecords[a].FileMemo->WaveDataDelete(1, 1, 50, "Cut", true);
    int32_t again = a;
    // Remaking record a throws away its undo history and contents but keeps the same FileMemoClass
    // object.
    CreateFileRecord(again, 0, 0, 0, 0);
    EXPECT_EQ(again, a);
    EXPECT_EQ(FileRecords[a].FileMemo.get(), before);
    EXPECT_EQ(before->UndoCount(), 0);
    EXPECT_TRUE(IsUntouchedNewFile(a));
    ExpectOwnership();
}

// Each line spoils one condition of an untouched new file.
TEST_F(Records, UntouchedNewFileTable) {
    struct Case {
        const char* what;
        std::function<void(FileRecord&)> spoil;
    } cases[] = {
        {"untouched", [](FileRecord&) {}},
        {"default bits changed", [](FileRecord&) { DefaultBits = 8; }},
        {"default channels changed", [](FileRecord&) { DefaultChannels = 2; }},
        {"default rate changed", [](FileRecord&) { DefaultSamplingRate = 22050; }},
        {"named", [](FileRecord& r) { r.FileName = "talk.wav"; }},
        {"audio changed flag", [](FileRecord& r) { r.FileMemo->DataChanged = true; }},
        {"bookmarks changed flag", [](FileRecord& r) { r.Bookmarks.Changed = true; }},
        {"a bookmark", [](FileRecord& r) {
             // Count makes the bookmark visible to IsUntouchedNewFile. Items is sized one past it.
             r.Bookmarks.Items.resize(2);
             r.Bookmarks.Count = 1;
         }},
        {"a sample in the last block", [](FileRecord& r) {
             BlockCarrBuffClass l, none;
             l.ReDimSize(1);
             l.WaveLR(1, 5);
             // Undo is switched off and DataChanged is cleared afterwards, so the changed sample
             // alone has to spoil the file. This replaces the last left sample, at WavWaveINos,
             // with 5.
             r.FileMemo->SwitchUndoOff = true;
             r.FileMemo->WaveDataReplace(r.FileMemo->WavWaveINos, 1, l, none, "", false);
             r.FileMemo->SwitchUndoOff = false;
             r.FileMemo->DataChanged = false;
         }},
        {"one sample shorter", [](FileRecord& r) {
             r.FileMemo->SwitchUndoOff = true;
             // This deletes the first left sample with no undo step and no changed flag, leaving
             // the file one sample shorter than ten seconds.
             r.FileMemo->WaveDataDelete(1, 1, 1, "", false);
             r.FileMemo->SwitchUndoOff = false;
             r.FileMemo->DataChanged = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultSamplingRate = 8000;
        DefaultBits = 16;
        DefaultChannels = 1;
        int32_t n = 0;
        CreateFileRecord(n);
        c.spoil(FileRecords[n]);
        EXPECT_EQ(IsUntouchedNewFile(n), std::string(c.what) == "untouched");
        // Clearing the records makes each row build its file in the same fresh state.
        FileRecordsReset();
    }
}

TEST_F(Records, RightChannelSampleSpoilsAStereoNewFile) {
    DefaultChannels = 2;
    DefaultSamplingRate = 1000;
    int32_t n = 0;
    // At 1000 Hz, ten seconds give 10000 samples per channel, which is right at the floor.
    CreateFileRecord(n);
    EXPECT_TRUE(IsUntouchedNewFile(n));
    EXPECT_EQ(FileRecords[n].FileMemo->UndoCount(), 0) << "no padding, no undo step";
    BlockCarrBuffClass none, r;
    r.ReDimSize(1);
    r.WaveLR(1, -1);
    FileRecords[n].FileMemo->SwitchUndoOff = true;
    // Only the right channel changes, at position 5000, so the test checks that the right channel
    // is inspected too.
    FileRecords[n].FileMemo->WaveDataReplace(5000, 2, none, r, "", false);
    FileRecords[n].FileMemo->DataChanged = false;
    EXPECT_FALSE(IsUntouchedNewFile(n));
    // Numbers 0 and 9 name no record, and for those the answer is false.
    EXPECT_FALSE(IsUntouchedNewFile(0));
    EXPECT_FALSE(IsUntouchedNewFile(9));
}

// A record makes its view object and announces itself; it calls no view.
TEST_F(Records, NewRecordsMakeTheirViewObjectAndAnnounceThemselves) {
    std::vector<int32_t> made;
    // Each new record asks Ui.ViewObject for its view with its own number.
    Ui.ViewObject = [&](int32_t no) {
        made.push_back(no);
        return std::make_unique<IKvWavBox>();
    };
    std::vector<std::string> heard;
    Subscription s(FileEvents(), [&](const FileEvent& e) {
        if (e.What == FileChange::Opened) heard.push_back("Opened" + std::to_string(e.FileNo));
    });
    int32_t n = 0;
    CreateFileRecord(n);
    EXPECT_EQ(made, std::vector<int32_t>{1});
    EXPECT_EQ(heard, std::vector<std::string>{"Opened1"});
    // Remaking record 1 asks for no new view object but announces Opened again.
    CreateFileRecord(n);   // made new again: the same view object
    EXPECT_EQ(made, std::vector<int32_t>{1});
    EXPECT_EQ(heard, (std::vector<std::string>{"Opened1", "Opened1"}));
}

} // namespace
