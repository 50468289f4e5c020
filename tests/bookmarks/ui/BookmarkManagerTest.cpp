// The bookmark manager: its sorted list and properties, names and remarks
// edited in place, Add, Edit, Delete, Cancel (and the close box) taking every
// change back, and a bookmark file saved and loaded back equal.
#include "app/BookmarkIni.h"
#include "app/FileHelpers.h"
#include "tests/bookmarks/ui/BookmarkTestSupport.h"

using namespace zv;
using namespace zvtest;

namespace {

// Each test starts from one file made by sox at 44100 Hz holding three bookmarks stored as R2, F1,
// F0, so that the manager's start-order listing differs from the stored order. The items are read
// from index 1, so Items[1] is R2, Items[2] is F1 and Items[3] is F0.
class BookmarkManager : public BookmarkWindows {
protected:
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        No = Open(Sox("talk.wav", 44100, 1, 16, {"synth", "3", "sine", "200", "vol", "0.3"}));
        Put(Set(No), {Mark("R2", 88200, 88200), Mark("F1", 44100, 88199), Mark("F0", 10, 20)});
        // F1 (a range) gets height 10 and R2 (a flag) gets height 90, so the bar heights checked
        // after each click differ: 240 for F1 and 1200 for R2.
        Set(No).Items[2].Height = 10;
        Set(No).Items[1].Height = 90;
        // Both transcripts get known texts, so later tests can check that Cancel leaves them alone
        // and that a save and load carries them over.
        Set(No).QtTranscript = "{\\rtf1 qt}";
        Set(No).DumpTranscript = "{\\rtf1 dump}";
    }
    // Opens the manager with fn as the user's hands.
    void Manage(std::function<void(BokMrkFrm&)> fn) {
        // The answer has to be queued before the key is pressed, because the form hook takes the
        // front answer as soon as the modal window appears; M then opens the manager on the
        // current file.
        Answer<BokMrkFrm>(std::move(fn));
        QTest::keyClick(Form.get(), Qt::Key_M);
    }
    // Returns the list's line texts from top to bottom.
    static std::vector<std::string> Lines(const QListWidget* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
        return out;
    }
    // Returns the name label, the two from/to labels, then every position label in order, which
    // gives eight strings.
    static std::vector<std::string> Shown(const BokMrkFrm& f) {
        std::vector<std::string> out{Text(f.NameLbl), Text(f.FromToLbl[1]), Text(f.FromToLbl[2])};
        for (QLabel* l : f.PosiLbl) out.push_back(Text(l));
        return out;
    }
    int32_t No = 0;
};

} // namespace

// The list shows F0, F1, R2 because it is sorted by start (10, 44100 and 88200), not in the stored
// order R2, F1, F0.
TEST_F(BookmarkManager, ListsInStartOrderAndShowsThePickedOnesProperties) {
    std::vector<std::string> first, range, flag;
    Manage([&](BokMrkFrm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), " Manage Bookmarks");
        EXPECT_EQ(Lines(f.BookMarkLst), (std::vector<std::string>{"F0", "F1", "R2"}));
        EXPECT_EQ(f.BookMarkLst->currentRow(), 0) << "after a fill the first one is current";
        first = Shown(f);
        ClickLine(f.BookMarkLst, 1);
        range = Shown(f);
        EXPECT_EQ(f.ColorShape->BarHeightTwips(), 240);
        ClickLine(f.BookMarkLst, 2);
        flag = Shown(f);
        EXPECT_EQ(f.ColorShape->BarHeightTwips(), 1200);
        Click(f.EditCancelBtn);
    });
    EXPECT_EQ(first[0], "Name:");
    // At 44100 Hz, sample 44100 shows as 1.000 Sec and sample 88199 rounds to 2.000 Sec. The
    // duration counts both ends: 88199 - 44100 + 1 = 44100 samples, which is 1.000 Sec.
    EXPECT_EQ(range, (std::vector<std::string>{"Name:", "From:", "To:", "44100", "1.000 Sec", "88199", "2.000 Sec",
                                               "Duration: 1.000 Sec"}));
    // R2 is a flag at 88200, which is 2.000 Sec. Its "To" label and second pair of position labels
    // stay empty, and the duration line reads "(One Position)".
    EXPECT_EQ(flag, (std::vector<std::string>{"Name:", "At:", "", "88200", "2.000 Sec", "", "", "(One Position)"}));
}

// Each round ends the manager in a different way; only OK keeps the typed name and remark and
// marks the set changed.
TEST_F(BookmarkManager, NamesTypedInPlaceStayOnOkAndGoBackOnCancelOrTheCloseBox) {
    for (const char* how : {"cancel", "close box", "ok"}) {
        SCOPED_TRACE(how);
        // Changed is reset every round, so the check at the end sees only what this round did.
        Set(No).Changed = false;
        Manage([&](BokMrkFrm& f) {
            ClickLine(f.BookMarkLst, 1);
            Type(f.NameTxt, "Fwd");
            Type(f.RemarkTxt, "a remark");
            // Typing goes straight into the stored item, so Cancel and the close box have to put
            // back a copy taken when the window opened.
            EXPECT_EQ(Set(No).Items[2].Name, "Fwd") << "at once, letter by letter";
            EXPECT_EQ(Lines(f.BookMarkLst)[1], "F1") << "the list keeps the old name";
            if (std::string(how) == "cancel") Click(f.EditCancelBtn);
            else if (std::string(how) == "close box") f.close();
            else Click(f.EditOkBtn);
        });
        const bool ok = std::string(how) == "ok";
        EXPECT_EQ(Set(No).Items[2].Name, ok ? "Fwd" : "F1");
        EXPECT_EQ(Set(No).Items[2].Remark, ok ? "a remark" : "");
        EXPECT_EQ(Set(No).Changed, ok);
        // Drops any answer left unused, so it cannot answer the window of the next round.
        Answers.clear();
    }
}

TEST_F(BookmarkManager, AddEditAndDeleteWorkOnTheFilesListAndCancelTakesThemBack) {
    std::vector<std::string> afterAdd, afterDelete;
    Manage([&](BokMrkFrm& f) {
        Answer<BokMrkEdtFrm>([](BokMrkEdtFrm& e) {
            EXPECT_EQ(Text(e.NameTxt), "New-4");
            Type(e.EnterSamplesTxt[1], "5");
            Type(e.EnterSamplesTxt[2], "6");
            Click(e.OkBtn);
        });
        Click(f.AddBtn);
        afterAdd = Lines(f.BookMarkLst);
        EXPECT_EQ(f.BookMarkLst->currentRow(), 0) << "sorted again: the first is current, not the new one";
        Answer<BokMrkEdtFrm>([](BokMrkEdtFrm& e) {
            Type(e.NameTxt, "start");
            Click(e.OkBtn);
        });
        Click(f.EditBtn);   // the new one, now first
        EXPECT_EQ(Lines(f.BookMarkLst)[0], "start");
        // The first Delete is answered No and leaves the bookmark; the second is answered Yes and
        // removes it.
        Script.MsgAnswers = {vbNo, vbYes};
        Click(f.DeleteBtn);
        EXPECT_EQ(Script.Messages().back(), "Delete bookmark start ?");
        Click(f.DeleteBtn);
        afterDelete = Lines(f.BookMarkLst);
        Click(f.EditCancelBtn);
    });
    EXPECT_EQ(afterAdd, (std::vector<std::string>{"New-4", "F0", "F1", "R2"}));
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"F0", "F1", "R2"}));
    // After Cancel, neither the added nor the renamed bookmark is left, and the set is back in its
    // stored order R2, F1, F0.
    EXPECT_EQ(Names(Set(No)), (std::vector<std::string>{"R2", "F1", "F0"})) << "Cancel puts back the set as it was";
    EXPECT_EQ(Set(No).QtTranscript, "{\\rtf1 qt}");
}

// An empty set shows a placeholder line and hides the name box.
TEST_F(BookmarkManager, WithoutBookmarksTheWindowSaysSoAndEditAndDeleteRefuse) {
    Set(No) = BookmarkSet{};
    Manage([&](BokMrkFrm& f) {
        EXPECT_EQ(Lines(f.BookMarkLst), std::vector<std::string>{"No bookmark exists"});
        EXPECT_EQ(Text(f.NameLbl), "Add a bookmark,");
        EXPECT_EQ(Text(f.RemarkLbl), "to see its property here.");
        EXPECT_TRUE(f.NameTxt->isHidden());
        Click(f.EditBtn);
        Click(f.DeleteBtn);
        Click(f.EditCancelBtn);
    });
    // Each refusal produces its message once, and Cancel adds no message.
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{"Select a bookmark to edit", "Select a bookmark to delete"}));
}

// R2 gets a remark containing a slash, a non-default PosMode and a colour, so that the round trip
// is checked on fields the fixture leaves at their defaults.
TEST_F(BookmarkManager, SavedBookmarksLoadBackEqualIntoAnotherFile) {
    Set(No).Items[1].Remark = "fwd / rev";
    Set(No).Items[1].PosMode = 1;
    Set(No).Items[1].Color = 0x123456;
    // The expected set is sorted by start, so that it can be compared index by index with the set
    // that is loaded back.
    const BookmarkSet saved = [&] {
        BookmarkSet s = Set(No);
        SortBookmarksByStart(s);   // the manager lists (and leaves) them in start order
        return s;
    }();
    const std::string path = Home + "/kept.KvBok";
    Manage([&](BokMrkFrm& f) {
        // No file answer is queued, so the save dialog comes back cancelled and nothing is
        // written.
        Click(f.SaveBtn);
        Click(f.EditCancelBtn);
    });
    EXPECT_FALSE(FileExists(path)) << "the dialog was cancelled";
    Script.Clear();
    // The dialog is answered with the path and filter 1.
    Script.FileAnswers = {FileDialogResult{{path}, 1}};
    Manage([&](BokMrkFrm& f) {
        Click(f.SaveBtn);
        Click(f.EditOkBtn);
    });
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(Script.Shown.front().Title, "Choose file name to save bookmark");

    // Opening a second file makes it the current file, and M manages the current file's bookmarks,
    // so the load goes into this file.
    const int32_t other = Open(Sox("other.wav", 44100, 1, 16, {"synth", "3", "sine", "300"}));
    ASSERT_EQ(CurrentFile, other);
    Script.FileAnswers = {FileDialogResult{{path}, 1}};
    Manage([&](BokMrkFrm& f) {
        Click(f.LoadBtn);
        EXPECT_EQ(Lines(f.BookMarkLst), (std::vector<std::string>{"F0", "F1", "R2"}));
        Click(f.EditOkBtn);
    });
    const BookmarkSet& loaded = Set(other);
    ASSERT_EQ(loaded.Count, saved.Count);
    // Items are numbered from 1 up to Count in both sets.
    for (int32_t i = 1; i <= saved.Count; ++i) {
        const BookmarkInfo &a = saved.Items[size_t(i)], &b = loaded.Items[size_t(i)];
        EXPECT_EQ(std::tie(a.Name, a.Remark, a.PointKind, a.StartPos, a.EndPos, a.PosMode, a.Height, a.Color),
                  std::tie(b.Name, b.Remark, b.PointKind, b.StartPos, b.EndPos, b.PosMode, b.Height, b.Color))
            << i;
    }
    EXPECT_EQ(loaded.QtTranscript, saved.QtTranscript);
    EXPECT_EQ(loaded.DumpTranscript, saved.DumpTranscript);
    EXPECT_TRUE(loaded.Changed);

    // A load taken back by Cancel leaves the bookmarks as they were.
    Script.FileAnswers = {FileDialogResult{{path}, 1}};
    Manage([&](BokMrkFrm& f) {
        // The choice window is answered OK, which adds the three loaded bookmarks to the three
        // already there, giving 6 lines; Cancel then takes that back to 3.
        Answer<BokMrkChosFrm>([](BokMrkChosFrm& c) { Click(c.OkBtn); });   // add to the present ones
        Click(f.LoadBtn);
        EXPECT_EQ(f.BookMarkLst->count(), 6);
        Click(f.EditCancelBtn);
    });
    EXPECT_EQ(Set(other).Count, 3);
    // Loading a path that does not exist reports "File Not found".
    Script.FileAnswers = {FileDialogResult{{Home + "/missing.KvBok"}, 1}};
    Manage([&](BokMrkFrm& f) {
        Click(f.LoadBtn);
        Click(f.EditCancelBtn);
    });
    EXPECT_EQ(Script.Messages().back(), "File Not found");
}
