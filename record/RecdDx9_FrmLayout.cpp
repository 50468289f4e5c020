// The recording window's controls, their layout on resize, the options panel's
// handlers, the source panel, and the status-line texts.
#include "app/AppGlobals.h"
#include "app/TimeText.h"
#include "app/UserInterface.h"
#include "app/ui/GuideTipMod.h"
#include "mainwin/MotherFrm.h"
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/Mixer.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/Named.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "record/RecdDx9_Frm.h"
#include "record/RecdOpnFrm.h"
#include "record/RecordLibs.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <map>

namespace zv {

namespace {

constexpr int HelpTopic = 830;
constexpr int32_t SystemWindowText = 0x80000008;

QLabel* Caption(const char* text, QWidget* parent = nullptr) { return new QLabel(QString::fromUtf8(text), parent); }

QSlider* Slider(const char* name, int min, int max, int small, int large, int tick) {
    auto* s = Named<QSlider>(name, Qt::Horizontal);
    s->setRange(min, max);
    s->setSingleStep(small);
    s->setPageStep(large);
    s->setTickInterval(tick);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

// The threshold pointer: an arrow 11 by 9 pixels pointing at the meter.
QPixmap ArrowPicture() {
    QPixmap p(11, 9);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(200, 0, 0));
    g.setPen(Qt::NoPen);
    const QPointF tri[3] = {{0, 0}, {11, 4.5}, {0, 9}};
    g.drawPolygon(tri, 3);
    return p;
}

void SetTextColor(QLineEdit* box, int32_t winColor) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, winColor == SystemWindowText ? QApplication::palette().color(QPalette::Text)
                                                              : WinColorToQColor(winColor));
    box->setPalette(pal);
}
bool TextIsRed(const QLineEdit* box) { return box->palette().color(QPalette::Text) == WinColorToQColor(255); }

} // namespace

static RecdDx9_Frm* TheWindow = nullptr;

RecdDx9_Frm& RecordWindow() {
    if (!TheWindow) TheWindow = new RecdDx9_Frm(nullptr);
    return *TheWindow;
}
RecdDx9_Frm* RecordWindowIfMade() { return TheWindow; }

RecdDx9_Frm::RecdDx9_Frm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("RecdDx9_Frm");
    // Closing it never ends the program: the main window comes back instead.
    setAttribute(Qt::WA_QuitOnClose, false);
    CaptureTimer = Named<QTimer>("CaptureTimer", this);
    CaptureTimer->setInterval(50);
    connect(CaptureTimer, &QTimer::timeout, this, [this] { CaptureTimer_Timer(); });
    BuildControls();
    // The designed size, or what the frames need packed under each other in
    // this system's fonts, whichever is larger; never narrower than that.
    int need = TwipsToPixels(60);
    int wide = 0;
    for (QWidget* w : {static_cast<QWidget*>(SrcFrame), static_cast<QWidget*>(AdvFrame),
                       static_cast<QWidget*>(CaptureFrame), DoneBtnFramPic}) {
        need += w->sizeHint().height() + 3;
        wide = std::max(wide, w->sizeHint().width());
    }
    setMinimumWidth(TwipsToPixels(720) + wide + 6);
    // Shorter, the frames would cover each other.
    setMinimumHeight(need);
    resize(std::max(TwipsToPixels(6000), minimumWidth()), std::max(TwipsToPixels(6840), need));
    // The program's end: the options are kept, the main window left alone.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (IsLoaded && !Unloading) {
            Form_QueryUnload(UnloadMode::SystemShutdown);
            IsLoaded = false;
        }
    });
}

RecdDx9_Frm::~RecdDx9_Frm() {
    if (TheWindow == this) TheWindow = nullptr;
}

// ---- controls ---------------------------------------------------------------------------------------

void RecdDx9_Frm::BuildControls() {
    Image1 = Named<QLabel>("Image1", this);
    Image1->setGeometry(TwipsToPixels(120), TwipsToPixels(120), 32, 32);
    Image1->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    RecShowLPic = Named<PictureBox>("RecShowLPic", this);
    RecShowRPic = Named<PictureBox>("RecShowRPic", this);
    RecShowLPic->setGeometry(TwipsToPixels(180), TwipsToPixels(720), TwipsToPixels(225), TwipsToPixels(5475));
    RecShowRPic->setGeometry(TwipsToPixels(420), TwipsToPixels(720), TwipsToPixels(225), TwipsToPixels(5475));
    RecShowLPic->SetBackColor(0xFFFFFF);
    RecShowRPic->SetBackColor(0xC0C0C0);
    RecShowLPic->setFocusPolicy(Qt::ClickFocus);
    for (int i = 1; i <= 2; ++i) {
        LabelLR[i] = Named<QLabel>(i == 1 ? "LabelLR1" : "LabelLR2", i == 1 ? "L" : "R", this);
        LabelLR[i]->setGeometry(TwipsToPixels(i == 1 ? 240 : 480), TwipsToPixels(6210), 10, 16);
    }
    SilenArrowImg = Named<QLabel>("SilenArrowImg", this);
    SilenArrowImg->setPixmap(ArrowPicture());
    SilenArrowImg->setGeometry(0, TwipsToPixels(6060), 11, 9);

    BuildSourceFrame();
    BuildAdvancedFrame();
    BuildCaptureFrame();

    DoneBtnFramPic = Named<QWidget>("DoneBtnFramPic", this);
    auto* strip = new QHBoxLayout(DoneBtnFramPic);
    strip->setContentsMargins(4, 6, 4, 6);
    Done_Btn = Named<QPushButton>("Done_Btn", "Done");
    Cancel_Btn = Named<QPushButton>("Cancel_Btn", "Cancel");
    HelpBtn = Named<QPushButton>("HelpBtn", "Help");
    for (QPushButton* b : {Done_Btn, Cancel_Btn, HelpBtn}) {
        b->setAutoDefault(false);
        strip->addWidget(b);
    }
    connect(Done_Btn, &QPushButton::clicked, this, [this] { Done_Btn_Click(); });
    connect(Cancel_Btn, &QPushButton::clicked, this, [this] { Cancel_Btn_Click(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtn_Click(); });
    WatchStatusTexts();
}

void RecdDx9_Frm::BuildSourceFrame() {
    SrcFrame = Named<QGroupBox>("SrcFrame", "Source:", this);
    auto* g = new QGridLayout(SrcFrame);
    MixerRecSrcCmb = Named<QComboBox>("MixerRecSrcCmb");
    MixerRecSrcCmb->setEditable(false);
    MixerRecVolSlider = Slider("MixerRecVolSlider", 0, 100, 2, 10, 10);
    Fmt_Lbl = Named<QLabel>("Fmt_Lbl");
    FmtSup_Lbl = Named<QLabel>("FmtSup_Lbl", "---");
    CapBufSizSlid = Slider("CapBufSizSlid", 1, 5, 1, 1, 1);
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
    connect(MixerRecSrcCmb, qOverload<int>(&QComboBox::activated), this, [this] { MixerRecSrcCmb_Click(); });
    connect(MixerRecVolSlider, &QSlider::valueChanged, this, [this] { MixerRecVolSlider_Change(); });
    connect(CapBufSizSlid, &QSlider::valueChanged, this, [this] { CapBufSizSlid_Change(); });
}

void RecdDx9_Frm::BuildAdvancedFrame() {
    AdvFrame = Named<QGroupBox>("AdvFrame", "Advanced options:", this);
    auto* g = new QGridLayout(AdvFrame);
    struct Row {
        QCheckBox*& Chk;
        const char* ChkName;
        const char* Text;
        bool RecordOptions::*Flag;
        QLineEdit*& Box;
        const char* BoxName;
        RecordTimeBox Kind;
        float RecordOptions::*Time;
        const char* Unit;
    };
    const Row rows[] = {
        {StartRecAtChk, "StartRecAtChk", "Start recording at", &RecordOptions::StartRecordAt, StartRecAtTxt,
         "StartRecAtTxt", RecordTimeBox::StartAt, &RecordOptions::StartRecAtTime, "(Clock time)"},
        {StopAftRecChk, "StopAftRecChk", "Stop after recording for", &RecordOptions::StopAfterRecfor, StopAftRecTxt,
         "StopAftRecTxt", RecordTimeBox::StopAfter, &RecordOptions::RecordTime, "(Duration)"},
        {SwitchIfSilenChk, "SwitchIfSilenChk", "Switch to new file if silent for", &RecordOptions::SwitchIfSilentfor,
         SwitchIfSilenTxt, "SwitchIfSilenTxt", RecordTimeBox::Silence, &RecordOptions::SwitchTime, "(Duration)"},
        {StopIfSilenChk, "StopIfSilenChk", "Stop if silent for", &RecordOptions::StopIfSilentfor, StopIfSilenTxt,
         "StopIfSilenTxt", RecordTimeBox::Silence, &RecordOptions::StopTime, "(Duration)"},
        {PauseIfSilenChk, "PauseIfSilenChk", "Pause if silent for", &RecordOptions::PauseIfSilentfor, PauseIfSilenTxt,
         "PauseIfSilenTxt", RecordTimeBox::Silence, &RecordOptions::PauseTime, "(Duration)"},
    };
    int r = 0;
    for (const Row& row : rows) {
        row.Chk = Named<QCheckBox>(row.ChkName, QString::fromUtf8(row.Text));
        row.Box = TimeBox(Named<QLineEdit>(row.BoxName, "01:30"), row.Kind, row.Time);
        row.Box->setFixedWidth(row.Box->fontMetrics().horizontalAdvance("00:00:00") + 14);
        g->addWidget(row.Chk, r, 0);
        g->addWidget(row.Box, r, 1);
        g->addWidget(Caption(row.Unit), r, 2);
        QCheckBox* chk = row.Chk;
        bool RecordOptions::*flag = row.Flag;
        connect(chk, &QCheckBox::toggled, this, [this, chk, flag] { CheckBox_Click(chk, flag); });
        ++r;
    }
    StartRecAtTxt->setToolTip("(Clock time 0:0:0 to 23:59:59)");
    ContnIfNoSilenChk = Named<QCheckBox>("ContnIfNoSilenChk", "[if paused] Continue to record if not silent");
    connect(ContnIfNoSilenChk, &QCheckBox::toggled, this, [this] {
        CheckBox_Click(ContnIfNoSilenChk, &RecordOptions::ContinWhenNotSilen);
        SetCaptureSilenceLevel();
    });
    g->addWidget(ContnIfNoSilenChk, r, 0, 1, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(Caption("Enter in seconds or hh:mm:ss "));
    side->addStretch();
    side->addWidget(Caption("Silence threshold:"));
    SilenthresSlider = Slider("SilenthresSlider", 1, 100, 1, 5, 10);
    SilenthresSlider->setMinimumWidth(TwipsToPixels(1335));
    side->addWidget(SilenthresSlider);
    MoreOpnsBtn = Named<QPushButton>("MoreOpnsBtn", "More Options");
    MoreOpnsBtn->setAutoDefault(false);
    side->addWidget(MoreOpnsBtn);
    g->addLayout(side, 0, 3, r + 1, 1);
    g->setColumnStretch(3, 1);
    connect(SilenthresSlider, &QSlider::valueChanged, this, [this] { SilenthresSlider_Change(); });
    connect(MoreOpnsBtn, &QPushButton::clicked, this, [this] { MoreOpnsBtn_Click(); });
}

void RecdDx9_Frm::BuildCaptureFrame() {
    CaptureFrame = Named<QGroupBox>("CaptureFrame", "Capture:", this);
    auto* g = new QGridLayout(CaptureFrame);
    Dur_Lbl[0] = Named<QLabel>("Dur_Lbl0", "0.0");
    Dur_Lbl[1] = Named<QLabel>("Dur_Lbl1", "0.0");
    InsertLbl = Named<QLabel>("InsertLbl", "000000 (0000sec)");
    SwitchFilesLbl = Named<QLabel>("SwitchFilesLbl", "Switched new files:");
    Rec_Stat_Lbl = Named<QLabel>("Rec_Stat_Lbl", "Ready");
    QFont bold = Rec_Stat_Lbl->font();
    bold.setPointSize(12);
    bold.setBold(true);
    Rec_Stat_Lbl->setFont(bold);
    Rec_Stat_Lbl->setAlignment(Qt::AlignCenter);
    Rec_Stat_Lbl->setAutoFillBackground(true);
    QPalette pal = Rec_Stat_Lbl->palette();
    pal.setColor(QPalette::Window, WinColorToQColor(0xC0FFFF));
    pal.setColor(QPalette::WindowText, WinColorToQColor(0xFF0000));
    Rec_Stat_Lbl->setPalette(pal);
    g->addWidget(Caption("Recorded Duration:"), 0, 0);
    g->addWidget(Dur_Lbl[0], 0, 1);
    g->addWidget(Caption("Total elapsed Dur.:"), 1, 0);
    g->addWidget(Dur_Lbl[1], 1, 1);
    g->addWidget(Caption("Insert position in file:"), 0, 2);
    g->addWidget(InsertLbl, 1, 2);
    g->addWidget(SwitchFilesLbl, 2, 2);
    g->addWidget(Rec_Stat_Lbl, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    const char* caps[3] = {"Start", "Pause", "Stop"};
    for (int i = 0; i < 3; ++i) {
        Start_Btn[i] = Named<QPushButton>(("Start_Btn" + std::to_string(i)).c_str(), caps[i]);
        Start_Btn[i]->setAutoDefault(false);
        buttons->addWidget(Start_Btn[i]);
        connect(Start_Btn[i], &QPushButton::clicked, this, [this, i] { Start_Btn_Click(i); });
    }
    buttons->addStretch();
    g->addLayout(buttons, 4, 0, 1, 3);
}

// ---- the options panel ----------------------------------------------------------------------------

QLineEdit* RecdDx9_Frm::TimeBox(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field) {
    // Edited since last validated: red.
    connect(box, &QLineEdit::textChanged, this, [box] { SetTextColor(box, 255); });
    connect(box, &QLineEdit::returnPressed, this, [=, this] { TimeBox_Validate(box, kind, field); });
    connect(box, &QLineEdit::editingFinished, this, [=, this] { TimeBox_Validate(box, kind, field); });
    return box;
}

void RecdDx9_Frm::ShowTimeBox(QLineEdit* box, float seconds) {
    box->setText(QString::fromStdString(SecondsToTimeText(seconds)));
    SetTextColor(box, SystemWindowText);
}

void RecdDx9_Frm::TimeBox_Validate(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field) {
    const float t = ClampTypedTime(kind, TimeTextToSeconds(box->text().toStdString()));
    Options.*field = t;
    const QString shown = QString::fromStdString(SecondsToTimeText(t));
    if (box->text() != shown) box->setText(shown);
    if (box == StartRecAtTxt && TextIsRed(box) && t < 3600 && !StartTimeWarned) {
        StartTimeWarned = true;
        MsgBox("You have entered " + box->text().toStdString() + ", that is only minutes and seconds.\r\n" +
                   "If you want hours and minutes then type " + SecondsToTimeText(t * 60),
               vbOKOnly, AppTitle);
    }
    SetTextColor(box, SystemWindowText);
}

void RecdDx9_Frm::CheckBox_Click(QCheckBox* box, bool RecordOptions::*field) { Options.*field = box->isChecked(); }

void RecdDx9_Frm::SilenthresSlider_Change() {
    Options.Silenthreshold = ThresholdOfSlider(SilenthresSlider->value());
    SetCaptureSilenceLevel();
}

void RecdDx9_Frm::CapBufSizSlid_Change() {
    if (SettingCapBufSize) return;
    Options.SetCapBuffSize(CapBufSizSlid->value());
    InitilizeDriver();
}

void RecdDx9_Frm::MoreOpnsBtn_Click() {
    if (EditHotKeyOptions(Options))
        MoreOpnsBtn->setText(Options.AnyHotKeyOption() ? "More Options *" : "More Options");
}

void RecdDx9_Frm::Form_Load() {
    IsLoaded = true;
    Unloading = false;
    setWindowTitle(QString::fromStdString(std::string(AppTitle) + " - Record Audio"));
    MeterFullScale = 1;
    Options = LoadRecordOptions();
    {
        ScopedFlag guard(SettingCapBufSize);
        CapBufSizSlid->setValue(Options.CapBuffSize);
    }
    Start_Btn[0]->setText("Start");
    const RecordOptions loaded = Options;
    StartRecAtChk->setChecked(loaded.StartRecordAt);
    StopAftRecChk->setChecked(loaded.StopAfterRecfor);
    SwitchIfSilenChk->setChecked(loaded.SwitchIfSilentfor);
    StopIfSilenChk->setChecked(loaded.StopIfSilentfor);
    PauseIfSilenChk->setChecked(loaded.PauseIfSilentfor);
    ContnIfNoSilenChk->setChecked(loaded.ContinWhenNotSilen);
    Options = loaded;
    ShowTimeBox(StartRecAtTxt, Options.StartRecAtTime);
    ShowTimeBox(StopAftRecTxt, Options.RecordTime);
    ShowTimeBox(SwitchIfSilenTxt, Options.SwitchTime);
    ShowTimeBox(StopIfSilenTxt, Options.StopTime);
    ShowTimeBox(PauseIfSilenTxt, Options.PauseTime);
    {
        const QSignalBlocker quiet(SilenthresSlider);
        SilenthresSlider->setValue(SliderOfThreshold(Options.Silenthreshold));
    }
    SilenthresSlider_Change();
    MoreOpnsBtn->setText(Options.AnyHotKeyOption() ? "More Options *" : "More Options");
    // A new load starts from the designed states.
    for (QPushButton* b : {Start_Btn[0], Start_Btn[1], Start_Btn[2], Done_Btn, Cancel_Btn, MoreOpnsBtn})
        b->setEnabled(true);
    Start_Btn[1]->setText("Pause");
    CapBufSizSlid->setEnabled(true);
    Rec_Stat_Lbl->setText("Ready");
    Dur_Lbl[0]->setText("0.0");
    Dur_Lbl[1]->setText("0.0");
    State = LastRecordState = RecordState::NotCapturing;
    LastCapturedBlocks = 0;
    ResetRecording();
    RecordedSeconds = 0;
    FillRecordSourceList();
}

// ---- meters and the threshold -----------------------------------------------------------------------

void RecdDx9_Frm::ComputeMeterScale() {
    MeterHeight = CLngClamp(RoundHalfEven(RecShowLPic->ScaleHeight()));
    MeterScale = static_cast<float>(MeterHeight) / static_cast<float>(std::max(MeterFullScale, 1));
    MeterWidth = CLngClamp(RoundHalfEven(RecShowLPic->ScaleWidth()));
}

void RecdDx9_Frm::SetCaptureSilenceLevel() {
    const double h = RecShowLPic->ScaleHeight();
    const double top = RecShowLPic->y() + h - h * Options.Silenthreshold - SilenArrowImg->height() / 2.0 + 2;
    SilenArrowImg->move(RecShowLPic->x() - SilenArrowImg->width(), static_cast<int>(std::lround(top)));
    if (!IsLoaded) return;
    try {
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
    try {
        result = MixerLib().Service21(&count, &selected, volumes.data(), names.data());
    } catch (const VbError&) {
        result = 0;
    }
    if (result != 1) {
        MixerRecSrcCmb->setEnabled(false);
        MsgBox("Failed to get Mixure list", vbOKOnly, AppTitle);
        return;
    }
    count = std::clamp(count, 0, MixerListMax);
    if (count == 0) return;
    const std::vector<std::string> list = MixerNameList(names, count);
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
    FillRecordSourceList();
}

void RecdDx9_Frm::MixerRecVolSlider_Change() {
    if (FillingSourceList) return;
    try {
        MixerLib().Service24(MixerRecSrcCmb->currentIndex(), MixerLevelOfSlider(MixerRecVolSlider->value()));
    } catch (const VbError&) {
    }
}

// ---- layout --------------------------------------------------------------------------------------

void RecdDx9_Frm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void RecdDx9_Frm::Form_Resize() {
    if (isMinimized()) return;
    const int inner = height();
    const int meterTop = RecShowLPic->y();
    const int h = std::max(CLngClamp(RoundHalfEven(inner - meterTop - 40.0)), 40);
    RecShowLPic->resize(RecShowLPic->width(), h);
    RecShowRPic->resize(RecShowRPic->width(), h);
    ComputeMeterScale();
    SetCaptureSilenceLevel();
    LabelLR[1]->move(LabelLR[1]->x(), meterTop + h);
    LabelLR[2]->move(LabelLR[2]->x(), LabelLR[1]->y());
    // The frames keep their widths and lefts; their heights are their contents'.
    const int left = TwipsToPixels(720), width = std::max(TwipsToPixels(5175), this->width() - left - 6);
    for (QWidget* w : {static_cast<QWidget*>(SrcFrame), static_cast<QWidget*>(AdvFrame),
                       static_cast<QWidget*>(CaptureFrame), DoneBtnFramPic})
        w->resize(width, w->sizeHint().height());
    DoneBtnFramPic->resize(std::min(width, DoneBtnFramPic->sizeHint().width()), DoneBtnFramPic->height());
    SrcFrame->move(left, TwipsToPixels(60));
    const int srcBottom = SrcFrame->y() + SrcFrame->height();
    const int lower = CaptureFrame->height() + DoneBtnFramPic->height();
    int a = std::max(CLngClamp(RoundHalfEven(inner - AdvFrame->height() - lower - 3.0)), 0);
    if (srcBottom + 3 < a) a = srcBottom + 3;
    AdvFrame->move(left, a);
    int c = std::max(CLngClamp(RoundHalfEven(inner - lower + 0.0)), 0);
    if (a + AdvFrame->height() + 3 < c) c = a + AdvFrame->height() + 3;
    CaptureFrame->move(left, c);
    DoneBtnFramPic->move(left + width - DoneBtnFramPic->width(), c + CaptureFrame->height());
}

// ---- help, keys and the status line --------------------------------------------------------------------

void RecdDx9_Frm::HelpBtn_Click() { ShowHelpTopic(HelpTopic); }

void RecdDx9_Frm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        HelpBtn_Click();
        return;
    }
    const int code = e->modifiers() & Qt::KeypadModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5
                         ? 97 + (e->key() - Qt::Key_1)
                         : e->key();
    Form_KeyDown(code);
    QWidget::keyPressEvent(e);
}

void RecdDx9_Frm::WatchStatusTexts() {
    for (QGroupBox* f : {SrcFrame, AdvFrame, CaptureFrame}) f->installEventFilter(this);
    for (QObject* o : findChildren<QWidget*>()) o->installEventFilter(this);
    setMouseTracking(true);
    installEventFilter(this);
}

bool RecdDx9_Frm::eventFilter(QObject* o, QEvent* e) {
    static const std::map<std::string, std::string> texts = {
        {"Done_Btn", "Inserts recorded wave to main waveform, and closes the recording window."},
        {"Cancel_Btn", "Close ignoring the recording."},
        {"Start_Btn0", "Starts fresh recording."},
        {"Start_Btn1", "Pauses of Continues the recording."},
        {"Start_Btn2", "Stops the recording."},
        {"Dur_Lbl0", "Actual recorded duration."},
        {"Dur_Lbl1", "Total time passed after the recording was started. (pause time is also counted)"},
        {"InsertLbl", "Insert position"},
        {"Fmt_Lbl", "Current Format"},
        {"StartRecAtChk", "Starts the recording after the preset time (PC's clock time)."},
        {"StartRecAtTxt", "Record start time. Enter the time (PC's clock time) in 24hrs format HH:MM:SS."},
        {"StopAftRecChk", "Stops the recording after the preset duration."},
        {"StopAftRecTxt", "Record stop time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {"SwitchIfSilenTxt", "Switch file silence time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {"StopIfSilenChk", "Stops the recording if silent for the preset time."},
        {"StopIfSilenTxt", "Silence stop time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {"PauseIfSilenChk", "Pauses the recording if silent for the preset time."},
        {"PauseIfSilenTxt", "Silence pause time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {"ContnIfNoSilenChk", "Continues the recording if not silent when it is paused."},
        {"SilenthresSlider", "Silence threshold slider."},
        {"SilenArrowImg", "Silence threshold pointer."},
        {"RecShowLPic", "Volume - Left channel"},
    };
    // Controls that leave the status line as it is.
    static const char* const silent[] = {"MoreOpnsBtn", "SwitchIfSilenChk", "CapBufSizSlid", "LabelLR1", "LabelLR2",
                                         "SwitchFilesLbl", "MixerRecSrcCmb", "MixerRecVolSlider", "RecShowRPic"};
    if (e->type() == QEvent::MouseMove) {
        const std::string name = o->objectName().toStdString();
        if (auto it = texts.find(name); it != texts.end()) ShowStatusText(it->second);
        else if (std::none_of(std::begin(silent), std::end(silent), [&](const char* s) { return name == s; }))
            ShowStatusText("");
    } else if (e->type() == QEvent::MouseButtonPress && (o == SrcFrame || o == AdvFrame || o == CaptureFrame)) {
        // A click on a frame's empty area takes the focus to the left meter.
        RecShowLPic->setFocus();
    }
    return QWidget::eventFilter(o, e);
}

} // namespace zv
