// The hot-key options window and the playback mixer window.
#include "record/MixerVolFrm.h"
#include "record/RecdOpnFrm.h"
#include "tests/record/ui/RecordTestSupport.h"
#include <QLabel>

using namespace zvtest;

TEST_F(RecordWindow, HotKeyOptionsKeepNWithBAndTakeTheLengthsBackOnOk) {
    Doc(2, 16, 1);
    ASSERT_TRUE(Record());
    zv::SetFormHook([](QDialog* d, const std::string&) {
        auto& f = dynamic_cast<zv::RecdOpnFrm&>(*d);
        EXPECT_EQ(f.InstSilenTxt[5]->text().toStdString(), "10.00");
        EXPECT_FALSE(f.InstBkMrkChk[2]->isEnabled());
        QTest::mouseClick(f.InstBkMrkChk[1], Qt::LeftButton);
        EXPECT_TRUE(f.InstBkMrkChk[2]->isEnabled());
        QTest::mouseClick(f.InstBkMrkChk[2], Qt::LeftButton);
        QTest::mouseClick(f.InstBkMrkChk[1], Qt::LeftButton);
        EXPECT_FALSE(f.InstBkMrkChk[2]->isChecked());
        QTest::mouseClick(f.InstBkMrkChk[1], Qt::LeftButton);
        const std::pair<const char*, const char*> typed[] = {{"0.05", "0.10"}, {"abc", "0.10"}, {"150", "100.00"},
                                                             {"0.1", "0.1"}, {"2.5", "2.5"}};
        for (const auto& [text, shown] : typed) {
            f.InstSilenTxt[3]->setText(text);
            f.InstSilenTxt_Validate(3);
            EXPECT_EQ(f.InstSilenTxt[3]->text().toStdString(), shown) << text;
        }
        QTest::mouseClick(f.InstSilenChk[3], Qt::LeftButton);
        QTest::mouseClick(f.OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(Window().MoreOpnsBtn, Qt::LeftButton);
    const zv::RecordOptions& o = Window().Options;
    EXPECT_TRUE(o.HotBkMrkB);
    EXPECT_FALSE(o.HotBkMrkN);
    EXPECT_TRUE(o.InsSilen[3]);
    EXPECT_EQ(o.InsSilenVal[3], 2.5f);
    EXPECT_EQ(Window().MoreOpnsBtn->text().toStdString(), "More Options *");
    zv::SetFormHook([](QDialog* d, const std::string&) { d->reject(); });   // the close box: Cancel
    QTest::mouseClick(Window().MoreOpnsBtn, Qt::LeftButton);
    EXPECT_TRUE(Window().Options.InsSilen[3]);
    Window().close();
    EXPECT_EQ(zv::ReadSetting("Record", "InsSilenVal", ""), "1.00,2.00,2.50,4.00,10.00");
}

TEST_F(RecordWindow, VolumeControlRowsFollowTheLinesWithVolumesAndSetThem) {
    zv::MixerVolFrm* seen = nullptr;
    zv::SetFormHook([&](QDialog* d, const std::string&) {
        auto& f = dynamic_cast<zv::MixerVolFrm&>(*d);
        seen = &f;
        // Master, Wave and Line Out have volumes; Beep gets no row.
        ASSERT_EQ(f.PlaybackVolSlider.size(), 3u);
        EXPECT_EQ(f.PlaybackNmLbl[1]->text().toStdString(), "Wave");
        EXPECT_EQ(f.PlaybackNmLbl[2]->text().toStdString(), "Line Out");
        EXPECT_EQ(f.PlaybackVolSlider[1]->property("Tag").toString().toStdString(), "1");
        EXPECT_EQ(f.PlaybackVolSlider[2]->property("Tag").toString().toStdString(), "3");
        EXPECT_EQ(f.PlaybackVolSlider[1]->value(), 50);
        EXPECT_TRUE(f.PlaybackMuteChk[1]->isChecked());
        EXPECT_FALSE(f.PlaybackMuteChk[2]->isEnabled()) << "no mute switch";
        EXPECT_EQ(f.PlaybackVolSlider[2]->y(), f.PlaybackVolSlider[1]->y() + f.PlaybackVolSlider[1]->height() + 16);
        EXPECT_EQ(f.CloseBtn->y(), f.PlaybackVolSlider[2]->y() + f.PlaybackVolSlider[2]->height() + 12);
        EXPECT_EQ(f.height(), f.CloseBtn->y() + f.CloseBtn->height() + 48);
        const std::string before = ReadBytes(MixerFile);
        EXPECT_NE(before.find("playback 0 65535 32767 1 Wave"), std::string::npos) << "building sets nothing";
        f.PlaybackVolSlider[2]->setValue(80);
        QTest::mouseClick(f.PlaybackMuteChk[1], Qt::LeftButton);
        QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    });
    zv::Commands().Run("SoundVolMnu1");
    ASSERT_NE(seen, nullptr);
    const std::string card = ReadBytes(MixerFile);
    EXPECT_NE(card.find("playback 0 100 80 - Line Out"), std::string::npos);
    EXPECT_NE(card.find("playback 0 65535 32767 0 Wave"), std::string::npos);
}

TEST_F(RecordWindow, VolumeControlWithoutAMixerSaysFailed) {
    setenv("ZENTAVO_MIXER", "sim:/nonexistent/card.txt", 1);
    zv::SetFormHook([](QDialog* d, const std::string&) {
        auto& f = dynamic_cast<zv::MixerVolFrm&>(*d);
        EXPECT_EQ(f.PlaybackNmLbl[0]->text().toStdString(), "Mixer Control name:");
        d->reject();
    });
    zv::Commands().Run("SoundVolMnu1");
    EXPECT_NE(Msgs().find("Failed|"), std::string::npos);
}

TEST(RecordLibraries, TheProgramsLibrariesGiveEveryExport) {
    zv::SetCaptureExports(nullptr);
    const zv::CaptureExports& c = zv::CaptureLib();
    for (const void* f : {(void*)c.Service01, (void*)c.Service02, (void*)c.Service03, (void*)c.Service04,
                          (void*)c.Service05, (void*)c.Service07, (void*)c.Service09, (void*)c.Service09a,
                          (void*)c.Service10, (void*)c.Service10a, (void*)c.Service11})
        EXPECT_NE(f, nullptr);
    const zv::MixerExports& m = zv::MixerLib();
    for (const void* f : {(void*)m.Service21, (void*)m.Service22, (void*)m.Service24, (void*)m.Service25,
                          (void*)m.Service26})
        EXPECT_NE(f, nullptr);
}
