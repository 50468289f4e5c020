// A walk through the real windows: select with the mouse, cut from the menu,
// click elsewhere, paste from the menu, undo with Ctrl+Z; the document, the
// waveform, the length label and the Undo entry follow each step.
#include "dsp/ui/CopiedFrm.h"
#include "tests/edit/ui/EditWindowsSupport.h"
#include <QAction>

using namespace zv;
using namespace zvtest;

namespace {

class EditWalk : public EditWindows {};

TEST_F(EditWalk, SelectCutPasteElsewhereAndUndo) {
    const int32_t no = OpenTake(2);
    ShowView(no, 1001, 999);   // one pixel per sample from 1001
    const std::vector<int16_t> l = Chan(no, 1);
    DragAcross(&Pic(1), {{100, 40}, {300, 40}});
    const int32_t from = View(no).SelStart, to = View(no).SelEnd;
    ASSERT_EQ(from, 1101);
    ASSERT_GT(to, from);
    const std::vector<int16_t> clip(l.begin() + (from - 1), l.begin() + to);

    Answer<CopiedFrm>([&](CopiedFrm& f) {
        EXPECT_EQ(f.SamplesLbl[0]->text().toStdString(),
                  "Samples: " + std::to_string(to - from + 1) + " (" + std::to_string(from) + " to " + std::to_string(to) + ")");
        Click(f.OkBtn);
    });
    Commands().Action("Edit Cut")->trigger();
    std::vector<int16_t> cut = l;
    cut.erase(cut.begin() + (from - 1), cut.begin() + to);
    EXPECT_EQ(Chan(no, 1), cut);
    EXPECT_EQ(Label(Form->DisplayDurSmpLbl[1]), std::to_string(cut.size()));
    EXPECT_EQ(UndoCaption(), "Undo [Cut]");

    Click(&Pic(1), {500, 40});
    const int32_t at = View(no).SelStart;
    ASSERT_EQ(View(no).SelEnd, at);
    QApplication::processEvents();
    const QImage before = Pic(1).grab().toImage();
    Commands().Action("Edit Paste Insert")->trigger();
    std::vector<int16_t> pasted = cut;
    pasted.insert(pasted.begin() + (at - 1), clip.begin(), clip.end());
    EXPECT_EQ(Chan(no, 1), pasted);
    EXPECT_EQ(Label(Form->DisplayDurSmpLbl[1]), std::to_string(l.size()));
    EXPECT_EQ(UndoCaption(), "Undo [Paste Insert]");
    QApplication::processEvents();
    EXPECT_NE(Pic(1).grab().toImage(), before) << "the waveform shows the pasted part";

    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Chan(no, 1), cut);
    EXPECT_EQ(Label(Form->DisplayDurSmpLbl[1]), std::to_string(cut.size()));
    EXPECT_EQ(UndoCaption(), "Undo [Cut]");
    QApplication::processEvents();
    EXPECT_EQ(Pic(1).grab().toImage(), before) << "the waveform is the one before the paste";
}

} // namespace
