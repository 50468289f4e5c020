#pragma once
// The editor window over a fresh store: real files made by sox in the test's
// program folder are opened into records and shown. Every colour slot has its
// own plain colour and the background is black, so a pixel tells what drew it.
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/StartupMod.h"
#include "formats/OpenAudioMod.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "tests/storage/StoreTestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include "view/DisplayMod.h"
#include "view/DisplaySamples.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <QElapsedTimer>
#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zvtest {

namespace colour {
constexpr int32_t Curve = 0x0000FF, Bars = 0x00FF00, Background = 0x000000, Selected = 0x404000,
                  Centre = 0x808080, Edge = 0xFFFFFF, Play = 0x0080FF, Text = 0xC0C0C0, TextBack = 0x202020,
                  ScaleText = 0x000000, ScaleBack = 0xFFFFFF, Bottom = 0x303030, Grid = 0x800080;
}

// A random source that always draws the same number.
struct FixedRandom : zv::IRandom {
    float Value = 0.5f;
    float Rnd() override { return Value; }
    void Randomize(double) override {}
};

class EditorFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        zv::ErrTrap = true;
        zv::FileRecordsReset();
        zv::LoadScaleSettings();
        zv::ScaleUsed = false;
        zv::SchemeColors = {0,       colour::Curve,  colour::Bars,      0x00FFFF,          colour::Background,
                            colour::Selected, colour::Centre, 0xFFFF00,  0xFF00FF,          colour::Edge,
                            colour::Play,     colour::Text,   colour::TextBack, colour::ScaleText, colour::ScaleBack,
                            colour::Bottom,   colour::Grid};
        zv::WaveFormDrawStyle = 3;
        zv::BmStyle = 0;
        zv::BmRemarkVis = false;
        zv::FrqScaleVisible = false;
        zv::GridShowOnScreen = false;
        zv::ShowHhmmss = 1;
        zv::SetDisplayedFileNo(0);
        Windows.emplace(Script);   // view objects made as the program makes them
        Form = std::make_unique<zv::WaveEditor_Frm>();
        Form->Paint.BookmarkHelpCount = 40;
        Form->Paint.SelectionGuideCount = 15;
        zv::WaveEditorForm = Form.get();
        SizeForm(1000, 600);
    }
    void TearDown() override {
        Form.reset();
        zv::WaveEditorForm = nullptr;
        zv::SetDisplayedFileNo(0);
        zv::FileRecordsReset();
        Windows.reset();
        StoreFixture::TearDown();
    }

    // The editor window's inner size; the wave pictures follow its width.
    void SizeForm(int w, int h) {
        Form->resize(w, h);
        Form->show();
        QApplication::processEvents();
        Form->ForcedFormResize();
    }

    // Lets the editor window read ahead until it has nothing left to read
    // (the limit is only against hanging).
    void FinishReadingAhead() {
        QElapsedTimer t;
        t.start();
        while (Form->ReadAheadTimer->isActive() && t.elapsed() < 120000) QApplication::processEvents();
        EXPECT_FALSE(Form->ReadAheadTimer->isActive()) << "still reading ahead";
    }
    // A file made by sox from nothing at the given format, without dither.
    std::string Sox(const std::string& name, int rate, int channels, int bits,
                    const std::vector<std::string>& effects) {
        const std::string path = Home + "/" + name;
        const std::string r = std::to_string(rate), c = std::to_string(channels);
        std::vector<std::string> args{"sox", "-D", "-r", r, "-c", c, "-n", "-r", r, "-c", c,
                                      "-b", std::to_string(bits), path};
        args.insert(args.end(), effects.begin(), effects.end());
        EXPECT_EQ(zv::RunProcess(args).ExitStatus, 0) << name;
        return path;
    }
    // Opens a file into a new record and shows it.
    int32_t Open(const std::string& path) {
        int32_t no = 0;
        zv::CreateFileRecord(no, 0, 0, 0, 0);
        zv::OpenAudioOrBookmarkFile(zv::FolderPart(path), zv::NamePart(path), no);
        Box(no).MakeVisible();
        return no;
    }
    static zv::FileRecord& Rec(int32_t no) { return zv::FileRecords[no]; }
    static zv::ViewInfo& View(int32_t no) { return zv::FileRecords[no].View; }
    static zv::KvWavBoxClass& Box(int32_t no) { return *zv::WavBoxOf(no); }
    // The pictures' geometry and the mouse state of a file's view.
    static zv::ViewState& Look(int32_t no) { return Box(no).State; }
    // The view state of the record whose document view v is.
    static const zv::ViewState& LookOf(const zv::ViewInfo& v) {
        for (int32_t i = 1; i <= zv::FileRecordsMax; ++i)
            if (&zv::FileRecords[i].View == &v) return Look(i);
        throw std::logic_error("a view of no record");
    }
    zv::PictureBox& Pic(int i) { return *Form->Wave_Pic[i]; }
    // The colour at a pixel of a picture, -1 outside it.
    static int32_t At(zv::PictureBox& p, int x, int y) { return p.Point(x, y); }
    // Rows of column x (0..height-1) painted in colour c.
    static std::vector<int> RowsIn(zv::PictureBox& p, int x, int32_t c) {
        std::vector<int> rows;
        for (int y = 0; y < p.ClientHeight(); ++y)
            if (p.Point(x, y) == c) rows.push_back(y);
        return rows;
    }
    // x of sample k in the shown view.
    static double XOf(const zv::ViewInfo& v, int64_t k) {
        return (double(k) - v.ViewStart) * LookOf(v).PixelsPerSample;
    }

    std::unique_ptr<zv::WaveEditor_Frm> Form;
    std::optional<WindowsAnswer> Windows;
};

// Whether the cache holds every sample of the grid, each as WaveL and WaveR read it.
inline ::testing::AssertionResult HoldsWholeGrid(const zv::DisplaySampleCache& cache, zv::FileMemoClass& doc,
                                                 const zv::DisplayGrid& g) {
    std::array<zv::DisplaySamples, 2> out;
    for (zv::DisplaySamples& s : out) {
        s.First = g.First;
        s.Step = g.Step;
        s.Values.assign(static_cast<size_t>((g.Last - g.First) / g.Step + 1), 0);
    }
    std::vector<char> have;
    cache.Fill(out, have);
    for (size_t i = 0; i < have.size(); ++i) {
        const auto k = static_cast<int32_t>(out[0].Position(i));
        if (!have[i]) return ::testing::AssertionFailure() << "sample " << k << " not kept";
        if (out[0].Values[i] != doc.WaveL(k) || out[1].Values[i] != doc.WaveR(k))
            return ::testing::AssertionFailure() << "sample " << k << " kept wrong";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zvtest
