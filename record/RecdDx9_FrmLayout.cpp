// The capture-library recording window: its "Source:" frame with the
// recording source and level, the trigger level handed to the library, its
// load step's own part, and Done's take over the capture files.
#include "app/AppGlobals.h"
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/Mixer.h"
#include "platform/qt/Named.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/Twips.h"
#include "record/RecdDx9_Frm.h"
#include "record/RecordLibs.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileRecords.h"
#include "storage/FileMemoClass.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace zv {

QSlider* RecordSlider(const char* name, int min, int max, int small, int large, int tick);

// The window is made on the first call to RecordWindow. The destructor clears it, so a later call
// builds a new one.
static RecdDx9_Frm* TheDx9Window = nullptr;

RecdDx9_Frm& RecordWindow() {
    if (!TheDx9Window) TheDx9Window = new RecdDx9_Frm(nullptr);
    return *TheDx9Window;
}
RecdDx9_Frm* RecordWindowIfMade() { return TheDx9Window; }

RecdDx9_Frm::RecdDx9_Frm(QWidget* parent) : RecordFrmBase("RecdDx9_Frm", 6840, parent) {
    CaptureTimer = Named<QTimer>("CaptureTimer", this);
    CaptureTimer->setInterval(50);
    connect(CaptureTimer, &QTimer::timeout, this, [this] { CaptureTimer_Timer(); });
    // BuildControls runs in this class's constructor, where virtual calls reach the overrides
    // here.
    BuildControls();
    SizeToFrames(6840);
}

RecdDx9_Frm::~RecdDx9_Frm() {
    if (TheDx9Window == this) TheDx9Window = nullptr;
}

// The source panel's controls leave the status line as it is.
std::vector<const QObject*> RecdDx9_Frm::OwnSilentControls() const { return {MixerRecSrcCmb, MixerRecVolSlider}; }

QGroupBox* RecdDx9_Frm::BuildSourceFrame() {
    // The "Source:" frame has two columns. The capture buffer slider runs 1–5 in steps of 1.
    auto* frame = Named<QGroupBox>("SrcFrame", "Source:");
    auto* g = new QGridLayout(frame);
    MixerRecSrcCmb = Named<QComboBox>("MixerRecSrcCmb");
    MixerRecSrcCmb->setEditable(false);
    MixerRecVolSlider = RecordSlider("MixerRecVolSlider", 0, 100, 2, 10, 10);
    Fmt_Lbl = Named<QLabel>("Fmt_Lbl");
    FmtSup_Lbl = Named<QLabel>("FmtSup_Lbl", "---");
    CapBufSizSlid = RecordSlider("CapBufSizSlid", 1, 5, 1, 1, 1);
    g->addWidget(Caption("Recording Source:"), 0, 0);
    g->addWidget(Caption("Recording Volume:"), 0, 1);
    g->addWidget(MixerRecSrcCmb, 1, 0);
    g->addWidget(MixerRecVolSlider, 1, 1);
    g->addWidget(Caption("Current recording format:"), 2, 0);
    auto* cap = new QHBoxLayout;
    cap->addWidget(Caption("Capture Buffer Size:"));
    CapBufSizSlid->setMinimumWidth(TwipsToPixels(855));
    cap->addWidget(CapBufSizSlid);
    g->addLayout(cap, 2, 1, 2, 1);
    g->addWidget(Fmt_Lbl, 3, 0);
    g->addWidget(FmtSup_Lbl, 4, 0);
    MixerRecSrcCmb->setMinimumWidth(TwipsToPixels(2655));
    MixerRecVolSlider->setMinimumWidth(TwipsToPixels(1935));
    // activated fires only on a user's choice, so filling the list in code sends nothing to the
    // mixer.
    connect(MixerRecSrcCmb, qOverload<int>(&QComboBox::activated), this, [this] { MixerRecSrcCmb_Click(); });
    connect(MixerRecVolSlider, &QSlider::valueChanged, this, [this] { MixerRecVolSlider_Change(); });
    return frame;
}

void RecdDx9_Frm::LoadWindowOptions() {
    // The counters are reset at each load, and the source list is reread from the mixer.
    LastRecordState = RecordState::NotCapturing;
    LastCapturedBlocks = 0;
    RecordedSeconds = 0;
    FillRecordSourceList();
}

int32_t RecdDx9_Frm::NoticeRate() const {
    FileRecord* rec = FileRecordAt(CurrentFile);
    // It falls back to 1 when there is no record or memo for the current file.
    return rec && rec->FileMemo ? rec->FileMemo->WavFmtFreq : 1;
}

RecordFrmBase::Take RecdDx9_Frm::TakeForDone() {
    // Adopted in place: no sample is copied, and nothing is written.
    AdoptedLeft = std::make_unique<FileCarrBuffClass>(LeftCaptureFile);
    AdoptedRight = std::make_unique<FileCarrBuffClass>(RightCaptureFile);
    return {AdoptedLeft.get(), AdoptedRight.get(), 16};
}

void RecdDx9_Frm::ShutDownCapture() {
    // The tick is stopped before Service03, so no tick reads the library while it shuts down.
    CaptureTimerStopped = true;
    CaptureTimer->stop();
    try {
        CaptureLib().Service03();
    } catch (const VbError&) {
        // No library: nothing was captured.
    }
    State = RecordState::NotCapturing;
    AdoptedLeft.reset();
    AdoptedRight.reset();
}

// ---- the threshold -----------------------------------------------------------------------------------

void RecdDx9_Frm::SetCaptureSilenceLevel() {
    PlaceThresholdArrow();
    // The arrow moves even before loading, but the level goes to the library only once the window
    // is loaded.
    if (!IsLoaded) return;
    try {
        // The threshold fraction times 32767 is rounded half-even: 0.05 gives 1638.35, which
        // becomes 1638. When the "continue when not silent" rule is off, 0 is sent.
        const int16_t level =
            Options.ContinWhenNotSilen ? CInt(RoundHalfEven(Options.Silenthreshold * 32767.0)) : int16_t{0};
        CaptureLib().Service11(level);
    } catch (const VbError&) {
        // Without the library the set-up reports it; the level waits for it.
    }
}

// ---- the source panel ------------------------------------------------------------------------------

void RecdDx9_Frm::FillRecordSourceList() {
    std::vector<int32_t> volumes(51, -1);
    std::vector<char> names(3200, ' ');
    names.push_back('\0');
    int32_t count = 0, selected = -1, result = 0;
    std::string loadError;
    try {
        result = MixerLib().Service21(&count, &selected, volumes.data(), names.data());
    } catch (const VbError& e) {
        result = 0;
        loadError = e.Description;
    }
    // On failure the combo is disabled and the message is shown. With a count of 0, the combo
    // keeps its old items.
    if (result != 1) {
        MixerRecSrcCmb->setEnabled(false);
        MsgBox(MixerMissingText(true, loadError), vbOKOnly, AppTitle);
        return;
    }
    count = std::clamp(count, 0, MixerListMax);
    if (count == 0) return;
    const std::vector<std::string> list = MixerNameList(names, count);
    // The flag covers clear, addItem and setValue, so the slider's change handler does not write a
    // level back.
    ScopedFlag filling(FillingSourceList);
    MixerRecSrcCmb->setEnabled(true);
    MixerRecSrcCmb->clear();
    for (const std::string& n : list) MixerRecSrcCmb->addItem(QString::fromStdString(n));
    // No source chosen: nothing highlighted and the slider as it was.
    if (selected >= 0 && selected < count) {
        MixerRecSrcCmb->setCurrentIndex(selected);
        if (volumes[static_cast<size_t>(selected)] >= 0)
            MixerRecVolSlider->setValue(SliderOfMixerLevel(volumes[static_cast<size_t>(selected)]));
    } else {
        MixerRecSrcCmb->setCurrentIndex(-1);
    }
}

void RecdDx9_Frm::MixerRecSrcCmb_Click() {
    if (FillingSourceList) return;
    try {
        MixerLib().Service22(MixerRecSrcCmb->currentIndex());
    } catch (const VbError&) {
    }
    // The list is refilled after the switch, so the combo and slider show what the mixer now
    // reports.
    FillRecordSourceList();
}

void RecdDx9_Frm::MixerRecVolSlider_Change() {
    if (FillingSourceList) return;
    try {
        // The level goes to the source at the combo's current index, mapped from the 0–100 slider.
        MixerLib().Service24(MixerRecSrcCmb->currentIndex(), MixerLevelOfSlider(MixerRecVolSlider->value()));
    } catch (const VbError&) {
    }
}

} // namespace zv
