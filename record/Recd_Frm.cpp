// The waveIn / DirectX 7 recording window: its "Source:" frame, the set-up and
// change of its engine, and the two engines that deliver the blocks.
#include "record/Recd_Frm.h"
#include "app/AppGlobals.h"
#include "app/ConfirmSelection.h"
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "app/UserInterface.h"
#include "app/ui/CheckDx7Frm.h"
#include "app/ui/GuideTipMod.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolPanel.h"
#include "platform/ChildProcess.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/CaptureBuffer.h"
#include "platform/audio/CaptureDevices.h"
#include "platform/audio/WaveInRecorder.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/Named.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

namespace zv {

QSlider* RecordSlider(const char* name, int min, int max, int small, int large, int tick);

namespace {

constexpr const char* OpenFailedLine = "(Open audio device for recording - failed)";
constexpr const char* PrepareFailedLine = "(Prepare recording buffer - Failed)";

void SetLabelColor(QLabel* l, int32_t color) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, WinColorToQColor(color));
    l->setPalette(pal);
}

// The twelve capture formats by their capability bit, in the order they are listed.
struct FormatRow {
    int32_t Flag;
    const char* Key;
    const char* Name;
};
constexpr FormatRow FormatRows[] = {
    {0x001, "11025,1,8", "11.025 kHz, mono, 8-bit"},   {0x004, "11025,1,16", "11.025 kHz, mono, 16-bit"},
    {0x002, "11025,2,8", "11.025 kHz, stereo, 8-bit"}, {0x008, "11025,2,16", "11.025 kHz, stereo, 16-bit"},
    {0x010, "22050,1,8", "22.05 kHz, mono, 8-bit"},    {0x040, "22050,1,16", "22.05 kHz, mono, 16-bit"},
    {0x020, "22050,2,8", "22.05 kHz, stereo, 8-bit"},  {0x080, "22050,2,16", "22.05 kHz, stereo, 16-bit"},
    {0x100, "44100,1,8", "44.1 kHz, mono, 8-bit"},     {0x400, "44100,1,16", "44.1 kHz, mono, 16-bit"},
    {0x200, "44100,2,8", "44.1 kHz, stereo, 8-bit"},   {0x800, "44100,2,16", "44.1 kHz, stereo, 16-bit"},
};

// The mono capability bit of a rate and depth; the stereo one is twice it.
int32_t MonoFormatFlag(int32_t rate, int32_t bits) {
    const int32_t base = rate == 11025 ? 0x001 : rate == 22050 ? 0x010 : rate == 44100 ? 0x100 : 0;
    if (bits == 8) return base;
    if (bits == 16) return base * 4;
    return 0;
}

// The texts of the device layer's failures, by the result codes they stand for.
std::pair<const char*, const char*> OpenFailureText(int32_t code) {
    switch (code) {
    case 2: return {"Specified device identifier is out of range.", "Failed to open device"};
    case 4: return {"Device already in use.", "Device already in use"};
    case 6: return {"No device driver is present.", "No device driver is present"};
    case 7: return {"Unable to allocate or lock memory.", "Failed to open device"};
    case 32: return {"Attempted to open with an unsupported waveform-audio format.", "Failed to open device"};
    case 11: return {"Invalid parameter passed", nullptr};
    default: return {"Unable to open audio device.", "Failed to open device"};
    }
}

} // namespace

static Recd_Frm* TheRecdWindow = nullptr;

Recd_Frm& RecdWindow() {
    if (!TheRecdWindow) TheRecdWindow = new Recd_Frm(nullptr);
    return *TheRecdWindow;
}
Recd_Frm* RecdWindowIfMade() { return TheRecdWindow; }

void OpenRecdWindow() {
    Recd_Frm& f = RecdWindow();
    if (f.FrontOrLoad()) return;
    // Declined: the window stays loaded and hidden.
    if (!f.InitilizeForm()) return;
    int32_t choice = 0;
    f.InitilizeDriver(choice);
    f.ShowForRecording();
}

Recd_Frm::Recd_Frm(QWidget* parent) : RecordFrmBase("Recd_Frm", 7185, parent) {
    auto timer = [this](const char* name, int ms) {
        QTimer* t = Named<QTimer>(name, this);
        t->setInterval(ms);
        return t;
    };
    RecApiTimer = timer("RecApiTimer", 10);
    RecDx7Timer = timer("RecDx7Timer", 1);
    DeviceChangeTimer = timer("DeviceChangeTimer", 500);
    connect(RecApiTimer, &QTimer::timeout, this, [this] { RecApiTimer_Timer(); });
    connect(RecDx7Timer, &QTimer::timeout, this, [this] { RecDx7Timer_Timer(); });
    connect(DeviceChangeTimer, &QTimer::timeout, this, [this] { DeviceChangeTimer_Timer(); });
    ShowGraphChk = Named<QCheckBox>("ShowGraphChk", "Show Volume", this);
    QFont small = ShowGraphChk->font();
    small.setPointSizeF(8.25);
    ShowGraphChk->setFont(small);
    ShowGraphChk->adjustSize();
    connect(ShowGraphChk, &QCheckBox::toggled, this, [this] { ShowGraphChk_Click(); });
    BuildControls();
    SizeToFrames(7185);
}

Recd_Frm::~Recd_Frm() {
    StopCaptureEngine();
    CloseWaveIn();
    ReleaseDx7();
    if (TheRecdWindow == this) TheRecdWindow = nullptr;
}

QGroupBox* Recd_Frm::BuildSourceFrame() {
    auto* frame = Named<QGroupBox>("SrcFrame", "Source:");
    auto* v = new QVBoxLayout(frame);
    auto* engines = new QHBoxLayout;
    Dx7OrApiOpn[1] = Named<QRadioButton>("Dx7OrApiOpn1", "Use DirectX7 Sound Device");
    Dx7OrApiOpn[2] = Named<QRadioButton>("Dx7OrApiOpn2", "Use old Win Api Device");
    for (int i = 1; i <= 2; ++i) {
        engines->addWidget(Dx7OrApiOpn[i]);
        connect(Dx7OrApiOpn[i], &QRadioButton::clicked, this, [this, i] { Dx7OrApiOpn_Click(i); });
    }
    engines->addStretch();
    v->addLayout(engines);
    v->addWidget(Caption("Drive:"));
    DxDivLstCmb = Named<QComboBox>("DxDivLstCmb");
    DxDivLstCmb->setMinimumWidth(TwipsToPixels(4575));
    connect(DxDivLstCmb, qOverload<int>(&QComboBox::activated), this, [this] { DxDivLstCmb_Click(); });
    v->addWidget(DxDivLstCmb);
    auto* lower = new QGridLayout;
    ShowFmtBtn = Named<QPushButton>("ShowFmtBtn", "Show Supported Formats");
    ShowFmtBtn->setToolTip("Formats Supported");
    RecSrcBtn[2] = Named<QPushButton>("RecSrcBtn2", "Recording Source && Volume");
    RecSrcBtn[1] = Named<QPushButton>("RecSrcBtn1", "Playing Devices && Volume");
    int row = 0;
    for (QPushButton* b : {ShowFmtBtn, RecSrcBtn[2], RecSrcBtn[1]}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(TwipsToPixels(2295));
        lower->addWidget(b, row++, 0);
    }
    connect(ShowFmtBtn, &QPushButton::clicked, this, [this] { ShowFmtBtn_Click(); });
    connect(RecSrcBtn[1], &QPushButton::clicked, this, [this] { RecSrcBtn_Click(1); });
    connect(RecSrcBtn[2], &QPushButton::clicked, this, [this] { RecSrcBtn_Click(2); });
    Fmt_Lbl = Named<QLabel>("Fmt_Lbl");
    FmtSup_Lbl = Named<QLabel>("FmtSup_Lbl", "---");
    auto* formats = new QVBoxLayout;
    formats->addWidget(Caption("Current recording format:"));
    formats->addWidget(Fmt_Lbl);
    formats->addWidget(FmtSup_Lbl);
    auto* cap = new QHBoxLayout;
    cap->addWidget(Caption("Capture Buffer Size:"));
    CapBufSizSlid = RecordSlider("CapBufSizSlid", 1, 5, 1, 1, 1);
    CapBufSizSlid->setMinimumWidth(TwipsToPixels(855));
    cap->addWidget(CapBufSizSlid);
    formats->addLayout(cap);
    lower->addLayout(formats, 0, 1, 3, 1);
    lower->setColumnStretch(1, 1);
    v->addLayout(lower);
    return frame;
}

void Recd_Frm::LoadWindowOptions() {
    ShowGraphChk->setVisible(true);
    ShowGraphChk->raise();
    const bool show = Options.ShowGrp;
    ShowGraphChk->setChecked(show);
    Options.ShowGrp = show;
}

void Recd_Frm::PlaceUnderMeters(int top) {
    if (ShowGraphChk) ShowGraphChk->move(TwipsToPixels(180), top);
}

std::map<const QObject*, std::string> Recd_Frm::OwnStatusTexts() const {
    return {
        {Dx7OrApiOpn[1], "To record using DirectX"},
        {Dx7OrApiOpn[2], "To record using WinAPI"},
        {RecSrcBtn[1], "Use this to choose the playing output."},
        {RecSrcBtn[2], "Use this to choose the recording source. Mic or Line in etc.."},
        {ShowFmtBtn, "This will show the formats supported by the current device."},
    };
}

std::vector<const QObject*> Recd_Frm::OwnSilentControls() const { return {ShowGraphChk, DxDivLstCmb}; }

// ---- filling the window for the current file -----------------------------------------------------------

bool Recd_Frm::InitilizeForm() {
    FileMemoClass* doc = ConfirmInsertPoint();
    if (!doc) return false;
    RecordBits = doc->WavFmtBits;
    RecordRate = doc->WavFmtFreq;
    // The take's window: the setting when given, else 131072 samples.
    const int32_t stored = ReadSettingNumber("Record", "BuffLen", "0");
    int32_t window = 131072;
    if (stored != 0) {
        MsgBox("BuffLen =" + Str(stored), vbOKOnly);
        // A window must hold a sample; one shorter than a block loses that block with a message.
        window = std::max(stored, 1);
    }
    LeftBuf = std::make_unique<FileCarrBuffClass>();
    RightBuf = std::make_unique<FileCarrBuffClass>();
    LeftBuf->BuffLength(window);
    RightBuf->BuffLength(window);
    MeterFullScale = RecordBits == 8 ? 127 : 32767;
    ComputeMeterScale();
    SwitchFilesLbl->hide();
    return true;
}

// ---- engine set-up and change --------------------------------------------------------------------------

void Recd_Frm::InitilizeDriver(int32_t& WhichOne) {
    try {
        StopCaptureEngine();
        ClearMeters();
        if (WhichOne == 0) {
            Dx7Available = GetDirectXVersion() >= 7;
            WhichOne = Dx7Available ? 1 : 2;
            ScopedFlag guard(SettingEngineOption);
            Dx7OrApiOpn[WhichOne]->setChecked(true);
        }
        Done_Btn->setEnabled(false);
        CloseWaveIn();
        ReleaseDx7();
        Start_Btn[1]->setEnabled(false);
        Start_Btn[2]->setEnabled(false);
        CaptureEngine = CaptureEngineKind::None;
        bool ready = false;
        if (WhichOne == 1 && !Dx7Available) {
            CheckDx7Frm notice(this);
            ShowModalForm(&notice);
            Rec_Stat_Lbl->setText("Need DirectX7 to use this drive");
            DxDivLstCmb->clear();
            SetLabelColor(FmtSup_Lbl, vbBlue);
            FmtSup_Lbl->setText("---");
            SupportedFormatKeys.assign(1, "");
            SupportedFormatNames.assign(1, "");
        } else if (WhichOne == 1) {
            if (ListDx7CaptureDevices()) {
                CaptureEngine = CaptureEngineKind::Dx7;
                ready = StartDx7Capture();
                if (!ready) CaptureEngine = CaptureEngineKind::None;
            }
        } else if (WhichOne == 2) {
            if (ListCaptureDevices()) {
                CaptureEngine = CaptureEngineKind::WaveIn;
                PrepareWaveInBuffers();
                ready = true;
            }
        }
        if (ready) {
            State = RecordState::Ready;
            Rec_Stat_Lbl->setText("Ready to record");
        }
        Start_Btn[0]->setEnabled(ready);
        MoreOpnsBtn->setEnabled(true);
        ShowUserGuideTip("Please note: Most important thing in recording is \"recording source\".", "", false);
    } catch (const VbError&) {
        // Ends quietly, as the set-up's own trap did.
    }
}

void Recd_Frm::RequestEngineChange(int32_t choice) {
    BusyPointerShown busy;
    Rec_Stat_Lbl->setText("Please wait");
    Rec_Stat_Lbl->repaint();
    StopCaptureEngine();
    Rec_Stat_Lbl->setText("Please wait..");
    ClearMeters();
    for (QWidget* w : {static_cast<QWidget*>(SrcFrame), static_cast<QWidget*>(CaptureFrame), DoneBtnFramPic})
        w->setEnabled(false);
    PendingEngineChoice = choice;
    DeviceChangeTimer->start();
}

void Recd_Frm::DeviceChangeTimer_Timer() {
    DeviceChangeTimer->stop();
    int32_t choice = PendingEngineChoice;
    InitilizeDriver(choice);
    for (QWidget* w : {static_cast<QWidget*>(SrcFrame), static_cast<QWidget*>(CaptureFrame), DoneBtnFramPic})
        w->setEnabled(true);
}

void Recd_Frm::Dx7OrApiOpn_Click(int Index) {
    if (SettingEngineOption) return;
    RequestEngineChange(Index);
}

void Recd_Frm::DxDivLstCmb_Click() {
    if (FillingDeviceList) return;
    const int32_t pos = DxDivLstCmb->currentIndex() + 1;
    if (CaptureEngine == CaptureEngineKind::Dx7) Options.Dx7Div = pos;
    else if (CaptureEngine == CaptureEngineKind::WaveIn) Options.ApiDiv = pos;
    RequestEngineChange(static_cast<int32_t>(CaptureEngine));
}

void Recd_Frm::StopCaptureEngine() {
    if (State == RecordState::NotCapturing) return;
    {
        BusyPointerShown busy;
        if (CaptureEngine == CaptureEngineKind::Dx7) StopDx7Capture();
        else if (CaptureEngine == CaptureEngineKind::WaveIn) StopWaveIn();
    }
    State = RecordState::NotCapturing;
    Rec_Stat_Lbl->setText("");
}

void Recd_Frm::ShutDownCapture() {
    StopCaptureEngine();
    CloseWaveIn();
    ReleaseDx7();
    // A take kept for the next start keeps its files.
    if (!TakeNotePath.empty())
        for (FileCarrBuffClass* b : {LeftBuf.get(), RightBuf.get()})
            if (b) b->FileRelease();
    LeftBuf.reset();
    RightBuf.reset();
    AdoptedLeft.reset();
    AdoptedRight.reset();
}

// ---- the source frame's buttons ---------------------------------------------------------------------

void Recd_Frm::ShowFmtBtn_Click() {
    if (SupportedFormatCount() == 0) {
        MsgBox("Supported formats:\r\n[Did not find any format]", vbOKOnly);
        return;
    }
    SupportedFormatNames[0] = "Supported formats:";
    std::string text;
    for (size_t i = 0; i < SupportedFormatNames.size(); ++i) text += (i ? "\r\n" : "") + SupportedFormatNames[i];
    MsgBox(text, vbOKOnly);
}

// The desktop's volume control, on its output or its input devices.
void Recd_Frm::RecSrcBtn_Click(int Index) {
    BusyPointerShown busy;
    const std::string program = EnvOr("ZENTAVO_VOLUME_CONTROL", "pavucontrol");
    std::erase_if(VolumeControls, [](const std::unique_ptr<RunningProgram>& p) { return p->Poll(0); });
    auto run = std::make_unique<RunningProgram>();
    if (run->Start({program, Index == 1 ? "--tab=3" : "--tab=4"}, false)) {
        VolumeControls.push_back(std::move(run));
        return;
    }
    MsgBox("The file " + program + " is not found in the program search path (PATH)\r\n" +
               "that is needed to set recording sound source\r\n" +
               "Please set recording source using the volume control of your desktop.",
           vbOKOnly);
}

void Recd_Frm::ShowGraphChk_Click() {
    Options.ShowGrp = ShowGraphChk->isChecked();
    ClearMeters();
}

// ---- shared by the engines ---------------------------------------------------------------------------

void Recd_Frm::ClearMeters() {
    RecShowLPic->Cls();
    RecShowRPic->Cls();
}

// After a device listing: no waveIn buffer is held, the right meter shows
// whether it is used.
bool Recd_Frm::DeviceSetUp(bool ok) {
    for (int i = 1; i <= 2; ++i) WaveBuf[i].assign(1, 0);
    RecShowRPic->SetBackColor(RecordChannels == 2 ? vbWhite : SilverGrey);
    ClearMeters();
    return ok;
}

bool Recd_Frm::NoDeviceFound() {
    Rec_Stat_Lbl->setText("Audio Device not found");
    MsgBox(std::string("No audio device found\r\n") + OpenFailedLine, vbOKOnly);
    return false;
}

void Recd_Frm::ShowFormatSupported(bool supported) {
    SetLabelColor(FmtSup_Lbl, supported ? vbBlue : vbRed);
    FmtSup_Lbl->setText(supported ? "Format supported" : "Format not supported");
}

// Lists the devices with their identifiers; choice (1-based) is kept in range.
void Recd_Frm::FillDeviceList(bool skipUnreadable, int32_t& choice) {
    ScopedFlag guard(FillingDeviceList);
    DxDivLstCmb->clear();
    ListedDeviceIds.assign(1, "");
    for (const CaptureDeviceInfo& d : zv::ListCaptureDevices()) {
        if (skipUnreadable && !d.CapsReadable) continue;
        ListedDeviceIds.push_back(d.Id);
        DxDivLstCmb->addItem(QString::fromStdString(d.Name));
    }
    const int32_t n = static_cast<int32_t>(ListedDeviceIds.size()) - 1;
    if (choice < 1 || choice > n) choice = 1;
    if (n > 0) DxDivLstCmb->setCurrentIndex(choice - 1);
}

void Recd_Frm::ProbeCaptureFormats(int32_t formats, bool only16) {
    SupportedFormatKeys.assign(1, "");
    SupportedFormatNames.assign(1, "");
    for (const FormatRow& r : FormatRows) {
        if (only16 && std::string(r.Key).ends_with(",8")) continue;
        if (formats & r.Flag) {
            SupportedFormatKeys.emplace_back(r.Key);
            SupportedFormatNames.emplace_back(r.Name);
        }
    }
}

bool Recd_Frm::OpenFailed(int32_t code, const std::string& reason) {
    const auto [text, status] = OpenFailureText(code);
    if (status) Rec_Stat_Lbl->setText(status);
    MsgBox(std::string(text) + (reason.empty() ? "" : "\r\n" + reason) + "\r\n" + OpenFailedLine, vbOKOnly);
    return false;
}

namespace {
int32_t DeviceFormats(const std::string& id) {
    for (const CaptureDeviceInfo& d : ListCaptureDevices())
        if (d.Id == id) return d.CapsReadable ? d.Formats : 0;
    return 0;
}
} // namespace

// ---- the waveIn engine --------------------------------------------------------------------------------

bool Recd_Frm::ListCaptureDevices() {
    SetLabelColor(FmtSup_Lbl, vbBlue);
    FmtSup_Lbl->setText("---");
    CloseWaveIn();
    FillDeviceList(true, Options.ApiDiv);
    if (ListedDeviceIds.size() < 2) return NoDeviceFound();
    return DeviceSetUp(OpenCaptureDevice());
}

bool Recd_Frm::OpenCaptureDevice() {
    ProbeCaptureFormats(0, false);
    SetLabelColor(FmtSup_Lbl, vbBlue);
    FmtSup_Lbl->setText("---");
    CloseWaveIn();
    if (ListedDeviceIds.size() < 2) return NoDeviceFound();
    // Opened by the identifier its list entry keeps, not by its position.
    const std::string& id = ListedDeviceIds[static_cast<size_t>(Options.ApiDiv)];
    const int32_t formats = DeviceFormats(id);
    ProbeCaptureFormats(formats, false);
    // Advisory: the device is opened either way.
    ShowFormatSupported((formats & MonoFormatFlag(RecordRate, RecordBits) * RecordChannels) != 0 &&
                        MonoFormatFlag(RecordRate, RecordBits) != 0);
    std::string why;
    InputDevice = CaptureDeviceById(id, &why);
    if (!InputDevice) return OpenFailed(2, why);
    const PcmFormat fmt{static_cast<int16_t>(RecordChannels), RecordRate, static_cast<int16_t>(RecordBits)};
    if ((RecordBits != 8 && RecordBits != 16) || RecordRate < MinFormatRate || RecordRate > MaxFormatRate)
        return OpenFailed(32, "");
    std::shared_ptr<Mailbox> mail = Mail;
    QTimer* timer = RecApiTimer;
    WaveIn = OpenWaveIn(*InputDevice, fmt,
                        [mail, timer](WaveHeader&) {
                            ++mail->WaveInCompletions;
                            QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection);
                        },
                        &why);
    if (!WaveIn) {
        InputDevice.reset();
        return OpenFailed(-1, why);
    }
    return true;
}

bool Recd_Frm::PrepareWaveInBuffers() {
    WaveInRunning = true;
    WaveInNextBuffer = 1;
    Mail->WaveInCompletions = 0;
    // Whole frames in each header, at every rate.
    const int32_t frame = RecordBits / 8 * RecordChannels;
    const double bytes = RoundHalfEven(static_cast<double>(Options.CaptureBlockSeconds) * RecordRate * frame);
    WaveInBytes = std::max(static_cast<int32_t>(bytes) / frame * frame, frame);
    for (int i = 1; i <= 2; ++i) {
        WaveBuf[i].assign(static_cast<size_t>(WaveInBytes), 0);
        WaveHdr[i].Data = WaveBuf[i].data();
        WaveHdr[i].BufferLength = WaveInBytes;
        WaveHdr[i].BytesRecorded = 0;
    }
    for (int i = 1; i <= 2; ++i)
        if (!WaveIn || !WaveIn->AddBuffer(WaveHdr[i])) {
            MsgBox(std::string(OpenFailureText(11).first) + "\r\n" + PrepareFailedLine, vbOKOnly);
            return false;
        }
    Rec_Stat_Lbl->setText("Recording");
    if (!WaveIn->Start()) {
        MsgBox(std::string("Unable to open audio device.\r\n") + PrepareFailedLine, vbOKOnly);
        return false;
    }
    return true;
}

void Recd_Frm::StopWaveIn() {
    WaveInRunning = false;
    if (!WaveIn) return;
    // The device thread is joined: nothing arrives after this (no wait is needed).
    WaveIn->Stop();
    WaveIn->Reset();
}

void Recd_Frm::CloseWaveIn() {
    if (WaveIn) WaveIn->Reset();
    WaveIn.reset();
    if (!Dx7Buffer) InputDevice.reset();
}

// Every completed header, in queue order: completions are counted, so two
// that finish before one tick are both handled.
void Recd_Frm::RecApiTimer_Timer() {
    RecApiTimer->stop();
    for (int32_t n = Mail->WaveInCompletions.exchange(0); n > 0 && WaveIn; --n) HandleWaveInHeader();
}

void Recd_Frm::HandleWaveInHeader() {
    const int32_t k = WaveInNextBuffer;
    WaveHeader& h = WaveHdr[k];
    if (!h.Done.load()) return;
    const std::vector<uint8_t> data(WaveBuf[k].begin(), WaveBuf[k].begin() + std::max(h.BytesRecorded, 0));
    if (WaveInRunning) WaveIn->AddBuffer(h);
    WaveInNextBuffer = k == 1 ? 2 : 1;
    const int32_t frame = RecordBits / 8 * RecordChannels;
    BlockSamples = static_cast<int32_t>(data.size()) / frame;
    BlockLeft.assign(static_cast<size_t>(BlockSamples) + 1, 0);
    if (RecordChannels == 2) BlockRight.assign(static_cast<size_t>(BlockSamples) + 1, 0);
    for (int32_t i = 1; i <= BlockSamples; ++i) {
        for (int32_t c = 0; c < RecordChannels; ++c) {
            const size_t at = static_cast<size_t>((i - 1) * frame + c * (RecordBits / 8));
            const int16_t v = RecordBits == 8 ? static_cast<int16_t>(data[at] - 128)
                                              : static_cast<int16_t>(data[at] | (data[at + 1] << 8));
            (c == 0 ? BlockLeft : BlockRight)[static_cast<size_t>(i)] = v;
        }
    }
    ProcessCapturedBlock();
}

// ---- the DirectX 7 engine ---------------------------------------------------------------------------

bool Recd_Frm::ListDx7CaptureDevices() {
    FillDeviceList(false, Options.Dx7Div);
    return DeviceSetUp(CreateDx7CaptureBuffer());
}

bool Recd_Frm::CreateDx7CaptureBuffer() {
    ProbeCaptureFormats(0, true);
    ReleaseDx7();
    auto fail = [this](const std::string& why) {
        ReleaseDx7();
        MsgBox("Failed to create capture buffer" + why, vbOKOnly);
        return false;
    };
    if (ListedDeviceIds.size() < 2) return fail("No capture device was found");
    const std::string id = ListedDeviceIds[static_cast<size_t>(Options.Dx7Div)];
    std::string why;
    InputDevice = CaptureDeviceById(id, &why);
    if (!InputDevice) return fail(why);
    ProbeCaptureFormats(DeviceFormats(id), true);
    const std::string key = NumText(RecordRate) + "," + NumText(RecordChannels) + "," + NumText(RecordBits);
    if (std::find(SupportedFormatKeys.begin() + 1, SupportedFormatKeys.end(), key) == SupportedFormatKeys.end()) {
        ShowFormatSupported(false);
        std::string list = SupportedFormatCount() == 0 ? "[Did not find any format]" : "Supported formats:";
        for (int32_t i = 1; i <= SupportedFormatCount(); ++i) list += "\r\n" + SupportedFormatNames[i];
        MsgBox("Format not supported for recording\r\nYou may try changing the device\r\nOr change the format before "
               "recording\r\n\r\n" + list,
               vbOKOnly);
        InputDevice.reset();
        return false;
    }
    ShowFormatSupported(true);
    const PcmFormat fmt{static_cast<int16_t>(RecordChannels), RecordRate, static_cast<int16_t>(RecordBits)};
    const double perSecond = static_cast<double>(RecordRate) * fmt.BlockAlign();
    const double block = static_cast<double>(Options.CaptureBlockSeconds) * perSecond;
    const auto bufferBytes = static_cast<int32_t>(RoundHalfEven(std::floor((block + block) / 4) * 4));
    // Each half a whole number of frames, at every rate.
    Dx7HalfSamples = std::max(bufferBytes / 2 / fmt.BlockAlign(), 1);
    Dx7HalfBytes = Dx7HalfSamples * fmt.BlockAlign();
    Dx7Buffer = CreateCaptureBuffer(*InputDevice, fmt, 2 * Dx7HalfBytes, &why);
    if (!Dx7Buffer) return fail(why);
    std::shared_ptr<Mailbox> mail = Mail;
    mail->MiddleSeen = false;
    if (!Dx7Buffer->SetNotificationPositions({0, Dx7HalfBytes}, [this](int32_t i) { OnDx7Notification(i); }))
        return fail(Dx7Buffer->LastError());
    return true;
}

// On the device thread: the half just filled is read and queued; none is
// overwritten by the next. Passing offset 0 at the start of capture means
// nothing was captured yet.
void Recd_Frm::OnDx7Notification(int32_t index) {
    if (index == 0 && !Mail->MiddleSeen.load()) return;
    if (index == 1) Mail->MiddleSeen = true;
    LockedRegions r;
    const int32_t offset = index == 1 ? 0 : Dx7HalfBytes;
    if (!Dx7Buffer->Lock(offset, Dx7HalfBytes, r)) return;
    std::vector<int16_t> half(static_cast<size_t>(Dx7HalfBytes / 2));
    std::memcpy(half.data(), r.Ptr1, static_cast<size_t>(r.Bytes1));
    if (r.Ptr2) std::memcpy(reinterpret_cast<uint8_t*>(half.data()) + r.Bytes1, r.Ptr2, static_cast<size_t>(r.Bytes2));
    Dx7Buffer->Unlock(r);
    {
        std::lock_guard<std::mutex> lk(Mail->M);
        Mail->Halves.push_back(std::move(half));
    }
    QMetaObject::invokeMethod(RecDx7Timer, "start", Qt::QueuedConnection);
}

bool Recd_Frm::StartDx7Capture() {
    {
        std::lock_guard<std::mutex> lk(Mail->M);
        Mail->Halves.clear();
    }
    // Every start passes offset 0 before anything is captured, a start
    // again of the same buffer too.
    Mail->MiddleSeen = false;
    if (Dx7Buffer && Dx7Buffer->Start(true)) return true;
    MsgBox("Failed to create capture buffer" + std::string(Dx7Buffer ? "\r\n" + Dx7Buffer->LastError() : ""),
           vbOKOnly);
    return false;
}

void Recd_Frm::StopDx7Capture() {
    if (Dx7Buffer) Dx7Buffer->Stop();
}

void Recd_Frm::ReleaseDx7() {
    Dx7Buffer.reset();
    if (!WaveIn) InputDevice.reset();
}

// Converts every half queued since the last tick, in order.
void Recd_Frm::RecDx7Timer_Timer() {
    if (Dx7TickBusy) return;
    ScopedFlag busy(Dx7TickBusy);
    RecDx7Timer->stop();
    for (;;) {
        std::vector<int16_t> half;
        {
            std::lock_guard<std::mutex> lk(Mail->M);
            if (Mail->Halves.empty()) return;
            half = std::move(Mail->Halves.front());
            Mail->Halves.pop_front();
        }
        BlockSamples = static_cast<int32_t>(half.size()) / RecordChannels;
        BlockLeft.assign(static_cast<size_t>(BlockSamples) + 1, 0);
        if (RecordChannels == 2) BlockRight.assign(static_cast<size_t>(BlockSamples) + 1, 0);
        for (int32_t i = 1; i <= BlockSamples; ++i) {
            BlockLeft[static_cast<size_t>(i)] = half[static_cast<size_t>((i - 1) * RecordChannels)];
            if (RecordChannels == 2) BlockRight[static_cast<size_t>(i)] = half[static_cast<size_t>(2 * i - 1)];
        }
        ProcessCapturedBlock();
    }
}

} // namespace zv
