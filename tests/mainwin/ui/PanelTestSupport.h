#pragma once
// The main window with its tool-button panels over a fresh program folder:
// the playback server is a recording fake, modal windows are closed, and the
// panels are painted at a chosen width and button size.
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/StartupMod.h"
#include "app/ui/DsPlayClass.h"
#include "formats/OpenAudioMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolImgClass.h"
#include "mainwin/ToolPanel.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/Twips.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "tests/storage/StoreTestSupport.h"
#include "tests/support/FakePlayDll.h"
#include "tests/support/WindowsAnswer.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zvtest {

// A random source that always draws the same number.
struct FixedDice : zv::IRandom {
    float Value = 0.5f;
    float Rnd() override { return Value; }
    void Randomize(double) override {}
};

// The server as a recorder whose running state follows pause and continue.
struct PausingDll : FakeDll {
    void PlayPause() override {
        FakeDll::PlayPause();
        State = 3;
    }
    void PlayContinue() override {
        FakeDll::PlayContinue();
        State = 1;
    }
};

class PanelFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        zv::ErrTrap = true;
        zv::FileRecordsReset();
        zv::LoadScaleSettings();
        zv::SetDisplayedFileNo(0);
        zv::TempoFor = zv::TempoRev = zv::GearFactor = zv::CoarseGear = zv::FineGear = 1.0f;
        zv::LoopOn = false;
        zv::SetRandom(&Dice);
        zv::SetFormHook([this](QDialog* d, const std::string& name) {
            Forms.push_back(name);
            d->reject();
        });
        Windows.emplace(Script);
        auto fake = std::make_unique<PausingDll>();
        Fake = fake.get();
        zv::PlayObj = new zv::DsPlayClass(std::move(fake));
        zv::SoundDriverState = 1;
    }
    void TearDown() override {
        CloseWindow();
        delete zv::PlayObj;
        zv::PlayObj = nullptr;
        zv::PlayBufferLeft.reset();
        zv::PlayBufferRight.reset();
        zv::SoundDriverState = 0;
        zv::SetDisplayedFileNo(0);
        zv::FileRecordsReset();
        Windows.reset();
        zv::SetFormHook({});
        zv::SetRandom(nullptr);
        StoreFixture::TearDown();
    }

    // Loads the main window as the program does, at a size and button size,
    // and paints the panels as the resize timer does.
    void OpenWindow(int width, int32_t buttonSize = 2, int height = 700) {
        CloseWindow();
        zv::MainWindowLoaded = false;   // the panels alone, as loading lays them out
        zv::ToolButtonsUseSize = buttonSize;
        zv::ToolImg = new zv::ToolImgClass();
        Mother = std::make_unique<zv::MotherFrm>();
        Mother->Form_Load();
        zv::WaveEditorForm = new zv::WaveEditor_Frm();
        Mother->AddEditorWindow(zv::WaveEditorForm);
        Mother->setWindowState(Qt::WindowNoState);   // not the first start's maximized placement
        Mother->resize(width, height);
        Mother->show();
        QApplication::processEvents();
        Repaint();
    }
    void CloseWindow() {
        if (!Mother) return;
        Mother->hide();
        zv::WaveEditorForm = nullptr;
        Mother.reset();
        zv::MotherForm = nullptr;
        delete zv::ToolImg;
        zv::ToolImg = nullptr;
    }
    // What the panel timer does once a resize pauses.
    static void Repaint() { Area().BtnPosiTimer_Timer(); }
    static zv::ToolPanelArea& Area() { return *zv::PanelArea(); }
    static zv::PictureBox& Panel(int32_t no) { return no == 1 ? *Area().TopFramePic : *Area().BottomFramePic; }

    // Where the last paint put a button: its panel and cell, or nothing.
    struct Place {
        int32_t PanelNo = 0;
        QRect Cell;   // the picture's pixels
    };
    static std::optional<Place> PlaceOf(const std::string& name) {
        int32_t g = 0, i = 0;
        zv::ToolImg->GetGrpNoAndBtnIndexByName(name, g, i);
        if (g == 0) return std::nullopt;
        return PlaceOf(g, i);
    }
    static std::optional<Place> PlaceOf(int32_t g, int32_t i) {
        const int32_t p = zv::ToolBtnGroups[g].PanelNo;
        const auto& rows = zv::PanelArea()->BtnRows(p);
        const int32_t count = zv::PanelArea()->BtnRowCount(p);
        for (int32_t r = 1; r <= count; ++r)
            for (int32_t c = 1; c <= rows[r].CellCount; ++c)
                if (rows[r].Cells[c].GrpNo == g && rows[r].Cells[c].BtnIndx == i)
                    return Place{p, QRect(QPoint(rows[r].Cells[c].Left, rows[r].Top),
                                          QPoint(rows[r].Cells[c].Right, rows[r].Bottom))};
        return std::nullopt;
    }
    // The user's mouse on a button.
    static void Hover(const Place& at) { QTest::mouseMove(&Panel(at.PanelNo), at.Cell.center()); }
    static void Click(const Place& at, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(&Panel(at.PanelNo), b, Qt::NoModifier, at.Cell.center());
    }
    void ClickButton(const std::string& name) {
        auto at = PlaceOf(name);
        ASSERT_TRUE(at) << name;
        Click(*at);
    }
    static QImage PanelImage(int32_t no) { return Panel(no).Image().copy(); }
    // A button's picture as its normal look shows it: greyed while disabled.
    static QImage NormalLook(const std::string& name) {
        const QImage pic = zv::ToolImg->ButtonPicture(name);
        return zv::Commands().Enabled(name) ? pic : zv::WithLook(pic, zv::PictureLook::Greyed);
    }

    // A file made by sox, opened and shown.
    int32_t OpenSoxFile(const std::string& name, double seconds) {
        const std::string path = Home + "/" + name;
        EXPECT_EQ(zv::RunProcess({"sox", "-D", "-r", "8000", "-c", "1", "-n", "-b", "16", path, "synth",
                                  std::to_string(seconds), "sine", "300"})
                      .ExitStatus,
                  0);
        int32_t no = 0;
        zv::CreateFileRecord(no, 0, 0, 0, 0);
        zv::OpenAudioOrBookmarkFile(zv::FolderPart(path), zv::NamePart(path), no);
        zv::WavBoxOf(no)->MakeVisible();
        return no;
    }
    FixedDice Dice;
    PausingDll* Fake = nullptr;
    std::vector<std::string> Forms;
    std::optional<WindowsAnswer> Windows;
    std::unique_ptr<zv::MotherFrm> Mother;
};

} // namespace zvtest
