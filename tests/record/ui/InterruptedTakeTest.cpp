// A take outlives a run that ends while it is unsettled: a kill leaves its run
// folder behind, a terminate ends the capture and keeps it; the next start
// offers it, opens it as a new file in the recording's format or deletes it.
#include "app/AppGlobals.h"
#include "app/TakeNotes.h"
#include "native/capture/CaptureRecorder.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "record/RecdDx9_Frm.h"
#include "record/RecordLibs.h"
#include "record/TakeInsert.h"
#include "tests/record/ui/RecordTestSupport.h"
#include "tests/support/ProgramRun.h"
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

using namespace zvtest;

namespace {

enum class Ending { Killed, Terminated };
struct EndCase {
    const char* Name;
    Ending End;
    int Answer;
};

class InterruptedTake : public ProgramRun, public ::testing::WithParamInterface<EndCase> {
protected:
    static constexpr int32_t Rate = 8000;
    static constexpr int32_t Block = 1600;        // 0.2 s capture blocks
    static constexpr int64_t BlockClock = 9600;   // their length on the device's clock

    void SetUp() override {
        ProgramRun::SetUp();
        auto sim = std::make_unique<zv::SimulatedAudioDevice>(zv::DeviceRateHz, 480);
        Sim = sim.get();
        zv::SetDefaultAudioDevice(std::move(sim));
        Lib = InProcessCapture();
        zv::SetCaptureExports(&Lib);
        const std::string card = Home + "/card.txt";
        std::ofstream(card) << "capture 0 65535 65535 - Microphone\nsource 0\n";
        setenv("ZENTAVO_MIXER", ("sim:" + card).c_str(), 1);
    }
    void TearDown() override {
        ProgramRun::TearDown();
        delete zv::RecordWindowIfMade();
        zv::capture::Service03();
        zv::SetCaptureExports(nullptr);
        unsetenv("ZENTAVO_MIXER");
        zv::SetDefaultAudioDevice(nullptr);
    }
    zv::RecdDx9_Frm& Window() { return *zv::RecordWindowIfMade(); }
    void Press(QPushButton* b) {
        QTest::mouseClick(b, Qt::LeftButton);
        Window().CaptureTimer_Timer();
    }
    void Blocks(int n) {
        for (int i = 0; i < n; ++i) {
            Sim->Advance(BlockClock);
            Window().CaptureTimer_Timer();
        }
    }
    // Three blocks of a known signal recorded into a file of two channels.
    void RecordThreeBlocks() {
        Choose(Sox("doc.wav", Rate, 2, 16, 1.0));
        Click("File Open");
        Current().View.SelStart = Current().View.SelEnd = 1;
        std::vector<int16_t> s(2 * 20 * Block);
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i % 2 ? -1 : 1) * int(i / 2 % 20000 + 1));
        Signal = s;
        Sim->SetCaptureInput(s);
        Click("Play Record");
        ASSERT_TRUE(Window().isVisible()) << ::testing::PrintToString(Script.Messages()) << ::testing::PrintToString(FormsShown);
        Press(Window().Start_Btn[0]);
        Blocks(3);
        ASSERT_EQ(Window().WrittenSamples, 3 * Block);
    }
    std::vector<std::string> RunFolders() const {
        std::vector<std::string> out;
        for (const std::string& f : FilesIn(zv::TempRoot))
            if (f.rfind("kv", 0) == 0) out.push_back(f);
        return out;
    }
    std::string Offers() const {
        std::string all;
        for (const std::string& m : Script.Messages())
            if (m.rfind("A recording from a run", 0) == 0) all += m + "|";
        return all;
    }

    zv::SimulatedAudioDevice* Sim = nullptr;
    zv::CaptureExports Lib;
    std::vector<int16_t> Signal;
};

} // namespace

TEST_P(InterruptedTake, IsOfferedAtTheNextStartAndOpensExactlyOrGoes) {
    const EndCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(RecordThreeBlocks());
    const std::string run = zv::SessionTempDir;
    if (c.End == Ending::Killed) {
        // What a kill leaves: the run folder as it was, with no one holding it,
        // and the run's other files beside the take.
        const std::string left = zv::TempRoot + "/kv99999999";
        std::filesystem::copy(run, left);
        WriteBytes(left + "/tm999.tmp", std::string(1000, 'x'));
        QTest::mouseClick(Window().Start_Btn[2], Qt::LeftButton);
        Window().CaptureTimer_Timer();
        QTest::mouseClick(Window().Cancel_Btn, Qt::LeftButton);
    }
    // Otherwise the program is ended while it records, as a terminate signal ends it.
    Stop();
    EXPECT_EQ(zv::IsDirectory(run), c.End == Ending::Terminated) << "the run folder stays with its take";

    Script.MsgAnswers = {c.Answer};
    Start();
    const std::string offers = Offers();
    EXPECT_EQ(offers.rfind("A recording from a run that ended unexpectedly was found (0.60 seconds, ", 0), 0u) << offers;
    EXPECT_NE(offers.find("). Open it?|"), std::string::npos) << offers;
    EXPECT_EQ(RunFolders().size(), 1u) << "the stale run folder went";
    if (c.Answer == zv::vbYes) {
        const zv::FileMemoClass& d = Doc();
        EXPECT_EQ(d.WavFmtFreq, Rate);
        EXPECT_EQ(d.WavFmtChannel, 2);
        EXPECT_EQ(d.WavFmtBits, 16);
        ASSERT_EQ(d.WavWaveINos, 3 * Block);
        for (int32_t k = 1; k <= 3 * Block; k += 97) {
            EXPECT_EQ(d.WaveL(k), Signal[2 * static_cast<size_t>(k - 1)]) << k;
            EXPECT_EQ(d.WaveR(k), Signal[2 * static_cast<size_t>(k - 1) + 1]) << k;
        }
        EXPECT_EQ(d.WaveL(3 * Block), Signal[2 * static_cast<size_t>(3 * Block - 1)]);
        // Only the take came along.
        for (const std::string& f : FilesIn(zv::SessionTempDir)) {
            if (zv::IsDirectory(zv::SessionTempDir + "/" + f)) {
                EXPECT_EQ(FilesIn(zv::SessionTempDir + "/" + f).size(), 2u) << f;
            }
        }
    } else {
        EXPECT_TRUE(zv::TakesToOffer().empty());
        for (int32_t i = 1; i <= zv::FileRecordsMax; ++i) {
            if (!zv::FileRecords[i].IsFree && zv::FileRecords[i].FileMemo) {
                EXPECT_NE(zv::FileRecords[i].FileMemo->WavWaveINos, 3 * Block) << "nothing opened";
            }
        }
        EXPECT_EQ(FilesIn(zv::SessionTempDir).size(), 0u) << "the take is deleted";
    }
    Script.Clear();
    Restart();
    EXPECT_EQ(Offers(), "") << "offered once";
}

INSTANTIATE_TEST_SUITE_P(Ends, InterruptedTake,
                         ::testing::Values(EndCase{"KilledOpened", Ending::Killed, zv::vbYes},
                                           EndCase{"KilledDeclined", Ending::Killed, zv::vbNo},
                                           EndCase{"TerminatedOpened", Ending::Terminated, zv::vbYes},
                                           EndCase{"TerminatedDeclined", Ending::Terminated, zv::vbNo}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace {

// Answers the offer after doing to the take's files what happens meanwhile.
struct MeanwhileScript : zv::ScriptedDialogs {
    std::function<void()> Meanwhile;
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        if (Meanwhile && prompt.rfind("A recording from a run", 0) == 0) std::exchange(Meanwhile, nullptr)();
        return ScriptedDialogs::MsgBox(prompt, buttons, title);
    }
};

class TakeOnDisk : public ProgramRun {};

} // namespace

// A take is opened as its files are when it is opened: cut short, what they
// hold, and the user is told what is missing; gone or emptied, nothing is
// opened and the user is told. No silence stands in for what is not there.
TEST_F(TakeOnDisk, OpensWhatIsThereAndSaysWhatIsMissing) {
    constexpr int32_t Rate = 8000, Noted = 5 * Rate;
    std::string capture;
    for (int32_t i = 0; i < Noted; ++i) {
        const auto v = static_cast<int16_t>(i % 1000 + 1);
        capture.append(reinterpret_cast<const char*>(&v), 2);
    }
    struct Case {
        const char* What;
        int32_t Channels;
        const char* Cut;
        int64_t KeepBytes;   // -1: the file is gone
        int32_t Opened;
        const char* Said;
    } cases[] = {
        {"as noted", 2, "l.tmp", 2 * Noted, Noted, ""},
        {"cut short", 1, "l.tmp", 2 * Rate, Rate, "holds 1 second of the 5 seconds noted"},
        {"one channel cut short", 2, "r.tmp", 2 * Rate + 1, Rate, "holds 1 second of the 5 seconds noted"},
        {"emptied", 1, "l.tmp", 0, 0, "cannot be opened: its audio is missing"},
        {"gone", 2, "l.tmp", -1, 0, "cannot be opened: its audio is missing"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string folder = zv::SessionTempDir + "/take-kv" + std::to_string(++n);
        ASSERT_TRUE(zv::MakeDirectory(folder));
        WriteBytes(folder + "/l.tmp", capture);
        if (c.Channels == 2) WriteBytes(folder + "/r.tmp", capture);
        WriteBytes(folder + "/tm1.take", "Zentavo take\nLeft=l.tmp\n" + std::string(c.Channels == 2 ? "Right=r.tmp\n" : "") +
                                             "Rate=8000\nChannels=" + std::to_string(c.Channels) +
                                             "\nFileBits=16\nSampleBits=16\nStarted=1700000000\n");
        MeanwhileScript script;
        script.MsgAnswers = {zv::vbYes};
        const std::string cut = folder + "/" + c.Cut;
        script.Meanwhile = [&] {
            if (c.KeepBytes < 0) ::unlink(cut.c_str());
            else ASSERT_EQ(::truncate(cut.c_str(), c.KeepBytes), 0);
        };
        const int32_t before = zv::CurrentFile;
        zv::SetDialogs(&script);
        zv::OfferInterruptedTakes();
        zv::SetDialogs(&Script);
        const std::vector<std::string> said = script.Messages();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0].rfind("A recording from a run that ended unexpectedly was found (5 seconds, ", 0), 0u) << said[0];
        if (*c.Said) {
            ASSERT_EQ(said.size(), 2u);
            EXPECT_NE(said[1].find(c.Said), std::string::npos) << said[1];
        } else {
            EXPECT_EQ(said.size(), 1u) << said.back();
        }
        if (c.Opened == 0) {
            EXPECT_EQ(zv::CurrentFile, before) << "nothing opened";
            std::filesystem::remove_all(folder);
            continue;
        }
        ASSERT_NE(zv::CurrentFile, before);
        const zv::FileMemoClass& d = Doc();
        ASSERT_EQ(d.WavWaveINos, c.Opened);
        EXPECT_EQ(d.WavFmtChannel, c.Channels);
        for (int32_t k : {1, c.Opened / 2, c.Opened}) {
            EXPECT_EQ(d.WaveL(k), (k - 1) % 1000 + 1) << k;
            if (c.Channels == 2) { EXPECT_EQ(d.WaveR(k), (k - 1) % 1000 + 1) << k; }
        }
    }
}

// A run that ended while recording left two takes: one whose note has other
// line ends, which is offered as any other, and one whose note gives no rate
// that can be known, which cannot be opened: the start says so and where its
// files are kept, and they stay there. No to the first deletes it alone.
TEST_F(TakeOnDisk, ADamagedTakeIsKeptWhereTheStartSays) {
    const std::string stale = zv::TempRoot + "/kv99999999";
    ASSERT_TRUE(zv::MakeDirectory(stale));
    WriteBytes(stale + "/l1.tmp", std::string(16000, '\1'));
    WriteBytes(stale + "/l2.tmp", std::string(16000, '\2'));
    WriteBytes(stale + "/tm1.take", "Zentavo take\r\nLeft=l1.tmp\r\nRate=8000\r\nChannels=1\r\nFileBits=16\r\n"
                                    "SampleBits=16\r\nStarted=1700000000\r\n");
    WriteBytes(stale + "/tm2.take", "Zentavo take\nLeft=l2.tmp\nRate=0\nChannels=1\nFileBits=16\nSampleBits=16\n"
                                    "Started=1700000000\n");
    Script.MsgAnswers = {zv::vbOK, zv::vbNo};
    Restart();
    const std::vector<std::string> said = Script.Messages();
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    const std::string kept = zv::TempRoot + "/kept-take-kv99999999";
    EXPECT_EQ(said[0], "A recording from a run that ended unexpectedly was found, but it cannot be opened: its note "
                       "gives Rate=0 (" + zv::SessionTempDir + "/take-kv99999999/tm2.take).\r\nIts files are kept in " +
                           kept + ".");
    EXPECT_EQ(said[1].rfind("A recording from a run that ended unexpectedly was found (1 second, ", 0), 0u) << said[1];
    EXPECT_EQ(FilesIn(kept), (std::vector<std::string>{"l2.tmp", "tm2.take"}));
    EXPECT_EQ(ReadBytes(kept + "/l2.tmp"), std::string(16000, '\2'));
    EXPECT_FALSE(zv::PathExists(zv::SessionTempDir + "/take-kv99999999")) << "the declined take is deleted";
    Script.Clear();
    Restart();
    EXPECT_TRUE(Script.Messages().empty()) << ::testing::PrintToString(Script.Messages());
    EXPECT_EQ(FilesIn(kept), (std::vector<std::string>{"l2.tmp", "tm2.take"}));
}
