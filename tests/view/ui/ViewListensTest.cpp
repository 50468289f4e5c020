#include "tests/view/ui/EditorTestSupport.h"
#include <QLabel>

using namespace zv;

namespace {

class ViewListens : public zvtest::EditorFixture {
protected:
    std::string Bits() const { return Form->DisplayFmtBitsLbl[1]->text().toStdString(); }
    // Whether the curve shows in column x of the left picture.
    bool CurveAt(int x) { return !RowsIn(Pic(1), x, zvtest::colour::Curve).empty(); }
};

// The shown file's view object redraws what its document announces: an edit,
// a format change and their undo, without anyone calling the view.
TEST_F(ViewListens, TheShownFileFollowsItsDocument) {
    const int32_t other = Open(Sox("other.wav", 8000, 1, 16, {"synth", "1", "sine", "300"}));
    const int32_t no = Open(Sox("take.wav", 8000, 1, 16, {"synth", "1", "sine", "300"}));
    const int right = Pic(1).ClientWidth() - 5;
    ASSERT_TRUE(CurveAt(right));
    EXPECT_EQ(Bits(), "16bits");

    FileMemoClass& doc = *Rec(no).FileMemo;
    doc.WaveDataChangeFmt(0, 8, 0, "Bits");
    EXPECT_EQ(Bits(), "8bits") << "the format label follows the document";
    doc.WaveDataDelete(4001, 0, 4000, "Bits", true);
    EXPECT_FALSE(CurveAt(right)) << "the deleted half is gone from the picture";
    Rec(other).FileMemo->WaveDataChangeFmt(0, 16, 0, "Bits");
    EXPECT_EQ(Bits(), "8bits") << "a file not shown changes nothing";

    doc.Undo();
    EXPECT_EQ(Bits(), "16bits");
    EXPECT_TRUE(CurveAt(right)) << "the undo is drawn";

    // A file loaded into the record shown names itself in the editor.
    Rec(no).FileName = "again.wav";
    AnnounceFileChange(no, FileChange::Opened);
    EXPECT_EQ(Form->windowTitle(), "again.wav");
}

} // namespace
