#include "app/Settings.h"
#include "formats/EncoderProgramMod.h"
#include "formats/ui/EncChoseAppFrm.h"
#include "formats/ui/Mp3ParamFrm.h"
#include "platform/Paths.h"
#include "platform/qt/FormSeam.h"
#include "tests/formats/ui/FormatsWindowTestSupport.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <sys/stat.h>

using namespace zv;

namespace {

class Mp3Windows : public zvtest::FormatsWindowFixture {
protected:
    template <class Form>
    void Answer(std::function<void(Form&)> f) {
        SetFormHook([this, f](QDialog* d, const std::string& name) {
            Shown.push_back(name);
            f(static_cast<Form&>(*d));
        });
    }
    std::vector<std::string> Shown;
};

// The window proposes the stored rate when it is in the list for the sampling
// rate, else the list's fallback; an out-of-range mode shows as "Default".
TEST_F(Mp3Windows, ParamsWindowProposesFromTheRightList) {
    struct Case {
        int32_t freq, stored, mode;
        int32_t slider;
        const char* label;
        int32_t shownMode;
    } cases[] = {
        {44100, 128, 1, 8, "128kbs", 1},
        {22050, 320, 7, 7, "64kbs", 0},     // 320 is not in the lower list
        {25000, 144, -1, 12, "144kbs", 0},  // 25000 still takes the lower list
        {32000, 144, 4, 8, "128kbs", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        int32_t rate = c.stored, mode = c.mode;
        Answer<Mp3ParamFrm>([&](Mp3ParamFrm& f) {
            EXPECT_EQ(f.BitRateSlider->maximum(), 13);
            EXPECT_EQ(f.BitRateSlider->value(), c.slider);
            EXPECT_EQ(f.BitRateLbl->text().toStdString(), c.label);
            EXPECT_EQ(f.StereoModeCmb->currentIndex(), c.shownMode);
            f.CancelBtn->click();
        });
        EXPECT_FALSE(AskMp3ParamsWindow(c.freq, rate, mode));
        EXPECT_EQ(rate, c.stored);   // Cancel hands nothing back
    }
}

// OK hands back the slider's rate and the chosen mode; AskMp3Parameters stores them.
TEST_F(Mp3Windows, OkStoresTheChoice) {
    WriteSetting("Mp3", "BitRate", "128");
    Answer<Mp3ParamFrm>([](Mp3ParamFrm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), " Select Mp3 Compressing Parameters");
        f.BitRateSlider->setValue(13);
        f.StereoModeCmb->setCurrentIndex(4);
        emit f.StereoModeCmb->activated(4);
        f.OkBtn->click();
    });
    int32_t rate = 0, mode = 0;
    bool chosen = false;
    ASSERT_TRUE(AskMp3Parameters(44100, false, rate, mode, chosen));
    EXPECT_EQ(rate, 320);
    EXPECT_EQ(mode, 4);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(ReadSetting("Mp3", "BitRate", ""), "320");
    EXPECT_EQ(ReadSetting("Mp3", "StereoMode", ""), "4");
    // Closed by its close box: nothing chosen, nothing stored.
    Answer<Mp3ParamFrm>([](Mp3ParamFrm& f) { f.close(); });
    chosen = false;
    EXPECT_FALSE(AskMp3Parameters(44100, false, rate, mode, chosen));
    EXPECT_FALSE(chosen);
    EXPECT_EQ(ReadSetting("Mp3", "BitRate", ""), "320");
}

// The program window: OK with an existing file stores it; a missing one keeps
// the window open with "File Not found"; Cancel after that gives "File not found".
TEST_F(Mp3Windows, ProgramWindowStoresAnExistingProgram) {
    std::string prog = JoinPath(zvtest::FreshFolder("enc"), "Lame");
    zvtest::WriteBytes(prog, "#!/bin/sh\n");
    ::chmod(prog.c_str(), 0755);

    WriteSetting("Mp3", "ExeName", "/gone/lame");
    Answer<EncChoseAppFrm>([&](EncChoseAppFrm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), " Need a command line Mp3 encoder");
        EXPECT_EQ(f.FileNameTxt->text().toStdString(), "/gone/lame");
        f.FileNameTxt->setText("/still/gone");
        f.OkBtn->click();   // refused: stays open
        EXPECT_TRUE(f.isVisible());
        f.CancelBtn->click();
    });
    EXPECT_EQ(FindEncoderProgram(EncoderMp3), "");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"File Not found\r\n/still/gone", "File not found\r\n/gone/lame"}));
    EXPECT_EQ(ReadSetting("Mp3", "ExeName", ""), "/gone/lame");

    Script.Shown.clear();
    Answer<EncChoseAppFrm>([&](EncChoseAppFrm& f) {
        f.FileNameTxt->setText(QString::fromStdString(prog));
        f.OkBtn->click();
    });
    EXPECT_EQ(FindEncoderProgram(EncoderMp3), prog);
    EXPECT_EQ(ReadSetting("Mp3", "ExeName", ""), prog);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Shown, (std::vector<std::string>{"EncChoseAppFrm", "EncChoseAppFrm"}));
}

// Browse only advises: the chosen path stays whatever its name.
TEST_F(Mp3Windows, BrowseAdvisesOnTheName) {
    struct Case {
        const char* chosen;
        const char* message;   // start of the advice, "" none
    } cases[] = {
        {"/opt/enc/LAME", ""},
        {"/dl/lamewin32.exe", "Expected file is lame (with folder name)\r\nThe file you choose is lamewin32.exe"},
        {"/opt/enc/sox", "Expected file is lame (with folder name)\r\nThe file you choose looks like different"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Script.Shown.clear();
        Script.FileAnswers = {zv::FileDialogResult{{c.chosen}, 2}};
        EncChoseAppFrm f;
        f.WhichEncoder = EncoderMp3;
        f.InitilizeForm();
        f.BrowseBtn->click();
        EXPECT_EQ(f.FileNameTxt->text().toStdString(), c.chosen);
        auto m = Messages();
        if (*c.message) {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].rfind(c.message, 0), 0u) << m[0];
        } else {
            EXPECT_TRUE(m.empty());
        }
    }
    // A cancelled dialog changes nothing.
    Script.FileAnswers.clear();
    EncChoseAppFrm f;
    f.WhichEncoder = EncoderMp3;
    f.InitilizeForm();
    std::string before = f.FileNameTxt->text().toStdString();
    f.BrowseBtn->click();
    EXPECT_EQ(f.FileNameTxt->text().toStdString(), before);
}

} // namespace
