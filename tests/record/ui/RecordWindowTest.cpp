// Recording through the window: Done inserts exactly what was captured, the
// rules act on the blocks of the virtual clock, hot keys, splitting, Cancel,
// closing and the options kept in "[Record]".
#include "dsp/ConvertBitFormat.h"
#include "mainwin/ToolPanel.h"
#include "tests/record/ui/RecordTestSupport.h"
#include <QAbstractItemView>
#include <QKeySequence>
#include "storage/WoroFileBlockMod.h"

using namespace zvtest;

namespace {

struct DocCase {
    int Channels, Bits, Chosen;   // Chosen: the selected channel of a stereo file (0 both)
};

// Runs the Done test once for each DocCase, on the recording window fixture.
class DoneInserts : public RecordWindow, public ::testing::WithParamInterface<DocCase> {};

} // namespace

// A stereo or mono file at 8 or 16 bits, with the cursor at 2001. The take is three 0.2 s blocks
// of the ramp.
TEST_P(DoneInserts, ExactlyTheCapturedSamplesAtTheCursorAsOneUndoStep) {
    const DocCase c = GetParam();
    const int32_t no = Doc(c.Channels, c.Bits, 2001);
    // Chosen 1 records into the left channel only and 2 into the right only, as leftGets and
    // rightGets expect below.
    if (c.Chosen) {
        View(no).SelBothChannels = false;
        View(no).SelChannel = c.Chosen;
    }
    const int32_t before = Rec(no).FileMemo->WavWaveINos;
    // Sixteen thousand frames of ramp, more than the four blocks the device is advanced by.
    Ramp(Block * 10);
    ASSERT_TRUE(Record());
    // 2001 samples at 8000 Hz is 0.250125 s, shown as 00.25.
    EXPECT_EQ(Window().InsertLbl->text().toStdString(), "Sample:2001 (00.25)");
    Press(Window().Start_Btn[0]);
    Blocks(3);
    EXPECT_EQ(Window().Rec_Stat_Lbl->text().toStdString(), "Now Recording");
    // Done stays disabled until the take is stopped.
    EXPECT_FALSE(Window().Done_Btn->isEnabled());
    Press(Window().Start_Btn[2]);
    // One more block arrives after Stop, yet the take stays three blocks long, so nothing captured
    // after Stop is written.
    Blocks(1);
    EXPECT_EQ(Window().Rec_Stat_Lbl->text().toStdString(), "Recording Done");
    ASSERT_TRUE(Window().Done_Btn->isEnabled());
    QTest::mouseClick(Window().Done_Btn, Qt::LeftButton);
    EXPECT_FALSE(Window().isVisible());

    zv::FileMemoClass& doc = *Rec(no).FileMemo;
    // The take is 3 × 1600 = 4800 frames.
    const int32_t take = 3 * Block;
    ASSERT_EQ(doc.WavWaveINos, before + take);
    auto expect = [&](int ch) {
        std::vector<int16_t> v = SignalOf(ch, 0, take);
        // An 8-bit file holds each captured 16-bit sample as Sample16To8 converts it.
        if (c.Bits == 8)
            for (int16_t& s : v) s = zv::Sample16To8(s);
        return v;
    };
    // A mono file gets the left signal. A stereo file gets the left signal unless only the right
    // channel is chosen, and the right signal unless only the left is chosen.
    const bool leftGets = c.Channels == 1 || c.Chosen != 2;
    const bool rightGets = c.Channels == 2 && c.Chosen != 1;
    if (leftGets) {
        EXPECT_EQ(Samples(no, 0, 2001, take), expect(0));
    }
    if (rightGets) {
        EXPECT_EQ(Samples(no, 1, 2001, take), expect(1));
    }
    // The sample just before the cursor is still the file's silence, so the take starts exactly at
    // 2001.
    EXPECT_EQ(doc.WaveL(2000), 0);
    // The step is closed: undoing a later edit leaves the take.
    doc.WaveDataDelete(1, 0, 10, "Delete", true);
    // The first Undo takes back only the delete, and the second takes back the whole take at once.
    doc.Undo();
    EXPECT_EQ(doc.WavWaveINos, before + take);
    doc.Undo();
    EXPECT_EQ(doc.WavWaveINos, before);
}

// Stereo and mono at 16 and 8 bits, plus stereo 16-bit recording into the right channel alone.
INSTANTIATE_TEST_SUITE_P(Files, DoneInserts,
                         ::testing::Values(DocCase{2, 16, 0}, DocCase{1, 16, 0}, DocCase{2, 8, 0}, DocCase{1, 8, 0},
                                           DocCase{2, 16, 2}));

// sox makes two seconds of 440 Hz on the left and 660 Hz on the right at 0.6 volume. The same file
// is both the device's input and, once opened, the reference, and five blocks (8000 frames) must
// come through sample for sample.
TEST_F(RecordWindow, AKnownWaveRecordsAsItIs) {
    const std::string wave = Sox("known.wav", Rate, 2, 16, {"synth", "2", "sine", "440", "sine", "660", "vol", "0.6"});
    ASSERT_TRUE(Sim->SetCaptureInputFile(wave));
    const int32_t known = Open(wave);
    const int32_t no = Doc(2, 16, 1);
    ASSERT_TRUE(Record());
    Press(Window().Start_Btn[0]);
    Blocks(5);
    Press(Window().Start_Btn[2]);
    QTest::mouseClick(Window().Done_Btn, Qt::LeftButton);
    // Both files are read from position 1, where the take begins in the recorded file and the wave
    // begins in the reference.
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(Samples(no, ch, 1, 5 * Block), Samples(known, ch, 1, 5 * Block));
}

TEST_F(RecordWindow, PauseContinueAndStopShowTheirStates) {
    Doc(2, 16, 1);
    Ramp(Block * 20);
    ASSERT_TRUE(Record());
    Press(Window().Start_Btn[0]);
    Blocks(2);
    Press(Window().Start_Btn[1]);
    Blocks(2);
    EXPECT_EQ(Window().Start_Btn[1]->text().toStdString(), "Continue");
    // 00.40 is the 2 × 0.2 s written, marked [P] while paused. Dur_Lbl[1] counts all four blocks,
    // giving 00.80.
    EXPECT_EQ(Window().Dur_Lbl[0]->text().toStdString(), "00.40 [P]");
    EXPECT_EQ(Window().Dur_Lbl[1]->text().toStdString(), "00.80");
    EXPECT_EQ(Window().Rec_Stat_Lbl->text().toStdString(), "Recording Paused");
    Press(Window().Start_Btn[2]);
    // After Stop the pause mark goes, the start button offers Restart, and Stop cannot be pressed
    // again.
    EXPECT_EQ(Window().Dur_Lbl[0]->text().toStdString(), "00.40");
    EXPECT_EQ(Window().Start_Btn[0]->text().toStdString(), "Restart");
    EXPECT_FALSE(Window().Start_Btn[2]->isEnabled());
}

TEST_F(RecordWindow, HotKeysRequestSilencesAndBookmarksInTheTake) {
    // The cursor is at 101. Slot 1 is 0.5 s and slot 2 is 1.0 s at 8000 Hz, and slot 3 stays off.
    const int32_t no = Doc(2, 16, 101);
    Ramp(Block * 20);
    ASSERT_TRUE(Record());
    zv::RecordOptions& o = Window().Options;
    o.InsSilen[1] = o.InsSilen[2] = true;
    o.InsSilenVal[1] = 0.5f;   // 4000 samples
    o.InsSilenVal[2] = 1.0f;   // 8000
    Press(Window().Start_Btn[0]);
    Blocks(1);
    Key(49);          // silence at 1600
    Key(66);          // bookmark at 1600 + 4000
    Blocks(1);
    Key(98);          // keypad 2: silence at 3200
    Key(51);          // "3" is off: nothing
    Key(78);          // the bookmark ends at 3200 + 12000
    Blocks(1);
    Press(Window().Start_Btn[2]);
    QTest::mouseClick(Window().Done_Btn, Qt::LeftButton);
    zv::FileMemoClass& doc = *Rec(no).FileMemo;
    // The take is laid out as block 1 (1600), silence (4000), block 2 (1600), silence (8000),
    // block 3 (1600): 4800 captured plus 12000 silent makes 16800, all from position 101.
    const int32_t take = 3 * Block + 12000;
    EXPECT_EQ(Samples(no, 0, 101, 1600), SignalOf(0, 0, 1600));
    EXPECT_EQ(Samples(no, 0, 101 + 1600, 4000), std::vector<int16_t>(4000, 0));
    EXPECT_EQ(Samples(no, 0, 101 + 5600, 1600), SignalOf(0, 1600, 1600));
    EXPECT_EQ(Samples(no, 0, 101 + 7200, 8000), std::vector<int16_t>(8000, 0));
    // Block 3 starts at 1600 + 4000 + 1600 + 8000 = 15200, and the right channel is checked to see
    // that it holds the negated ramp.
    EXPECT_EQ(Samples(no, 1, 101 + 15200, 1600), SignalOf(1, 3200, 1600));
    ASSERT_EQ(Rec(no).Bookmarks.Count, 1);
    const zv::BookmarkInfo& b = Rec(no).Bookmarks.Items[1];
    // A hot-key bookmark is a Range named Recorded-n, 60 high and white, and it marks the bookmark
    // list as changed.
    EXPECT_EQ(b.Name, "Recorded-1");
    EXPECT_EQ(b.PointKind, zv::PointKind::Range);
    // B came after the first silence, 5600 into the take, and N came after the second, at 15200;
    // both are offset by the cursor at 101.
    EXPECT_EQ(b.StartPos, 5600 + 101);
    EXPECT_EQ(b.EndPos, 15200 + 101);
    EXPECT_EQ(b.Height, 60);
    EXPECT_EQ(b.Color, 0xFFFFFF);
    EXPECT_TRUE(Rec(no).Bookmarks.Changed);
    const int32_t length = doc.WavWaveINos;
    doc.Undo();
    EXPECT_EQ(doc.WavWaveINos, length - take) << "one Undo takes the take and its silences";
}

namespace {
// Loud blocks at 0.5 full scale and quiet ones at 0.01, in the pattern given (L loud, q quiet).
std::vector<int16_t> Pattern(const std::string& p, int32_t block) {
    std::vector<int16_t> s;
    for (char c : p)
        for (int32_t i = 0; i < block; ++i) {
            // 16384 is half of 32768, and 300 is the quiet level. Both channels get the same
            // value.
            const int16_t v = c == 'L' ? 16384 : 300;
            s.push_back(v);
            s.push_back(v);
        }
    return s;
}
} // namespace

TEST_F(RecordWindow, SilenceSwitchSplitsIntoNewFilesInTheRecordingsFormat) {
    const int32_t no = Doc(2, 16, 1);
    // The blocks run L L q q L L q q L L. SwitchTime of 0.4 s is two quiet blocks, so a new file
    // starts after each qq pair.
    Sim->SetCaptureInput(Pattern("LLqqLLqqLL", Block));
    ASSERT_TRUE(Record());
    zv::RecordOptions& o = Window().Options;
    o.SwitchIfSilentfor = true;
    o.SwitchTime = 0.4f;   // two quiet blocks
    Press(Window().Start_Btn[0]);
    Blocks(10);
    // Split points are positions in the take: 0, then 6401 once blocks 3-4 (qq) end at 6400, then
    // 12801 once blocks 7-8 end at 12800.
    EXPECT_EQ(Window().SplitPoints, (std::vector<int32_t>{0, 4 * Block + 1, 8 * Block + 1}));
    EXPECT_EQ(Window().SwitchFilesLbl->text().toStdString(), "Switched new files: 2");
    // A bookmark key while splitting is not kept. Done warns about it and adds no bookmark.
    Key(66);
    Press(Window().Start_Btn[2]);
    const int32_t before = zv::FileRecordsMax;
    QTest::mouseClick(Window().Done_Btn, Qt::LeftButton);
    EXPECT_NE(Msgs().find("'Insert Silence' and 'Insert Bookmark' will be ignored."), std::string::npos);
    // The open file keeps its 1 s (8000 samples) and gets the first segment, 4 blocks or 6400
    // samples.
    EXPECT_EQ(Rec(no).FileMemo->WavWaveINos, Rate + 4 * Block);
    EXPECT_EQ(Rec(no).Bookmarks.Count, 0);
    ASSERT_EQ(zv::FileRecordsMax, before + 2);
    for (int32_t k = 1; k <= 2; ++k) {
        const zv::FileMemoClass& d = *Rec(before + k).FileMemo;
        // The first new file holds blocks 5-8 (6400 samples) and the second holds blocks 9-10
        // (3200 samples).
        EXPECT_EQ(d.WavWaveINos, 4 * Block - (k == 2 ? 2 * Block : 0)) << "no stray sample";
        EXPECT_EQ(d.WavFmtFreq, Rate);
        EXPECT_EQ(d.WavFmtChannel, 2);
        // Each segment begins with a loud block, hence 16384 at position 1.
        EXPECT_EQ(d.WaveL(1), 16384);
    }
    // The last new file becomes the current one.
    EXPECT_EQ(zv::CurrentFile, before + 2);
}

TEST_F(RecordWindow, SilenceStopsPausesAndSoundContinues) {
    Doc(1, 16, 1);
    // Mono file, with blocks L L q q q L L q q q q q. PauseTime of 0.4 s is two quiet blocks.
    Sim->SetCaptureInput(Pattern("LLqqqLLqqqqq", Block));
    ASSERT_TRUE(Record());
    zv::RecordOptions& o = Window().Options;
    o.PauseIfSilentfor = true;
    o.PauseTime = 0.4f;
    // The click sets ContinWhenNotSilen, so a loud block after the pause resumes recording.
    QTest::mouseClick(Window().ContnIfNoSilenChk, Qt::LeftButton);   // the library resumes by itself
    ASSERT_TRUE(o.ContinWhenNotSilen);
    Press(Window().Start_Btn[0]);
    Blocks(5);
    EXPECT_EQ(Window().State, zv::RecordState::Paused);
    Blocks(1);
    EXPECT_EQ(Window().State, zv::RecordState::Recording) << "a loud block resumes, and is written";
    // Six blocks have arrived and five are written, since one falls in the pause.
    EXPECT_EQ(Window().WrittenSamples, 5 * Block);
    // StopTime of 0.6 s is three quiet blocks, and PauseTime is raised to four, so the next L q q
    // q stops the take before a pause could start.
    o.StopIfSilentfor = true;
    o.StopTime = 0.6f;
    o.PauseTime = 0.8f;
    Blocks(5);
    EXPECT_EQ(Window().State, zv::RecordState::Ready);
    EXPECT_EQ(Window().Rec_Stat_Lbl->text().toStdString(), "Recording Done");
}

TEST_F(RecordWindow, StopAfterADurationAndStartAtAClockTime) {
    Doc(2, 16, 1);
    Ramp(Block * 30);
    ASSERT_TRUE(Record());
    zv::RecordOptions& o = Window().Options;
    // StartRecAtTime 3600 is 01:00:00 in seconds since midnight, and a RecordTime of 1.0 s is five
    // blocks.
    o.StartRecordAt = true;
    o.StartRecAtTime = 3600;
    o.StopAfterRecfor = true;
    o.RecordTime = 1.0f;
    // 1.5 s before the start time, nothing starts.
    Clock.Now = 3598.5;
    Blocks(1);
    EXPECT_EQ(Window().State, zv::RecordState::Ready);
    Clock.Now = 3601;   // one second after: still in the window
    Blocks(1);
    Blocks(1);
    EXPECT_EQ(Window().State, zv::RecordState::Recording);
    // Moving the time of day far ahead changes nothing. The take stops on its captured length:
    // five blocks, 8000 samples, 1.0 s.
    Clock.Now = 5000;
    Blocks(5);
    EXPECT_EQ(Window().State, zv::RecordState::Ready);
    EXPECT_EQ(Window().WrittenSamples, 5 * Block);
    EXPECT_EQ(Window().RecordedSeconds, 1.0f);
}

TEST_F(RecordWindow, CancelAndTheCloseBoxLeaveTheFileAndCloseHandsBack) {
    const int32_t no = Doc(2, 16, 1);
    const int32_t before = Rec(no).FileMemo->WavWaveINos;
    Ramp(Block * 10);
    ASSERT_TRUE(Record());
    // The tool panel is in recording mode while the window is open.
    EXPECT_TRUE(zv::ToolPanelRecordingMode());
    Press(Window().Start_Btn[0]);
    Blocks(2);
    Press(Window().Start_Btn[2]);
    // Closing with a stopped take that is not yet inserted keeps the window open and gives the
    // take's length: two blocks, 0.40 s.
    Window().close();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_NE(Msgs().find("You have recorded for a duration of 0.40 seconds.\r\n\r\nTo insert recording to file use "
                          "'Done' button,\r\nOr\r\nTo ignore the recording use 'Cancel' button."),
              std::string::npos);
    // Cancel closes the window without inserting and takes the tool panel out of recording mode.
    QTest::mouseClick(Window().Cancel_Btn, Qt::LeftButton);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(Rec(no).FileMemo->WavWaveINos, before);
    EXPECT_FALSE(zv::ToolPanelRecordingMode());
}

TEST_F(RecordWindow, AHiddenMainWindowComesBackAndWithoutAFileRecordSaysSo) {
    // With HideMainWindow set to 1, the main window hides while the recording window is up and
    // comes back when it closes.
    zv::WriteSetting("Record", "HideMainWindow", "1");
    Doc(2, 16, 1);
    ASSERT_TRUE(Record());
    EXPECT_TRUE(zv::MotherForm->isHidden());
    Window().close();
    EXPECT_FALSE(zv::MotherForm->isHidden());
    // File number 0 means there is no current file, so Record refuses and no window shows.
    zv::CurrentFile = 0;
    EXPECT_FALSE(Record());
    EXPECT_NE(Msgs().find("No current window selected to record\r\nMake a new file or open a file to record"),
              std::string::npos);
}

TEST_F(RecordWindow, NoCaptureDeviceIsReportedAndTheWindowStaysClosed) {
    Doc(2, 16, 1);
    // The simulated device fails its next open with that reason, so Record must report it, show no
    // window and leave recording mode off.
    Sim->FailNextOpen("unplugged");
    EXPECT_FALSE(Record());
    EXPECT_NE(Msgs().find("Failed to create DirectX Sound Capture Buffer\r\nSound input: "), std::string::npos);
    EXPECT_FALSE(zv::ToolPanelRecordingMode());
}

TEST_F(RecordWindow, OptionsLoadClampedAndAreWrittenBackOnClose) {
    // Each stored value is out of its range or malformed. The window shows clamped values and
    // writes them back on close.
    const std::map<std::string, std::string> stored = {
        {"CapBuffSize", "7"},     {"StartRecAtTime", "90000"}, {"RecordTime", "100000"}, {"Silenthreshold", "0.5"},
        {"InsSilen", "1.0,1.2"},  {"InsSilenVal", "0,250"},    {"HotBkMrkN", "1"},       {"StartRecordAt", "1.2"},
    };
    for (const auto& [k, v] : stored) zv::WriteSetting("Record", k, v);
    Doc(2, 16, 1);
    ASSERT_TRUE(Record());
    zv::RecdDx9_Frm& w = Window();
    // 7 is above the slider's range and becomes 2, which is also written back.
    EXPECT_EQ(w.CapBufSizSlid->value(), 2);
    EXPECT_EQ(w.StartRecAtTxt->text().toStdString(), "00");
    // 100000 s is more than a day and shows as 24:00:00.
    EXPECT_EQ(w.StopAftRecTxt->text().toStdString(), "24:00:00");
    // SwitchTime is not stored, so its box shows the window's starting value.
    EXPECT_EQ(w.SwitchIfSilenTxt->text().toStdString(), "01:30");
    EXPECT_EQ(w.SilenthresSlider->value(), 50);
    EXPECT_TRUE(w.StartRecAtChk->isChecked());
    // In InsSilen only an entry of 1 turns a slot on. 1.2 leaves slot 2 off and missing entries
    // are off, written back as 1,0,0,0,0.
    EXPECT_TRUE(w.Options.InsSilen[1]);
    EXPECT_FALSE(w.Options.InsSilen[2]);
    // N is kept only together with B, and HotBkMrkB is not stored, so N is off.
    EXPECT_FALSE(w.Options.HotBkMrkN);
    EXPECT_EQ(w.MoreOpnsBtn->text().toStdString(), "More Options *");
    // Typed times are clamped for their box; a short start time warns once.
    w.SwitchIfSilenTxt->setText("2:00:00");
    // 2:00:00 is over the switch box's one-hour limit, and the hour is stored as 3600.
    emit w.SwitchIfSilenTxt->editingFinished();
    EXPECT_EQ(w.SwitchIfSilenTxt->text().toStdString(), "1:00:00");
    w.StartRecAtTxt->setText("45");
    // Return and then leaving the box both validate 45, yet the warning must appear only once. 45
    // is kept as 45 seconds.
    emit w.StartRecAtTxt->returnPressed();
    emit w.StartRecAtTxt->editingFinished();
    const std::vector<std::string> shown = Script.Messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         "You have entered 45, that is only minutes and seconds.\r\nIf you want hours and minutes "
                         "then type 45:00"),
              1);
    w.close();
    EXPECT_EQ(zv::ReadSetting("Record", "Silenthreshold", ""), ".5");
    EXPECT_EQ(zv::ReadSetting("Record", "InsSilen", ""), "1,0,0,0,0");
    // Lengths load clamped: 0 is raised to 0.10, 250 is cut to 100.00, and the missing ones become
    // 0.10.
    EXPECT_EQ(zv::ReadSetting("Record", "InsSilenVal", ""), "0.10,100.00,0.10,0.10,0.10");
    EXPECT_EQ(zv::ReadSetting("Record", "SwitchTime", ""), "3600");
    EXPECT_EQ(zv::ReadSetting("Record", "StartRecAtTime", ""), "45");
    EXPECT_EQ(zv::ReadSetting("Record", "CapBuffSize", ""), "2");
    EXPECT_EQ(zv::ReadSetting("Record", "HotBkMrkN", ""), "0");
}

TEST_F(RecordWindow, TheSourcePanelDrivesTheMixer) {
    Doc(2, 16, 1);
    ASSERT_TRUE(Record());
    zv::RecdDx9_Frm& w = Window();
    // Two capture lines make two sources. Source 0 is Microphone at 65535 of 65535, shown as 100.
    ASSERT_EQ(w.MixerRecSrcCmb->count(), 2);
    EXPECT_EQ(w.MixerRecSrcCmb->currentIndex(), 0);
    EXPECT_EQ(w.MixerRecVolSlider->value(), 100);
    w.MixerRecSrcCmb->setCurrentIndex(1);
    // Choosing Line In writes source 1 to the card and shows Line In's volume, 0.
    emit w.MixerRecSrcCmb->activated(1);
    EXPECT_NE(ReadBytes(MixerFile).find("source 1"), std::string::npos);
    EXPECT_EQ(w.MixerRecVolSlider->value(), 0);
    w.MixerRecVolSlider->setValue(50);
    // 50 of 100 is written as 32768 of 65535.
    EXPECT_NE(ReadBytes(MixerFile).find("capture 0 65535 32768 - Line In"), std::string::npos);
}

// Wherever the focus is in the window, 1-5, B and N are its hot keys; while a
// take runs the recording-source list takes no typing, open or closed.
TEST_F(RecordWindow, HotKeysReachTheWindowFromEveryControlAndTypingKeepsTheSource) {
    Doc(2, 16, 1);
    Ramp(Block * 20);
    ASSERT_TRUE(Record());
    zv::RecdDx9_Frm& w = Window();
    w.Options.InsSilen[1] = true;
    w.Options.InsSilenVal[1] = 0.5f;
    w.activateWindow();
    Press(w.Start_Btn[0]);
    Blocks(1);
    QComboBox* sources = w.MixerRecSrcCmb;
    ASSERT_EQ(sources->itemText(1).toStdString(), "Line In");
    // Each row gives a control to focus, a key, and the bookmark and silence counts expected after
    // it, and the counts build up row by row. L and Down would change the source if the list took
    // typing; B and 1 count whichever control has the focus.
    struct Typed {
        QWidget* Focus;
        Qt::Key Key;
        int32_t Bookmarks, Silences;
    } typed[] = {
        {sources, Qt::Key_L, 0, 0}, {sources, Qt::Key_B, 1, 0},        {sources, Qt::Key_1, 1, 1},
        {sources, Qt::Key_Down, 1, 1}, {w.StopAftRecTxt, Qt::Key_B, 2, 1}, {w.Start_Btn[1], Qt::Key_B, 3, 1},
        {w.SilenthresSlider, Qt::Key_1, 3, 2},
    };
    for (const Typed& t : typed) {
        t.Focus->setFocus();
        QTest::keyClick(t.Focus, t.Key);
        SCOPED_TRACE(t.Focus->objectName().toStdString() + " " + QKeySequence(t.Key).toString().toStdString());
        EXPECT_EQ(w.HotBookmarkCount(), t.Bookmarks);
        EXPECT_EQ(w.SilenceInsertCount(), t.Silences);
        EXPECT_EQ(sources->currentIndex(), 0);
        // The card file must still name source 0, so no keystroke reached the mixer.
        EXPECT_NE(ReadBytes(MixerFile).find("source 0"), std::string::npos);
    }
    sources->setFocus();
    sources->showPopup();
    // In the open list, Down, N and Return choose nothing either, and N adds no bookmark.
    QTest::keyClick(sources->view(), Qt::Key_Down);
    QTest::keyClick(sources->view(), Qt::Key_N);
    QTest::keyClick(sources->view(), Qt::Key_Return);
    sources->hidePopup();
    EXPECT_NE(ReadBytes(MixerFile).find("source 0"), std::string::npos) << "the open list too";
    EXPECT_EQ(w.HotBookmarkCount(), 3);
    // Once the take is over the list is the user's to type in again.
    Press(w.Start_Btn[2]);
    // After Stop, typing L in the list picks Line In and writes source 1.
    sources->setFocus();
    QTest::keyClick(sources, Qt::Key_L);
    EXPECT_NE(ReadBytes(MixerFile).find("source 1"), std::string::npos);
}

// The disk fills while Done converts the take for an 8-bit file (its space
// check had passed: another program wrote meanwhile). Nothing goes in, the
// window stays open with the take, and the take's files outlive whatever the
// store does until the next Done, which inserts it exactly.
TEST_F(RecordWindow, ADoneThatMeetsAFullDiskKeepsTheTakeForTheNext) {
    // An 8-bit file, so Done must convert the 16-bit take before inserting it.
    const int32_t no = Doc(2, 8, 1);
    zv::FileMemoClass& doc = *Rec(no).FileMemo;
    const int32_t before = doc.WavWaveINos;
    const int32_t undoBefore = doc.UndoCount();
    Ramp(Block * 10);
    ASSERT_TRUE(Record());
    Press(Window().Start_Btn[0]);
    Blocks(3);
    Press(Window().Start_Btn[2]);
    Blocks(1);
    // The take's capture files are kept here to check later that they survive.
    const std::string left = Window().LeftCaptureFile, right = Window().RightCaptureFile;
    const int32_t budget = zv::MemoryBudget;
    // With a budget of 1000, converted blocks go to disk at once, where the size limit catches
    // them. The old budget is restored afterwards.
    zv::MemoryBudget = 1000;   // converted blocks go to the disk at once
    Script.Clear();
    {
        // The file-size limit holds only inside the braces, so the second Done runs without it.
        zvtest::FileSizeLimit full(100);
        ASSERT_TRUE(full.Set());
        QTest::mouseClick(Window().Done_Btn, Qt::LeftButton);
    }
    zv::MemoryBudget = budget;
    // Exactly one message reports the failure, and the file's length and undo count are as before.
    EXPECT_EQ(Script.Messages().size(), 1u) << "the failure is told: " << Msgs();
    EXPECT_TRUE(Window().isVisible()) << "the window stays with the take";
    EXPECT_EQ(doc.WavWaveINos, before);
    EXPECT_EQ(doc.UndoCount(), undoBefore);
    // The store goes on (another edit, a file opened): its new block files
    // never take the place of the take's.
    for (int i = 0; i < 4; ++i) zv::BlockFileNew();
    EXPECT_TRUE(zv::IsRegularFile(left));
    EXPECT_TRUE(zv::IsRegularFile(right));
    ASSERT_TRUE(Window().Done_Btn->isEnabled());
    QTest::mouseClick(Window().Done_Btn, Qt::LeftButton);
    EXPECT_FALSE(Window().isVisible());
    // The second Done inserts the three blocks at position 1, converted to 8 bits, as one undo
    // step.
    ASSERT_EQ(doc.WavWaveINos, before + 3 * Block);
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<int16_t> v = SignalOf(ch, 0, 3 * Block);
        for (int16_t& s : v) s = zv::Sample16To8(s);
        EXPECT_EQ(Samples(no, ch, 1, 3 * Block), v) << ch;
    }
    doc.Undo();
    EXPECT_EQ(doc.WavWaveINos, before) << "one undo step";
}
