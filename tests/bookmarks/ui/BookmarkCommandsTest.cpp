// The bookmark commands from their keys, menu entries and buttons: select, go
// to, delete one, delete within the selection; their refusals; the close
// question after only bookmark changes; the editor's picture-button tips.
#include "app/FileHelpers.h"
#include "mainwin/ToolPanel.h"
#include "tests/bookmarks/ui/BookmarkTestSupport.h"
#include <QAction>

using namespace zv;
using namespace zvtest;

namespace {

// Fixture for the bookmark commands. After the shared windows are set up, it opens one take and
// stores three bookmarks out of start order. P is a flag ten samples before the end of the file,
// so it tests clamping at the end.
class BookmarkCommands : public BookmarkWindows {
protected:
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        No = OpenTake();   // 8000 samples
        // Listed out of order: the choosing list is in start order.
        Put(Set(No), {Mark("C", 5000, 6000), Mark("A", 1000, 2000), Mark("P", 7990, 7990)});
    }
    int32_t No = 0;
};

} // namespace

// Each command must exist, be enabled, and be attached to at least one widget. An empty
// associatedObjects list means no menu shows the action.
TEST_F(BookmarkCommands, EveryEntryIsEnabledInItsMenu) {
    for (const char* name : {"Bookmark Add Selection", "Bookmark Add View", "Bookmark Add Play",
                             "Bookmark Add Enter Value", "Bookmark Delete Selected", "Bookmark Delete One",
                             "Bookmark Go To", "View Bookmark", "Bookmark Manage", "Select Bookmark",
                             "Save_Bookmark_Mnu"}) {
        const QAction* a = Commands().Action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
        EXPECT_FALSE(a->associatedObjects().isEmpty()) << name << " is in no menu";
    }
    EXPECT_EQ(Commands().Caption("Bookmark Manage"), "Manage / Edit (M)");
    EXPECT_EQ(Commands().Def("Bookmark Add Selection")->Control, "Bookmark_Add_Mnu");
}

// Key S opens BokMrkFrm in choosing mode, where the name box is disabled. A double-click on a row
// chooses that bookmark and selects its range. The rows are visited out of order so that the
// row-to-position mapping is really checked.
TEST_F(BookmarkCommands, KeySSelectsTheChosenBookmarkInsideTheFile) {
    // The view is recorded first so that the test can show selecting never scrolls or zooms it.
    const int32_t viewStart = View(No).ViewStart, viewLength = View(No).ViewLength;
    struct Case {
        int row;
        int32_t from, to;
    };
    // Rows in start order: A, C, P; P is a flag.
    for (const Case& c : {Case{0, 1000, 2000}, Case{2, 7990, 7990}, Case{1, 5000, 6000}}) {
        // Forms is cleared on each pass, so the check that exactly one window opened applies to
        // that key press alone.
        Forms.clear();
        std::string title;
        Answer<BokMrkFrm>([&](BokMrkFrm& f) {
            title = f.windowTitle().toStdString();
            EXPECT_FALSE(f.NameTxt->isEnabled()) << "choosing only";
            ClickLine(f.BookMarkLst, c.row);
            QTest::mouseDClick(f.BookMarkLst->viewport(), Qt::LeftButton, {},
                               f.BookMarkLst->visualItemRect(f.BookMarkLst->item(c.row)).center());
        });
        QTest::keyClick(Form.get(), Qt::Key_S);
        EXPECT_EQ(Forms, std::vector<std::string>{"BokMrkFrm"});
        EXPECT_EQ(title, " Choose a Bookmark");
        EXPECT_EQ(std::make_pair(View(No).SelStart, View(No).SelEnd), std::make_pair(c.from, c.to));
    }
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(viewStart, viewLength));
    // Only choosing happened, so the set must stay unchanged.
    EXPECT_FALSE(Set(No).Changed);
    // A bookmark lying past the end (the file was cut after it was made) selects what is left.
    Set(No) = BookmarkSet{};
    Put(Set(No), {Mark("gone", 7000, 9000)});
    AnswerChoose(0);
    BookmarkSelectCommand();
    // The stored end is 9000 but the file has 8000 samples, so the selection is cut to 7000..8000.
    EXPECT_EQ(std::make_pair(View(No).SelStart, View(No).SelEnd), std::make_pair(7000, 8000));
}

// Go To a range makes the view exactly the range, with both ends inclusive. For C, 6000 - 5000 + 1
// gives a length of 1001.
TEST_F(BookmarkCommands, GoToShowsARangeExactlyAndAFlagAtTheStartOfTheView) {
    View(No).ViewIsAll = false;
    View(No).ViewStart = 1;
    View(No).ViewLength = 400;
    AnswerChoose(1);   // C
    ASSERT_TRUE(Commands().Run("View Bookmark"));
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(5000, 1001));
    // Q is pushed straight into Items and Count is raised by hand. In start order the chooser now
    // lists A, Q, C, P, so row 1 is Q and row 3 is P.
    Set(No).Items.push_back(Mark("Q", 3000, 3000));
    Set(No).Count += 1;
    ShowView(No, 1, 400);
    AnswerChoose(1);   // Q at 3000 keeps the length
    BookmarkGotoCommand();
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(3000, 400));
    AnswerChoose(3);   // P at 7990: the view ends with the file
    BookmarkGotoCommand();
    // A flag at 7990 keeps the 400 length only if it fits. The file ends at 8000, so the length
    // becomes 8000 - 7990 + 1 = 11.
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(7990, 11));
    EXPECT_FALSE(View(No).ViewIsAll);
    const size_t before = Forms.size();
    // No answer is queued, so the chooser still opens, as the extra Forms entry shows, but returns
    // nothing.
    BookmarkGotoCommand();   // cancelled: nothing moves
    EXPECT_EQ(Forms.size(), before + 1);
    EXPECT_EQ(View(No).ViewStart, 7990);
}

// Deleting A leaves C and P. Items still holds three entries because index 0 is never a bookmark:
// the first one is always read from Items[1].
TEST_F(BookmarkCommands, DeletingOneAsksNothingAndMarksTheSetChanged) {
    AnswerChoose(0);   // A
    ASSERT_TRUE(Commands().Run("Bookmark Delete One"));
    EXPECT_EQ(Names(Set(No)), (std::vector<std::string>{"C", "P"}));
    EXPECT_EQ(Set(No).Items.size(), 3u);
    EXPECT_TRUE(Set(No).Changed);
    EXPECT_TRUE(Script.Messages().empty());
}

// The selection is 2000..4000 with inclusive ends. Inside, ends and both flags lie on or within
// those ends and are removed. Overlap reaches 4500 and out lies before 2000, so both stay.
TEST_F(BookmarkCommands, DeletingWithinTheSelectionRemovesWhatLiesWhollyInside) {
    Set(No) = BookmarkSet{};
    Put(Set(No), {Mark("inside", 2000, 3000), Mark("overlap", 2500, 4500), Mark("edgeFlag", 4000, 4000),
                  Mark("ends", 2000, 4000), Mark("out", 100, 200), Mark("startFlag", 2000, 2000)});
    Set(No).QtTranscript = "qt";
    Set(No).DumpTranscript = "dump";
    Set(No).CurrentItem = 3;
    View(No).SelStart = 2000;
    View(No).SelEnd = 4000;
    ASSERT_TRUE(Commands().Run("Bookmark Delete Selected"));
    EXPECT_EQ(Names(Set(No)), (std::vector<std::string>{"overlap", "out"}));
    // The current item is reset to 0 after the delete, and the two transcripts are left as they
    // were.
    EXPECT_EQ(Set(No).CurrentItem, 0);
    EXPECT_TRUE(Set(No).Changed);
    EXPECT_EQ(Set(No).QtTranscript, "qt");
    EXPECT_EQ(Set(No).DumpTranscript, "dump");

    // Changed is cleared first so the failed second run can be seen to leave it alone.
    Set(No).Changed = false;
    ASSERT_TRUE(Commands().Run("Bookmark Delete Selected"));
    EXPECT_EQ(Script.Messages().back(), "No bookmark found within the selection");
    EXPECT_EQ(Script.Shown.back().Title, "Delete bookmark failed");
    EXPECT_EQ(Set(No).Count, 2);
    EXPECT_FALSE(Set(No).Changed);
}

TEST_F(BookmarkCommands, CommandsOnAFileWithoutBookmarksSaySoAndOpenNothing) {
    Set(No) = BookmarkSet{};
    struct Case {
        const char* command;
        const char* title;
    };
    for (const Case& c : {Case{"Select Bookmark", "Select bookmark failed"},
                          Case{"Bookmark Delete One", "Delete bookmark failed"},
                          Case{"Bookmark Delete Selected", "Delete bookmark failed"},
                          Case{"Bookmark Go To", "Go to bookmark failed"}}) {
        // The messages are cleared for each case so that each command is checked for exactly one
        // message.
        Script.Clear();
        ASSERT_TRUE(Commands().Run(c.command));
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{"No bookmark exists"}) << c.command;
        EXPECT_EQ(Script.Shown.back().Title, c.title);
    }
    EXPECT_TRUE(Forms.empty());
}

// The manager's OK changes only the bookmark set, not the audio data, so the close question is
// about bookmarks alone.
TEST_F(BookmarkCommands, ClosingAfterOnlyABookmarkChangeAsksToSaveIt) {
    Set(No).Changed = false;
    Answer<BokMrkFrm>([](BokMrkFrm& f) { Click(f.EditOkBtn); });
    QTest::keyClick(Form.get(), Qt::Key_M);   // the manager's OK marks the set changed
    ASSERT_EQ(Forms, std::vector<std::string>{"BokMrkFrm"});
    ASSERT_TRUE(Set(No).Changed);
    ASSERT_FALSE(Rec(No).FileMemo->DataChanged);
    const std::string companion = Home + "/take.KvBok";
    // The first answer, Cancel, blocks the unload and keeps the file record in use. The second
    // answer, Yes, writes the companion .KvBok file and lets the window close.
    Script.MsgAnswers = {vbCancel, vbYes};
    EXPECT_FALSE(Box(No).QueryCanUnload());
    EXPECT_EQ(Script.Messages().back(), "Bookmarks of the file take.wav is changed.\r\nDo you want to save it?");
    EXPECT_FALSE(Rec(No).IsFree);
    EXPECT_TRUE(Box(No).QueryCanUnload());
    EXPECT_TRUE(FileExists(companion));
}

TEST_F(BookmarkCommands, HoveringAPictureButtonPreparesItsTipBelowThePointer) {
    ASSERT_NE(PanelArea(), nullptr);
    ToolPanelArea& area = *PanelArea();
    PictureBox* b = Form->BmToolBtnPic[0];
    // Both flags are reset so hovering starts from a known state. PicBtnPressed is not a member of
    // the panel.
    area.PicBtnHovering = PicBtnPressed = false;
    BookmarkToolBtnMouseMove(b, 3, 3);
    EXPECT_TRUE(area.PicBtnHovering);
    EXPECT_EQ(area.ToolTipWindow->ToolTipLbl->text().toStdString(), " Play BookMark");
    EXPECT_TRUE(area.BtnToolTipShowTimer->isActive());
    // The tip window is placed 25 pixels below the pointer.
    EXPECT_EQ(area.ToolTipWindow->y(), QCursor::pos().y() + 25);
    BookmarkToolBtnMouseDown(b);
    // While the button is held, a move outside it at x = -5 must not end the hover; only the mouse
    // up does.
    BookmarkToolBtnMouseMove(b, -5, 3);
    EXPECT_TRUE(area.PicBtnHovering) << "a held button ignores moves";
    BookmarkToolBtnMouseUp(b);
    EXPECT_FALSE(area.PicBtnHovering);
    BookmarkToolBtnMouseMove(b, 3, 3);
    // Moving to -1,-1 leaves the button, so hovering ends and the hide timer starts.
    BookmarkToolBtnMouseMove(b, -1, -1);
    EXPECT_FALSE(area.PicBtnHovering);
    EXPECT_TRUE(area.BtnToolTipHideTimer->isActive());
}

// With the player in state 1 on this file, '=' edits the last bookmark in stored order. That is P,
// not the last one in start order. The rename happens in place, so C and A keep their places.
TEST_F(BookmarkCommands, TheRenameHotKeyOpensTheEditorOnTheLastBookmarkWhilePlaying) {
    Fake->State = 1;
    PlayFileNo = No;
    std::string offered;
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        offered = f.windowTitle().toStdString() + " " + Text(f.NameTxt);
        Type(f.NameTxt, "R1");
        Click(f.OkBtn);
    });
    QTest::keyClick(Form.get(), '=');
    EXPECT_EQ(offered, " Edit Bookmark P");
    EXPECT_EQ(Names(Set(No)), (std::vector<std::string>{"C", "A", "R1"}));
    EXPECT_TRUE(Set(No).Changed);
}
