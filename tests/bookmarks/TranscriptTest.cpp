// The transcripts as text: entries in time order with their bold reversal
// line, the cluster summary, and transcript files that load back with their
// bookmarks (read by an outside RTF reader too).
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "bookmarks/core/TranscriptFileMod.h"
#include "bookmarks/core/TranscriptMod.h"
#include "formats/OpenSaveBookClass.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/storage/DocTestSupport.h"
#include "tests/support/MarkedText.h"
#include <gtest/gtest.h>

using namespace zv;
using zvtest::Marked;

namespace {

std::string QuickEntry(const std::string& f, const std::string& r, const std::string& from, const std::string& to) {
    return f + "\r\n*" + r + "\r\n*Time: " + from + " - " + to + "\r\n\r\n";
}

} // namespace

TEST(Transcript, QuickEntriesGoInTimeOrderWithTheReversalInBold) {
    RichTextDoc d;
    AddQuickEntry(d, "fwd 9", "rev 9", "Time: 09 - 10", 9);
    EXPECT_EQ(Marked(d), QuickEntry("fwd 9", "rev 9", "09", "10")) << "an empty transcript: the four lines at 0";
    AddQuickEntry(d, "fwd 5", "rev 5", "Time: 05 - 06", 5);
    AddQuickEntry(d, " ", "", "", 7);   // between 5 and 9; blanks are marked
    AddQuickEntry(d, "fwd 20", "rev 20", "Time: 20 - 21", 20);
    AddQuickEntry(d, "fwd 1", "rev 1", "Time: 01 - 02", 1);
    EXPECT_EQ(Marked(d), QuickEntry("fwd 1", "rev 1", "01", "02") + QuickEntry("fwd 5", "rev 5", "05", "06") +
                             "[not written]\r\n*[not written]\r\n*Time: [Failed]\r\n\r\n" +
                             QuickEntry("fwd 9", "rev 9", "09", "10") + QuickEntry("fwd 20", "rev 20", "20", "21"));

    // A text without time lines takes new entries at the top.
    RichTextDoc notes;
    notes.SetText("notes\r\nmore");
    AddQuickEntry(notes, "f", "r", "Time: 03 - 04", 3);
    EXPECT_EQ(notes.Text(), "f\r\nr\r\nTime: 03 - 04\r\n\r\nnotes\r\nmore");
}

TEST(Transcript, DumpEntriesGoInReversalOrder) {
    RichTextDoc d;
    for (float t : {30.f, 10.f, 20.f}) {
        const std::string n = std::to_string(int(t));
        AddDumpEntry(d, {"F" + n + ": fw", "R" + n + ": ", "rev " + n, "F = 01 to 02", "R = " + n + " to 40", t});
    }
    AddDumpEntry(d, {"", "", "", "", "R = 25 to 26", 25});   // only a reversal, with nothing written
    EXPECT_EQ(Marked(d), "F10: fw\r\nR10: *rev 10\r\n*F = 01 to 02, R = 10 to 40\r\n\r\n"
                         "F20: fw\r\nR20: *rev 20\r\n*F = 01 to 02, R = 20 to 40\r\n\r\n"
                         "[not written]\r\n??: *[not written]\r\n*, R = 25 to 26\r\n\r\n"
                         "F30: fw\r\nR30: *rev 30\r\n*F = 01 to 02, R = 30 to 40\r\n\r\n");
}

TEST(Transcript, ClustersListTheReversalsInTimeOrderWithABlankLineAtEachLongGap) {
    RichTextDoc d;
    for (int t : {20, 4, 2, 6}) AddQuickEntry(d, "f", "L" + std::to_string(t), "Time: " + std::to_string(t) + " - 30", float(t));
    ASSERT_TRUE(AppendClusters(d, TranscriptKind::Quick));
    EXPECT_EQ(Marked(d).substr(Marked(d).find("\r\nClusters")),
              "\r\nClusters: (1 reversal every 06.00 seconds)\r\n02: *L2*\r\n04: *L4*\r\n06: *L6*\r\n\r\n20: *L20*\r\n");
    // Summaries are not entries: a second press appends the same again.
    const std::string once = d.Text();
    ASSERT_TRUE(AppendClusters(d, TranscriptKind::Quick));
    EXPECT_EQ(d.Text(), once + once.substr(once.find("\r\nClusters")));

    struct Case {
        const char* Name;
        std::string Text;
        TranscriptKind Kind;
        std::string Appended;   // "" when nothing is appended
    };
    const Case cases[] = {
        {"equal gaps", "a\r\nTime: 02 - 3\r\nb\r\nTime: 04 - 5\r\nc\r\nTime: 06 - 7", TranscriptKind::Quick,
         "\r\nClusters: (1 reversal every 02.00 seconds)\r\n02: a\r\n04: b\r\n06: c\r\n"},
        {"one entry", "a\r\nTime: 02 - 3", TranscriptKind::Quick, ""},
        {"failed times", "a\r\nTime: [Failed]\r\nb\r\nTime: [Failed]", TranscriptKind::Quick, ""},
        {"empty", "", TranscriptKind::Quick, ""},
        {"dump entries", "F1: x\r\nR1: one\r\nF = 01 to 02, R = 10 to 11\r\nF2: y\r\nnoname\r\nF = 01 to 02, R = 01:00 to 1",
         TranscriptKind::Dump, "\r\nClusters: (1 reversal every 50.00 seconds)\r\n10: one\r\n01:00: \r\n"},
    };
    for (const Case& c : cases) {
        RichTextDoc t;
        t.SetText(c.Text);
        EXPECT_EQ(AppendClusters(t, c.Kind), !c.Appended.empty()) << c.Name;
        EXPECT_EQ(t.Text(), c.Text + c.Appended) << c.Name;
    }
}

class TranscriptFiles : public zvtest::DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        Folder = zvtest::FreshFolder("transcripts");
        File = NewDoc(1, std::vector<int16_t>(8000, 0));
        Rec().FileName = "song.wav";
        Rec().FilePath = Folder + "/song.wav";
        BookmarkSet& s = Rec().Bookmarks;
        s.Items.resize(1);
        s.Items.push_back({"F1", "hello/olleh", PointKind::Range, 100, 900});
        s.Items.push_back({"R2", "   ", PointKind::Flag, 4000, 4000});
        s.Count = 2;
        s.Changed = true;
        AddQuickEntry(Box, "hello", "olleh", "Time: 00.01 - 00.11", 0.01f);
    }
    FileRecord& Rec() { return FileRecords[static_cast<size_t>(File)]; }
    int32_t File = 0;
    std::string Folder;
    RichTextDoc Box;
};

TEST_F(TranscriptFiles, SavedTranscriptsLoadBackWithTheirBookmarks) {
    for (const char* name : {"t.rtf", "T.TXT"}) {
        SCOPED_TRACE(name);
        const std::string path = Folder + "/" + name;
        Rec().Bookmarks.Changed = true;
        ASSERT_TRUE(SaveTranscriptFile(path, Box, File));
        EXPECT_FALSE(Rec().Bookmarks.Changed);
        EXPECT_TRUE(FileExists(Folder + "/song.KvBok"));
        EXPECT_TRUE(FileExists(Folder + "/song.bok"));

        // Into a file without bookmarks: the same transcript and bookmarks.
        BookmarkSet saved = Rec().Bookmarks;
        Rec().Bookmarks = BookmarkSet{};
        RichTextDoc box;
        int refills = 0;
        EXPECT_EQ(LoadTranscriptFile(path, box, File, &BookmarkSet::QtTranscript, [&] {
                      ++refills;
                      box.SetRtf(Rec().Bookmarks.QtTranscript);
                  }),
                  TranscriptLoadResult::Loaded);
        EXPECT_EQ(refills, 1);
        EXPECT_EQ(box.Text(), Box.Text());
        EXPECT_EQ(Marked(box), name[0] == 't' ? Marked(Box) : Box.Text()) << "plain text loses the bold";
        const BookmarkSet& got = Rec().Bookmarks;
        ASSERT_EQ(got.Count, 2);
        EXPECT_EQ(got.Items[1].Name, "F1");
        EXPECT_EQ(got.Items[1].Remark, "hello/olleh");
        EXPECT_EQ(got.Items[1].PointKind, PointKind::Range);
        EXPECT_EQ(got.Items[2].Remark, "") << "a blank remark is not written";
        EXPECT_EQ(got.Items[2].PointKind, PointKind::Flag);
        EXPECT_EQ(got.Items[2].StartPos, 4000);
        EXPECT_TRUE(got.Changed);
        Rec().Bookmarks = saved;
    }
    EXPECT_TRUE(Script.Messages().empty()) << Script.Messages()[0];
}

// An outside reader sees the same lines in the saved .rtf.
TEST_F(TranscriptFiles, AnOutsideReaderReadsTheSavedRtf) {
    if (!zvtest::HaveProgram("unrtf")) GTEST_SKIP() << "unrtf is not installed";
    const std::string path = Folder + "/t.rtf";
    ASSERT_TRUE(SaveTranscriptFile(path, Box, File));
    ProcessResult p = RunProcess({"unrtf", "--nopict", "--text", path});
    ASSERT_EQ(p.ExitStatus, 0) << p.Output;
    std::string text = Cp1252ToUtf8(p.Output.substr(p.Output.find("-----------------\n") + 18));
    std::string ours = TranscriptFileContent(Box, Rec().Bookmarks).Text();
    for (std::string* s : {&text, &ours}) {
        std::string t;
        for (char c : *s)
            if (c != '\r') t += c;
        while (!t.empty() && t.back() == '\n') t.pop_back();
        *s = t;
    }
    EXPECT_EQ(text, ours);
}

// Names and remarks are written on one line each in the file's bookmark
// list: a line break in them (from a bookmark file made elsewhere) cannot
// add bookmarks of its own, or change others, when the file is loaded.
TEST_F(TranscriptFiles, LineBreaksInNamesAndRemarksAddNoBookmarks) {
    BookmarkSet& s = Rec().Bookmarks;
    s.Items[1].Name = "F1\r\nMark2-Samples=1~2";
    s.Items[2].Remark = "fwd\r\nMark3-Name=planted\r\nMark3-Samples=10~20\nTotal Nos=3";
    const std::string path = Folder + "/t.txt";
    ASSERT_TRUE(SaveTranscriptFile(path, Box, File));
    Rec().Bookmarks = BookmarkSet{};
    RichTextDoc box;
    EXPECT_EQ(LoadTranscriptFile(path, box, File, &BookmarkSet::QtTranscript, {}), TranscriptLoadResult::Loaded);
    const BookmarkSet& got = Rec().Bookmarks;
    ASSERT_EQ(got.Count, 2);
    EXPECT_EQ(got.Items[1].Name, "F1  Mark2-Samples=1~2");
    EXPECT_EQ(got.Items[2].Name, "R2");
    EXPECT_EQ(got.Items[2].StartPos, 4000);
    EXPECT_EQ(got.Items[2].Remark, "fwd  Mark3-Name=planted  Mark3-Samples=10~20 Total Nos=3");
}

// A transcript file larger than a transcript can be is refused with a
// message that says so, before it is read; one at the limit loads.
TEST_F(TranscriptFiles, ATranscriptBeyondTheLimitIsRefusedBeforeItIsRead) {
    const std::string block = "***BookmarkForLoadingStart***\r\n[Bookmarks]\r\nTotal Nos=1\r\nMark1-Name=R1\r\n"
                              "Mark1-Samples=5~9\r\n***BookmarkForLoadingEnd***\r\n";
    // Lines of 70 x's and a line break, then the block: 'bytes' in all.
    auto sized = [&](int64_t bytes) {
        std::string text(static_cast<size_t>(bytes) - block.size(), 'x');
        for (size_t i = 70; i < text.size(); i += 72) {
            text[i - 2] = '\r';
            text[i - 1] = '\n';
        }
        return text + block;
    };
    const std::string big = zvtest::WriteBytes(Folder + "/big.txt", sized(TranscriptMaxBytes + 1));
    Rec().Bookmarks.Changed = false;
    RichTextDoc box;
    box.SetText("as it was");
    EXPECT_EQ(LoadTranscriptFile(big, box, File, &BookmarkSet::QtTranscript, {}), TranscriptLoadResult::Refused);
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0], "This transcript file is too large to load:\r\n" + big +
                                        "\r\nIt holds 4.1 MB; a transcript file may hold up to 4.0 MB.");
    EXPECT_EQ(Script.Shown[0].Title, "Load Transcripts Error");
    EXPECT_EQ(box.Text(), "as it was");
    EXPECT_EQ(Rec().Bookmarks.Count, 2);
    EXPECT_FALSE(Rec().Bookmarks.Changed);

    const std::string most = zvtest::WriteBytes(Folder + "/most.txt", sized(TranscriptMaxBytes));
    Rec().Bookmarks = BookmarkSet{};
    EXPECT_EQ(LoadTranscriptFile(most, box, File, &BookmarkSet::QtTranscript, {}), TranscriptLoadResult::Loaded);
    EXPECT_EQ(Rec().Bookmarks.Count, 1);
    EXPECT_EQ(box.Text().substr(0, 4), "xxxx");
}

TEST_F(TranscriptFiles, RefusedNamesMissingMarkersAndNeverSavedFiles) {
    // Another extension: the message, and nothing written or cleared.
    EXPECT_FALSE(SaveTranscriptFile(Folder + "/a.doc", Box, File));
    EXPECT_EQ(Script.Messages().back(), "Please select a rich text file (rtf) or a text file (txt)");
    EXPECT_FALSE(FileExists(Folder + "/song.bok"));
    EXPECT_TRUE(Rec().Bookmarks.Changed);
    RichTextDoc box;
    EXPECT_EQ(LoadTranscriptFile(Folder + "/a.doc", box, File, &BookmarkSet::QtTranscript, {}),
              TranscriptLoadResult::Refused);

    // A plain file without markers is a transcript without bookmarks.
    zvtest::WriteBytes(Folder + "/plain.txt", "just\nnotes\n");
    Rec().Bookmarks.Changed = false;
    EXPECT_EQ(LoadTranscriptFile(Folder + "/plain.txt", box, File, &BookmarkSet::QtTranscript, {}),
              TranscriptLoadResult::NoStartMarker);
    EXPECT_EQ(box.Text(), "just\r\nnotes\r\n");
    EXPECT_EQ(Rec().Bookmarks.Count, 2);
    EXPECT_FALSE(Rec().Bookmarks.Changed);
    EXPECT_NE(Script.Messages().back().find("***BookmarkForLoadingStart*** is not found"), std::string::npos);

    // A start marker without an end: the transcript is taken, the bookmarks stay.
    zvtest::WriteBytes(Folder + "/half.txt", "text\r\n***BookmarkForLoadingStart***\r\n[Bookmarks]\r\nTotal Nos=1\r\n");
    EXPECT_EQ(LoadTranscriptFile(Folder + "/half.txt", box, File, &BookmarkSet::DumpTranscript, {}),
              TranscriptLoadResult::NoEndMarker);
    EXPECT_EQ(box.Text(), "text\r\n");
    EXPECT_EQ(Rec().Bookmarks.Count, 2);

    // A count that claims more records than there are reads those there are;
    // LF-only line breaks count as breaks.
    Rec().Bookmarks = BookmarkSet{};
    zvtest::WriteBytes(Folder + "/lf.txt", "t\n***BookmarkForLoadingStart***\n[Bookmarks]\nTotal Nos=99999999\n"
                                           "Mark1-Name=R1\nMark1-Samples=5~9\n***BookmarkForLoadingEnd***\n");
    EXPECT_EQ(LoadTranscriptFile(Folder + "/lf.txt", box, File, &BookmarkSet::QtTranscript, {}),
              TranscriptLoadResult::Loaded);
    ASSERT_EQ(Rec().Bookmarks.Count, 1);
    EXPECT_EQ(Rec().Bookmarks.Items[1].EndPos, 9);

    // A file never saved gets no bookmark file and stays changed.
    Rec().FileName = "_new";
    Rec().FilePath = Folder + "/_new";
    Rec().Bookmarks.Changed = true;
    ASSERT_TRUE(SaveTranscriptFile(Folder + "/n.rtf", Box, File));
    EXPECT_TRUE(FileExists(Folder + "/n.rtf"));
    EXPECT_FALSE(FileExists(Folder + "/_bok"));
    EXPECT_FALSE(FileExists(Folder + "/_new.bok"));
    EXPECT_TRUE(Rec().Bookmarks.Changed);

    // A transcript that cannot be written: its message, still changed.
    EXPECT_FALSE(SaveTranscriptFile(Folder + "/no/such/folder/x.rtf", Box, File));
    EXPECT_EQ(Script.Shown.back().Title, "Save Transcripts Error");
    EXPECT_TRUE(zvtest::FilesIn(RunDir).empty()) << "no list file is left behind";
}
