#include "formats/ID3Module.h"
#include "formats/ui/ID3Frm.h"
#include "platform/qt/FormSeam.h"
#include "tests/formats/FormatsTestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zv;

namespace {

class ID3Window : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        No = 0;
        CreateFileRecord(No, 0, 0, 0, 0);
        CurrentFile = No;
    }
    void TearDown() override {
        SetFormHook({});
        CurrentFile = 0;
        FormatsFixture::TearDown();
    }
    // Runs the File Properties step; 'answer' works the window.
    void Edit(std::function<void(ID3Frm&)> answer) {
        SetFormHook([&](QDialog* d, const std::string& name) {
            Shown = name;
            answer(static_cast<ID3Frm&>(*d));
        });
        EditID3V1Tags();
    }
    FileRecord& Record() { return FileRecords[No]; }
    int32_t No = 0;
    std::string Shown;
};

// A tag read from a file shows trimmed texts, its genre and a two-digit track;
// OK stores blank-padded texts, a cut comment and the parsed track.
TEST_F(ID3Window, ShowsAndStoresTheTag) {
    Record().ID3TagSet = true;
    ID3V1Tag& t = Record().ID3Tag;
    t.Tag = "TAG";
    t.Title = "  Title";
    t.Title.resize(30, '\0');
    t.Artist = ID3FixedText("Someone", 30);
    t.Year = "1999";
    t.Comment = ID3FixedText("note", 28);
    t.Zero = 9;
    t.Track = 7;
    t.Genre = 101;
    Edit([&](ID3Frm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "ID3 Tags (File Properties):");
        EXPECT_TRUE(f.UseId3V1Chk->isChecked());
        EXPECT_TRUE(f.TitleTxt->isEnabled());
        EXPECT_EQ(f.TitleTxt->text().toStdString(), "Title");
        EXPECT_EQ(f.ArtistTxt->text().toStdString(), "Someone");
        EXPECT_EQ(f.TrackTxt->text().toStdString(), "07");
        EXPECT_EQ(f.GenreCmb->currentText().toStdString(), "Speech");
        EXPECT_EQ(f.GenreCmb->count(), 148);
        f.CommentTxt->setText("123456789012345678901234567890");
        f.YearTxt->setText("20245");   // the box holds four
        f.TrackTxt->setText("300");
        f.GenreCmb->setCurrentIndex(0);   // A capella
        f.OkBtn->click();
    });
    EXPECT_EQ(Shown, "ID3Frm");
    EXPECT_TRUE(Record().ID3TagSet);
    EXPECT_EQ(t.Title, ID3FixedText("Title", 30));
    EXPECT_EQ(t.Comment, "1234567890123456789012345678");
    EXPECT_EQ(t.Year, "2024");
    EXPECT_EQ(t.Track, 0);
    EXPECT_EQ(t.Genre, 123);
    EXPECT_EQ(t.Tag, "TAG");
    EXPECT_EQ(t.Zero, 9);
    EXPECT_FALSE(FileRecords[No].FileMemo->DataChanged);
}

// Turning the tag on for a file without one: empty boxes, no genre; OK with
// no genre stores Blues (0). Cancel and unchecking keep the stored fields.
TEST_F(ID3Window, OnOffAndCancel) {
    Record().ID3TagSet = false;
    Record().ID3Tag.Genre = 255;
    Edit([](ID3Frm& f) {
        EXPECT_FALSE(f.UseId3V1Chk->isChecked());
        EXPECT_FALSE(f.GenreCmb->isEnabled());
        EXPECT_EQ(f.GenreCmb->currentIndex(), -1);
        f.UseId3V1Chk->click();
        EXPECT_TRUE(f.GenreCmb->isEnabled());
        f.TitleTxt->setText("New");
        f.TrackTxt->setText("007");
        f.OkBtn->click();
    });
    EXPECT_TRUE(Record().ID3TagSet);
    EXPECT_EQ(Record().ID3Tag.Genre, 0);
    EXPECT_EQ(Record().ID3Tag.Track, 7);

    ID3V1Tag before = Record().ID3Tag;
    Edit([](ID3Frm& f) {
        f.TitleTxt->setText("Changed");
        f.CancelBtn->click();
    });
    EXPECT_EQ(Record().ID3Tag.Title, before.Title);
    EXPECT_TRUE(Record().ID3TagSet);

    Edit([](ID3Frm& f) {
        f.UseId3V1Chk->click();
        EXPECT_FALSE(f.TitleTxt->isEnabled());
        f.OkBtn->click();
    });
    EXPECT_FALSE(Record().ID3TagSet);
    EXPECT_EQ(Record().ID3Tag.Title, before.Title);

    // Genre 255 shows no genre.
    Record().ID3TagSet = true;
    Record().ID3Tag.Genre = 255;
    Edit([](ID3Frm& f) {
        EXPECT_EQ(f.GenreCmb->currentIndex(), -1);
        f.close();   // the close box is Cancel
    });
    EXPECT_EQ(Record().ID3Tag.Genre, 255);
}

} // namespace
