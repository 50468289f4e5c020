// Adding bookmarks from the selection, the view, the play range and typed
// values through the bookmark editor, and editing every field of one.
#include "app/Settings.h"
#include <QColorDialog>
#include "tests/bookmarks/ui/BookmarkTestSupport.h"

using namespace zv;
using namespace zvtest;

namespace {

// Fixture for the editor tests. It opens the 8000-sample take with no bookmarks stored.
class BookmarkEdit : public BookmarkWindows {
protected:
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        No = OpenTake();   // 8000 samples
    }
    int32_t No = 0;
};

} // namespace

// Dragging from x 100 to x 300 on the first picture makes a selection. Key B then adds it through
// the editor, offering the stored colour 255 as the new bookmark's colour.
TEST_F(BookmarkEdit, KeyBAddsTheDraggedSelectionNamedAndColouredAsOffered) {
    DragAcross(&Pic(1), {{100, 40}, {300, 40}});
    const int32_t from = View(No).SelStart, to = View(No).SelEnd;
    ASSERT_LT(from, to);
    WriteSetting("Color", "BMColor", "255");
    std::vector<std::string> seen;
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        seen = {f.windowTitle().toStdString(), Text(f.NameTxt), Text(f.EnterSamplesTxt[1]), Text(f.EnterSamplesTxt[2]),
                Text(f.EnterTimeTxt[1]), f.HeightCmb->currentText().toStdString()};
        EXPECT_TRUE(f.SrcOption[1]->isChecked());
        EXPECT_FALSE(f.SrcOption[2]->isEnabled()) << "only the selection is offered";
        EXPECT_FALSE(f.EnterSamplesTxt[1]->isEnabled()) << "positions come from the selection";
        EXPECT_FALSE(f.PlayBtn[4]->isEnabled()) << "U-Turn waits for a play";
        Type(f.NameTxt, "F1");
        Type(f.RemarkTxt, "hello / olleh");
        Click(f.OkBtn);
    });
    QTest::keyClick(Form.get(), Qt::Key_B);
    ASSERT_EQ(Forms, std::vector<std::string>{"BokMrkEdtFrm"});
    // The editor offers "New-1" as the name and the selection's ends as sample numbers. The start
    // time is the start sample divided by 8000, shown to three decimals, and the offered height is
    // 80%.
    EXPECT_EQ(seen, (std::vector<std::string>{" Add New Bookmark", "New-1", std::to_string(from), std::to_string(to),
                                              Format(from / 8000.0, "0.000"), "80%"}));
    const BookmarkSet& set = Set(No);
    ASSERT_EQ(set.Count, 1);
    const BookmarkInfo& b = set.Items[1];
    EXPECT_EQ(b.Name, "F1");
    EXPECT_EQ(b.Remark, "hello / olleh");
    // Kind 2 is a range. A position mode of 0 comes from the Fixed option left untouched.
    EXPECT_EQ(std::make_tuple(static_cast<int32_t>(b.PointKind), b.StartPos, b.EndPos, b.PosMode, b.Height, b.Color),
              std::make_tuple(2, from, to, 0, 80, 255));
    EXPECT_TRUE(set.Changed);
    EXPECT_EQ(std::make_pair(View(No).SelStart, View(No).SelEnd), std::make_pair(from, to)) << "selection stays";
}

TEST_F(BookmarkEdit, TheAddCommandsPresetTheirSourceAndRefuseWhatIsMissing) {
    struct Case {
        const char* command;
        int32_t selStart, selEnd, playFrom, playTo;
        std::string message;   // "" when the editor opens
        int32_t kind, from, to;
    };
    // A selection with equal ends becomes a flag, kind 1. An end of 0 after a start of 2000 gets a
    // message of its own. The view and typed-value sources both default to the whole file,
    // 1..8000.
    const Case cases[] = {
        {"Bookmark Add Selection", 0, 0, 0, 0, "No selection found", 0, 0, 0},
        {"Bookmark Add Selection", 2000, 2000, 0, 0, "", 1, 2000, 2000},
        {"Bookmark Add Selection", 2000, 0, 0, 0, "No selection found to add Bookmark", 0, 0, 0},
        {"Bookmark Add View", 0, 0, 0, 0, "", 2, 1, 8000},
        {"Bookmark Add Play", 0, 0, 0, 0, "No play selection exists", 0, 0, 0},
        {"Bookmark Add Play", 0, 0, 300, 900, "", 2, 300, 900},
        {"Bookmark Add Enter Value", 0, 0, 0, 0, "", 2, 1, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.selStart));
        Set(No) = BookmarkSet{};
        View(No).SelStart = c.selStart;
        View(No).SelEnd = c.selEnd;
        View(No).PlayFrom = c.playFrom;
        View(No).PlayTo = c.playTo;
        Script.Clear();
        Forms.clear();
        // This records whether the start-sample field can be typed in, which depends on the
        // source.
        bool typable = false;
        Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
            typable = f.EnterSamplesTxt[1]->isEnabled();
            Click(f.OkBtn);
        });
        ASSERT_TRUE(Commands().Run(c.command));
        // The queued answer is dropped so that one left over from a refused case cannot answer the
        // editor in the next case.
        Answers.clear();
        if (!c.message.empty()) {
            EXPECT_EQ(Script.Messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(Set(No).Count, 0);
            continue;
        }
        EXPECT_TRUE(Script.Messages().empty());
        ASSERT_EQ(Set(No).Count, 1);
        const BookmarkInfo& b = Set(No).Items[1];
        EXPECT_EQ(std::make_tuple(static_cast<int32_t>(b.PointKind), b.StartPos, b.EndPos), std::make_tuple(c.kind, c.from, c.to));
        EXPECT_EQ(b.Name, "New-1");
        // Only a source that is the window's own can be typed over.
        EXPECT_EQ(typable, std::string(c.command) != "Bookmark Add Selection" &&
                               std::string(c.command) != "Bookmark Add View");
    }
}

TEST_F(BookmarkEdit, TypedPositionsAreKeptInsideTheFileAndInOrder) {
    struct Case {
        const char *startSec, *endSec, *startSmp, *endSmp;
        int32_t from, to;
    };
    // Times are multiplied by 8000 samples per second. Case one gives 4000 and 2000, which are
    // swapped to 2000..4000. Negative or too-large seconds are held to 1..8000.
    const Case cases[] = {
        {"0.5", "0.25", nullptr, nullptr, 2000, 4000},   // ends typed the wrong way round
        {"-3", "99", nullptr, nullptr, 1, 8000},         // seconds outside the file
        {nullptr, nullptr, "0", "123456", 1, 8000},      // samples: the fields keep them in
        {nullptr, nullptr, "700", "701", 700, 701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Set(No) = BookmarkSet{};
        std::string shownStart;
        Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
            EXPECT_TRUE(f.SrcOption[3]->isChecked());
            if (c.startSec) Type(f.EnterTimeTxt[1], c.startSec);
            if (c.endSec) Type(f.EnterTimeTxt[2], c.endSec);
            if (c.startSmp) Type(f.EnterSamplesTxt[1], c.startSmp);
            if (c.endSmp) Type(f.EnterSamplesTxt[2], c.endSmp);
            shownStart = Text(f.EnterTimeTxt[1]);
            Click(f.OkBtn);
        });
        // Source 3 is typed values, so SrcOption[3] is the option checked when the editor opens.
        BookmarkAddCommand(3);
        ASSERT_EQ(Set(No).Count, 1);
        const BookmarkInfo& b = Set(No).Items[1];
        EXPECT_EQ(std::make_pair(b.StartPos, b.EndPos), std::make_pair(c.from, c.to));
        if (c.startSmp && std::string(c.startSmp) == "0") {
            EXPECT_EQ(shownStart, "0.000") << "the time of sample 1";
        }
    }
}

// The bookmark bar's Edit button opens the editor on the current item. The colour dialog opened
// inside it is why two forms are counted.
TEST_F(BookmarkEdit, EditingChangesEveryFieldAndAnUntouchedOkStoresNothing) {
    Put(Set(No), {Mark("R1", 1000, 3000)});
    Set(No).CurrentItem = 1;
    WriteSetting("Color", "BMColor", "77");
    View(No).SelStart = 10;
    View(No).SelEnd = 20;
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), " Edit Bookmark");
        EXPECT_TRUE(f.SrcOption[3]->isChecked());
        EXPECT_TRUE(f.SrcOption[1]->isEnabled()) << "there is a selection";
        EXPECT_EQ(f.HeightCmb->currentText().toStdString(), "60%");
        Type(f.NameTxt, "R7");
        Type(f.RemarkTxt, "note");
        Click(f.PosOption[2]);
        f.HeightCmb->setCurrentIndex(2);
        Answer<QDialog>([](QDialog& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Select Color for Bookmark");
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(0, 0, 255));
            d.accept();
        });
        Click(f.ColorBtn);
        Click(f.SrcOption[1]);   // the selection's ends
        Click(f.TypOption[1]);   // a flag keeps the start
        Click(f.OkBtn);
    });
    Form->BmToolBtnPic_Click(3);   // the bookmark bar's Edit button
    ASSERT_EQ(Forms.size(), 2u);
    const BookmarkInfo& b = Set(No).Items[1];
    EXPECT_EQ(b.Name, "R7");
    EXPECT_EQ(b.Remark, "note");
    EXPECT_EQ(std::make_tuple(static_cast<int32_t>(b.PointKind), b.StartPos, b.EndPos, b.PosMode, b.Height, b.Color),
              std::make_tuple(1, 10, 10, 1, 30, 0xFF0000));
    EXPECT_TRUE(Set(No).Changed);
    EXPECT_EQ(ReadSetting("Color", "BMColor", ""), "77") << "an edit keeps the offered colour";

    // Changed is cleared so the untouched OK can be seen to return false and store nothing.
    Set(No).Changed = false;
    const BookmarkInfo before = b;
    Answer<BokMrkEdtFrm>([](BokMrkEdtFrm& f) { Click(f.OkBtn); });
    BookmarkInfo copy = before;
    EXPECT_FALSE(AddOrEditBookmark(BmEditExisting, copy));
    EXPECT_FALSE(Set(No).Changed);
    // An old bookmark's positioning -1 shows as Fixed and becomes 0: a change.
    copy.PosMode = -1;
    Answer<BokMrkEdtFrm>([](BokMrkEdtFrm& f) {
        EXPECT_TRUE(f.PosOption[1]->isChecked());
        Click(f.OkBtn);
    });
    EXPECT_TRUE(AddOrEditBookmark(BmEditExisting, copy));
    EXPECT_EQ(copy.PosMode, 0);
}

// With no stored colour, the editor offers the waveform bars' colour. Choosing QColor(1,2,3) on an
// add stores 0x030201, red in the low byte, as the colour offered next.
TEST_F(BookmarkEdit, ANewColourIsOfferedToTheNextBookmarkAndCancelAddsNothing) {
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        EXPECT_EQ(f.ColorValue, SchemeColors[2]) << "no stored colour: the waveform bars'";
        Answer<QDialog>([](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3));
            d.accept();
        });
        Click(f.ColorBtn);
        Click(f.OkBtn);
    });
    BookmarkAddCommand(1);
    EXPECT_EQ(ReadSetting("Color", "BMColor", ""), std::to_string(0x030201));
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        EXPECT_EQ(f.ColorValue, 0x030201);
        // Closing the editor adds nothing, so the count stays at the one bookmark added before.
        f.close();   // the close box is Cancel
    });
    BookmarkAddCommand(1);
    EXPECT_EQ(Set(No).Count, 1);
}

// Play uses the typed sample fields as its range. Only after a play is the U-Turn button,
// PlayBtn[4], enabled. Playing a flag in reverse runs from sample 1 up to the flag.
TEST_F(BookmarkEdit, ThePlayButtonsPlayTheFieldsRangeAndThenAllowUTurn) {
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        Type(f.EnterSamplesTxt[1], "2000");
        Type(f.EnterSamplesTxt[2], "3000");
        Click(f.PlayBtn[0]);
        EXPECT_EQ(std::make_pair(View(No).PlayFrom, View(No).PlayTo), std::make_pair(2000, 3000));
        EXPECT_EQ(LastPlay(), "PlayAgain");
        EXPECT_TRUE(f.PlayBtn[4]->isEnabled());
        Click(f.PlayBtn[1]);
        EXPECT_EQ(LastPlay(), "PlayAgainRev");
        Click(f.TypOption[1]);   // a flag plays back to the first sample when reversed
        Click(f.PlayBtn[1]);
        EXPECT_EQ(std::make_pair(View(No).PlayFrom, View(No).PlayTo), std::make_pair(1, 2000));
        Click(f.PlayBtn[20]);
        Click(f.CancelBtn);
    });
    BookmarkAddCommand(3);
    EXPECT_EQ(Set(No).Count, 0);
}

// The choice window returns 1 for OK with the default option, 2 when AddOpn[2] is picked first,
// and 0 for Cancel.
TEST_F(BookmarkEdit, TheChoiceWindowAnswersAddReplaceOrCancel) {
    for (int option : {1, 2, 0}) {
        Answer<BokMrkChosFrm>([&](BokMrkChosFrm& f) {
            EXPECT_EQ(Text(f.MsgLbl), "Currently 2 bookmarks exists.");
            if (option == 2) Click(f.AddOpn[2]);
            Click(option == 0 ? f.CancelBtn : f.OkBtn);
        });
        EXPECT_EQ(zv::Ui().AskBookmarkAddOrReplace("Currently 2 bookmarks exists."), option);
    }
}

// "1e400" overflows a double. The editor still opens, offers the default colour, and shows no
// message.
TEST_F(BookmarkEdit, AStoredColourTooLargeForANumberOffersTheDefault) {
    WriteSetting("Color", "BMColor", "1e400");
    bool shown = false;
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        shown = true;
        EXPECT_EQ(f.ColorValue, SchemeColors[2]);
        Click(f.CancelBtn);
    });
    BookmarkAddCommand(1);
    EXPECT_TRUE(shown) << "the editor opened";
    EXPECT_TRUE(Script.Messages().empty()) << Script.Messages()[0];
}
