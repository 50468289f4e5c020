// The save-bookmarked-parts window: the regions between bookmarks, its lists
// and proposals, the browse rules and what it answers.
#include "tests/bookmarks/ui/BookmarkTestSupport.h"
#include "tests/support/ProgramRun.h"
#include <QMenu>
#include <filesystem>

using namespace zv;
using namespace zvtest;

namespace {

// Marks are start and end samples. Regions are pairs of 1-based bookmark numbers, with -1 standing
// for the file's start or end.
struct RegionCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> marks;   // in the file's list order
    std::vector<std::pair<int32_t, int32_t>> regions; // bookmark numbers, -1 the file's ends
};

// Items are pushed after the set's default contents and Count is set to the number of marks, so
// the marks are read back from index 1.
BookmarkSet SetOf(const std::vector<std::pair<int32_t, int32_t>>& marks) {
    BookmarkSet s;
    for (auto [a, b] : marks) {
        BookmarkInfo m;
        m.StartPos = a;
        m.EndPos = b;
        s.Items.push_back(m);
    }
    s.Count = static_cast<int32_t>(marks.size());
    return s;
}

class SavePartsWindow : public BookmarkWindows {
protected:
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        No = OpenTake(1, "Talk.WAV");   // 8000 samples
    }
    static std::vector<std::string> Lines(const QListWidget* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
        return out;
    }
    int32_t No = 0;
};

} // namespace

// In a file of 10000 samples, each bookmark gets a region up to the next bookmark that starts
// after its end. For example, in "one inside another", both 1 (100-3000) and 2 (500-800) lead to
// 3, which starts at 5000. A bookmark starting at sample 1 leaves no leading region, and one
// ending at 10000 leaves no trailing region.
TEST(BookmarkRegions, FoundInStartOrderOnePerBookmark) {
    const RegionCase cases[] = {
        {"three apart", {{1000, 2000}, {5000, 6000}, {9000, 9500}}, {{-1, 1}, {1, 2}, {2, 3}, {3, -1}}},
        {"first at sample 1", {{1, 2000}, {5000, 6000}, {9000, 9500}}, {{1, 2}, {2, 3}, {3, -1}}},
        {"last at the end", {{1000, 2000}, {5000, 6000}, {9000, 10000}}, {{-1, 1}, {1, 2}, {2, 3}}},
        {"one inside another", {{100, 3000}, {500, 800}, {5000, 6000}}, {{-1, 1}, {1, 3}, {2, 3}, {3, -1}}},
        {"out of order", {{5000, 6000}, {1000, 2000}}, {{-1, 2}, {2, 1}, {1, -1}}},
        {"a flag at sample 1", {{1, 1}}, {{1, -1}}},
        {"none", {}, {}},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> from, to;
        // The output vectors are filled from index 1, with slot 0 unused, which is why they hold
        // one more entry than there are regions.
        const int32_t n = FindRegionsBetweenBookmarks(SetOf(c.marks), 10000, from, to);
        ASSERT_EQ(n, static_cast<int32_t>(c.regions.size()));
        ASSERT_EQ(from.size(), c.regions.size() + 1);
        for (size_t i = 0; i < c.regions.size(); ++i)
            EXPECT_EQ(std::make_pair(from[i + 1], to[i + 1]), c.regions[i]) << i + 1;
    }
}

// The filter number decides the extension. "talk" gets ".snd" under filter 5 and ".mp3" under
// filter 3, "talk.raw" keeps its name under 5, and "talk.mp3" under 2 gets ".wav" appended.
TEST(BookmarkRegions, TheBrowseFilterGivesTheNameItsExtension) {
    const struct {
        const char* name;
        int filter;
        const char* out;
    } cases[] = {{"talk.au", 4, "talk.au"}, {"talk", 5, "talk.snd"}, {"talk.raw", 5, "talk.raw"},
                 {"talk.mp3", 2, "talk.mp3.wav"}, {"talk.txt", 1, "talk.txt.wav"}, {"talk.MP3", 6, "talk.MP3"},
                 {"talk", 3, "talk.mp3"}};
    for (const auto& c : cases) EXPECT_EQ(NameForAudioFilter(c.name, c.filter), c.out) << c.name << " " << c.filter;
}

TEST_F(SavePartsWindow, ListsBookmarksTickedAndRegionsNamedAndProposesAName) {
    // B is stored before A, so the bookmark list keeps that stored order while the region list
    // follows start order.
    Put(Set(No), {Mark("B", 5000, 6000), Mark("A", 1000, 2000)});
    BokMrkSavFrm f;
    f.UpdateForm();
    f.show();
    EXPECT_EQ(f.windowTitle().toStdString(), " Save bookmarked parts");
    EXPECT_EQ(Text(f.FileNmTxt), Home + "/Talk_Bookmark.wav");
    EXPECT_EQ(Lines(f.BokMrkLst), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(f.BokMrkLst->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Lines(f.RegionLst), (std::vector<std::string>{"Start --> A", "A --> B", "B --> End"}));
    EXPECT_EQ(f.RegionLst->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(f.PrefixLbl[0]->isVisibleTo(&f));
    EXPECT_FALSE(f.FileNmLbl[0]->isVisibleTo(&f));
    // Save option 1 shows the file-name labels in place of the prefix labels.
    Click(f.SaveOpn[1]);
    EXPECT_TRUE(f.FileNmLbl[0]->isVisibleTo(&f));
    EXPECT_FALSE(f.PrefixLbl[2]->isVisibleTo(&f));
    // After these two presses no bookmark is ticked and every region is, as the answers checked
    // below show.
    Click(f.SelectBtn[2]);
    Click(f.SelectBtn[1]);
    std::vector<bool> marks, regions;
    std::vector<int32_t> from, to;
    int32_t n = 0;
    f.GetSelectedParts(marks, regions, from, to, n);
    EXPECT_EQ(marks, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(regions, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(n, 3);
    // Slot 0 is unused. Region 1 ("Start --> A") starts at -1 (the file start), region 2 at
    // bookmark 2 (A) and region 3 at bookmark 1 (B).
    EXPECT_EQ(from, (std::vector<int32_t>{0, -1, 2, 1}));

    // Browse with the Raw entry: the chosen name gets ".snd".
    Script.FileAnswers = {FileDialogResult{{Home + "/parts"}, 5}};
    Click(f.BrowseBtn);
    EXPECT_EQ(Text(f.FileNmTxt), Home + "/parts.snd");
    EXPECT_EQ(Script.Shown.back().Title, "Select a wave file name as a prefix name to save");
}

// For an unsaved "_new" file the proposed name is Home + "/Bookmark", without the "_Bookmark.wav"
// suffix.
TEST_F(SavePartsWindow, WithoutBookmarksTheListsSaySoAndStayDisabled) {
    Rec(No).FileName = "_new";
    Rec(No).FilePath = Home + "/_new";
    BokMrkSavFrm f;
    f.UpdateForm();
    f.show();
    EXPECT_EQ(Text(f.FileNmTxt), Home + "/Bookmark");
    EXPECT_EQ(Lines(f.BokMrkLst), std::vector<std::string>{"No bookmarks"});
    EXPECT_EQ(Lines(f.RegionLst), std::vector<std::string>{"No regions (between bookmarks found)"});
    EXPECT_FALSE(f.BokMrkLst->isEnabled());
    EXPECT_FALSE(f.RegionLst->isEnabled());
    Click(f.SelectBtn[2]);
    // The select button does not give the placeholder line a check box.
    EXPECT_FALSE(f.RegionLst->item(0)->data(Qt::CheckStateRole).isValid()) << "the line stays a plain text";
}

// The surrounding spaces are trimmed from the name. With one bookmark, A (1000-2000), in an
// 8000-sample file, there are two regions: start to A and A to the end.
TEST_F(SavePartsWindow, AnswersTheTickedPartsTheTrimmedNameAndTheMode) {
    Put(Set(No), {Mark("A", 1000, 2000)});
    Answer<BokMrkSavFrm>([&](BokMrkSavFrm& f) {
        Type(f.FileNmTxt, "  " + Home + "/p.wav  ");
        Click(f.SaveOpn[1]);
        Click(f.OkBtn);
    });
    const BookmarkPartsChoice a = AskBookmarkPartsWindow();
    EXPECT_TRUE(a.OkClicked);
    EXPECT_EQ(a.FileName, Home + "/p.wav");
    EXPECT_EQ(a.SaveMode, 1);
    // Slot 0 is false, and bookmark 1 is ticked because bookmarks start out ticked.
    EXPECT_EQ(a.BookmarkTicked, (std::vector<bool>{false, true}));
    EXPECT_EQ(a.RegionCount, 2);
    Answer<BokMrkSavFrm>([](BokMrkSavFrm& f) { f.close(); });
    EXPECT_FALSE(AskBookmarkPartsWindow().OkClicked) << "the close box is Cancel";
}

// File > Save Bookmarked Parts through its menu entry: one file per ticked
// bookmark and region, named from the bookmark names (a path separator in a
// name is dropped, so the file stays in the chosen folder), each holding
// exactly what sox cuts from the source at the same samples.
TEST_F(SavePartsWindow, TheFileMenuEntryWritesEachPartInsideTheChosenFolder) {
    // The second name contains "../up/"; its part files are expected under "upR2".
    Put(Set(No), {Mark("F1", 1001, 2000), Mark("../up/R2", 3001, 3500)});
    QAction* entry = Commands().Action("Save_Bookmark_Mnu");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    ASSERT_NE(Mother->findChild<QMenu*>("File_Mnu"), nullptr);
    EXPECT_TRUE(Mother->findChild<QMenu*>("File_Mnu")->actions().contains(entry));
    // The chosen folder sits alone inside a fresh folder, so the last check can show that no file
    // was written beside it.
    const std::string above = FreshFolder("parts"), folder = above + "/chosen";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    Answer<BokMrkSavFrm>([&](BokMrkSavFrm& f) {
        Type(f.FileNmTxt, folder + "/take.wav");
        Click(f.SelectBtn[2]);   // the regions too
        Click(f.OkBtn);
    });
    Script.Clear();
    entry->trigger();
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"5 part files are saved"});
    const std::string source = Rec(No).FilePath;
    struct Part {
        const char* name;
        int32_t from, to;
    };
    // The regions share their edge samples with the bookmarks: Start_F1 runs from 1 to 1001, and
    // F1_upR2 from 2000 to 3001.
    for (const Part& p : {Part{"F1", 1001, 2000}, Part{"upR2", 3001, 3500}, Part{"Start_F1", 1, 1001},
                          Part{"F1_upR2", 2000, 3001}, Part{"upR2_End", 3500, 8000}}) {
        SCOPED_TRACE(p.name);
        const std::string path = folder + "/take" + p.name + ".wav";
        // Both ends count, so F1 from 1001 to 2000 holds 1000 samples.
        EXPECT_EQ(SoxInfo("-s", path), std::to_string(p.to - p.from + 1));
        // The sox trim counts from 0, so F1 skips 1000 samples (1001 - 1) and keeps 1000.
        const auto cut = RunProcess({"sox", "-V1", source, "-t", "raw", "-", "trim", std::to_string(p.from - 1) + "s",
                                     std::to_string(p.to - p.from + 1) + "s"});
        const auto written = RunProcess({"sox", "-V1", path, "-t", "raw", "-"});
        EXPECT_TRUE(!cut.Output.empty() && cut.Output == written.Output) << "the same samples as sox cuts";
    }
    // Two bookmarks and three regions make five files.
    EXPECT_EQ(FilesIn(folder).size(), 5u);
    EXPECT_EQ(FilesIn(above), std::vector<std::string>{"chosen"}) << "nothing beside the chosen folder";
}
