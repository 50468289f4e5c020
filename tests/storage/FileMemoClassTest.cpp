/*
 * Tests of the document's sample store. Each channel is a list of blocks of several kinds, and
 * insert, delete, replace and format change edit those lists while pushing undo steps that hold
 * the blocks they removed. Steps form groups, and the step flagged as last closes a group. A
 * closing step pads the shorter channel, names the group in the Undo menu and announces the undo
 * state, and Undo takes a whole group back at once. The tests check samples, lengths, step
 * records, bookmarks, events, releasing undo data, a failing undo and reading ranges, with
 * ExpectOwnership after changes to confirm each live block has exactly one owner.
 */
#include "app/ProgressSeam.h"
#include "platform/Paths.h"
#include "storage/DiskSpaceCheck.h"
#include "platform/VbError.h"
#include "tests/storage/DocTestSupport.h"
#include <array>
#include <climits>
#include <functional>

using namespace zv;

namespace {

class Document : public zvtest::DocFixture {
protected:
    // Models an insert on a plain vector with 1-based positions. Spliced(v, 401, ins) puts ins
    // before the element that was at position 401.
    static std::vector<int16_t> Spliced(std::vector<int16_t> v, int32_t pos, const std::vector<int16_t>& ins) {
        v.insert(v.begin() + (pos - 1), ins.begin(), ins.end());
        return v;
    }
    // Models a delete with 1-based positions. Cut(v, 201, 100) removes positions 201..300, that is
    // elements 200..299.
    static std::vector<int16_t> Cut(std::vector<int16_t> v, int32_t pos, int32_t len) {
        v.erase(v.begin() + (pos - 1), v.begin() + (pos - 1 + len));
        return v;
    }
};

// ---- insert, delete, replace on one channel -------------------------------------------

struct EditCase {
    // The case name for the trace, the 1-based edit position and the number of samples.
    const char* what;
    int32_t pos;
    int32_t len;
};

// Each case inserts into a fresh mono document of 1000 samples in blocks of 400, from a carrier
// cut into blocks of 16. Position 401 starts the second block, 250 falls inside the first, and
// 1001 appends after the last sample.
TEST_F(Document, InsertLandsWhereAskedAndUndoTakesItBack) {
    const EditCase cases[] = {
        {"at the start", 1, 50}, {"on a block boundary", 401, 30}, {"inside a block", 250, 70},
        {"appended", 1001, 20}, {"one sample", 999, 1},
    };
    const std::vector<int16_t> base = Ramp(1000);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // NewDoc adds a new record on every pass, and FileRecordsReset at the end of the pass
        // drops it. Without that, ownership checks would see earlier cases' documents too.
        int32_t f = NewDoc(1, base, {}, 400);
        FileMemoClass& d = Doc(f);
        std::vector<int16_t> ins = Ramp(c.len, 20000);
        {
            BlockCarrBuffClass l = Carrier(ins, 16), r;
            EXPECT_TRUE(d.WaveDataInsert(c.pos, 1, l, r, "Paste", true));
            EXPECT_EQ(Carried(l), ins) << "the carrier keeps its own blocks";
        }
        // The carrier has gone out of scope, so the samples read here come from the document's own
        // blocks.
        EXPECT_EQ(Samples(d, 1), Spliced(base, c.pos, ins));
        EXPECT_EQ(d.WavWaveINos, 1000 + c.len);
        EXPECT_TRUE(d.DataChanged);
        ASSERT_EQ(d.UndoCount(), 1);
        EXPECT_EQ(d.UndoSteps()[1].Kind, UndoInsert);
        EXPECT_EQ(d.UndoSteps()[1].Length, c.len);
        ExpectOwnership();
        // The one insert step is taken back, and the history is empty again.
        d.Undo();
        EXPECT_EQ(Samples(d, 1), base);
        EXPECT_EQ(d.UndoCount(), 0);
        ExpectOwnership();
        FileRecordsReset();
    }
}

// Each delete's step must keep the removed blocks, and Undo must splice them back.
TEST_F(Document, DeleteKeepsTheRemovedBlocksForUndo) {
    const EditCase cases[] = {
        {"from the start", 1, 100}, {"across a block boundary", 350, 100}, {"to the end", 900, 101},
        {"inside one block", 420, 10}, {"the whole channel", 1, 1000}, {"past the end is clamped", 990, 500},
    };
    const std::vector<int16_t> base = Ramp(1000);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t f = NewDoc(1, base, {}, 400);
        FileMemoClass& d = Doc(f);
        // Delete clamps the length to what lies from pos onward: 990 with 500 removes 1000 − 990 +
        // 1 = 11.
        int32_t n = std::min(c.len, 1000 - c.pos + 1);
        EXPECT_TRUE(d.WaveDataDelete(c.pos, 1, c.len, "Delete", true));
        EXPECT_EQ(Samples(d, 1), Cut(base, c.pos, n));
        EXPECT_EQ(d.WavWaveINos, 1000 - n);
        const UndoInfo& step = d.UndoSteps()[1];
        EXPECT_EQ(step.Kind, UndoDelete);
        EXPECT_EQ(step.Length, n);
        int64_t held = 0;
        // The step's left blocks are renumbered within the deleted range and add up to exactly the
        // removed count.
        for (int32_t i = 1; i <= step.DelBlocksL.Count(); ++i) {
            EXPECT_GE(Blocks[step.DelBlocksL[i]].WavePos, 1) << "numbered within the deleted range";
            held += Blocks[step.DelBlocksL[i]].Length;
        }
        EXPECT_EQ(held, n);
        ExpectOwnership();
        d.Undo();
        EXPECT_EQ(Samples(d, 1), base);
        ExpectOwnership();
        FileRecordsReset();
    }
}

// A floating bookmark at 950..990 tests that replace never moves bookmarks, even when the file
// grows.
TEST_F(Document, ReplaceDeletesWhatTheCarrierHoldsAndMovesNoBookmark) {
    int32_t f = NewDoc(1, Ramp(1000), {}, 300);
    FileMemoClass& d = Doc(f);
    BookmarkSet& bm = FileRecords[f].Bookmarks;
    bm.Items.resize(2);
    bm.Items[1].PosMode = 1;
    bm.Items[1].StartPos = 950;
    bm.Items[1].EndPos = 990;
    bm.Count = 1;
    // Inside the file the length stays; over the end the rest gives way.
    std::vector<int16_t> repl = Ramp(150, 5000);
    BlockCarrBuffClass l = Carrier(repl), r;
    // The replace at 101 lies inside the file, so 150 samples give way to 150 and the length stays
    // 1000.
    EXPECT_FALSE(d.WaveDataReplace(101, 1, l, r, "Amplify", true));   // always False
    std::vector<int16_t> want = Ramp(1000);
    std::copy(repl.begin(), repl.end(), want.begin() + 100);
    EXPECT_EQ(Samples(d, 1), want);
    // Only 100 samples lie from 901, so 100 go and 150 come in, giving 1050. The bookmark still
    // stays at 950..990.
    d.WaveDataReplace(901, 1, l, r, "Amplify", true);   // 100 samples by 150
    EXPECT_EQ(d.LengthL(), 1050);
    EXPECT_EQ(bm.Items[1].StartPos, 950);
    EXPECT_EQ(bm.Items[1].EndPos, 990);
    // Two replaces make four steps. Each is an unnamed, open delete step followed by a closing
    // insert step that carries the name; steps 3 and 4 are the second replace.
    ASSERT_EQ(d.UndoCount(), 4);
    EXPECT_EQ(d.UndoSteps()[3].Kind, UndoDelete);
    EXPECT_EQ(d.UndoSteps()[3].UndoName, "");
    EXPECT_FALSE(d.UndoSteps()[3].IsLastOperation);
    EXPECT_EQ(d.UndoSteps()[3].Length, 100);
    EXPECT_EQ(d.UndoSteps()[4].Kind, UndoInsert);
    EXPECT_EQ(d.UndoSteps()[4].UndoName, "Amplify");
    EXPECT_TRUE(d.UndoSteps()[4].IsLastOperation);
    // Each Undo takes back one replace's delete and insert together.
    d.Undo();
    EXPECT_EQ(Samples(d, 1), want);
    d.Undo();
    EXPECT_EQ(Samples(d, 1), Ramp(1000));
    // The carrier l still holds its own blocks, so it is passed as an extra owner.
    ExpectOwnership({&l});
}

// A replace of 30 at 91 of 100 deletes only the 10 samples there: the result is 90 old samples and
// then the 30 new ones.
TEST_F(Document, ReplaceNearTheEndDeletesOnlyWhatIsThere) {
    int32_t f = NewDoc(1, Ramp(100));
    BlockCarrBuffClass l = Carrier(Ramp(30, 900)), r;
    Doc(f).WaveDataReplace(91, 1, l, r, "Paste", true);
    std::vector<int16_t> want = Ramp(90);
    std::vector<int16_t> tail = Ramp(30, 900);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(Samples(Doc(f), 1), want);
}

// Empty carriers, a zero-length delete and a delete starting past the end (400 of 300) leave both
// channels as they were. Undoing whatever steps they left changes nothing either.
TEST_F(Document, EmptyCarriersAndZeroLengthsChangeNoSample) {
    int32_t f = NewDoc(2, Ramp(300), Ramp(300, 1000), 100);
    FileMemoClass& d = Doc(f);
    BlockCarrBuffClass none;
    d.WaveDataInsert(50, 0, none, none, "Paste", true);
    d.WaveDataReplace(50, 0, none, none, "Mix", true);
    d.WaveDataDelete(50, 0, 0, "Cut", true);
    d.WaveDataDelete(400, 0, 10, "Cut", true);   // past the end
    EXPECT_EQ(Samples(d, 1), Ramp(300));
    EXPECT_EQ(Samples(d, 2), Ramp(300, 1000));
    while (d.UndoCount() > 0) d.Undo();
    EXPECT_EQ(Samples(d, 1), Ramp(300));
    ExpectOwnership();
}

// A mono document reads 0 for every right sample and for positions past its end.
TEST_F(Document, MonoDocumentHasNoRightChannel) {
    int32_t f = NewDoc(1, Ramp(50));
    FileMemoClass& d = Doc(f);
    EXPECT_EQ(d.WaveL(7), 7);
    EXPECT_EQ(d.WaveR(7), 0);
    EXPECT_EQ(d.WaveL(51), 0);
    BlockCarrBuffClass l, r;
    // Collecting both channels of a mono document fills only the left carrier.
    d.WaveCollectData(1, 50, 0, l, r);
    EXPECT_EQ(l.WaveINos, 50);
    EXPECT_EQ(r.WaveINos, 0);
    // A replace on both channels deletes nothing from the right side.
    BlockCarrBuffClass nl = Carrier(Ramp(10, 100)), nr;
    // Replace on both channels: the left deletes 10 and gains 10, staying at 50, and the empty
    // right channel loses nothing.
    d.WaveDataReplace(1, 0, nl, nr, "X", true);
    EXPECT_EQ(d.LengthR(), 0);
    EXPECT_EQ(d.LengthL(), 50);
    ExpectOwnership({&l, &r, &nl});
}

// ---- two channels and padding --------------------------------------------------------

struct PadCase {
    const char* what;
    // workChn 0 edits both channels, 1 the left, 2 the right; last says whether the step closes
    // its group.
    int32_t workChn;
    bool last;
    int32_t wantL, wantR;
    int32_t padChn;   // 0: no padding step
};

// Forty samples go into a 1000/1000 stereo document at 500. When a one-channel insert closes the
// group, the other channel gets a padding step of 40 zero samples at 1001, named after the group.
// In an open group the other channel stays at 1000, though WavWaveINos is already the longer 1040.
// Both channels need no padding.
TEST_F(Document, OneChannelEditsPadTheOtherWhenTheGroupCloses) {
    const PadCase cases[] = {
        {"left insert, closing", 1, true, 1040, 1040, 2},
        {"right insert, closing", 2, true, 1040, 1040, 1},
        {"left insert, open group", 1, false, 1040, 1000, 0},
        {"both channels", 0, true, 1040, 1040, 0},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t f = NewDoc(2, Ramp(1000), Ramp(1000, -2000), 300);
        FileMemoClass& d = Doc(f);
        {
            BlockCarrBuffClass l = Carrier(Ramp(40, 9000)), r = Carrier(Ramp(40, 9000));
            d.WaveDataInsert(500, c.workChn, l, r, "Insert", c.last);
        }
        EXPECT_EQ(d.LengthL(), c.wantL);
        EXPECT_EQ(d.LengthR(), c.wantR);
        EXPECT_EQ(d.WavWaveINos, 1040);
        if (c.padChn != 0) {
            ASSERT_EQ(d.UndoCount(), 2);
            const UndoInfo& pad = d.UndoSteps()[2];
            EXPECT_EQ(pad.Kind, UndoPadding);
            EXPECT_EQ(pad.WorkChn, c.padChn);
            EXPECT_EQ(pad.PosStart, 1001);
            EXPECT_EQ(pad.Length, 40);
            EXPECT_EQ(pad.UndoName, "Insert");
            std::vector<int16_t> padded = Samples(d, c.padChn);
            // begin() + 1000 is position 1001, the first padded sample.
            EXPECT_TRUE(std::all_of(padded.begin() + 1000, padded.end(), [](int16_t s) { return s == 0; }));
            EXPECT_EQ(Menu.back().Caption, "Undo [Insert]") << "the padding step carries the group's name";
        } else {
            EXPECT_EQ(d.UndoCount(), 1);
        }
        ExpectOwnership();
        // One Undo takes back both the insert and its padding step.
        d.Undo();
        EXPECT_EQ(Samples(d, 1), Ramp(1000));
        EXPECT_EQ(Samples(d, 2), Ramp(1000, -2000));
        ExpectOwnership();
        FileRecordsReset();
    }
}

// A 1200000-sample insert on the left of a 3-sample stereo document pads the right to 1200003. The
// padding comes as silence blocks no longer than PadBlockLength, three of them after the original
// block.
TEST_F(Document, LongPaddingComesInBlocksOfThePadLength) {
    int32_t f = NewDoc(2, {1, 2, 3}, {4, 5, 6});
    FileMemoClass& d = Doc(f);
    BlockCarrBuffClass l, r;
    l.ReDimSize(1200000);
    d.WaveDataInsert(4, 1, l, r, "Silence", true);
    EXPECT_EQ(d.LengthR(), 1200003);
    EXPECT_EQ(d.BlockCountR(), 1 + 3) << "pieces of at most " << d.PadBlockLength();
    for (int32_t i = 2; i <= d.BlockCountR(); ++i) {
        EXPECT_EQ(Blocks[d.BlockListR()[i]].Kind, BlkSilence);
        EXPECT_LE(Blocks[d.BlockListR()[i]].Length, d.PadBlockLength());
    }
    ExpectOwnership({&l});
}

// A stereo replace at 901 reaches the end. The left deletes 100 and inserts 150, and the right
// deletes 100 and inserts 100. The right then ends 50 short and is padded, giving four steps:
// delete left, delete right, insert both, pad right.
TEST_F(Document, StereoReplaceIsOneGroupOfFourSteps) {
    int32_t f = NewDoc(2, Ramp(1000), Ramp(1000, 3000), 250);
    FileMemoClass& d = Doc(f);
    View(f).SelStart = 901;
    View(f).SelEnd = 1000;
    View(f).ViewStart = 50;
    View(f).ViewLength = 700;
    // Over the end: left 100 by 150, right 100 by 100, so the right is padded.
    BlockCarrBuffClass l = Carrier(Ramp(150, -100)), r = Carrier(Ramp(100, -500));
    d.WaveDataReplace(901, 0, l, r, "Stretch", true);
    EXPECT_EQ(d.LengthL(), 1050);
    EXPECT_EQ(d.LengthR(), 1050);
    ASSERT_EQ(d.UndoCount(), 4);
    // Slot 0 is an unused placeholder so the arrays index from 1 like the steps.
    const UndoKind kinds[] = {UndoKind{}, UndoDelete, UndoDelete, UndoInsert, UndoPadding};
    const int32_t chans[] = {0, 1, 2, 0, 2};
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(d.UndoSteps()[i].Kind, kinds[i]) << i;
        EXPECT_EQ(d.UndoSteps()[i].WorkChn, chans[i]) << i;
    }
    // The selection and view are changed after the edit; Undo must put back the ones in place
    // before it (901..1000, view from 50 for 700).
    View(f).SelStart = View(f).SelEnd = 7;
    View(f).ViewStart = 1;
    View(f).ViewLength = 1050;
    d.Undo();
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(Samples(d, 1), Ramp(1000));
    EXPECT_EQ(Samples(d, 2), Ramp(1000, 3000));
    EXPECT_EQ(View(f).SelStart, 901);
    EXPECT_EQ(View(f).SelEnd, 1000);
    EXPECT_EQ(View(f).ViewStart, 50);
    EXPECT_EQ(View(f).ViewLength, 700);
    ExpectOwnership({&l, &r});
}

// Deleting all 300 left samples leaves the left with no blocks. The open step pads nothing, so the
// length comes from the right.
TEST_F(Document, DeletingAWholeChannelLeavesTheOtherAsTheLength) {
    int32_t f = NewDoc(2, Ramp(300), Ramp(300), 100);
    FileMemoClass& d = Doc(f);
    d.WaveDataDelete(1, 1, 300, "", false);
    EXPECT_EQ(d.LengthL(), 0);
    EXPECT_EQ(d.BlockCountL(), 0);
    EXPECT_EQ(d.WavWaveINos, 300);
    ExpectOwnership();
}

// ---- format change ------------------------------------------------------------------------

TEST_F(Document, FormatChangeIsUndoneWithTheAudioWrittenAfterIt) {
    // The frequency is set by hand to 22050, so the test can show that passing 0 as the new
    // frequency keeps it.
    int32_t f = NewDoc(2, Ramp(400), Ramp(400, 1000), 100);
    FileMemoClass& d = Doc(f);
    d.WavFmtFreq = 22050;
    // A stereo-to-mono conversion: format step, right channel gone, left replaced.
    EXPECT_FALSE(d.WaveDataChangeFmt(1, 8, 0, "Convert to Mono"));
    EXPECT_EQ(d.WavFmtChannel, 1);
    EXPECT_EQ(d.WavFmtBits, 8);
    EXPECT_EQ(d.WavFmtFreq, 22050);
    EXPECT_FALSE(d.UndoSteps()[1].IsLastOperation);
    d.WaveDataDelete(1, 2, 400, "", false);
    BlockCarrBuffClass l = Carrier(std::vector<int16_t>(400, 5)), r;
    d.WaveDataReplace(1, 1, l, r, "Convert to Mono", true);
    EXPECT_EQ(Menu.back().Caption, "Undo [Convert to Mono]");
    // One Undo reverses the whole group: two channels, 16 bits and the original samples.
    d.Undo();
    EXPECT_EQ(d.WavFmtChannel, 2);
    EXPECT_EQ(d.WavFmtBits, 16);
    EXPECT_EQ(d.WavFmtFreq, 22050);
    EXPECT_EQ(Samples(d, 1), Ramp(400));
    EXPECT_EQ(Samples(d, 2), Ramp(400, 1000));
    ExpectOwnership({&l});
}

// ---- grouping, captions, the undo switch ------------------------------------------------------

TEST_F(Document, GroupsAreUndoneWholeAndTheMenuNamesTheNewest) {
    // The menu is followed through Menu, which the fixture fills only when the current file
    // announces its undo state.
    int32_t f = NewDoc(1, Ramp(500), {}, 200);
    FileMemoClass& d = Doc(f);
    {
        BlockCarrBuffClass a = Carrier(Ramp(10, 700)), none;
        d.WaveDataInsert(100, 1, a, none, "Paste", true);
    }
    EXPECT_EQ(Menu.back().Caption, "Undo [Paste]");
    EXPECT_TRUE(Menu.back().Enabled);
    // An unfinished command: nothing closes its group.
    d.WaveDataDelete(1, 1, 20, "Cut", false);
    EXPECT_EQ(Menu.back().Caption, "Undo [Paste]") << "only closing steps refresh the menu";
    // An open step carries no name; the closing step names the group.
    EXPECT_EQ(d.UndoSteps()[2].UndoName, "");
    {
        BlockCarrBuffClass b = Carrier(Ramp(5, 900)), none;
        d.WaveDataInsert(1, 1, b, none, "Mix", true);
    }
    EXPECT_EQ(Menu.back().Caption, "Undo [Mix]");
    d.Undo();   // takes back "Mix" and the unfinished cut together
    EXPECT_EQ(d.UndoCount(), 1);
    EXPECT_EQ(Menu.back().Caption, "Undo [Paste]");
    d.Undo();
    EXPECT_EQ(Samples(d, 1), Ramp(500));
    EXPECT_EQ(Menu.back().Caption, "Undo [Nothing]");
    EXPECT_FALSE(Menu.back().Enabled);
    View(f).SelStart = 3;
    View(f).SelEnd = 9;
    Script.Clear();
    // Undo with nothing left shows "Undo Failed" under the application's title and clears the
    // selection to 0..0.
    d.Undo();
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Undo Failed"});
    EXPECT_EQ(Script.Shown[0].Title, AppTitle) << "no title of its own";
    EXPECT_EQ(View(f).SelStart, 0);
    EXPECT_EQ(View(f).SelEnd, 0);
    EXPECT_EQ(Menu.back().Caption, "Undo [Nothing]");
    ExpectOwnership();
}

// Document b is current, so the fixture's listener records menu states only for b's edits and
// ignores a's.
TEST_F(Document, MenuFollowsOnlyTheCurrentFile) {
    int32_t a = NewDoc(1, Ramp(100));
    int32_t b = NewDoc(1, Ramp(100));
    CurrentFile = b;
    Menu.clear();
    Doc(a).WaveDataDelete(1, 1, 10, "Cut", true);
    EXPECT_TRUE(Menu.empty());
    Doc(b).WaveDataDelete(1, 1, 10, "Cut", true);
    ASSERT_EQ(Menu.size(), 1u);
    EXPECT_EQ(Menu[0].Caption, "Undo [Cut]");
}

TEST_F(Document, TheDocumentAnnouncesWhatChangedOnceAnUndoOrReplaceIsWhole) {
    int32_t f = NewDoc(2, Ramp(400), Ramp(400, 1000), 100);
    FileMemoClass& d = Doc(f);
    std::vector<std::string> all, own;
    // The names must follow the order of FileChange's values, since the value indexes this array.
    auto text = [](const FileEvent& e) {
        const char* names[] = {"Samples", "Format", "UndoState", "Opened", "Selection", "PlayRange", "PlayStatus"};
        return std::to_string(e.FileNo) + " " + names[static_cast<int>(e.What)];
    };
    Subscription a(FileEvents(), [&](const FileEvent& e) { all.push_back(text(e)); });
    Subscription b(d.Events(), [&](const FileEvent& e) { own.push_back(text(e)); });
    const std::string n = std::to_string(f);

    // An open delete on both channels announces only Samples.
    d.WaveDataDelete(1, 0, 10, "Cut", false);
    EXPECT_EQ(all, std::vector<std::string>{n + " Samples"}) << "an unfinished group leaves the undo entries alone";
    all.clear();
    BlockCarrBuffClass l = Carrier(Ramp(20)), r = Carrier(Ramp(20));
    // The replace runs three edits, and its closing step ends with one Samples and one UndoState
    // for all of them.
    d.WaveDataReplace(1, 0, l, r, "Paste", true);
    EXPECT_EQ(all, (std::vector<std::string>{n + " Samples", n + " UndoState"})) << "three edits, one announcement";
    all.clear();
    d.WaveDataChangeFmt(0, 8, 0, "Bits");
    EXPECT_EQ(all, std::vector<std::string>{n + " Format"});
    all.clear();
    d.Undo();   // the format step
    d.Undo();   // the paste with the unfinished cut before it
    // Undoing the format step announces Samples, Format and UndoState. Undoing the paste with the
    // open cut before it announces Samples and UndoState.
    EXPECT_EQ(all, (std::vector<std::string>{n + " Samples", n + " Format", n + " UndoState", n + " Samples",
                                             n + " UndoState"}));
    EXPECT_EQ(d.WavFmtBits, 16);
    EXPECT_EQ(Samples(d, 1), Ramp(400));
    // The document's own stream carries every event of the test in the same order: one from the
    // cut, two from the paste, one from the format change and five from the two undos.
    EXPECT_EQ(own, (std::vector<std::string>{n + " Samples", n + " Samples", n + " UndoState", n + " Format",
                                             n + " Samples", n + " Format", n + " UndoState", n + " Samples",
                                             n + " UndoState"}))
        << "the document's own listeners hear the same";
    all.clear();
    View(f).SelStart = 5;
    d.Undo();   // nothing left: "Undo Failed" drops the selection, which the view shows
    EXPECT_EQ(all, (std::vector<std::string>{n + " Samples", n + " UndoState"}));
    all.clear();
    // StorageReset announces the undo state before the samples.
    d.StorageReset();
    EXPECT_EQ(all, (std::vector<std::string>{n + " UndoState", n + " Samples"}));

    // A document outside the records speaks only to its own listeners.
    FileMemoClass loose;
    std::vector<std::string> looseHeard;
    Subscription c(loose.Events(), [&](const FileEvent& e) { looseHeard.push_back(text(e)); });
    all.clear();
    // A document that is not in the file records reports file number 0, and the global stream
    // hears nothing from it.
    loose.WaveDataChangeFmt(1, 16, 8000, "");
    EXPECT_EQ(looseHeard, std::vector<std::string>{"0 Format"});
    EXPECT_TRUE(all.empty());
}

// A samples change names the channel and the samples it touched: from the
// edit's position to the longer end; a batch widens to hold all of its edits.
TEST_F(Document, ASamplesChangeNamesItsChannelAndRange) {
    // The announced range runs from the edit position to the longer channel's end as it was before
    // the edit; channel 0 means both channels.
    int32_t f = NewDoc(2, Ramp(400), Ramp(400, 1000), 100);
    FileMemoClass& d = Doc(f);
    std::vector<std::array<int32_t, 3>> heard;
    Subscription a(FileEvents(), [&](const FileEvent& e) {
        if (e.What == FileChange::Samples) heard.push_back({e.Channel, e.From, e.To});
    });
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::array<int32_t, 3> range;
    };
    // Inserting 20 at 101 gives 101..420. Deleting 10 from the right at 50 still names 420,
    // because the left is longer. The closing left delete, padded to match, is reported as one
    // change on both channels, 30..420. The replace at 7 covers 7..415, and an Undo reports 0, 0,
    // 0.
    const Case cases[] = {
        {"insert in both", [&] { d.WaveDataInsert(101, 0, Carrier(Ramp(20)), Carrier(Ramp(20)), "Paste", true); },
         {0, 101, 420}},
        {"delete from the right", [&] { d.WaveDataDelete(50, 2, 10, "Cut", false); }, {2, 50, 420}},
        {"the left padded as the group closes", [&] { d.WaveDataDelete(30, 1, 5, "Cut", true); }, {0, 30, 420}},
        {"a replace is one change", [&] { d.WaveDataReplace(7, 0, Carrier(Ramp(3)), Carrier(Ramp(3)), "Paste", true); },
         {0, 7, 415}},
        {"an undo names the whole file", [&] { d.Undo(); }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        heard.clear();
        c.edit();
        EXPECT_EQ(heard, (std::vector<std::array<int32_t, 3>>{c.range})) << c.what;
    }
}

// Turning the option off drops the recorded step and shows the menu as off and disabled. Deletes
// still work but record nothing, so two cuts of 10 leave 280. Turning it on again starts an empty
// history.
TEST_F(Document, UndoSwitchedOffRecordsNothingAndStartsAfreshWhenOn) {
    int32_t f = NewDoc(1, Ramp(300));
    FileMemoClass& d = Doc(f);
    d.WaveDataDelete(1, 1, 10, "Cut", true);
    SetUndoOption(false);
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(Menu.back().Caption, "Undo [Off]");
    EXPECT_FALSE(Menu.back().Enabled);
    d.WaveDataDelete(1, 1, 10, "Cut", true);
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(d.LengthL(), 280);
    SetUndoOption(true);
    EXPECT_EQ(Menu.back().Caption, "Undo [Nothing]");
    ExpectOwnership();
}

// The undo option being off wins over any count. A count equal to the released count means nothing
// is left to undo, and only then is the name given shown.
TEST_F(Document, UndoMenuStateTable) {
    struct Case {
        bool on;
        int32_t count, released;
        const char* caption;
        bool enabled;
    } cases[] = {
        {false, 3, 0, "Undo [Off]", false},
        {true, 0, 0, "Undo [Nothing]", false},
        {true, 2, 2, "Undo [Nothing]", false},
        {true, 3, 1, "Undo [Echo]", true},
    };
    for (const Case& c : cases) {
        UndoMenuState s = UndoMenuStateFor(c.on, c.count, c.released, "Echo");
        EXPECT_EQ(s.Caption, c.caption);
        EXPECT_EQ(s.Enabled, c.enabled);
    }
}

// ---- releasing undo data ---------------------------------------------------------------------

class UndoClear : public Document {
protected:
    // Three groups: "One", an unfinished step, "Two" (with padding), "Three".
    int32_t Prepare() {
        // The deletes build five steps of 3000-sample stereo in blocks of 500: "One" at step 1, an
        // open step 2, "Two" at step 3 with its padding at step 4, and "Three" at step 5.
        int32_t f = NewDoc(2, Ramp(3000), Ramp(3000), 500);
        FileMemoClass& d = Doc(f);
        d.WaveDataDelete(1, 0, 100, "One", true);
        d.WaveDataDelete(1, 0, 100, "", false);
        d.WaveDataDelete(1, 1, 100, "Two", true);   // pads the left side
        d.WaveDataDelete(1, 0, 100, "Three", true);
        return f;
    }
    // Counts blocks that are not free, to show that releasing undo data frees blocks.
    int LiveBlocks() const {
        int n = 0;
        for (int32_t b = 1; b <= BlocksCount(); ++b) n += Blocks[b].Kind != BlkFree;
        return n;
    }
    // Scripted window: answers in order, records what it listed.
    void Answer(std::vector<std::pair<int32_t, int32_t>> answers) {
        // The scripted window records each listing as Name@StepNo. Each call sets sel to the next
        // answer's second value and returns its first; past the last answer it returns 0, which
        // closes the window.
        Ui.UndoClear = [this, answers, i = size_t(0)](const std::vector<UndoClearItem>& items, int32_t& sel) mutable {
            std::vector<std::string> names;
            for (const auto& it : items) names.push_back(it.Name + "@" + std::to_string(it.StepNo));
            Listed.push_back(names);
            if (i >= answers.size()) return 0;
            sel = answers[i].second;
            return answers[i++].first;
        };
    }
    std::vector<std::vector<std::string>> Listed;
};

// The window lists closed groups by their named step, oldest first.
TEST_F(UndoClear, ListsClosedGroupsOldestFirstAndReleasesAsChosen) {
    int32_t f = Prepare();
    FileMemoClass& d = Doc(f);
    ASSERT_EQ(d.UndoCount(), 5);
    int before = LiveBlocks();
    // Answer 1 with selection 0 releases "One" up to step 1, and the window opens again with what
    // is left; answer 0 closes it.
    Answer({{1, 0}, {0, 0}});
    d.UndoClearFiles_UserAssisted();
    ASSERT_EQ(Listed.size(), 2u);
    EXPECT_EQ(Listed[0], (std::vector<std::string>{"One@1", "Two@3", "Three@5"}));
    EXPECT_EQ(Listed[1], (std::vector<std::string>{"Two@3", "Three@5"}));
    EXPECT_EQ(d.UndoReleasedUpTo(), 1);
    EXPECT_LT(LiveBlocks(), before) << "released blocks are freed";
    ExpectOwnership();

    // Up to "Two": its padding step goes with it.
    Listed.clear();
    // Answer 2 with step 3 releases up to "Two" and its padding step, so the released count is 4.
    Answer({{2, 3}});
    d.UndoClearFiles_UserAssisted();
    EXPECT_EQ(d.UndoReleasedUpTo(), 4);
    EXPECT_EQ(Listed.size(), 2u);
    EXPECT_EQ(Listed[1], (std::vector<std::string>{"Three@5"}));
    EXPECT_EQ(Menu.back().Caption, "Undo [Three]");

    // Up to the newest: everything released, the history empties, no second window.
    Listed.clear();
    // Releasing up to the newest step empties the history, resets the released count to 0 and
    // closes without listing again.
    Answer({{2, 5}});
    d.UndoClearFiles_UserAssisted();
    EXPECT_EQ(Listed.size(), 1u);
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(d.UndoReleasedUpTo(), 0);
    EXPECT_EQ(Menu.back().Caption, "Undo [Nothing]");
    ExpectOwnership();

    // With nothing left, the window is not called; a message says so, and Undo fails.
    Script.Clear();
    d.UndoClearFiles_UserAssisted();
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"No undo data is left to clear."});
    EXPECT_EQ(Listed.size(), 1u);
    Script.Clear();
    d.Undo();
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Undo Failed"});
}

// Every memory block is written to a file and spilled, so clearing all (answer 3) has block files
// to delete. Afterwards the run folder holds fewer files and both channels stay equal in length.
TEST_F(UndoClear, ClearAllEmptiesAndPurgesTheBlockFiles) {
    int32_t f = Prepare();
    FileMemoClass& d = Doc(f);
    // Move everything to block files so purging has something to delete.
    for (int32_t b = 1; b <= BlocksCount(); ++b)
        if (Blocks[b].Kind == BlkMemory) {
            BlockWriteToFile(b);
            BlockSpillToFile(b);
        }
    size_t filesBefore = ListFiles(RunDir).size();
    Answer({{3, 0}});
    d.UndoClearFiles_UserAssisted();
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_LT(ListFiles(RunDir).size(), filesBefore);
    EXPECT_EQ(d.LengthL(), d.LengthR());
    ExpectOwnership();
}

// With no window hook installed, the call releases nothing and all five steps stay.
TEST_F(UndoClear, NoWindowInstalledClosesWithoutReleasing) {
    int32_t f = Prepare();
    Doc(f).UndoClearFiles_UserAssisted();
    EXPECT_EQ(Doc(f).UndoReleasedUpTo(), 0);
    EXPECT_EQ(Doc(f).UndoCount(), 5);
}

// ClearCurrentFileUndoData works on CurrentFile through the same window, and answer 3 empties its
// history.
TEST_F(UndoClear, DiskSpaceWindowClearsTheCurrentFile) {
    int32_t f = Prepare();
    Answer({{3, 0}});
    CurrentFile = f;
    ClearCurrentFileUndoData();
    EXPECT_EQ(Doc(f).UndoCount(), 0);
}

// ---- faults --------------------------------------------------------------------------------

// A progress bar that fails once the first step of an undo is done.
class FailingBar : public IProgressBar {
public:
    bool Visible = false;
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override { Visible = v; }
    int32_t ProgressBarColor() override { return 0; }
    void ProgressBarColor(int32_t) override {}
    // A progress of 0 passes, but any progress above 0 raises a device I/O error, so the undo
    // fails once its first step is done.
    void CurrentProgress(float f) override {
        if (f > 0) RaiseVbError(vbErrDeviceIO, "Device I/O error");
    }
    float CurrentProgress() override { return 0; }
};

// A group whose undo fails half way: "Undo Error", and the document, its
// whole history and the blocks each step holds exactly as before, so the same
// Undo goes through once the fault is gone. Within a checkpoint of a caller's,
// which it cannot put back, the half-undone history is dropped instead.
TEST_F(Document, UndoThatFailsHalfWayChangesNothing) {
    // An open delete of 201..300 is followed by a closing "Cut" at 401, which is 501..600 of the
    // original. DataChanged is cleared so the picture shows whether the failed undo touched it.
    int32_t f = NewDoc(1, Ramp(1000), {}, 100);
    FileMemoClass& d = Doc(f);
    d.WaveDataDelete(201, 1, 100, "", false);
    d.WaveDataDelete(401, 1, 100, "Cut", true);   // 501..600 of the original
    d.DataChanged = false;
    const std::string was = DocumentPicture(f);
    FailingBar bar;
    Ui.Progress = &bar;
    Script.Clear();
    // The failing undo shows one "Undo Error" box with the error text. The document picture, the
    // undo switch, the hidden bar and the menu must all be as before.
    d.Undo();
    Ui.Progress = nullptr;
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Title, "Undo Error");
    EXPECT_EQ(Script.Shown[0].Text, "Device I/O error");
    EXPECT_EQ(DocumentPicture(f), was);
    EXPECT_FALSE(d.SwitchUndoOff);
    EXPECT_FALSE(bar.Visible);
    EXPECT_EQ(Menu.back().Caption, "Undo [Cut]");
    ExpectOwnership();
    // With the fault gone, the same Undo succeeds and marks the document changed.
    d.Undo();
    EXPECT_EQ(Samples(d, 1), Ramp(1000));
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_TRUE(d.DataChanged);
    ExpectOwnership();

    d.WaveDataDelete(201, 1, 100, "", false);
    d.WaveDataDelete(401, 1, 100, "Cut", true);
    {
        // Inside a caller's checkpoint the failing undo cannot be put back. The newest step stays
        // undone and the older open step is dropped, leaving an empty history.
        FileMemoClass::Checkpoint outer(d);
        Ui.Progress = &bar;
        d.Undo();
        Ui.Progress = nullptr;
    }
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(Menu.back().Caption, "Undo [Nothing]");
    EXPECT_EQ(Samples(d, 1), Cut(Ramp(1000), 201, 100)) << "the newest step was undone, the older one dropped";
    ExpectOwnership();
    // The document goes on working.
    d.WaveDataDelete(1, 1, 10, "Cut", true);
    d.Undo();
    EXPECT_EQ(Samples(d, 1), Cut(Ramp(1000), 201, 100));
    ExpectOwnership();
}

// A command that stopped half way (its group never closed): the next Undo takes
// back what it did, and the group before stays.
TEST_F(Document, UnfinishedCommandIsUndoneByTheNextUndo) {
    int32_t f = NewDoc(2, Ramp(600), Ramp(600, 2000), 200);
    FileMemoClass& d = Doc(f);
    // A closed cut of 50 on both channels is the group that must survive.
    d.WaveDataDelete(1, 0, 50, "Cut", true);
    std::vector<int16_t> afterCut = Samples(d, 1);
    // A replace whose insert never came: two open delete steps.
    d.WaveDataDelete(100, 1, 30, "", false);
    d.WaveDataDelete(100, 2, 30, "", false);
    d.Undo();
    EXPECT_EQ(d.UndoCount(), 1);
    EXPECT_EQ(Samples(d, 1), afterCut);
    EXPECT_EQ(Menu.back().Caption, "Undo [Cut]");
    d.Undo();
    EXPECT_EQ(Samples(d, 1), Ramp(600));
    EXPECT_EQ(Samples(d, 2), Ramp(600, 2000));
    ExpectOwnership();
}

TEST_F(Document, EditsThatWouldPassTheLimitAreRefusedUnchanged) {
    int32_t f = NewDoc(1, Ramp(10));
    FileMemoClass& d = Doc(f);
    // A carrier claiming nearly 2^31 samples of silence: no samples are stored.
    BlockCarrBuffClass big, none;
    std::vector<int32_t> list(1, 0);
    // Builds 2147483642 silent samples in pieces of at most 2^30. The first piece has 1073741824
    // samples at WavePos 1, and the second holds the remaining 1073741818 from WavePos 1073741825.
    for (int32_t left = INT32_MAX - 5; left > 0;) {
        int32_t len = std::min(left, 1 << 30);
        int32_t b = BlockNew(len, BlkSilence);
        Blocks[b].WavePos = INT32_MAX - 5 - left + 1;
        list.push_back(b);
        left -= len;
    }
    big.BuffBlocksPutFresh(list);
    Script.Clear();
    // Adding 2147483642 samples to 10 would pass INT32_MAX, so the insert is refused with one
    // message and leaves no step.
    EXPECT_FALSE(d.WaveDataInsert(5, 1, big, none, "Paste", true));
    EXPECT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Samples(d, 1), Ramp(10));
    EXPECT_EQ(d.UndoCount(), 0);
    Script.Clear();
    // At 9 only 2 samples give way: 8 + 2147483642 is still too many, so it is refused unchanged.
    d.WaveDataReplace(9, 1, big, none, "Paste", true);
    EXPECT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Samples(d, 1), Ramp(10));
    // Replacing from the start fits: 10 samples give way to the carrier's.
    d.WaveDataReplace(1, 1, big, none, "Paste", true);
    EXPECT_EQ(d.LengthL(), INT32_MAX - 5);
    ExpectOwnership({&big});
}

// ---- reading ---------------------------------------------------------------------------------

TEST_F(Document, QuickBuffGetAndCollectBuffShapes) {
    // Read buffers are 1-based with slot 0 kept. QuickBuffGet takes a start and a count, and reads
    // positions before 1 or after the end as 0.
    int32_t f = NewDoc(2, Ramp(100), Ramp(100, 500), 30);
    FileMemoClass& d = Doc(f);
    std::vector<int16_t> l, r;
    d.QuickBuffGet(-2, 6, 2, l, r);   // positions before 1 stay zero
    EXPECT_EQ(l.size(), 0u) << "left untouched when not asked";
    // Positions −2..3 give three zeros and then 500, 501, 502.
    EXPECT_EQ(r, (std::vector<int16_t>{0, 0, 0, 0, 500, 501, 502}));
    d.QuickBuffGet(98, 5, 0, l, r);
    EXPECT_EQ(l, (std::vector<int16_t>{0, 98, 99, 100, 0, 0}));
    // WaveCollectBuff takes an inclusive range, so 29..32 gives four samples; the right ramp
    // starts at 500, so position 29 is 528.
    d.WaveCollectBuff(29, 32, 0, l, r);
    EXPECT_EQ(l, (std::vector<int16_t>{0, 29, 30, 31, 32}));
    EXPECT_EQ(r, (std::vector<int16_t>{0, 528, 529, 530, 531}));
    // The end of 500 is clamped to 100, and the right buffer keeps only slot 0 because channel 1
    // alone was asked.
    d.WaveCollectBuff(95, 500, 1, l, r);   // the range is kept inside the file
    EXPECT_EQ(l, (std::vector<int16_t>{0, 95, 96, 97, 98, 99, 100}));
    EXPECT_EQ(r, std::vector<int16_t>{0});
}

// StorageReset frees every block and empties the lengths and the history. It clears DataChanged
// but keeps the channel count.
TEST_F(Document, ResetReleasesEverythingButKeepsTheFormat) {
    int32_t f = NewDoc(2, Ramp(100), Ramp(100), 30);
    FileMemoClass& d = Doc(f);
    d.WaveDataDelete(1, 0, 10, "Cut", true);
    d.StorageReset();
    EXPECT_EQ(d.WavWaveINos, 0);
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(d.WavFmtChannel, 2);
    EXPECT_FALSE(d.DataChanged);
    for (int32_t b = 1; b <= BlocksCount(); ++b) EXPECT_EQ(Blocks[b].Kind, BlkFree);
}

// ---- floating bookmarks ---------------------------------------------------------------

struct MarkCase {
    const char* what;
    bool insert;
    int32_t pos, len;
    int32_t wantStart, wantEnd;   // 0, 0: removed
};

// F1 is a floating range at 100..200, R1 a fixed range at the same place, and F2 a floating flag
// at 900. Inserts before or at F1's start shift it, inserts inside stretch it, and inserts after
// it leave it. A delete inside shrinks it. A delete over either edge removes it: 90 for 21 covers
// 90..110, and 190 for 20 covers 190..209.
TEST_F(Document, FloatingBookmarksMoveWithTheAudioAndUndoPutsThemBack) {
    const MarkCase cases[] = {
        {"insert inside", true, 150, 50, 100, 250},
        {"insert at its start", true, 100, 50, 150, 250},
        {"insert after it", true, 201, 50, 100, 200},
        {"insert before it", true, 10, 50, 150, 250},
        {"delete inside", false, 150, 10, 100, 190},
        {"delete over its start", false, 90, 21, 0, 0},
        {"delete over its end", false, 190, 20, 0, 0},
        {"delete after it", false, 201, 100, 100, 200},
        {"delete before it", false, 1, 50, 50, 150},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t f = NewDoc(1, Ramp(1000), {}, 300);
        BookmarkSet& bm = FileRecords[f].Bookmarks;
        bm.Items.resize(4);
        bm.Items[1] = {"F1", "", PointKind::Range, 100, 200, 1, 100, 0};
        bm.Items[2] = {"R1", "", PointKind::Range, 100, 200, 0, 100, 0};     // fixed
        bm.Items[3] = {"F2", "", PointKind::Flag, 900, 900, 1, 100, 0};
        bm.Count = 3;
        FileMemoClass& d = Doc(f);
        int32_t shift = c.insert ? c.len : -c.len;
        if (c.insert) {
            BlockCarrBuffClass l = Carrier(Ramp(c.len)), r;
            d.WaveDataInsert(c.pos, 1, l, r, "Paste", true);
        } else {
            d.WaveDataDelete(c.pos, 1, c.len, "Cut", true);
        }
        // A wanted start of 0 marks a case where F1 is removed, leaving two bookmarks with R1
        // first.
        bool removed = c.wantStart == 0;
        ASSERT_EQ(bm.Count, removed ? 2 : 3);
        ASSERT_EQ(static_cast<int32_t>(bm.Items.size()), bm.Count + 1);
        int32_t fixed = removed ? 1 : 2;
        EXPECT_EQ(bm.Items[fixed].Name, "R1");
        EXPECT_EQ(bm.Items[fixed].StartPos, 100);
        EXPECT_EQ(bm.Items[fixed].EndPos, 200);
        // F2, the last entry either way, moves by the inserted or deleted length.
        EXPECT_EQ(bm.Items[bm.Count].StartPos, 900 + shift) << "the later one moves";
        if (!removed) {
            EXPECT_EQ(bm.Items[1].StartPos, c.wantStart);
            EXPECT_EQ(bm.Items[1].EndPos, c.wantEnd);
        } else {
            // The step saved the removed bookmark, so Undo can bring it back.
            EXPECT_EQ(d.UndoSteps()[1].SavedBookmarks.Count, 1);
        }
        EXPECT_EQ(d.UndoSteps()[1].BookmarksSaved, 1);
        // After Undo all three are back at their old positions; a removed one comes back last.
        d.Undo();
        ASSERT_EQ(bm.Count, 3);
        std::vector<std::string> names;
        for (int32_t i = 1; i <= 3; ++i) names.push_back(bm.Items[i].Name);
        // A removed one comes back at the end of the list, with its old positions.
        EXPECT_EQ(names, removed ? (std::vector<std::string>{"R1", "F2", "F1"})
                                 : (std::vector<std::string>{"F1", "R1", "F2"}));
        for (int32_t i = 1; i <= 3; ++i) {
            const BookmarkInfo& m = bm.Items[i];
            EXPECT_EQ(m.StartPos, m.Name == "F2" ? 900 : 100) << m.Name;
            EXPECT_EQ(m.EndPos, m.Name == "F2" ? 900 : 200) << m.Name;
        }
        FileRecordsReset();
    }
}

// A floating range at 500..600 stays put for a replace and for one-channel edits. Only the
// both-channel insert with the undo option off moves it, by 20. With SwitchUndoOff set, even a
// both-channel insert leaves it.
TEST_F(Document, BookmarksStayForReplaceOneChannelEditsAndUndoOff) {
    int32_t f = NewDoc(2, Ramp(1000), Ramp(1000), 300);
    BookmarkSet& bm = FileRecords[f].Bookmarks;
    bm.Items.resize(2);
    bm.Items[1] = {"F1", "", PointKind::Range, 500, 600, 1, 100, 0};
    bm.Count = 1;
    FileMemoClass& d = Doc(f);
    BlockCarrBuffClass l = Carrier(Ramp(20)), r = Carrier(Ramp(20));
    d.WaveDataReplace(400, 0, l, r, "Amplify", true);
    d.WaveDataInsert(10, 1, l, r, "Left only", true);
    d.WaveDataDelete(10, 2, 30, "Right only", true);
    UndoOptionON = false;   // nothing recorded: readers fill documents this way
    d.WaveDataInsert(10, 0, l, r, "Paste", true);
    EXPECT_EQ(bm.Items[1].StartPos, 520) << "only the last edit moved it";
    d.SwitchUndoOff = true;
    d.WaveDataInsert(10, 0, l, r, "", false);
    d.SwitchUndoOff = false;
    EXPECT_EQ(bm.Items[1].StartPos, 520);
    UndoOptionON = true;
}

// ---- collecting ranges ---------------------------------------------------------------------

class Collect : public Document {
protected:
    // A document of seven blocks of 100 samples, one of each kind, in this order:
    // memory, memory and file, block file, original file (mono), silence,
    // original file (stereo, left of a pair), memory. Values are their positions.
    void SetUp() override {
        Document::SetUp();
        std::vector<int16_t> mono = Ramp(100, 301), stereo;
        for (int i = 0; i < 100; ++i) {
            stereo.push_back(static_cast<int16_t>(501 + i));
            stereo.push_back(static_cast<int16_t>(-1 - i));
        }
        // A free slot is reused by the next file added: give each its block at once.
        int32_t monoSlot = OrgFileAdd(UserFile("mono.raw", "xx" + Le16(mono)), 1, 16);
        // The mono file starts with two filler bytes, so its block starts at byte 3 and is
        // numbered from 301.
        int32_t b4 = OrgBlock(monoSlot, 100, 3, 301);
        int32_t stereoSlot = OrgFileAdd(UserFile("stereo.raw", Le16(stereo)), 2, 16);
        std::vector<int32_t> list(1, 0);
        list.push_back(MemBlock(Ramp(100, 1), 1));
        int32_t b2 = MemBlock(Ramp(100, 101), 101);
        BlockWriteToFile(b2);
        list.push_back(b2);
        int32_t b3 = MemBlock(Ramp(100, 201), 201);
        BlockWriteToFile(b3);
        BlockSpillToFile(b3);
        list.push_back(b3);
        list.push_back(b4);
        int32_t b5 = BlockNew(100, BlkSilence);
        Blocks[b5].WavePos = 401;
        list.push_back(b5);
        // In the interleaved stereo file the left samples start at byte 1 and the right at byte 3,
        // and the pair links the two blocks.
        int32_t sl = OrgBlock(stereoSlot, 100, 1, 501), sr = OrgBlock(stereoSlot, 100, 3, 1);
        OrgBlockPairAdd(sl, sr);
        list.push_back(sl);
        list.push_back(MemBlock(Ramp(100, 601), 601));
        BlockCarrBuffClass left;
        left.BuffBlocksPutFresh(list);
        std::vector<int32_t> rlist{0, sr};
        BlockCarrBuffClass right;
        right.BuffBlocksPutFresh(rlist);
        // Growing the right carrier to 700 fills positions 101..700 with zeros.
        right.ReDimSize(700);
        File = NewDoc(2, {}, {});
        // The filling insert is made with undo switched off, so tests start with an empty history.
        Doc(File).SwitchUndoOff = true;
        Doc(File).WaveDataInsert(1, 0, left, right, "", false);
        Doc(File).SwitchUndoOff = false;
        for (int i = 1; i <= 700; ++i) Want.push_back(static_cast<int16_t>(i >= 401 && i <= 500 ? 0 : i));
        for (int i = 1; i <= 700; ++i) WantR.push_back(static_cast<int16_t>(i <= 100 ? -i : 0));
    }
    static std::vector<int16_t> Part(const std::vector<int16_t>& v, int32_t from, int32_t to) {
        return std::vector<int16_t>(v.begin() + (from - 1), v.begin() + to);
    }
    int32_t File = 0;
    std::vector<int16_t> Want, WantR;
};

TEST_F(Collect, EveryBlockKindReadsBackInPlace) {
    std::vector<int32_t> kinds;
    // Sorted kinds show that all seven blocks are in the list and of the expected mix before
    // reading.
    for (int32_t i = 1; i <= Doc(File).BlockCountL(); ++i) kinds.push_back(static_cast<int32_t>(Blocks[Doc(File).BlockListL()[i]].Kind));
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 2, 3, 4, 4, 5}));
    EXPECT_EQ(Samples(Doc(File), 1), Want);
    EXPECT_EQ(Samples(Doc(File), 2), WantR);
    EXPECT_EQ(Doc(File).WaveL(550), 550);
    EXPECT_EQ(Doc(File).WaveR(50), -50);
}

struct RangeCase {
    int32_t from, to;
};

TEST_F(Collect, RangesOverEveryKindPlainAndForPlay) {
    // The ranges cross every block kind, a single sample at the end, and two that run out of the
    // file: −5..20 reads 1..20 and 690..900 reads 690..700.
    const RangeCase cases[] = {{1, 700}, {150, 160}, {250, 650}, {301, 400}, {401, 500}, {95, 505}, {700, 700},
                               {-5, 20}, {690, 900}};
    for (bool forPlay : {false, true}) {
        for (const RangeCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + (forPlay ? " for play" : ""));
            FileMemoClass& d = Doc(File);
            BlockCarrBuffClass l, r;
            if (forPlay) d.WaveCollectData_ForPlay(c.from, c.to, 0, l, r);
            else d.WaveCollectData(c.from, c.to, 0, l, r);
            int32_t from = std::max(c.from, 1), to = std::min(c.to, 700);
            EXPECT_EQ(Carried(l), Part(Want, from, to));
            EXPECT_EQ(Carried(r), Part(WantR, from, to));
            // A play range must come only from file-resident blocks, so turning them into a file
            // list reports nothing.
            if (forPlay) {
                for (const BlockCarrBuffClass* buf : {&l, &r})
                    for (int32_t i = 1; i <= buf->BlockCount(); ++i)
                        EXPECT_NE(Blocks[buf->BlockList[i]].Kind, BlkMemory) << "not in a file";
                std::vector<int32_t> list;
                Script.Clear();
                BlocksToFileList(l.BlockList.WithSlotZero(), list);
                EXPECT_TRUE(Script.Messages().empty());
            }
            ExpectOwnership({&l, &r});
        }
    }
    // The document's own blocks the play range came from are file-resident too.
    for (int32_t i = 1; i <= Doc(File).BlockCountL(); ++i)
        EXPECT_NE(Blocks[Doc(File).BlockListL()[i]].Kind, BlkMemory);
    EXPECT_EQ(Samples(Doc(File), 1), Want);
}

// Cutting inside a block of the opened file or a silence block reads nothing:
// the parts are ranges of the same file (or silences) again.
TEST_F(Collect, EditsInsideFileAndSilenceBlocksStayInPlace) {
    FileMemoClass& d = Doc(File);
    int64_t memory = MemoryInUse;
    d.WaveDataDelete(321, 0, 10, "Cut", true);     // inside the mono file block
    d.WaveDataDelete(441, 0, 10, "Cut", true);     // inside the silence
    d.WaveDataDelete(531, 0, 10, "Cut", true);     // inside the stereo pair
    EXPECT_EQ(MemoryInUse, memory);
    int org = 0, silence = 0;
    for (int32_t i = 1; i <= d.BlockCountL(); ++i) {
        org += Blocks[d.BlockListL()[i]].Kind == BlkOrgFile;
        silence += Blocks[d.BlockListL()[i]].Kind == BlkSilence;
    }
    EXPECT_EQ(org, 4);
    EXPECT_EQ(silence, 2);
    std::vector<int16_t> want = Want;
    for (int32_t p : {321, 441, 531}) want.erase(want.begin() + (p - 1), want.begin() + (p + 9));
    EXPECT_EQ(Samples(d, 1), want);
    // Three Undos take back the three cuts and restore both channels.
    d.Undo();
    d.Undo();
    d.Undo();
    EXPECT_EQ(Samples(d, 1), Want);
    EXPECT_EQ(Samples(d, 2), WantR);
    ExpectOwnership();
}

TEST_F(Collect, OneChannelAndEmptyDocuments) {
    BlockCarrBuffClass l, r;
    // Collecting the right channel alone leaves the left carrier empty.
    Doc(File).WaveCollectData(600, 610, 2, l, r);
    EXPECT_EQ(l.WaveINos, 0);
    EXPECT_EQ(Carried(r), Part(WantR, 600, 610));
    struct Bar : IProgressBar {
        bool Visible = false;
        std::vector<float> Seen;
        int32_t Color = 0;
        bool MakeVisible() override { return Visible; }
        void MakeVisible(bool v) override { Visible = v; }
        int32_t ProgressBarColor() override { return Color; }
        void ProgressBarColor(int32_t c) override { Color = c; }
        void CurrentProgress(float f) override { Seen.push_back(f); }
        float CurrentProgress() override { return Seen.empty() ? 0 : Seen.back(); }
    } bar;
    Ui.Progress = &bar;
    // The progress bar is coloured and left hidden after collecting both channels. It ends at 1.0,
    // with the left channel reaching 0.5 at the eighth report.
    Doc(File).WaveCollectData(1, 700, 0, l, r);
    EXPECT_EQ(bar.Color, 25600);
    EXPECT_FALSE(bar.Visible);
    EXPECT_FLOAT_EQ(bar.Seen.back(), 1.0f);
    EXPECT_NEAR(bar.Seen[7], 0.5f, 1e-6) << "the left channel fills the first half";
    // After a reset the document is empty, so collecting 1..10 gives two empty carriers and leaves
    // the bar hidden.
    Doc(File).StorageReset();
    bar.Seen.clear();
    Doc(File).WaveCollectData(1, 10, 0, l, r);
    Ui.Progress = nullptr;
    EXPECT_EQ(l.WaveINos, 0);
    EXPECT_EQ(r.WaveINos, 0);
    EXPECT_FALSE(bar.Visible);
}

} // namespace
