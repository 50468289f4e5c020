// The equalizer window as a user meets it: the remembered settings of each
// mode, the band count, levels and stop flags edited with the mouse at
// computed places (checked in the model and in the pictures' pixels), the
// presets and named sets of the pop-up menu, and what OK and Cancel leave.
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "platform/qt/PictureBox.h"
#include "tests/dsp/ui/EffectWindowsSupport.h"
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using namespace zv;
using namespace zvtest;

namespace {

constexpr int32_t White = 0xFFFFFF, LightGrey = 0xE0E0E0, Grey = 0xC0C0C0, Red = 255, Black = 0;

class EqlizFrmTest : public zvtest::EffectWindows {
protected:
    // A window set up for the mode from the stored value (none: the default).
    std::unique_ptr<EqlizFrm> Window(EqlizMode mode, const char* stored = nullptr) {
        if (stored) WriteSetting("Effects", mode == EqlizMode::Equalizer ? "Equalizer" : "EqBandStop", stored);
        auto f = std::make_unique<EqlizFrm>();
        f->SetWorkingMode(mode, false);
        f->show();
        return f;
    }
    static std::vector<int32_t> Levels(const LongList& l) { return {l.begin(), l.end()}; }
    static std::vector<int32_t> Stops(const EqlizFrm& f) {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= f.BandCount(); ++i)
            if (f.BandStop[static_cast<size_t>(i)]) out.push_back(i);
        return out;
    }
    // The middle of band i's column, at row y of a picture.
    static QPointF In(const EqlizFrm& f, int32_t band, double y) {
        return {(f.ColumnLeft(band) + f.ColumnRight(band)) / 2.0, y};
    }
    void SetCount(EqlizFrm& f, const std::string& n) { TypeAndLeave(f.NoofBand_Txt, n); }
    // Right click in the picture; the pop-up menu opens there.
    void RightClick(EqlizFrm& f, PictureBox* pic) {
        Press(pic, {10, 10}, Qt::RightButton);
        EXPECT_TRUE(f.EqalizPopUpMnu->isVisible());
        f.EqalizPopUpMnu->hide();
    }
};

// Each mode opens with its remembered settings (defaults, short and wide
// lists, counts out of range), its caption, picture and help topic.
TEST_F(EqlizFrmTest, EachModeOpensWithItsRememberedSettings) {
    struct Case {
        EqlizMode mode;
        const char* stored;
        std::vector<int32_t> levels;   // equalizer mode
        std::vector<int32_t> stops;    // band-pass mode
    } cases[] = {
        {EqlizMode::Equalizer, nullptr, {7, 7, 7, 7, 7, 7, 7, 7}, {}},
        {EqlizMode::Equalizer, "1,5,5", {5, 5, 0, 0, 0, 0, 0, 0}, {}},
        {EqlizMode::Equalizer, "3,60,-70,2.5", {50, -50, 2}, {}},
        {EqlizMode::Equalizer, "101,1,2", {1, 2, 0, 0, 0, 0, 0, 0}, {}},
        {EqlizMode::BandPass, nullptr, {0, 0, 0, 0, 0, 0, 0, 0}, {4, 5, 8}},
        {EqlizMode::BandPass, "3,1,0.6,x", {0, 0, 0}, {1, 2}},
        // numbers no type holds read as 0
        {EqlizMode::Equalizer, "1e400,5,5", {5, 5, 0, 0, 0, 0, 0, 0}, {}},
        {EqlizMode::BandPass, "3,1e400,1,-1e400", {0, 0, 0}, {2}},
    };
    for (const Case& c : cases) {
        auto f = Window(c.mode, c.stored);
        const std::string what = c.stored ? c.stored : "default";
        EXPECT_EQ(Levels(f->BandLevels), c.levels) << what;
        EXPECT_EQ(Stops(*f), c.stops) << what;
        EXPECT_EQ(Text(f->NoofBand_Txt), std::to_string(c.levels.size())) << what;
        const bool eq = c.mode == EqlizMode::Equalizer;
        EXPECT_EQ(f->windowTitle().toStdString(), eq ? " Equalizer" : " Band Pass Filter");
        EXPECT_EQ(f->HelpContextID, eq ? 550 : 510);
        EXPECT_EQ(f->EqalizPic->isVisible(), eq);
        EXPECT_EQ(f->BandPassPic->isVisible(), !eq);
        EXPECT_EQ(f->BndPasLbl->isVisible(), !eq);
    }
    // 60 bands from the file: the arrows cannot step outside 2..50, typing can.
    auto f = Window(EqlizMode::Equalizer, ("60," + std::string(119, ',')).c_str());
    EXPECT_EQ(f->BandCount(), 60);
    QTest::mouseClick(f->BandChgAro[1], Qt::LeftButton);
    QTest::mouseClick(f->BandChgAro[0], Qt::LeftButton);
    EXPECT_EQ(f->BandCount(), 60);
    SetCount(*f, "12");
    EXPECT_EQ(f->BandCount(), 12);
}

// A named set holding a number no type holds is recalled as any other: its
// count out of range ignores it, a level out of range reads as 0.
TEST_F(EqlizFrmTest, SetsWithNumbersBeyondEveryTypeAreRecalledSafely) {
    WriteSetting("EffectsEq", "EqSet1", "Huge,1e400,1,2");
    WriteSetting("EffectsEq", "EqSet2", "Loud,2,1e400,3");
    auto f = Window(EqlizMode::Equalizer, "3,7,7,-12");
    f->EqalizRecalSet[1]->trigger();
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{7, 7, -12}));
    f->EqalizRecalSet[2]->trigger();
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{0, 3}));
    EXPECT_TRUE(Script.Messages().empty());
}

// The frequencies under the bands: the band edges, the top one 20000.
TEST_F(EqlizFrmTest, BandFrequenciesAreTheEdgesWithTheTopAt20000) {
    auto f = Window(EqlizMode::Equalizer);
    EXPECT_EQ(Levels(f->BandFreq), (std::vector<int32_t>{20, 52, 140, 384, 1032, 2776, 7452, 20000}));
    SetCount(*f, "10");
    EXPECT_EQ(f->BandFreq[1], 20);
    EXPECT_EQ(f->BandFreq[2], 40);
    EXPECT_EQ(f->BandFreq[3], 92);
    EXPECT_EQ(f->BandFreq[10], 20000);
}

// Typed counts and the arrows: kept levels, new bands at 7, counts outside
// 2..50 or equal to the present one change nothing.
TEST_F(EqlizFrmTest, BandCountFromTheBoxAndTheArrows) {
    auto f = Window(EqlizMode::Equalizer, "8,1,2,3,4,5,6,7,8");
    struct Case {
        const char* typed;
        std::vector<int32_t> levels;
        const char* shown;
    } cases[] = {
        {"10", {1, 2, 3, 4, 5, 6, 7, 8, 7, 7}, "10"},
        {"51", {1, 2, 3, 4, 5, 6, 7, 8, 7, 7}, "10"},
        {"abc", {1, 2, 3, 4, 5, 6, 7, 8, 7, 7}, "10"},
        {"5", {1, 2, 3, 4, 5}, "5"},
        {"3.5", {1, 2, 3, 4}, "3.5"},
        {"2.5", {1, 2}, "2.5"},
    };
    for (const Case& c : cases) {
        SetCount(*f, c.typed);
        EXPECT_EQ(Levels(f->BandLevels), c.levels) << c.typed;
        EXPECT_EQ(Text(f->NoofBand_Txt), c.shown) << c.typed;
    }
    SetCount(*f, "2");
    QTest::mouseClick(f->BandChgAro[0], Qt::LeftButton);
    EXPECT_EQ(f->BandCount(), 2) << "the left arrow at 2 bands";
    QTest::mouseClick(f->BandChgAro[1], Qt::LeftButton);
    EXPECT_EQ(f->BandCount(), 3);
    EXPECT_EQ(Text(f->NoofBand_Txt), "3");
    SetCount(*f, "50");
    QTest::mouseClick(f->BandChgAro[1], Qt::LeftButton);
    EXPECT_EQ(f->BandCount(), 50) << "the right arrow at 50 bands";
}

// The columns of 8 bands on the 482-pixel picture, and which band a pointer is over.
TEST_F(EqlizFrmTest, ColumnsAndThePointersBand) {
    auto f = Window(EqlizMode::Equalizer);
    EXPECT_FLOAT_EQ(f->BandPixelWidth, 60.25f);
    std::vector<std::pair<int32_t, int32_t>> cols;
    for (int32_t i = 1; i <= 8; ++i) cols.emplace_back(f->ColumnLeft(i), f->ColumnRight(i));
    EXPECT_EQ(cols, (std::vector<std::pair<int32_t, int32_t>>{
                        {0, 60}, {60, 120}, {120, 180}, {181, 241}, {241, 301}, {301, 361}, {362, 422}, {422, 482}}));
    for (auto [x, band] : std::vector<std::pair<double, int32_t>>{{0, 1}, {30, 1}, {90.375, 2}, {481, 8}, {600, 8}})
        EXPECT_EQ(f->BandAt(x), band) << x;
    // Rows of the 149-pixel picture.
    for (auto [y, level] : std::vector<std::pair<double, int32_t>>{{0, 50}, {2, 50}, {64, 7}, {65, 6}, {148, -50}, {149, -50}})
        EXPECT_EQ(f->LevelAt(y), level) << y;
    for (auto [level, y] : std::vector<std::pair<int32_t, int32_t>>{{50, 1}, {7, 64}, {0, 74}, {-50, 147}})
        EXPECT_EQ(f->LevelRow(level), y) << level;
}

// A click sets the band's level where it was made; the picture shows a
// three-pixel red bar there, the grey 100% line where no bar covers it, and
// the columns in alternating colours. The read-outs follow the pointer.
TEST_F(EqlizFrmTest, ClicksSetLevelsAndThePictureShowsThem) {
    auto f = Window(EqlizMode::Equalizer);
    PictureBox& pic = *f->EqalizPic;
    f->WholePrepared = true;
    Press(&pic, In(*f, 3, f->LevelRow(20)));
    Press(&pic, In(*f, 1, f->LevelRow(50)));
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{50, 7, 20, 7, 7, 7, 7, 7}));
    EXPECT_FALSE(f->WholePrepared);
    const int x3 = f->ColumnLeft(3) + 5, x1 = f->ColumnLeft(1) + 5, x2 = f->ColumnLeft(2) + 5;
    const int y20 = f->LevelRow(20);
    for (int y : {y20 - 1, y20, y20 + 1}) EXPECT_EQ(pic.Point(x3, y), Red) << y;
    EXPECT_EQ(pic.Point(x3, y20 - 2), White);
    EXPECT_EQ(pic.Point(x3, f->LevelRow(7)), Grey) << "the 100% line";
    EXPECT_EQ(pic.Point(x2, 5), LightGrey);
    EXPECT_EQ(pic.Point(x1, 30), White);
    // The labels read upwards in blue at the foot of their column.
    int blue = 0;
    for (int y = pic.ClientHeight() - 57; y < pic.ClientHeight(); ++y)
        for (int x = f->ColumnLeft(1); x < f->ColumnLeft(1) + 13; ++x) blue += pic.Point(x, y) == 0xFF0000;
    EXPECT_GT(blue, 20);
    // A click on a band's own level changes nothing.
    f->WholePrepared = true;
    Press(&pic, In(*f, 3, y20));
    EXPECT_TRUE(f->WholePrepared);
    // Read-outs: the band's frequency, the level under the pointer in percent,
    // bold when it is the band's own.
    Hover(&pic, In(*f, 3, y20));
    EXPECT_EQ(f->DisplayLbl[0]->text().toStdString(), "140 Hz");
    EXPECT_EQ(f->DisplayLbl[1]->text().toStdString(), "158%");
    EXPECT_TRUE(f->DisplayLbl[1]->font().bold());
    Hover(&pic, In(*f, 2, f->LevelRow(-10)));
    EXPECT_EQ(f->DisplayLbl[1]->text().toStdString(), "52%");
    EXPECT_FALSE(f->DisplayLbl[1]->font().bold());
    EXPECT_EQ(Status(), "Click to set volume value of each band. Right mouse click for menu.");
    std::vector<int32_t> shown;
    for (int32_t l : {-50, -49, -40, -20, 0, 5, 7, 10, 30, 50}) shown.push_back(EqLevelPercent(l));
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 8, 33, 77, 93, 100, 112, 220, 416}));
}

// A band's label reads whole wherever the band's level mark lies, also across
// the label: its blue pixels are those of the label with no mark over it, and
// the mark still shows beside the text.
TEST_F(EqlizFrmTest, LabelsReadWholeOverTheLevelMarks) {
    auto f = Window(EqlizMode::Equalizer);
    PictureBox& pic = *f->EqalizPic;
    const int h = pic.ClientHeight(), labelTop = h - 57;
    auto blue = [&](int32_t band) {
        std::vector<std::pair<int, int>> at;
        for (int y = labelTop; y < h; ++y)
            for (int x = f->ColumnLeft(band); x < f->ColumnLeft(band) + 13; ++x)
                if (pic.Point(x, y) == 0xFF0000) at.emplace_back(x - f->ColumnLeft(band), y);
        return at;
    };
    const auto whole = blue(5);
    ASSERT_GT(whole.size(), 20u);
    for (int y = labelTop + 2; y < h - 1; y += 6) {
        Press(&pic, In(*f, 5, y));
        const int32_t row = f->LevelRow(f->BandLevels[5]);
        SCOPED_TRACE(row);
        ASSERT_GE(row, labelTop);
        EXPECT_EQ(blue(5), whole);
        int red = 0;
        for (int x = f->ColumnLeft(5); x < f->ColumnRight(5); ++x) red += pic.Point(x, row) == Red;
        EXPECT_GT(red, (f->ColumnRight(5) - f->ColumnLeft(5)) / 2) << "the mark";
    }
}

// In band-pass mode a click toggles the band; stopped bands are outlined in
// black; the read-out says Stop in red or Pass in blue. OK leaves -50 for a
// stopped band and 7 for a passed one and remembers the flags.
TEST_F(EqlizFrmTest, BandPassClicksToggleBandsAndOkLeavesTheirLevels) {
    auto f = Window(EqlizMode::BandPass);
    PictureBox& pic = *f->BandPassPic;
    Press(&pic, In(*f, 5, 40));
    Press(&pic, In(*f, 2, 40));
    EXPECT_EQ(Stops(*f), (std::vector<int32_t>{2, 4, 8}));
    EXPECT_EQ(pic.Point(f->ColumnLeft(2), 40), Black) << "outlined";
    EXPECT_EQ(pic.Point(f->ColumnLeft(2), 0), Black);
    EXPECT_NE(pic.Point(f->ColumnLeft(5) + 1, 40), Black) << "passed again";
    Hover(&pic, In(*f, 2, 40));
    EXPECT_EQ(f->DisplayLbl[1]->text().toStdString(), "Stop");
    EXPECT_EQ(f->DisplayLbl[1]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Hover(&pic, In(*f, 3, 40));
    EXPECT_EQ(f->DisplayLbl[1]->text().toStdString(), "Pass");
    EXPECT_EQ(f->DisplayLbl[1]->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(Status(), "Click to stop/pass the band.");
    f->OkBtn->click();
    EXPECT_EQ(Levels(f->EqBandLevels), (std::vector<int32_t>{7, -50, 7, -50, 7, 7, 7, -50}));
    EXPECT_EQ(Setting("Effects", "EqBandStop"), "8,0,1,0,1,0,0,0,1");
}

// OK limits the levels and remembers them; Cancel and the close box leave
// nothing and remember nothing.
TEST_F(EqlizFrmTest, OkRemembersTheLevelsCancelAndTheCloseBoxLeaveNothing) {
    auto f = Window(EqlizMode::Equalizer, "3,7,7,-12");
    f->OkBtn->click();
    EXPECT_TRUE(f->OkClicked);
    EXPECT_EQ(Levels(f->EqBandLevels), (std::vector<int32_t>{7, 7, -12}));
    EXPECT_EQ(Setting("Effects", "Equalizer"), "3,7,7,-12");
    WriteSetting("EffectsEq", "EqSet1", "Loud,3,80,-90,7");
    auto g = Window(EqlizMode::Equalizer);
    g->RecallSet(1);
    EXPECT_EQ(Levels(g->BandLevels), (std::vector<int32_t>{80, -90, 7})) << "taken as stored";
    g->OkBtn->click();
    EXPECT_EQ(Levels(g->EqBandLevels), (std::vector<int32_t>{50, -50, 7}));
    auto h = Window(EqlizMode::Equalizer);
    Press(h->EqalizPic, In(*h, 1, 5));
    h->CancelBtn->click();
    EXPECT_FALSE(h->OkClicked);
    EXPECT_EQ(h->EqBandLevels.Count(), 0);
    EXPECT_EQ(Setting("Effects", "Equalizer"), "3,50,-50,7") << "as the last OK left it";
    SetFormHook([](QDialog* d, const std::string&) { d->close(); });
    auto k = Window(EqlizMode::BandPass);
    EXPECT_FALSE(k->Ask());
    EXPECT_EQ(k->EqBandLevels.Count(), 0);
    EXPECT_EQ(Setting("Effects", "EqBandStop"), "<none>");
}

// The curve commands of the pop-up menu.
TEST_F(EqlizFrmTest, PresetsAndWholeCurveCommandsFromThePopupMenu) {
    auto f = Window(EqlizMode::Equalizer);
    ASSERT_EQ(f->EqalizSetFromMnu.size(), 1u);
    EXPECT_TRUE(f->EqalizSetFromMnu[0]->isVisible());
    f->WholePrepared = true;
    RightClick(*f, f->EqalizPic);
    EXPECT_FALSE(f->WholePrepared);
    ASSERT_EQ(f->EqalizSetFromMnu.size(), 5u);
    EXPECT_FALSE(f->EqalizSetFromMnu[0]->isVisible());
    EXPECT_EQ(f->EqalizSetFromMnu[1]->text().toStdString(), "\"V\" - Middle");
    RightClick(*f, f->EqalizPic);
    EXPECT_EQ(f->EqalizSetFromMnu.size(), 5u) << "filled once";
    struct Case {
        const char* bands;
        int item;
        std::vector<int32_t> levels;
    } cases[] = {
        {"8", 1, {50, 17, -17, -50, -25, 0, 25, 50}},
        {"8", 2, {-50, -17, 17, 50, 25, 0, -25, -50}},
        {"8", 3, {-50, -36, -21, -7, 7, 21, 36, 50}},
        {"8", 4, {50, 36, 21, 7, -7, -21, -36, -50}},
        {"4", 1, {50, -50, 0, 50}},
        {"4", 2, {-50, 50, 0, -50}},
        {"5", 1, {50, 0, -50, 0, 50}},
        {"2", 1, {50, -50}},
        {"2", 2, {-50, 50}},
        {"10", 1, {50, 30, 10, -10, -30, -50, -25, 0, 25, 50}},
    };
    for (const Case& c : cases) {
        SetCount(*f, c.bands);
        f->EqalizSetFromMnu[static_cast<size_t>(c.item)]->trigger();
        EXPECT_EQ(Levels(f->BandLevels), c.levels) << c.bands << " bands, item " << c.item;
    }
    SetCount(*f, "3");
    f->EqalizSetFromMnu[3]->trigger();
    f->EqalizReverseMnu->trigger();
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{50, 0, -50}));
    f->EqalizReverseMnu->trigger();
    f->EqalizInvertMnu->trigger();
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{50, 0, -50}));
    f->EqalizAllZeroMnu->trigger();
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{7, 7, 7}));
    f->EqalizInvertMnu->trigger();
    EXPECT_EQ(f->BandLevels[1], -7);
    EXPECT_EQ(EqLevelPercent(-7), 58);
}

// Named sets: saved to the first free slot under a name of letters and
// digits, listed in slot order, recalled, deleted; ten at most; sets that
// cannot be recalled are ignored.
TEST_F(EqlizFrmTest, NamedSetsAreSavedRecalledAndDeleted) {
    WriteSetting("EffectsEq", "EqSet1", "Bass,3,20,7,-10");
    WriteSetting("EffectsEq", "EqSet3", "Treble,2,-10,20");
    WriteSetting("EffectsEq", "EqSet4", "Wide,60,1,2");
    WriteSetting("EffectsEq", "EqSet5", "Short,4,1,2");
    auto f = Window(EqlizMode::Equalizer, "3,7,7,-12");
    auto captions = [](const std::vector<QAction*>& items) {
        std::vector<std::string> out;
        for (QAction* a : items)
            if (a->isVisible()) out.push_back(a->text().toStdString());
        return out;
    };
    EXPECT_EQ(captions(f->EqalizRecalSet), (std::vector<std::string>{"Bass", "Treble", "Wide", "Short"}));
    // A name with a comma is asked again, with what was typed as the default.
    Script.InputAnswers = {"My,Set", "Voice"};
    f->EqalizSavSet->trigger();
    ASSERT_EQ(Script.Shown.size(), 3u);
    EXPECT_EQ(Script.Shown[0].Title, "Save Equalizer settings");
    EXPECT_EQ(Script.Shown[0].Text, "Enter a name for this setting");
    EXPECT_EQ(Script.Shown[0].Default, "");
    EXPECT_EQ(Script.Shown[1].Text, "Please enter the setting name with only letters (a~z) and numbers (0~9)");
    EXPECT_EQ(Script.Shown[2].Default, "My,Set");
    EXPECT_EQ(Setting("EffectsEq", "EqSet2"), "Voice,3,7,7,-12");
    EXPECT_EQ(captions(f->EqalizRecalSet), (std::vector<std::string>{"Bass", "Voice", "Treble", "Wide", "Short"}));
    // Cancel saves nothing.
    Script.Clear();
    f->EqalizSavSet->trigger();
    EXPECT_EQ(Setting("EffectsEq", "EqSet6"), "<none>");
    // Recall: the count, the levels, the pictures; the band previews are made anew.
    f->BandsPrepared = f->WholePrepared = true;
    f->EqalizRecalSet[3]->trigger();   // Treble
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{-10, 20}));
    EXPECT_EQ(Text(f->NoofBand_Txt), "2");
    EXPECT_FALSE(f->BandsPrepared);
    EXPECT_FALSE(f->WholePrepared);
    f->EqalizRecalSet[4]->trigger();   // Wide: 60 bands
    f->EqalizRecalSet[5]->trigger();   // Short: too few levels
    EXPECT_EQ(Levels(f->BandLevels), (std::vector<int32_t>{-10, 20}));
    // Delete writes "-": the slot is free for the next save.
    f->EqalizDeleteSet[1]->trigger();
    EXPECT_EQ(Setting("EffectsEq", "EqSet1"), "-");
    EXPECT_EQ(captions(f->EqalizDeleteSet), (std::vector<std::string>{"Voice", "Treble", "Wide", "Short"}));
    for (int n = 1; n <= 10; ++n) WriteSetting("EffectsEq", "EqSet" + std::to_string(n), "S" + std::to_string(n) + ",2,1,1");
    Script.Clear();
    f->EqalizSavSet->trigger();
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{"You can add only 10 sets.\r\nDelete some to add more."}));
    // Band-pass mode keeps sets of its own, and offers only them.
    auto b = Window(EqlizMode::BandPass);
    EXPECT_EQ(captions(b->EqalizRecalSet), (std::vector<std::string>{"[None]"}));
    EXPECT_FALSE(b->EqalizRecalSet[0]->isEnabled());
    EXPECT_FALSE(b->EqalizReverseMnu->isVisible());
    Script.Clear();
    Script.InputAnswers = {"Speech"};
    b->EqalizSavSet->trigger();
    EXPECT_EQ(Script.Shown[0].Title, "Save Bandpass settings");
    EXPECT_EQ(Setting("EffectsEq", "BndSet1"), "Speech,8,0,0,0,1,1,0,0,1");
    b->BandStop.assign(9, false);
    b->EqalizRecalSet[1]->trigger();
    EXPECT_EQ(Stops(*b), (std::vector<int32_t>{4, 5, 8}));
}

// The guide tip about the pop-up menu comes after ten seconds, in equalizer mode only.
TEST_F(EqlizFrmTest, TheGuideTipComesInEqualizerModeOnly) {
    ShowNewUserGuide = true;
    auto b = Window(EqlizMode::BandPass);
    EXPECT_TRUE(b->ToolTipTimer->isActive());
    EXPECT_EQ(b->ToolTipTimer->interval(), 10000);
    b->ToolTipTimer_Timer();
    EXPECT_FALSE(b->ToolTipTimer->isActive());
    EXPECT_TRUE(Tips.empty());
    auto f = Window(EqlizMode::Equalizer);
    f->ToolTipTimer_Timer();
    ASSERT_EQ(Tips.size(), 1u);
    EXPECT_EQ(Tips[0].rfind("Right mouse click on the white/gray bands", 0), 0u);
}

} // namespace
