// The recording window below DirectX 9: Record opens it, each engine records a
// known WAVE sample-exactly (also when two blocks complete before one tick),
// its device list opens by identifier, Done, Cancel and closing; and both
// recording windows' layout on resize and their status texts.
#include "app/TakeNotes.h"
#include "app/ui/Main.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolPanel.h"
#include "platform/audio/CaptureDevices.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/PictureBox.h"
#include "record/Recd_Frm.h"
#include "storage/FileEvents.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include "tests/record/ui/RecordTestSupport.h"
#include <QGroupBox>
#include <QRadioButton>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <utility>

using namespace zvtest;

namespace {

using zv::CaptureEngineKind;

constexpr int32_t OldRate = 11025;
constexpr int32_t OldBlock = 2205;   // 0.2 s blocks at 11025 Hz: 9600 clock frames, as BlockClock

class OldRecordWindow : public RecordWindow {
protected:
    void Use(CaptureEngineKind engine) {
        setenv("ZENTAVO_DIRECTX_VERSION", engine == CaptureEngineKind::Dx7 ? "7" : "6", 1);
    }
    void TearDown() override {
        if (zv::Recd_Frm* w = zv::RecdWindowIfMade()) {
            if (w->Loaded()) w->Unload();
            delete w;
        }
        zv::SetCaptureDeviceLister({});
        zv::SetFormHook({});
        unsetenv("ZENTAVO_DIRECTX_VERSION");
        RecordWindow::TearDown();
    }
    zv::Recd_Frm& W() { return *zv::RecdWindowIfMade(); }
    bool RecordOld() {
        zv::Commands().Run("Play Record");
        return zv::RecdWindowIfMade() && W().isVisible();
    }
    // Blocks arrive, `together` of them before each tick of both engines' timers.
    void Arrive(int blocks, int together = 1) {
        for (int i = 0; i < blocks; i += together) {
            Sim->Advance(BlockClock * together);
            QCoreApplication::processEvents();
            W().RecApiTimer_Timer();
            W().RecDx7Timer_Timer();
        }
    }
    void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

// Free space as the test says.
struct DiskRoom : zv::IFreeSpace {
    int64_t Bytes = 0;
    int64_t FreeBytes(const std::string&) override { return Bytes; }
};

struct EngineCase {
    CaptureEngineKind Engine;
    int Channels, Bits, Together;
};

class EachEngine : public OldRecordWindow, public ::testing::WithParamInterface<EngineCase> {};

} // namespace

TEST_P(EachEngine, RecordsAKnownWaveSampleExactly) {
    const EngineCase c = GetParam();
    Use(c.Engine);
    const std::string wave = Sox("known.wav", OldRate, c.Channels, c.Bits,
                                 {"synth", "3", "sine", "440", "sine", "660", "vol", "0.6"});
    ASSERT_TRUE(Sim->SetCaptureInputFile(wave));
    const int32_t known = Open(wave);
    const int32_t no = Doc(c.Channels, c.Bits, 1, 1, OldRate);
    ASSERT_TRUE(RecordOld());
    EXPECT_EQ(zv::RecordWindowIfMade(), nullptr) << "below DirectX 9 the other window stays unmade";
    EXPECT_EQ(W().CaptureEngine, c.Engine);
    EXPECT_TRUE(W().Dx7OrApiOpn[static_cast<int>(c.Engine)]->isChecked());
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Ready to record");
    EXPECT_EQ(W().FmtSup_Lbl->text().toStdString(), "Format supported");
    Click(W().Start_Btn[0]);
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Now Recording");
    EXPECT_FALSE(W().DxDivLstCmb->isEnabled());
    Arrive(6, c.Together);
    EXPECT_EQ(W().WrittenSamples, 6 * OldBlock);
    EXPECT_EQ(W().Dur_Lbl[0]->text().toStdString(), "01.20");
    Click(W().Start_Btn[2]);
    EXPECT_EQ(W().Start_Btn[0]->text().toStdString(), "Restart");
    ASSERT_TRUE(W().Done_Btn->isEnabled());
    const int32_t before = Rec(no).FileMemo->WavWaveINos;
    Click(W().Done_Btn);
    EXPECT_FALSE(W().isVisible());
    EXPECT_FALSE(zv::ToolPanelRecordingMode());
    zv::FileMemoClass& doc = *Rec(no).FileMemo;
    ASSERT_EQ(doc.WavWaveINos, before + 6 * OldBlock);
    for (int ch = 0; ch < c.Channels; ++ch)
        EXPECT_EQ(Samples(no, ch, 1, 6 * OldBlock), Samples(known, ch, 1, 6 * OldBlock)) << "channel " << ch;
    doc.Undo();
    EXPECT_EQ(doc.WavWaveINos, before) << "one undoable step";
}

INSTANTIATE_TEST_SUITE_P(Engines, EachEngine,
                         ::testing::Values(EngineCase{CaptureEngineKind::WaveIn, 2, 16, 1},
                                           EngineCase{CaptureEngineKind::WaveIn, 2, 16, 2},
                                           EngineCase{CaptureEngineKind::WaveIn, 1, 8, 2},
                                           EngineCase{CaptureEngineKind::Dx7, 2, 16, 1},
                                           EngineCase{CaptureEngineKind::Dx7, 2, 16, 2},
                                           EngineCase{CaptureEngineKind::Dx7, 1, 16, 3}));

// Take after take on the DirectX 7 engine, fed by the simulated input's WAVE
// file (a tone shorter than the waits): the window opened afresh each time and
// Start pressed at another moment after the capture began each time. Every
// take is the input as it came, never silence.
TEST_F(OldRecordWindow, RepeatedDirectX7TakesAreEachExactlyTheInput) {
    Use(CaptureEngineKind::Dx7);
    const std::string wave = Sox("ramp.wav", OldRate, 2, 16, {"synth", "0.6", "sine", "300", "vol", "0.7"});
    zv::ApplySimulatedAudioOptions(*Sim, "sim:capture_in=" + wave);
    const int32_t known = Open(wave);
    const zv::FileMemoClass& input = *Rec(known).FileMemo;
    const int32_t length = input.WavWaveINos;
    for (int take = 0; take < 24; ++take) {
        SCOPED_TRACE(take);
        const int channels = 1 + take % 2;
        const int32_t no = Doc(channels, 16, 1, 0.1, OldRate);
        const int32_t before = Rec(no).FileMemo->WavWaveINos;
        ASSERT_TRUE(RecordOld());
        Sim->Advance((take * 3571) % 20000);
        Arrive(1 + take % 3);
        Click(W().Start_Btn[0]);
        Arrive(2 + take % 4, 1 + take % 2);
        Click(W().Start_Btn[2]);
        const auto written = static_cast<int32_t>(W().WrittenSamples);
        ASSERT_GT(written, 0);
        Click(W().Done_Btn);
        ASSERT_EQ(Rec(no).FileMemo->WavWaveINos, before + written);
        // Where in the looping input the take began, from its first samples.
        const std::vector<int16_t> got = Samples(no, 0, 1, written);
        int32_t at = -1;
        for (int32_t k = 1; k <= length && at < 0; ++k) {
            bool same = true;
            for (int32_t i = 0; i < 32 && same; ++i) same = input.WaveL((k - 1 + i) % length + 1) == got[i];
            if (same) at = k;
        }
        ASSERT_GE(at, 1) << "the take is not the input (silence?)";
        int32_t differ = 0;
        for (int32_t i = 0; i < written; ++i) {
            const int32_t k = (at - 1 + i) % length + 1;
            differ += got[i] != input.WaveL(k);
            if (channels == 2) differ += Rec(no).FileMemo->WaveR(1 + i) != input.WaveR(k);
        }
        EXPECT_EQ(differ, 0);
    }
}

// The waveIn timer comes late (three blocks arrive with two headers queued):
// the block that found no header is kept for the next, not lost.
TEST_F(OldRecordWindow, ALateWaveInTimerLosesNoBlock) {
    Use(CaptureEngineKind::WaveIn);
    const std::string wave = Sox("known.wav", OldRate, 2, 16, {"synth", "3", "sine", "440", "sine", "660"});
    ASSERT_TRUE(Sim->SetCaptureInputFile(wave));
    const int32_t known = Open(wave);
    const int32_t no = Doc(2, 16, 1, 1, OldRate);
    ASSERT_TRUE(RecordOld());
    Click(W().Start_Btn[0]);
    Arrive(3, 3);
    Arrive(3);
    Click(W().Start_Btn[2]);
    ASSERT_EQ(W().WrittenSamples, 6 * OldBlock);
    Click(W().Done_Btn);
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(Samples(no, ch, 1, 6 * OldBlock), Samples(known, ch, 1, 6 * OldBlock));
}

TEST_F(OldRecordWindow, PauseStopCancelAndTheCloseBoxBehaveAsInTheOtherWindow) {
    Use(CaptureEngineKind::WaveIn);
    const int32_t no = Doc(2, 16, 1, 1, OldRate);
    const int32_t before = Rec(no).FileMemo->WavWaveINos;
    Ramp(OldBlock * 10);
    ASSERT_TRUE(RecordOld());
    EXPECT_TRUE(zv::ToolPanelRecordingMode());
    QTest::mouseClick(W().ShowGraphChk, Qt::LeftButton);
    Click(W().Start_Btn[0]);
    Arrive(2);
    Click(W().Start_Btn[1]);
    EXPECT_EQ(W().Dur_Lbl[0]->text().toStdString(), "00.40 [P]");
    EXPECT_EQ(W().Start_Btn[1]->text().toStdString(), "Continue");
    Arrive(1);
    EXPECT_EQ(W().Dur_Lbl[1]->text().toStdString(), "00.60");
    EXPECT_EQ(W().WrittenSamples, 2 * OldBlock) << "paused blocks are not stored";
    // The meter shows the ramp's peak in blue while paused.
    const QImage meter = W().RecShowLPic->Image();
    EXPECT_EQ(meter.pixelColor(meter.width() / 2, meter.height() - 2), QColor(0, 0, 255));
    Click(W().Start_Btn[2]);
    EXPECT_EQ(W().Dur_Lbl[0]->text().toStdString(), "00.40");
    W().close();
    EXPECT_TRUE(W().isVisible());
    EXPECT_NE(Msgs().find("You have recorded for a duration of 0.60 seconds.\r\n\r\nTo insert recording to file use "
                          "'Done' button,"),
              std::string::npos);
    Click(W().Cancel_Btn);
    EXPECT_FALSE(W().isVisible());
    EXPECT_EQ(Rec(no).FileMemo->WavWaveINos, before);
    EXPECT_FALSE(zv::ToolPanelRecordingMode());
    EXPECT_EQ(zv::ReadSetting("Record", "ShowGrp", ""), "1");
    EXPECT_EQ(Sim->OpenInputStreams(), 0) << "closing stops the engine";
}

TEST_F(OldRecordWindow, TheDeviceListOpensByIdentifierAndAChangeWaitsForItsTimer) {
    Use(CaptureEngineKind::Dx7);
    zv::SetCaptureDeviceLister([] {
        return std::vector<zv::CaptureDeviceInfo>{
            {"hw:9", "Gone card"}, {"hw:8", "Unreadable card", zv::AllWaveFormats, false}, {"", "Simulated input"}};
    });
    zv::WriteSetting("Record", "Dx7Div", "3");
    zv::WriteSetting("Record", "ApiDiv", "2");
    Doc(2, 16, 1, 1, OldRate);
    ASSERT_TRUE(RecordOld());
    // DirectX 7 lists every device.
    EXPECT_EQ(W().CaptureEngine, CaptureEngineKind::Dx7);
    ASSERT_EQ(W().DxDivLstCmb->count(), 3);
    EXPECT_EQ(W().DxDivLstCmb->currentText().toStdString(), "Simulated input");
    // waveIn leaves the unreadable device out; the second entry still opens its own device.
    QTest::mouseClick(W().Dx7OrApiOpn[2], Qt::LeftButton);
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Please wait..");
    EXPECT_FALSE(W().SrcFrame->isEnabled());
    W().DeviceChangeTimer_Timer();
    EXPECT_TRUE(W().SrcFrame->isEnabled());
    ASSERT_EQ(W().DxDivLstCmb->count(), 2);
    EXPECT_EQ(W().DxDivLstCmb->currentText().toStdString(), "Simulated input");
    EXPECT_EQ(W().CaptureEngine, CaptureEngineKind::WaveIn);
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Ready to record");
    EXPECT_EQ(Sim->OpenInputStreams(), 1);
    W().DxDivLstCmb->setCurrentIndex(0);
    emit W().DxDivLstCmb->activated(0);
    W().DeviceChangeTimer_Timer();
    EXPECT_NE(Msgs().find("Specified device identifier is out of range."), std::string::npos);
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Failed to open device");
    EXPECT_FALSE(W().Start_Btn[0]->isEnabled());
    EXPECT_EQ(Sim->OpenInputStreams(), 0);
    W().close();
    EXPECT_EQ(zv::ReadSetting("Record", "ApiDiv", ""), "1");
    EXPECT_EQ(zv::ReadSetting("Record", "Dx7Div", ""), "3");
}

TEST_F(OldRecordWindow, DirectX7RefusesFormatsItDoesNotListAndNeedsDirectX7) {
    Use(CaptureEngineKind::Dx7);
    Doc(2, 16, 1);   // 8000 Hz
    ASSERT_TRUE(RecordOld());
    EXPECT_EQ(W().FmtSup_Lbl->text().toStdString(), "Format not supported");
    EXPECT_NE(Msgs().find("Format not supported for recording\r\nYou may try changing the device\r\nOr change the "
                          "format before recording\r\n\r\nSupported formats:\r\n11.025 kHz, mono, 16-bit"),
              std::string::npos);
    EXPECT_FALSE(W().Start_Btn[0]->isEnabled());
    W().ShowFmtBtn_Click();
    EXPECT_NE(Script.Messages().back().find("Supported formats:\r\n11.025 kHz, mono, 16-bit\r\n"), std::string::npos);
    // waveIn records at any rate, with a warning only.
    QTest::mouseClick(W().Dx7OrApiOpn[2], Qt::LeftButton);
    W().DeviceChangeTimer_Timer();
    EXPECT_EQ(W().FmtSup_Lbl->text().toStdString(), "Format not supported");
    EXPECT_TRUE(W().Start_Btn[0]->isEnabled());
    // Without DirectX 7 its option shows the notice.
    std::vector<std::string> shown;
    zv::SetFormHook([&](QDialog* d, const std::string& name) {
        if (name != "UserGuideFrm") shown.push_back(name);
        d->accept();
    });
    setenv("ZENTAVO_DIRECTX_VERSION", "6", 1);
    W().close();
    ASSERT_TRUE(RecordOld());
    QTest::mouseClick(W().Dx7OrApiOpn[1], Qt::LeftButton);
    W().DeviceChangeTimer_Timer();
    EXPECT_EQ(shown, std::vector<std::string>{"CheckDx7Frm"});
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Need DirectX7 to use this drive");
    EXPECT_FALSE(W().Start_Btn[0]->isEnabled());
}

TEST_F(OldRecordWindow, TheVolumeControlStartsOrIsReportedMissing) {
    Use(CaptureEngineKind::WaveIn);
    Doc(2, 16, 1, 1, OldRate);
    ASSERT_TRUE(RecordOld());
    setenv("ZENTAVO_VOLUME_CONTROL", "true", 1);
    Click(W().RecSrcBtn[2]);
    EXPECT_EQ(Msgs().find("is not found"), std::string::npos);
    setenv("ZENTAVO_VOLUME_CONTROL", (Home + "/no-such-mixer").c_str(), 1);
    Click(W().RecSrcBtn[1]);
    EXPECT_NE(Msgs().find("The file " + Home + "/no-such-mixer is not found"), std::string::npos);
    unsetenv("ZENTAVO_VOLUME_CONTROL");
}

// ---- both windows --------------------------------------------------------------------------------

namespace {
class BothWindows : public OldRecordWindow, public ::testing::WithParamInterface<bool> {
protected:
    zv::RecordFrmBase& OpenWindow() {
        if (GetParam()) {
            Use(CaptureEngineKind::WaveIn);
            EXPECT_TRUE(RecordOld());
            return W();
        }
        EXPECT_TRUE(Record());
        return Window();
    }
    std::string Status() const {
        return zv::MotherForm->findChild<QLabel*>("StatusGuidsLbl")->text().toStdString();
    }
    // n capture blocks arrive and the window handles them.
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            if (GetParam()) {
                Arrive(1);
            } else {
                Sim->Advance(BlockClock);
                Window().CaptureTimer_Timer();
            }
        }
    }
    void Press(QPushButton* b) {
        Click(b);
        if (!GetParam()) Window().CaptureTimer_Timer();
    }
};

} // namespace

TEST_P(BothWindows, NumbersTooLargeInTheirSettingsLeaveTheDefaults) {
    zv::WriteSetting("Record", "HideMainWindow", "1e400");
    zv::WriteSetting("Record", "BuffLen", "1e400");
    Doc(2, 16, 1, 1, OldRate);
    zv::RecordFrmBase& w = OpenWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Msgs().find("Overflow"), std::string::npos) << Msgs();
    EXPECT_EQ(Msgs().find("BuffLen ="), std::string::npos) << Msgs();
    EXPECT_FALSE(zv::MotherForm->isHidden());
}

// The disk fills while recording, at a random point of a block: the take
// stops, says so naming the full folder, and keeps the blocks written whole;
// Done without room leaves the window open with the take, and inserts it
// exactly once there is room. Ten trials in each window, mono and stereo.
TEST_P(BothWindows, AFullDiskStopsTheTakeAndDoneWaitsForRoom) {
    std::mt19937 random(34);
    for (int trial = 0; trial < 10; ++trial) {
        const int channels = 1 + trial % 2;
        const int32_t whole = 1 + static_cast<int32_t>(random() % 4);                       // blocks written whole
        const int64_t into = 1 + static_cast<int64_t>(random() % (2 * OldBlock - 1));     // bytes of the next one
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(channels) + " channel(s), full " +
                     std::to_string(into) + " bytes into block " + std::to_string(whole + 1));
        Script.Clear();
        const int32_t no = Doc(channels, 16, 1, 1, OldRate);
        const int32_t before = Rec(no).FileMemo->WavWaveINos;
        Ramp(OldBlock * 20);
        zv::RecordFrmBase& w = OpenWindow();
        Press(w.Start_Btn[0]);
        {
            zvtest::FileSizeLimit full(whole * OldBlock * 2 + into);   // each capture file holds one channel
            ASSERT_TRUE(full.Set());
            Step(whole + 2);
        }
        EXPECT_NE(Msgs().find("Recording stopped: Disk full (" + zv::SessionTempDir +
                              ").\r\nWhat was recorded up to here is kept: 'Done' inserts it, 'Cancel' drops it."),
                  std::string::npos)
            << Msgs();
        EXPECT_EQ(w.State, zv::RecordState::Ready);
        EXPECT_EQ(w.WrittenSamples, whole * OldBlock);
        EXPECT_EQ(w.Rec_Stat_Lbl->text().toStdString(), "Recording Done");
        ASSERT_TRUE(w.Done_Btn->isEnabled());
        DiskRoom disk;
        zv::SetFreeSpace(&disk);
        Click(w.Done_Btn);
        EXPECT_TRUE(w.isVisible()) << "no room: the window and the take stay";
        EXPECT_EQ(Rec(no).FileMemo->WavWaveINos, before);
        // The window captures on meanwhile, and Done waits.
        EXPECT_EQ(w.State, zv::RecordState::Ready);
        EXPECT_TRUE(w.Done_Btn->isEnabled());
        Step(2);
        EXPECT_EQ(w.WrittenSamples, whole * OldBlock);
        disk.Bytes = int64_t(1) << 40;
        Click(w.Done_Btn);
        zv::SetFreeSpace(nullptr);
        EXPECT_FALSE(w.isVisible());
        ASSERT_EQ(Rec(no).FileMemo->WavWaveINos, before + whole * OldBlock);
        for (int ch = 0; ch < channels; ++ch) {
            EXPECT_EQ(Samples(no, ch, 1, whole * OldBlock), SignalOf(ch, 0, whole * OldBlock)) << "channel " << ch;
        }
    }
}

namespace {

// The capture library as a tick may read it while its device thread ends a
// take: the take reads ended, its reason not told yet. The reason waits for
// this many more questions; the library's own answers otherwise.
int ReasonLateBy = 0;
int32_t LateReason = 0;
int32_t ReasonTellingLate(int32_t* error) {
    int32_t e = 0;
    zv::capture::Service12(&e);
    if (e != 0) LateReason = e;
    if (LateReason != 0 && ReasonLateBy > 0) {
        --ReasonLateBy;
        *error = 0;
        return 1;
    }
    *error = std::exchange(LateReason, 0);
    return 1;
}

// Fails every write of the take's files from the n-th on, as a disk that has filled.
struct FailFromWrite : zv::IWriteFaults {
    int Left = 0;
    int BeforeWrite(const std::string& path) override {
        if (path.rfind(zv::SessionTempDir, 0) != 0) return 0;
        return --Left <= 0 ? ENOSPC : 0;
    }
};

} // namespace

// Take after take, the disk fills at a point drawn at random: inside a block
// or at its edge, in the left or the right file, in the first block or a
// later one, with one block or two before a tick, and (the capture library's
// window) with ticks that read the take ended before they can read why. Each
// take stops, keeps the blocks written whole, and says why once, before the
// next block comes.
TEST_P(BothWindows, EveryTakeAFullDiskStopsSaysWhyOnce) {
    const bool old = GetParam();
    std::mt19937 random(77);
    static zv::CaptureExports late;   // outlives the test for the window's closing
    late = Lib;
    late.Service12 = &ReasonTellingLate;
    zv::SetCaptureExports(&late);
    const std::string stopped = "Recording stopped: Disk full (" + zv::SessionTempDir +
                                ").\r\nWhat was recorded up to here is kept: 'Done' inserts it, 'Cancel' drops it.";
    Ramp(OldBlock * 40);
    const int takes = 50;
    int told = 0;
    std::map<int, int32_t> docs;   // by channels and bits
    for (int take = 0; take < takes; ++take) {
        const int channels = 1 + static_cast<int>(random() % 2);
        const bool dx7 = old && random() % 2 == 1;
        const int bits = old && !dx7 && random() % 2 == 1 ? 8 : 16;
        const auto whole = static_cast<int32_t>(random() % 4);                  // blocks written whole
        const bool inBlock = !old || random() % 2 == 0;                       // else a whole write fails
        const auto into = static_cast<int64_t>(random() % (2 * OldBlock));    // bytes of the next that fit
        const bool rightFails = inBlock ? false : channels == 2 && random() % 2 == 1;
        const int together = 1 + static_cast<int>(random() % 2);
        const int lateBy = old ? 0 : static_cast<int>(random() % 3);
        SCOPED_TRACE("take " + std::to_string(take) + ": " + (old ? dx7 ? "DirectX 7, " : "waveIn, " : "") +
                     std::to_string(channels) + " channel(s), " + std::to_string(bits) + " bits, full " +
                     (inBlock ? std::to_string(into) + " bytes into block " : rightFails ? "at the right file of block "
                                                                                         : "at block ") +
                     std::to_string(whole + 1) + ", " + std::to_string(together) + " block(s) a tick, reason late by " +
                     std::to_string(lateBy));
        Script.Clear();
        LateReason = 0;   // nothing held from the last take
        auto doc = docs.find(channels * 100 + bits);
        if (doc == docs.end()) doc = docs.emplace(channels * 100 + bits, Doc(channels, bits, 1, 0.1, OldRate)).first;
        zv::WavBoxOf(doc->second)->MakeVisible();
        zv::RecordFrmBase* w = nullptr;
        if (old) {
            Use(dx7 ? CaptureEngineKind::Dx7 : CaptureEngineKind::WaveIn);
            ASSERT_TRUE(RecordOld());
            w = &W();
        } else {
            ASSERT_TRUE(Record());
            w = &Window();
        }
        Press(w->Start_Btn[0]);
        ASSERT_EQ(w->State, zv::RecordState::Recording);
        ReasonLateBy = lateBy;
        FailFromWrite faults;
        faults.Left = (channels == 2 ? 2 * whole + 1 : whole + 1) + (rightFails ? 1 : 0);
        {
            std::optional<zvtest::FileSizeLimit> full;
            if (inBlock) full.emplace(whole * OldBlock * 2 + into);   // each capture file holds one channel
            else zv::SetWriteFaults(&faults);
            for (int arrived = 0; arrived <= whole; arrived += together) {
                if (old) {
                    Arrive(together, together);
                } else {
                    Sim->Advance(BlockClock * together);
                    Window().CaptureTimer_Timer();
                }
            }
            // The window's ticks come four times a block: the rest of this one.
            if (!old)
                for (int tick = 0; tick < 3; ++tick) Window().CaptureTimer_Timer();
            zv::SetWriteFaults(nullptr);
        }
        const std::vector<std::string> shown = Script.Messages();
        const auto says = std::count(shown.begin(), shown.end(), stopped);
        told += says == 1 ? 1 : 0;
        EXPECT_EQ(says, 1) << ::testing::PrintToString(shown);
        EXPECT_EQ(w->State, zv::RecordState::Ready);
        EXPECT_EQ(w->Rec_Stat_Lbl->text().toStdString(), "Recording Done");
        EXPECT_EQ(w->WrittenSamples, whole * OldBlock);
        EXPECT_TRUE(w->Done_Btn->isEnabled());
        Step(1);
        EXPECT_EQ(Script.Messages().size(), shown.size()) << "said once";
        Click(w->Cancel_Btn);
        ASSERT_FALSE(w->isVisible());
    }
    zv::SetCaptureExports(&Lib);
    std::printf("Full disk while recording, %s window: the message seen in %d of %d takes\n",
                old ? "waveIn / DirectX 7" : "capture library", told, takes);
}

namespace {
// What was true when the save question came.
struct AskedWhen : zv::ScriptedDialogs {
    std::function<void()> OnQuestion;
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        if ((buttons & 7) == zv::vbYesNoCancel && OnQuestion) OnQuestion();
        return ScriptedDialogs::MsgBox(prompt, buttons, title);
    }
};
} // namespace

// A terminate signal while recording, with a changed file open (the main
// window hidden while recording): the capture ends before the save question
// comes, the take stays noted for the next start, and the main window is
// back. Cancel keeps the program; the take does not grow while it runs on.
TEST_P(BothWindows, ATerminateEndsTheTakeBeforeTheSaveQuestion) {
    zv::WriteSetting("Record", "HideMainWindow", "1");
    const int32_t no = Doc(GetParam() ? 1 : 2, 16, 1, 1, OldRate);
    Rec(no).FileMemo->DataChanged = true;
    Ramp(OldBlock * 20);
    zv::RecordFrmBase& w = OpenWindow();
    Press(w.Start_Btn[0]);
    Step(3);
    ASSERT_EQ(w.State, zv::RecordState::Recording);
    ASSERT_TRUE(zv::MotherForm->isHidden());
    struct Seen {
        bool WindowOpen, Capturing, MainWindowShown;
        size_t Takes;
        int64_t Samples;
    } seen{true, true, false, 0, 0};
    AskedWhen asked;
    asked.MsgAnswers = {zv::vbCancel};
    asked.OnQuestion = [&] {
        const std::vector<zv::TakeNote> notes = zv::TakeNotesIn(zv::SessionTempDir);
        seen = {w.Loaded(), Sim->OpenInputStreams() > 0, zv::MotherForm->isVisible(), notes.size(),
                notes.empty() ? 0 : notes[0].Samples};
    };
    zv::IDialogs* was = zv::InstalledDialogs();
    zv::SetDialogs(&asked);
    // What the signal does in the program's message loop.
    zv::CloseOnSignal();
    zv::SetDialogs(was);
    ASSERT_EQ(asked.Messages().size(), 1u) << ::testing::PrintToString(asked.Messages());
    EXPECT_NE(asked.Messages()[0].find("is changed.\r\nDo you want to save it?"), std::string::npos);
    EXPECT_FALSE(seen.WindowOpen) << "the recording window closed before the question";
    EXPECT_FALSE(seen.Capturing) << "the capture ended before the question";
    EXPECT_TRUE(seen.MainWindowShown) << "the question comes over the main window";
    EXPECT_EQ(seen.Takes, 1u) << "the take stays noted for the next start";
    EXPECT_EQ(seen.Samples, 3 * OldBlock);
    // Cancelled: the program goes on, with the file as it was and the take kept.
    EXPECT_TRUE(zv::MotherForm->isVisible());
    EXPECT_FALSE(zv::ToolPanelRecordingMode());
    EXPECT_TRUE(Rec(no).FileMemo->DataChanged);
    Sim->Advance(5 * BlockClock);
    const std::vector<zv::TakeNote> notes = zv::TakeNotesIn(zv::SessionTempDir);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Samples, 3 * OldBlock) << "nothing recorded after the signal";
}

TEST_P(BothWindows, LayOutOnResize) {
    Doc(2, 16, 1, 1, OldRate);
    zv::RecordFrmBase& w = OpenWindow();
    const int top = w.RecShowLPic->y();
    for (int height : {w.minimumHeight(), w.minimumHeight() + 300}) {
        w.resize(w.width() + 40, height);
        QCoreApplication::processEvents();
        SCOPED_TRACE(height);
        EXPECT_EQ(w.RecShowLPic->height(), std::max(height - top - 40, 40));
        EXPECT_EQ(w.RecShowRPic->height(), w.RecShowLPic->height());
        EXPECT_EQ(w.LabelLR[1]->y(), top + w.RecShowLPic->height());
        EXPECT_EQ(w.LabelLR[2]->y(), w.LabelLR[1]->y());
        const int srcBottom = w.SrcFrame->y() + w.SrcFrame->height();
        const int lower = w.CaptureFrame->height() + w.DoneBtnFramPic->height();
        EXPECT_EQ(w.AdvFrame->y(), std::min(srcBottom + 3, height - w.AdvFrame->height() - lower - 3));
        EXPECT_EQ(w.CaptureFrame->y(), w.AdvFrame->y() + w.AdvFrame->height() + 3);
        EXPECT_EQ(w.DoneBtnFramPic->y(), w.CaptureFrame->y() + w.CaptureFrame->height());
        EXPECT_LE(w.DoneBtnFramPic->y() + w.DoneBtnFramPic->height(), height);
        EXPECT_EQ(w.AdvFrame->x(), w.SrcFrame->x());
    }
    // The threshold pointer points at the threshold on the left meter.
    const double h = w.RecShowLPic->ScaleHeight();
    EXPECT_NEAR(w.SilenArrowImg->y() + w.SilenArrowImg->height() / 2.0,
                w.RecShowLPic->y() + h - h * w.Options.Silenthreshold + 2, 1.0);
}

TEST_P(BothWindows, ShowStatusTextsAsTheMouseMoves) {
    Doc(2, 16, 1, 1, OldRate);
    zv::RecordFrmBase& w = OpenWindow();
    auto over = [&](QWidget* c) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &move);
        return Status();
    };
    EXPECT_EQ(over(w.Cancel_Btn), "Close ignoring the recording.");
    EXPECT_EQ(over(w.Start_Btn[0]), "Starts fresh recording.");
    EXPECT_EQ(over(w.StopIfSilenTxt), "Silence stop time. Enter the time in seconds or Hours:Minutes:Seconds.");
    EXPECT_EQ(over(w.MoreOpnsBtn), "Silence stop time. Enter the time in seconds or Hours:Minutes:Seconds.")
        << "More Options leaves the line as it was";
    EXPECT_EQ(over(w.AdvFrame), "");
    EXPECT_EQ(over(w.RecShowLPic), "Volume - Left channel");
    if (GetParam()) {
        EXPECT_EQ(over(W().Dx7OrApiOpn[2]), "To record using WinAPI");
        EXPECT_EQ(over(W().ShowFmtBtn), "This will show the formats supported by the current device.");
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, BothWindows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Recd_Frm" : "RecdDx9_Frm"; });

// A number no type holds in the section [Record] ("1e400") gave "Overflow"
// and the recording window never opened. Such a number is the key's default:
// no "BuffLen =" box, the main window not hidden, each option its default.
TEST_P(BothWindows, NumbersNoTypeHoldsInTheRecordSettingsAreTheirDefaults) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
    } cases[] = {
        {"BuffLen", {{"BuffLen", "1e400"}}},
        {"BuffLen below", {{"BuffLen", "-1e400"}}},
        {"HideMainWindow", {{"HideMainWindow", "1e400"}}},
        {"every option",
         {{"Dx7Div", "1e400"}, {"ApiDiv", "1e400"}, {"CapBuffSize", "1e400"}, {"StartRecordAt", "1e400"},
          {"StartRecAtTime", "1e400"}, {"RecordTime", "1e39"}, {"SwitchTime", "-1e400"}, {"StopTime", "1e400"},
          {"PauseTime", "1e400"}, {"Silenthreshold", "1e400"}, {"InsSilen", "1e400,1"},
          {"InsSilenVal", "1e400,1e39"}, {"HotBkMrkB", "1e400"}, {"ShowGrp", "1e400"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script.Clear();
        for (const auto& [k, v] : c.stored) zv::WriteSetting("Record", k, v);
        Doc(2, 16, 1, 1, OldRate);
        zv::RecordFrmBase& w = OpenWindow();
        ASSERT_TRUE(w.isVisible());
        EXPECT_TRUE(Script.Messages().empty()) << Script.Messages()[0];
        EXPECT_FALSE(zv::MotherForm->isHidden());
        EXPECT_EQ(w.CapBufSizSlid->value(), 2);
        EXPECT_EQ(w.StopAftRecTxt->text().toStdString(), "3:00:00");
        EXPECT_EQ(w.SwitchIfSilenTxt->text().toStdString(), "01:30");
        EXPECT_EQ(w.SilenthresSlider->value(), 10);
        EXPECT_FALSE(w.StartRecAtChk->isChecked());
        EXPECT_FALSE(w.Options.InsSilen[1]);
        EXPECT_EQ(w.Options.InsSilen[2], c.stored.count("InsSilen") == 1) << "a number beside one still counts";
        EXPECT_EQ(w.Options.InsSilenVal[1], 1.0f);
        EXPECT_EQ(w.Options.InsSilenVal[2], 2.0f);
        EXPECT_FALSE(w.Options.HotBkMrkB);
        w.close();
        ASSERT_FALSE(w.isVisible());
        for (const auto& [k, v] : c.stored) zv::WriteSetting("Record", k, "");
    }
}

namespace {
struct DoneCase {
    const char* What;
    const char* Input;   // blocks: L loud, q quiet
    int Silences;        // hot-key silences requested (1 s each)
    bool Bookmark;
    bool Split;          // switch to new files on silence
    int NewFiles;
};
} // namespace

// Done is one edit: each file it changes announces its samples once, and the
// editor draws once, whatever the take holds.
TEST_P(BothWindows, DoneAnnouncesOnceAndDrawsTheEditorOnce) {
    const DoneCase cases[] = {
        {"a whole take", "LLLLLL", 0, false, false, 0},
        {"silences and a bookmark requested", "LLLLLL", 2, true, false, 0},
        {"split on silence into new files", "LLqqLLqqLL", 0, false, true, 2},
    };
    for (const DoneCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<int16_t> s;
        for (const char* p = c.Input; *p; ++p)
            s.insert(s.end(), 2 * static_cast<size_t>(OldBlock), *p == 'L' ? int16_t(16384) : int16_t(300));
        Sim->SetCaptureInput(s);
        const int32_t no = Doc(2, 16, 1, 1, OldRate);
        const int32_t files = zv::FileRecordsMax;
        zv::RecordFrmBase& w = OpenWindow();
        w.Options.InsSilen[1] = true;
        w.Options.InsSilenVal[1] = 1.0f;
        w.Options.SwitchIfSilentfor = c.Split;
        w.Options.SwitchTime = 0.4f;
        Press(w.Start_Btn[0]);
        const int blocks = static_cast<int>(std::strlen(c.Input));
        for (int b = 0; b < blocks; ++b) {
            Step(1);
            if (b == 1 && c.Silences > 0) w.Form_KeyDown(49);
            if (b == 2 && c.Bookmark) w.Form_KeyDown(66);
            if (b == 3 && c.Silences > 1) w.Form_KeyDown(49);
        }
        Press(w.Start_Btn[2]);
        std::map<int32_t, int> announced;
        // A new file's own making (its one sample of silence) comes before its Opened.
        zv::Subscription listen(zv::FileEvents(), [&](const zv::FileEvent& e) {
            if (e.What == zv::FileChange::Samples) ++announced[e.FileNo];
            if (e.What == zv::FileChange::Opened) announced[e.FileNo] = 0;
        });
        const int64_t drawn = zv::WaveEditorForm->Repaints;
        Script.MsgAnswers = {zv::vbOK};
        Click(w.Done_Btn);
        ASSERT_FALSE(w.isVisible());
        ASSERT_EQ(zv::FileRecordsMax, files + c.NewFiles);
        EXPECT_GT(Rec(no).FileMemo->WavWaveINos, OldRate);
        EXPECT_EQ(announced[no], 1);
        for (int32_t k = 1; k <= c.NewFiles; ++k) {
            EXPECT_EQ(announced[files + k], 1) << "new file " << k;
        }
        EXPECT_EQ(announced.size(), static_cast<size_t>(1 + c.NewFiles));
        EXPECT_EQ(zv::WaveEditorForm->Repaints - drawn, 1);
    }
}

// A Done without room on the DirectX 7 engine: the engine, stopped to read
// the take, captures again; the take waits, and a new take after it is the
// input as it came, with no block of an earlier capture in it.
TEST_F(OldRecordWindow, TheDirectX7EngineCapturesAgainAfterADoneWithoutRoom) {
    Use(CaptureEngineKind::Dx7);
    const int32_t no = Doc(2, 16, 1, 0.1, OldRate);
    const int32_t before = Rec(no).FileMemo->WavWaveINos;
    Ramp(OldBlock * 30);
    ASSERT_TRUE(RecordOld());
    Click(W().Start_Btn[0]);
    Arrive(3);
    Click(W().Start_Btn[2]);
    DiskRoom disk;
    zv::SetFreeSpace(&disk);
    Click(W().Done_Btn);
    zv::SetFreeSpace(nullptr);
    ASSERT_TRUE(W().isVisible());
    EXPECT_EQ(W().State, zv::RecordState::Ready);
    EXPECT_EQ(W().Rec_Stat_Lbl->text().toStdString(), "Recording Done");
    Arrive(2);
    // A new take instead.
    Click(W().Start_Btn[0]);
    Arrive(4);
    Click(W().Start_Btn[2]);
    const auto written = static_cast<int32_t>(W().WrittenSamples);
    ASSERT_EQ(written, 4 * OldBlock);
    Click(W().Done_Btn);
    ASSERT_FALSE(W().isVisible());
    ASSERT_EQ(Rec(no).FileMemo->WavWaveINos, before + written);
    const std::vector<int16_t> got = Samples(no, 0, 1, written);
    const int32_t first = got[0];
    ASSERT_GT(first, 3 * OldBlock) << "the take began after the first one";
    int32_t differ = 0;
    for (int32_t i = 0; i < written; ++i) differ += got[i] != static_cast<int16_t>((first - 1 + i) % 20000 + 1);
    EXPECT_EQ(differ, 0);
}

// Both windows take their hot keys from whichever of their controls has the
// focus while a take runs, and the control keeps its own keys.
TEST_P(BothWindows, HotKeysComeFromTheFocusedControl) {
    Doc(2, 16, 1, 1, OldRate);
    Ramp(OldBlock * 20);
    zv::RecordFrmBase& w = OpenWindow();
    w.Options.InsSilen[2] = true;
    w.Options.InsSilenVal[2] = 0.5f;
    w.activateWindow();
    Press(w.Start_Btn[0]);
    Step(1);
    ASSERT_EQ(w.State, zv::RecordState::Recording);
    const int before = w.SilenthresSlider->value();
    struct Typed {
        QWidget* Focus;
        Qt::Key Key;
        int32_t Bookmarks, Silences;
    } typed[] = {
        {w.Start_Btn[1], Qt::Key_B, 1, 0},
        {w.SilenthresSlider, Qt::Key_2, 1, 1},
        {w.SilenthresSlider, Qt::Key_Up, 1, 1},
        {w.StopAftRecTxt, Qt::Key_N, 1, 1},
        {w.StopAftRecTxt, Qt::Key_B, 2, 1},
    };
    for (const Typed& t : typed) {
        t.Focus->setFocus();
        QTest::keyClick(t.Focus, t.Key);
        SCOPED_TRACE(t.Focus->objectName().toStdString());
        EXPECT_EQ(w.HotBookmarkCount(), t.Bookmarks);
        EXPECT_EQ(w.SilenceInsertCount(), t.Silences);
    }
    EXPECT_EQ(w.State, zv::RecordState::Recording) << "B on the Pause button is a hot key, not a press";
    EXPECT_EQ(w.SilenthresSlider->value(), before + 1) << "the slider keeps its arrow key";
}
