/*
 * Tests the disk-space check window. Each test sets the free space a fake reports and runs
 * DiskSpaceCheck with a needed byte count. Through the form hook it reads the window's labels and
 * Try again button before and after one timer tick, then answers the window. The fixture holds 1
 * MB of pending store writes, which adds to every need, and an inner hook answers any
 * undo-clearing window the check window opens. TearDown clears the hook and the free-space seam
 * before the base teardown runs.
 */
#include "platform/Env.h"
#include "platform/qt/FormSeam.h"
#include "storage/DiskSpaceCheck.h"
#include "storage/FileRecords.h"
#include "storage/ui/ChkDskSpcFrm.h"
#include "storage/ui/UndoClearFrm.h"
#include "tests/storage/StoreTestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace zv;

namespace {

class ChkDskSpcWindow : public zvtest::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        SetFreeSpace(&Free);
        Windows.emplace(Script);
        // This pending block is the first label, "1.00 mb", and is added to the needed size in
        // every test: asking for 2 MB gives a total of 3 MB.
        BlockNew(524288, BlkSilence);   // 1 MB the store may still write out
    }
    void TearDown() override {
        SetFormHook({});
        Windows.reset();
        FileRecordsReset();
        SetFreeSpace(nullptr);
        StoreFixture::TearDown();
    }
    // Runs the check; 'answer' gets the window after its first tick.
    bool Check(int32_t needed, std::function<void(ChkDskSpcFrm&)> answer) {
        // The hook captures the fixture and 'answer' by reference, which works because
        // DiskSpaceCheck returns before Check does.
        SetFormHook([&](QDialog* d, const std::string& name) {
            // An undo-clearing window opened from the check window goes to Inner and leaves Shown
            // and the other recorded fields alone.
            if (name == "UndoClearFrm") return Inner(static_cast<UndoClearFrm&>(*d));
            Shown = name;
            auto& f = static_cast<ChkDskSpcFrm&>(*d);
            // Read before the first tick, so it records the button's state before the window has
            // measured any space.
            Before = f.TryAgainBtn->isEnabled();
            Labels = {f.DskSpcNeedLbl1->text().toStdString(), f.DskSpcNeedLbl2->text().toStdString(),
                      f.DskSpcNeedLbl0->text().toStdString(), f.DskSpcAvalLbl->text().toStdString()};
            // Ticking by hand, instead of waiting on the timer, makes the caption and message
            // below reflect the free space at this moment.
            f.ChkTimer1_Timer();
            Caption = f.TryAgainBtn->text().toStdString();
            Enabled = f.TryAgainBtn->isEnabled();
            Message = f.Msg1Lbl->text().toStdString();
            answer(f);
        });
        return DiskSpaceCheck(needed);
    }
    zvtest::FixedFreeSpace Free;
    std::function<void(UndoClearFrm&)> Inner = [](UndoClearFrm& f) { f.CloseBtn->click(); };
    std::optional<zvtest::WindowsAnswer> Windows;
    std::string Shown, Caption, Message;
    bool Before = true, Enabled = false;
    std::vector<std::string> Labels;
};

TEST_F(ChkDskSpcWindow, RiskyTryAgainGoesOn) {
    Free.Bytes = 3 * 1048576;   // need 2 MB + 1 MB pending = 3 MB: equal counts as short
    // A risky check still lets Try again through, and DiskSpaceCheck then returns true.
    EXPECT_TRUE(Check(2 * 1048576, [](ChkDskSpcFrm& f) { f.TryAgainBtn->click(); }));
    EXPECT_EQ(Shown, "ChkDskSpcFrm");
    EXPECT_FALSE(Before);
    // The order follows the reads above: pending, needed, total, available.
    EXPECT_EQ(Labels, (std::vector<std::string>{"1.00 mb", "2.00 mb", "3.00 mb", "3.00 mb"}));
    EXPECT_EQ(Caption, "Try again");
    EXPECT_TRUE(Enabled);
    EXPECT_EQ(Message, "Free space is not enough, trying now is risky.");
}

TEST_F(ChkDskSpcWindow, NeedAboveFreeSpaceCanOnlyBeCancelled) {
    Free.Bytes = 1048576;
    // 1 MB free is below the 3 MB total, so Try again is disabled and only Cancel ends the window.
    EXPECT_FALSE(Check(2 * 1048576, [](ChkDskSpcFrm& f) {
        f.TryAgainBtn->click();   // disabled: does nothing
        f.CancelBtn->click();
    }));
    EXPECT_EQ(Caption, "Can not continue");
    EXPECT_FALSE(Enabled);
    EXPECT_EQ(Message, "Disk free space available is not sufficient for this operation.");
}

TEST_F(ChkDskSpcWindow, ClearingUndoDataThatFreesEnoughTurnsTheButtonToContinue) {
    Free.Bytes = 1048576;
    // The current file has undo data; its window clears all of it, which frees the space.
    int32_t n = 0;
    CreateFileRecord(n, 8000, 16, 1, 1000);
    CurrentFile = n;
    // This deletion leaves one undo step on the current file for the check window to offer for
    // clearing.
    FileRecords[n].FileMemo->WaveDataDelete(1, 1, 10, "Cut", true);
    int cleared = 0;
    Inner = [&](UndoClearFrm& f) {
        ++cleared;
        // Raising the free space inside the inner window lets the next tick see enough room.
        Free.Bytes = 100 * 1048576;
        // ClearBtn[3] clears every undo step, as UndoCount() == 0 confirms below.
        f.ClearBtn[3]->click();
    };
    std::string after;
    EXPECT_TRUE(Check(2 * 1048576, [&](ChkDskSpcFrm& f) {
        f.ClearUndoDataBtn->click();
        EXPECT_TRUE(f.ChkTimer1->isActive());
        EXPECT_TRUE(f.isVisible());   // the check window stays open
        // A second manual tick re-reads the raised free space and changes the button's caption.
        f.ChkTimer1_Timer();
        after = f.TryAgainBtn->text().toStdString();
        f.TryAgainBtn->click();
    }));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(FileRecords[n].FileMemo->UndoCount(), 0);
    EXPECT_EQ(after, "Ok, Continue");
}

TEST_F(ChkDskSpcWindow, TheCloseBoxIsCancel) {
    Free.Bytes = 3 * 1048576;
    // With 3 MB free against a 3 MB total the check would be risky but allowed, yet closing the
    // window still returns false.
    EXPECT_FALSE(Check(2 * 1048576, [](ChkDskSpcFrm& f) {
        f.close();
    }));
}

} // namespace
