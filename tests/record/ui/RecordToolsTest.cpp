// The hot-key options window and the playback mixer window.
#include "record/MixerVolFrm.h"
#include "record/RecdOpnFrm.h"
#include "tests/record/ui/RecordTestSupport.h"
#include <QLabel>

using namespace zvtest;

// Doc(2, 16, 1) gives a stereo 16-bit file with the cursor at its first sample, and the recording
// window must be up before More Options can be clicked.
TEST_F(RecordWindow, HotKeyOptionsKeepNWithBAndTakeTheLengthsBackOnOk) {
    Doc(2, 16, 1);
    ASSERT_TRUE(Record());
    // The hook runs while the options dialog is shown from the MoreOpnsBtn click below, so every
    // check and click in it happens before that click returns, and it ends the dialog with Ok.
    zv::SetFormHook([](QDialog* d, const std::string&) {
        auto& f = dynamic_cast<zv::RecdOpnFrm&>(*d);
        EXPECT_EQ(f.InstSilenTxt[5]->text().toStdString(), "10.00");
        // Box 2 is usable only while box 1 is checked. Checking 1, checking 2, then unchecking 1
        // clears 2, and checking 1 again leaves 2 off, which is why HotBkMrkB ends true and
        // HotBkMrkN false.
        EXPECT_FALSE(f.InstBkMrkChk[2]->isEnabled());
        QTest::mouseClick(f.InstBkMrkChk[1], Qt::LeftButton);
        EXPECT_TRUE(f.InstBkMrkChk[2]->isEnabled());
        QTest::mouseClick(f.InstBkMrkChk[2], Qt::LeftButton);
        QTest::mouseClick(f.InstBkMrkChk[1], Qt::LeftButton);
        EXPECT_FALSE(f.InstBkMrkChk[2]->isChecked());
        QTest::mouseClick(f.InstBkMrkChk[1], Qt::LeftButton);
        // Each pair is what is typed and what validation leaves in the box. A length below 0.10 or
        // one that is not a number becomes 0.10, and one above 100 becomes 100.00, both with two
        // decimals. Lengths in range stay as typed.
        const std::pair<const char*, const char*> typed[] = {{"0.05", "0.10"}, {"abc", "0.10"}, {"150", "100.00"},
                                                             {"0.1", "0.1"}, {"2.5", "2.5"}};
        for (const auto& [text, shown] : typed) {
            f.InstSilenTxt[3]->setText(text);
            f.InstSilenTxt_Validate(3);
            EXPECT_EQ(f.InstSilenTxt[3]->text().toStdString(), shown) << text;
        }
        // Turning slot 3 on with its 2.5 gives the InsSilen[3] and InsSilenVal[3] values checked
        // after Ok.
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
    // Rejecting the dialog stands for the close box, which counts as Cancel, so the second opening
    // must leave slot 3 as the Ok left it.
    zv::SetFormHook([](QDialog* d, const std::string&) { d->reject(); });   // the close box: Cancel
    QTest::mouseClick(Window().MoreOpnsBtn, Qt::LeftButton);
    EXPECT_TRUE(Window().Options.InsSilen[3]);
    Window().close();
    // Closing the window writes the five lengths as one list with two decimals. Only the third
    // entry, slot 3, was changed in this test.
    EXPECT_EQ(zv::ReadSetting("Record", "InsSilenVal", ""), "1.00,2.00,2.50,4.00,10.00");
}

// The hook checks the window as it is built from the card file written in SetUp, then moves one
// slider and one mute box. The card file is read back after the window closes to see what was
// written.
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
        // Wave's 32767 out of 0..65535 shows as 50 on the slider, and its mute field of 1 checks
        // the box.
        EXPECT_EQ(f.PlaybackVolSlider[1]->value(), 50);
        EXPECT_TRUE(f.PlaybackMuteChk[1]->isChecked());
        EXPECT_FALSE(f.PlaybackMuteChk[2]->isEnabled()) << "no mute switch";
        // The layout puts 16 pixels between rows, 12 from the last slider to Close, and 48 from
        // Close to the window's bottom edge.
        EXPECT_EQ(f.PlaybackVolSlider[2]->y(), f.PlaybackVolSlider[1]->y() + f.PlaybackVolSlider[1]->height() + 16);
        EXPECT_EQ(f.CloseBtn->y(), f.PlaybackVolSlider[2]->y() + f.PlaybackVolSlider[2]->height() + 12);
        EXPECT_EQ(f.height(), f.CloseBtn->y() + f.CloseBtn->height() + 48);
        // The file still reads as SetUp wrote it, so building the window sent no values to the
        // mixer.
        const std::string before = ReadBytes(MixerFile);
        EXPECT_NE(before.find("playback 0 65535 32767 1 Wave"), std::string::npos) << "building sets nothing";
        // Line Out's range is 0..100, so 80 is written as 80. Clicking Wave's checked mute box
        // writes mute 0 and leaves its volume at 32767.
        f.PlaybackVolSlider[2]->setValue(80);
        QTest::mouseClick(f.PlaybackMuteChk[1], Qt::LeftButton);
        QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    });
    // SoundVolMnu1 opens the mixer window. The hook above runs inside this call, and seen shows
    // that it did.
    zv::Commands().Run("SoundVolMnu1");
    ASSERT_NE(seen, nullptr);
    const std::string card = ReadBytes(MixerFile);
    EXPECT_NE(card.find("playback 0 100 80 - Line Out"), std::string::npos);
    EXPECT_NE(card.find("playback 0 65535 32767 0 Wave"), std::string::npos);
}

// Without a mixer, Volume Control and the recording window's source list say
// what is missing and why, and how to choose a mixer; the mixer window still
// opens as designed, its row's name shown whole.
TEST_F(RecordWindow, WithoutAMixerTheWindowsSayWhatIsMissingAndHowToChooseOne) {
    const std::string empty = Home + "/empty.txt";
    std::ofstream(empty) << "# no lines\n";
    // Every message ends with this text. Msgs follows each message with |, so comparing with said
    // + tail below also requires exactly one message per case.
    const std::string tail = "\r\n\r\nThe mixer is the ALSA card that ZENTAVO_MIXER names.\r\n"
                             "Start Zentavo with another card, for example with\r\n"
                             "ZENTAVO_MIXER=hw:0 (\"aplay -l\" lists the cards).|";
    struct Case {
        bool record;   // else Volume Control
        std::string mixer, said;
    } cases[] = {
        {false, "sim:/nonexistent/card.txt",
         "There is no mixer to show.\r\nMixer \"sim:/nonexistent/card.txt\": Cannot read the mixer file "
         "/nonexistent/card.txt."},
        {false, "sim:" + empty, "There is no mixer to show.\r\nMixer \"sim:" + empty + "\": it has no playback lines."},
        {true, "sim:/nonexistent/card.txt",
         "There are no recording sources to choose from.\r\nMixer \"sim:/nonexistent/card.txt\": Cannot read the "
         "mixer file /nonexistent/card.txt."},
    };
    Doc(2, 16, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Each case names its own mixer before the window or command uses it, and Script.Clear
        // drops the previous case's message.
        setenv("ZENTAVO_MIXER", c.mixer.c_str(), 1);
        Script.Clear();
        if (c.record) {
            ASSERT_TRUE(Record());
            // With no sources to choose from, the list is disabled.
            EXPECT_FALSE(Window().MixerRecSrcCmb->isEnabled());
            Window().close();
        } else {
            bool shown = false;
            zv::SetFormHook([&](QDialog* d, const std::string&) {
                auto* f = dynamic_cast<zv::MixerVolFrm*>(d);
                shown = shown || f;
                // Any other dialog, such as a guide tip, is dismissed without checks, and shown
                // stays false unless the mixer form itself appeared.
                if (!f) return d->reject();   // a guide tip
                QLabel* name = f->PlaybackNmLbl[0];
                EXPECT_EQ(name->text().toStdString(), "Mixer Control name:");
                // The designed row's label must fit its whole text within the label's width.
                EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
                d->reject();
            });
            zv::Commands().Run("SoundVolMnu1");
            EXPECT_TRUE(shown);
        }
        EXPECT_EQ(Msgs(), c.said + tail);
    }
}

// Every row of Volume Control shows its whole name, with the slider and the
// Mute box beside it inside the window, for short and long line names and
// for the designed row a missing mixer leaves.
TEST_F(RecordWindow, VolumeControlShowsEveryNameWhole) {
    // Sixty-three W characters, a wide glyph, make the long-name case.
    const std::string longName(63, 'W');
    struct Case {
        const char* what;
        std::string card;   // empty: no mixer
    } cases[] = {
        {"no mixer", ""},
        {"short names", "playback 0 65535 65535 0 Master\nplayback 0 65535 100 0 PCM\n"},
        {"a long name", "playback 0 65535 65535 0 Master\nplayback 0 65535 100 0 " + longName + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The card file is rewritten for each case. For the no-mixer case the variable points to a
        // path that does not exist instead.
        std::ofstream(MixerFile) << c.card;
        // Both branches are const char*, and the temporary string on the right lives until setenv
        // returns.
        setenv("ZENTAVO_MIXER", c.card.empty() ? "sim:/nonexistent/card.txt" : ("sim:" + MixerFile).c_str(), 1);
        int rows = 0;
        zv::SetFormHook([&](QDialog* d, const std::string&) {
            auto& f = dynamic_cast<zv::MixerVolFrm&>(*d);
            for (size_t k = 0; k < f.PlaybackNmLbl.size(); ++k) {
                QLabel* name = f.PlaybackNmLbl[k];
                // Hidden labels belong to no shown row, so they are neither counted nor checked.
                if (name->isHidden()) continue;
                ++rows;
                SCOPED_TRACE(name->text().toStdString());
                EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
                // From left to right come the name, the slider and the Mute box, with no overlap.
                // The box must be at least as wide as it asks to be and must end inside the
                // window.
                EXPECT_GE(f.PlaybackVolSlider[k]->x(), name->geometry().right());
                EXPECT_GE(f.PlaybackMuteChk[k]->x(), f.PlaybackVolSlider[k]->geometry().right());
                EXPECT_GE(f.PlaybackMuteChk[k]->width(), f.PlaybackMuteChk[k]->sizeHint().width());
                EXPECT_LE(f.PlaybackMuteChk[k]->geometry().right(), f.width());
            }
            EXPECT_LE(f.CloseBtn->geometry().right(), f.width());
            d->reject();
        });
        Script.Clear();
        zv::Commands().Run("SoundVolMnu1");
        // With no mixer only the one designed row is shown. Each card has two playback lines with
        // volumes, so each gets two rows.
        EXPECT_EQ(rows, c.card.empty() ? 1 : 2);
    }
}

TEST(RecordLibraries, TheProgramsLibrariesGiveEveryExport) {
    // Clearing the override makes CaptureLib hand out the program's own capture library rather
    // than the in-process exports. This test has no fixture, so nothing else installs them.
    zv::SetCaptureExports(nullptr);
    const zv::CaptureExports& c = zv::CaptureLib();
    for (const void* f : {(void*)c.Service01, (void*)c.Service02, (void*)c.Service03, (void*)c.Service04,
                          (void*)c.Service05, (void*)c.Service07, (void*)c.Service09, (void*)c.Service09a,
                          (void*)c.Service10, (void*)c.Service10a, (void*)c.Service11})
        EXPECT_NE(f, nullptr);
    // The mixer library's listed exports are checked the same way, each one non-null.
    const zv::MixerExports& m = zv::MixerLib();
    for (const void* f : {(void*)m.Service21, (void*)m.Service22, (void*)m.Service24, (void*)m.Service25,
                          (void*)m.Service26})
        EXPECT_NE(f, nullptr);
}
