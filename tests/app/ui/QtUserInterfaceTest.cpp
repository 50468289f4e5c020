/*
 * Checks that a QtUserInterface installed with ScopedUserInterface serves as the message seam,
 * showing real Qt message boxes, that UpdateRecentFiles fills the File menu's recent-file entries
 * through the command table, and that NewViewObject makes a KvWavBoxClass carrying the number it
 * was given.
 */
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/ui/QtUserInterface.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/qt/FormSeam.h"
#include "tests/support/TestSupport.h"
#include "view/KvWavBoxClass.h"
#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace zv;

namespace {

class QtUi : public zvtest::AppFixture {};

// What the program installs at start: message boxes are Qt's, the recent-file
// list reaches the File menu, and new records get the editor's view object.
TEST_F(QtUi, TheProgramsInterfaceReachesItsWindows) {
    QtUserInterface ui;
    ScopedUserInterface use(ui);
    EXPECT_EQ(&Dialogs(), &ui) << "the interface is the message seam too";
    std::string shown;
    SetFormHook([&](QDialog* d, const std::string& name) {
        shown = name;
        // Clicking Retry in the real box must come back from MsgBox as vbRetry.
        qobject_cast<QMessageBox*>(d)->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(zv::MsgBox("Device busy", vbRetryCancel), vbRetry);
    SetFormHook({});
    EXPECT_EQ(shown, "MsgBox");

    MotherFrm mother;
    MotherForm = &mother;
    WriteSetting("LastFiles", "1", "/a/take.wav");
    // An empty name adds no file and only reloads the stored list into the menu.
    UpdateRecentFiles("");
    EXPECT_EQ(Commands().Caption("FileLastFilesMnu1"), "/a/take.wav");
    EXPECT_TRUE(Commands().Action("FileLastFilesMnu1")->isVisible());
    MotherForm = nullptr;

    auto box = ui.NewViewObject(3);
    ASSERT_NE(dynamic_cast<KvWavBoxClass*>(box.get()), nullptr);
    EXPECT_EQ(box->ThisMonkNo, 3);
}

} // namespace
