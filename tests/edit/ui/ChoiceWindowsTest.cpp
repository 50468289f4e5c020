// The Lap, Channel Mix, Convert to Mono and copy-notice windows: what they
// open with, what they remember, and their help pages.
#include "app/Settings.h"
#include "dsp/ui/ChnMixFrm.h"
#include "dsp/ui/CompMonoFrm.h"
#include "dsp/ui/CopiedFrm.h"
#include "dsp/ui/LapFrm.h"
#include "platform/Paths.h"
#include "platform/qt/HelpOpener.h"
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
    {
        LapFrm f;
        EXPECT_EQ(f.SelcChoice(), 2);
        EXPECT_EQ(f.TransChoice(), 1);
        Answer<LapFrm>([](LapFrm& w) {
            Click(w.SelcOpn[1]);
            Click(w.TransOpn[0]);
            Click(w.CancelBtn);
        });
        f.ShowModal();
        EXPECT_FALSE(f.OkClicked);
        f.Form_Unload();
    }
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

} // namespace
