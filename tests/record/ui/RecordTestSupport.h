#pragma once
// The recording window driven as a user drives it: the Record command on a
// file made by sox, the capture recorder linked in and running on a simulated
// device whose clock the test moves half a capture buffer at a time, the
// window's tick fired by hand, and the mixer library over a simulated card.
#include "app/Settings.h"
#include "mainwin/CommandTable.h"
#include "native/capture/CaptureRecorder.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "record/RecdDx9_Frm.h"
#include "record/RecordCmdMod.h"
#include "record/RecordLibs.h"
#include "tests/view/ui/EditorInputSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cstdlib>
#include <fstream>

namespace zvtest {

// A clock whose time of day the test sets.
struct SetClock : zv::IClock {
    double Now = 0;
    double SecondsSinceMidnight() override { return Now; }
    int64_t MonotonicMs() override { return 0; }
    void SleepMs(int) override {}
};

// The capture recorder's exports linked into the test, on the test's device.
inline zv::CaptureExports InProcessCapture() {
    zv::CaptureExports lib;
    lib.Service01 = &zv::capture::Service01;
    lib.Service02 = &zv::capture::Service02;
    lib.Service03 = &zv::capture::Service03;
    lib.Service04 = &zv::capture::Service04;
    lib.Service05 = &zv::capture::Service05;
    lib.Service07 = &zv::capture::Service07;
    lib.Service09 = &zv::capture::Service09;
    lib.Service09a = &zv::capture::Service09a;
    lib.Service10 = &zv::capture::Service10;
    lib.Service10a = &zv::capture::Service10a;
    lib.Service11 = &zv::capture::Service11;
    lib.Service12 = &zv::capture::Service12;
    return lib;
}

class RecordWindow : public EditorInput {
protected:
    static constexpr int32_t Rate = 8000;
    static constexpr int32_t Block = 1600;          // 0.2 s capture blocks at 8000 Hz
    static constexpr int64_t BlockClock = 9600;     // their length on the device's clock

    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        auto sim = std::make_unique<zv::SimulatedAudioDevice>(zv::DeviceRateHz, 480);
        Sim = sim.get();
        zv::SetDefaultAudioDevice(std::move(sim));
        Lib = InProcessCapture();
        zv::SetCaptureExports(&Lib);
        MixerFile = Home + "/card.txt";
        std::ofstream(MixerFile) << "playback 0 65535 65535 0 Master\n"
                                    "playback 0 65535 32767 1 Wave\n"
                                    "playback - - - 0 Beep\n"
                                    "playback 0 100 50 - Line Out\n"
                                    "capture 0 65535 65535 - Microphone\n"
                                    "capture 0 65535 0 - Line In\n"
                                    "source 0\n";
        setenv("ZENTAVO_MIXER", ("sim:" + MixerFile).c_str(), 1);
        zv::SetClock(&Clock);
        zv::InstallRecordCommands(Mother.get());
        zv::MotherForm->show();
    }
    void TearDown() override {
        if (zv::RecdDx9_Frm* w = zv::RecordWindowIfMade()) {
            if (w->Loaded()) w->Unload();
            delete w;
        }
        zv::capture::Service03();
        zv::SetCaptureExports(nullptr);
        zv::SetClock(nullptr);
        unsetenv("ZENTAVO_MIXER");
        zv::SetDefaultAudioDevice(nullptr);
        EditorInput::TearDown();
    }

    // A file of silence with the cursor at pos, made current.
    int32_t Doc(int channels, int bits, int32_t pos, double seconds = 1, int32_t rate = Rate) {
        const int32_t no = Open(Sox("doc" + std::to_string(++Docs) + ".wav", rate, channels, bits,
                                    {"trim", "0", std::to_string(seconds)}));
        View(no).SelStart = View(no).SelEnd = pos;
        return no;
    }
    // Left i % 20000 + 1, right its negative, for n frames.
    std::vector<int16_t> Ramp(int32_t frames) {
        std::vector<int16_t> s(2 * static_cast<size_t>(frames));
        for (int32_t i = 0; i < frames; ++i) {
            s[2 * i] = static_cast<int16_t>(i % 20000 + 1);
            s[2 * i + 1] = static_cast<int16_t>(-(i % 20000 + 1));
        }
        Signal = s;
        Sim->SetCaptureInput(s);
        return s;
    }
    zv::RecdDx9_Frm& Window() { return *zv::RecordWindowIfMade(); }
    bool Record() {
        zv::Commands().Run("Play Record");
        zv::RecdDx9_Frm* w = zv::RecordWindowIfMade();
        return w && w->isVisible();
    }
    // n capture blocks arrive, then the tick runs.
    void Blocks(int n) {
        for (int i = 0; i < n; ++i) {
            Sim->Advance(BlockClock);
            Window().CaptureTimer_Timer();
        }
    }
    void Press(QPushButton* b) {
        QTest::mouseClick(b, Qt::LeftButton);
        Window().CaptureTimer_Timer();
    }
    void Key(int code) { Window().Form_KeyDown(code); }
    std::string Msgs() const {
        std::string all;
        for (const std::string& m : Script.Messages()) all += m + "|";
        return all;
    }
    static std::vector<int16_t> Samples(int32_t no, int channel, int32_t from, int32_t n) {
        std::vector<int16_t> out;
        const zv::FileMemoClass& d = *Rec(no).FileMemo;
        for (int32_t k = from; k < from + n; ++k) out.push_back(channel == 0 ? d.WaveL(k) : d.WaveR(k));
        return out;
    }
    std::vector<int16_t> SignalOf(int channel, int32_t from, int32_t n) const {
        std::vector<int16_t> out;
        for (int32_t i = from; i < from + n; ++i) out.push_back(Signal[2 * static_cast<size_t>(i) + channel]);
        return out;
    }

    zv::SimulatedAudioDevice* Sim = nullptr;
    zv::CaptureExports Lib;
    std::string MixerFile;
    SetClock Clock;
    std::vector<int16_t> Signal;
    int Docs = 0;
};

} // namespace zvtest
