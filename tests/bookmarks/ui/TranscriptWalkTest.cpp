// One walk through the real program: a forward and a reversal bookmark marked
// with the hot keys while the file plays, the texts typed into Quick
// Transcript, the transcript saved; the file closed and opened again and the
// transcript loaded: everything is back.
#include "app/FileHelpers.h"
#include "bookmarks/BokMrkEdtFrm.h"
#include "bookmarks/BokMrkFrm.h"
#include "bookmarks/TranscriptPanel.h"
#include "bookmarks/ZvQtFrm.h"
#include "platform/Env.h"
#include "platform/qt/RichTextBox.h"
#include "tests/support/ProgramRun.h"
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

using namespace zv;
using namespace zvtest;

namespace {

class TranscriptWalk : public ProgramRun {
protected:
    void Key(char c) { QTest::keyClick(WaveEditorForm, c); }
    // Marks a range while the file plays and names it through the bookmark editor.
    void MarkWhilePlaying(const std::string& name) {
        Key('\\');
        // The range closes once the play has moved on.
        const std::string opened = MotherForm->PlayPositionText();
        EXPECT_TRUE(WaitUntil([&] {
            QApplication::processEvents();
            return MotherForm->PlayPositionText() != opened;
        }));
        Key('\\');
        Forms["BokMrkEdtFrm"] = [name](QDialog* d) {
            auto* f = dynamic_cast<BokMrkEdtFrm*>(d);
            f->NameTxt->setText(QString::fromStdString(name));
            f->OkBtn->click();
        };
        Key('=');
    }
    static BookmarkSet& Marks() { return Current().Bookmarks; }
};

} // namespace

TEST_F(TranscriptWalk, MarkedTypedSavedClosedAndReopenedEverythingIsBack) {
    if (!HaveProgram("sox")) GTEST_SKIP();
    const std::string audio = Sox("walk.wav", 8000, 1, 16, 20.0);
    Choose(audio);
    Click("File Open");
    ASSERT_EQ(Current().FileName, "walk.wav");
    Click("Select All");
    Key(' ');
    ASSERT_NE(PlayObj->Dll->PlayRunningDx7State(), 0) << "the file plays";
    MarkWhilePlaying("F1");
    MarkWhilePlaying("R1");
    Key(' ');
    ASSERT_EQ(Marks().Count, 2);
    EXPECT_EQ(Marks().Items[1].Name, "F1");
    EXPECT_EQ(Marks().Items[2].Name, "R1");

    // S chooses R1 as the selection, Q shows it in Quick Transcript.
    Forms["BokMrkFrm"] = [](QDialog* d) {
        auto* f = dynamic_cast<BokMrkFrm*>(d);
        f->BookMarkLst->setCurrentRow(1);
        f->OkBtn->click();
    };
    Key('S');
    Key('Q');
    ZvQtFrm* qt = QuickTranscriptWindow(false);
    ASSERT_NE(qt, nullptr);
    ASSERT_EQ(qt->BkMrkNmLbl->text().toStdString(), "R1");
    for (auto [box, text] : {std::pair{qt->RemTxt[1], "I went out"}, {qt->RemTxt[2], "to see him"}}) {
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    qt->Frame1->AddBtn->click();
    const std::string transcript = qt->Frame1->ScriptRichTxt->Doc().Text();
    EXPECT_EQ(transcript.substr(0, 24), "I went out\r\nto see him\r\n");

    const std::string saved = Home + "/walk.rtf";
    Choose(saved);
    qt->Frame1->SaveScriptBtn->click();
    ASSERT_TRUE(FileExists(saved));
    EXPECT_FALSE(Marks().Changed) << "saved with the transcript";

    Click("File Close");
    Choose(audio);
    Click("File Open");
    ASSERT_EQ(Current().FileName, "walk.wav");
    ASSERT_EQ(Marks().Count, 2);
    EXPECT_EQ(Marks().Items[2].Remark, "I went out/to see him");
    // The window followed the file: the transcript came back with it.
    EXPECT_EQ(qt->Frame1->ScriptRichTxt->Doc().Text(), transcript);

    // And the transcript file loads back: the same text, the bookmarks put in place.
    Forms["BokMrkChosFrm"] = [](QDialog* d) {
        auto* f = dynamic_cast<BokMrkChosFrm*>(d);
        f->AddOpn[2]->click();
        f->OkBtn->click();
    };
    qt->Frame1->ClearBtn->click();
    Choose(saved);
    qt->Frame1->LoadBtn->click();
    EXPECT_EQ(qt->Frame1->ScriptRichTxt->Doc().Text(), transcript);
    ASSERT_EQ(Marks().Count, 2);
    EXPECT_EQ(Marks().Items[2].Name, "R1");
    EXPECT_EQ(Marks().Items[2].Remark, "I went out/to see him");
}
