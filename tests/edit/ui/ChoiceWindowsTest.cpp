// The Lap, Channel Mix, Convert to Mono and copy-notice windows: what they
// open with, what they remember, and their help pages.
#include "app/Settings.h"
#include "dsp/ui/ChnMixFrm.h"
#include "dsp/ui/CompMonoFrm.h"
#include "dsp/ui/CopiedFrm.h"
#include "dsp/ui/LapFrm.h"
#include "edit/EffectCmdMod.h"
#include "platform/Paths.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/WinColor.h"
#include "tests/edit/ui/EditWindowsSupport.h"
#include <QComboBox>
#include <QRadioButton>

using namespace zv;
using namespace zvtest;

namespace {

class ChoiceWindows : public EditWindows {};

TEST_F(ChoiceWindows, LapOpensWithTheStoredChoicesAndStoresThemAfterCancel) {
    for (const char* stored : {"5", "-1", "x"}) {
        WriteSetting("Lap", "SelOpn", stored);
        LapFrm f;
        EXPECT_EQ(f.SelcChoice(), 0) << stored;
    }
    WriteSetting("Lap", "SelOpn", "2");
    WriteSetting("Lap", "TransOpn", "1");
    // Edit > Lap, the options clicked, then Cancel: nothing is lapped, the
    // choices are kept for next time.
    InstallEffectCommands(Mother.get());
    const int32_t no = OpenStereo();
    const std::vector<int16_t> l = Chan(no, 1);
    Select(no, 1001, 1400);
    Answer<LapFrm>([](LapFrm& w) {
        EXPECT_EQ(w.SelcChoice(), 2);
        EXPECT_EQ(w.TransChoice(), 1);
        Click(w.SelcOpn[1]);
        Click(w.TransOpn[0]);
        Click(w.CancelBtn);
    });
    ASSERT_TRUE(Commands().Run("Edit Overlap"));
    EXPECT_EQ(Forms, std::vector<std::string>{"LapFrm"});
    EXPECT_EQ(Chan(no, 1), l);
    EXPECT_EQ(Doc(no).UndoCount(), 0);
    EXPECT_EQ(ReadSetting("Lap", "SelOpn", ""), "1");
    EXPECT_EQ(ReadSetting("Lap", "TransOpn", ""), "0");
}

TEST_F(ChoiceWindows, ChannelMixStoresOnlyAfterOk) {
    WriteSetting("ChannelMix", "LeftSrc", "7");
    WriteSetting("ChannelMix", "RightSrc", "4");
    ChnMixFrm f;
    EXPECT_EQ(f.LeftSrcCmb->currentText().toStdString(), "Average");
    EXPECT_EQ(f.RightSrcCmb->currentText().toStdString(), "Left - Right");
    EXPECT_EQ(f.LeftDescCmb->currentText().toStdString(), "Left");
    f.LeftSrcCmb->setCurrentIndex(6);
    Answer<ChnMixFrm>([](ChnMixFrm& w) { Click(w.CancelBtn); });
    f.ShowModal();
    EXPECT_FALSE(f.OkClicked);
    EXPECT_EQ(ReadSetting("ChannelMix", "LeftSrc", ""), "7");
    Answer<ChnMixFrm>([](ChnMixFrm& w) { Click(w.OkBtn); });
    f.ShowModal();
    ASSERT_TRUE(f.OkClicked);
    f.StoreSettings();
    EXPECT_EQ(ReadSetting("ChannelMix", "LeftSrc", ""), "6");
}

TEST_F(ChoiceWindows, MonoAlwaysOpensWithTheLeftChannelKept) {
    {
        CompMonoFrm f;
        Click(f.MonoOpn[2]);
        EXPECT_EQ(f.Choice(), 2);
    }
    CompMonoFrm g;
    EXPECT_EQ(g.Choice(), 0);
    EXPECT_EQ(g.MonoOpn[0]->text().toStdString(), "Trench Right Channel");
}

TEST_F(ChoiceWindows, HelpButtonsOpenPagesOfTheirOwn) {
    // The pages installed beside the program, one per window topic.
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LapFrm lap;
    ChnMixFrm mix;
    Click(lap.HelpBtn);
    Click(mix.HelpBtn);
    SetUrlOpener({});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(NamePart(opened[0]), "620.html");
    EXPECT_EQ(NamePart(opened[1]), "730.html");
}

TEST_F(ChoiceWindows, CopyNoticeCarriesItsNote) {
    Answer<CopiedFrm>([](CopiedFrm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), " Wave samples placed in private ClipBoard");
        EXPECT_EQ(f.SamplesLbl[0]->text().toStdString(), "line 0");
        EXPECT_TRUE(f.SamplesLbl[2]->text().startsWith(
            "Note: You can paste it anywhere in this wave file or in another instance of"));
        Click(f.OkBtn);
    });
    ShowCopiedNotice("line 0", "line 1");
    EXPECT_EQ(Forms, std::vector<std::string>{"CopiedFrm"});
}

// Each picture follows its choice: every option draws a picture of its own,
// and the Lap selection picture highlights the parts the selection is.
TEST_F(ChoiceWindows, PicturesFollowTheChoices) {
    LapFrm lap;
    ChnMixFrm mix;
    lap.show();
    mix.show();
    // On the option's mark: a short caption leaves the middle of a wide button empty.
    const auto option = [](QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); };
    struct Pic {
        PictureBox* Box;
        int Count;
        std::function<void(int)> Choose;
    } pics[] = {
        {lap.SelcPic, 3, [&](int i) { option(lap.SelcOpn[size_t(i)]); }},
        {lap.TransPic, 2, [&](int i) { option(lap.TransOpn[size_t(i)]); }},
        {mix.LeftPic, 7, [&](int i) { mix.LeftSrcCmb->setCurrentIndex(i); }},
        {mix.RightPic, 7, [&](int i) { mix.RightSrcCmb->setCurrentIndex(i); }},
    };
    for (const Pic& p : pics) {
        SCOPED_TRACE(p.Box->objectName().toStdString());
        std::vector<QImage> seen;
        for (int i = 0; i < p.Count; ++i) {
            p.Choose(i);
            seen.push_back(p.Box->Image().copy());
        }
        for (int i = 0; i < p.Count; ++i)
            for (int j = i + 1; j < p.Count; ++j) EXPECT_NE(seen[size_t(i)], seen[size_t(j)]) << i << " " << j;
        p.Choose(1);
        EXPECT_EQ(p.Box->Image(), seen[1]);
    }
    // The band above the parts: over A and B (both), A alone (first), B alone (second).
    const int part = (lap.SelcPic->ClientWidth() - 8) / 4, midA = 4 + part, midB = midA + part;
    const QRgb band = WinColorToQRgb(static_cast<int32_t>(vbHighlight));
    const bool over[3][2] = {{true, true}, {true, false}, {false, true}};
    for (int t = 0; t < 3; ++t) {
        option(lap.SelcOpn[size_t(t)]);
        const QImage& img = lap.SelcPic->Image();
        EXPECT_EQ(img.pixel(midA, 2) == band, over[t][0]) << t;
        EXPECT_EQ(img.pixel(midB, 2) == band, over[t][1]) << t;
    }
}

} // namespace
