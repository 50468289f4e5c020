/*
 * Tests the undo-clearing window over a document with four deletions: three named and one unnamed.
 * Actions installs a hook that, for each showing, records the form name, the list items and the
 * title, then runs the next scripted action, or clicks Close once the actions run out.
 * UndoClearFiles_UserAssisted shows the window again after each clear until it is closed or
 * nothing is left.
 */
#include "storage/ui/UndoClearFrm.h"
#include "tests/storage/DocTestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include <QListWidget>
#include <QPushButton>

using namespace zv;

namespace {

class UndoClearWindow : public zvtest::DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        Windows.emplace(Script);
        File = NewDoc(1, Ramp(1000), {}, 100);
        FileMemoClass& d = Doc(File);
        d.WaveDataDelete(1, 1, 10, "Cut", true);
        // The unnamed step is never listed, but it still counts: clearing up to Trim releases up
        // to step 3.
        d.WaveDataDelete(1, 1, 10, "", false);
        d.WaveDataDelete(1, 1, 10, "Trim", true);
        d.WaveDataDelete(1, 1, 10, "Fade In", true);
    }
    void TearDown() override {
        SetFormHook({});
        Windows.reset();
        DocFixture::TearDown();
    }
    // Each show runs the next action on the window (the seam copies the hook for
    // each show, so the count lives in the fixture).
    void Actions(std::vector<std::function<void(UndoClearFrm&)>> actions) {
        Next = 0;
        // The actions are copied into the hook, while the position in them lives in the fixture's
        // Next.
        SetFormHook([this, actions](QDialog* d, const std::string& name) {
            size_t& i = Next;
            auto& f = static_cast<UndoClearFrm&>(*d);
            Names.push_back(name);
            std::vector<std::string> items;
            for (int r = 0; r < f.AvailList->count(); ++r) items.push_back(f.AvailList->item(r)->text().toStdString());
            Lists.push_back(items);
            Title = f.windowTitle().toStdString();
            // Closing once the actions run out is what ends the repeated showings.
            if (i < actions.size()) actions[i++](f);
            else f.CloseBtn->click();
        });
    }
    int32_t File = 0;
    size_t Next = 0;
    std::optional<zvtest::WindowsAnswer> Windows;
    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> Lists;
    std::string Title;
};

TEST_F(UndoClearWindow, ListsGroupsAndClearsUpToTheSelectedOne) {
    Actions({[&](UndoClearFrm& f) {
        // Clicking with no row selected shows a message and leaves the window open for the second
        // click.
        f.ClearBtn[2]->click();   // nothing selected: asks and stays open
        EXPECT_EQ(Script.Messages().back(),
                  "Please select an item in the list and\r\nclick \"Clear up to selected item\"");
        f.AvailList->setCurrentRow(1);
        f.ClearBtn[2]->click();
    }});
    // The first showing lists three groups. After clearing up to Trim only Fade In is left, and
    // that second showing gets closed by default.
    Doc(File).UndoClearFiles_UserAssisted();
    ASSERT_EQ(Lists.size(), 2u);
    EXPECT_EQ(Names[0], "UndoClearFrm");
    EXPECT_EQ(Title, " Clear Undo Data");
    EXPECT_EQ(Lists[0], (std::vector<std::string>{"Cut", "Trim", "Fade In"}));
    EXPECT_EQ(Lists[1], (std::vector<std::string>{"Fade In"}));
    EXPECT_EQ(Doc(File).UndoReleasedUpTo(), 3);
    ExpectOwnership();
}

TEST_F(UndoClearWindow, FirstOneAllAndTheCloseBox) {
    // ClearBtn[1] clears only the first listed group. The close box then ends the second showing.
    Actions({[](UndoClearFrm& f) { f.ClearBtn[1]->click(); }, [](UndoClearFrm& f) { f.close(); }});
    Doc(File).UndoClearFiles_UserAssisted();
    EXPECT_EQ(Lists.size(), 2u);
    EXPECT_EQ(Doc(File).UndoReleasedUpTo(), 1);
    Lists.clear();
    // Clearing every step leaves nothing to list, so the window is not shown again.
    Actions({[](UndoClearFrm& f) { f.ClearBtn[3]->click(); }});
    Doc(File).UndoClearFiles_UserAssisted();
    EXPECT_EQ(Lists.size(), 1u);
    EXPECT_EQ(Doc(File).UndoCount(), 0);
    ExpectOwnership();
}

} // namespace
