// The recording windows' shared controls, their layout on resize, the options
// panel's handlers, the load step, the hot keys and the status-line texts.
#include "record/RecordFrmBase.h"
#include "app/AppGlobals.h"
#include "app/ConfirmSelection.h"
#include "app/Settings.h"
#include "app/FileHelpers.h"
#include "app/TimeText.h"
#include "app/UserInterface.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolPanel.h"
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/Named.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "record/RecdOpnFrm.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include <QApplication>
#include <QAbstractItemView>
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
#include <algorithm>

namespace zv {

namespace {

// The help topic that F1 and the Help button open.
constexpr int RecordHelpTopic = 830;
// SetTextColor takes this value to mean the application palette's text colour rather than a
// converted colour.
constexpr int32_t SystemWindowText = 0x80000008;

// The threshold pointer: an arrow 11 by 9 pixels pointing at the meter.
QPixmap ArrowPicture() {
    // The triangle's tip at (11, 4.5) points right; PlaceThresholdArrow puts the picture just left
    // of the left meter.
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

// Editing turns a box red (255) through textChanged. Validation and ShowTimeBox set this marker
// value back.
void SetTextColor(QLineEdit* box, int32_t winColor) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, winColor == SystemWindowText ? QApplication::palette().color(QPalette::Text)
                                                              : WinColorToQColor(winColor));
    box->setPalette(pal);
}
// True only while an edit or a normalising setText has left the box red, which is why validation
// tests it before resetting the colour.
bool TextIsRed(const QLineEdit* box) { return box->palette().color(QPalette::Text) == WinColorToQColor(255); }

} // namespace

// Made without a parent; adding it to a layout gives it the frame as parent.
QLabel* Caption(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// A horizontal slider with ticks below, used for the silence threshold.
QSlider* RecordSlider(const char* name, int min, int max, int small, int large, int tick) {
    auto* s = Named<QSlider>(name, Qt::Horizontal);
    s->setRange(min, max);
    s->setSingleStep(small);
    s->setPageStep(large);
    s->setTickInterval(tick);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

RecordFrmBase::RecordFrmBase(const char* name, int, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(name);
    // Closing it never ends the program: the main window comes back instead.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The program's end: the options are kept, the main window left alone.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Only a loaded window that is not already unloading runs its unload with the shutdown
        // mode. Clearing IsLoaded afterwards stops a second pass.
        if (IsLoaded && !Unloading) {
            Form_QueryUnload(UnloadMode::SystemShutdown);
            IsLoaded = false;
        }
    });
}

RecordFrmBase::~RecordFrmBase() = default;

// The designed size, or what the frames need packed under each other in this
// system's fonts, whichever is larger; never narrower than that.
void RecordFrmBase::SizeToFrames(int designedHeight) {
    // The height starts with a 60-twip top margin, and each frame adds its hint height plus a
    // 3-pixel gap. For example, hints of 100, 200, 150 and 40 pixels give TwipsToPixels(60) + 502.
    int need = TwipsToPixels(60);
    int wide = 0;
    for (QWidget* w : {static_cast<QWidget*>(SrcFrame), static_cast<QWidget*>(AdvFrame),
                       static_cast<QWidget*>(CaptureFrame), DoneBtnFramPic}) {
        need += w->sizeHint().height() + 3;
        wide = std::max(wide, w->sizeHint().width());
    }
    // 720 twips is the meter column that Form_Resize also uses as the frames' left; 6 pixels is
    // the right margin.
    setMinimumWidth(TwipsToPixels(720) + wide + 6);
    // Shorter, the frames would cover each other.
    setMinimumHeight(need);
    // At least 6000 twips wide and the designed height, each raised to what the frames need.
    resize(std::max(TwipsToPixels(6000), minimumWidth()), std::max(TwipsToPixels(designedHeight), need));
}

// ---- controls ---------------------------------------------------------------------------------------

void RecordFrmBase::BuildControls() {
    Image1 = Named<QLabel>("Image1", this);
    Image1->setGeometry(TwipsToPixels(120), TwipsToPixels(120), 32, 32);
    Image1->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    RecShowLPic = Named<PictureBox>("RecShowLPic", this);
    RecShowRPic = Named<PictureBox>("RecShowRPic", this);
    // Only the meters' lefts and widths hold; Form_Resize replaces their heights.
    RecShowLPic->setGeometry(TwipsToPixels(180), TwipsToPixels(720), TwipsToPixels(225), TwipsToPixels(5475));
    RecShowRPic->setGeometry(TwipsToPixels(420), TwipsToPixels(720), TwipsToPixels(225), TwipsToPixels(5475));
    RecShowLPic->SetBackColor(vbWhite);
    RecShowRPic->SetBackColor(0xC0C0C0);
    // Click focus lets eventFilter send the focus here when an empty part of a frame is clicked.
    RecShowLPic->setFocusPolicy(Qt::ClickFocus);
    for (int i = 1; i <= 2; ++i) {
        // LabelLR is indexed 1 and 2, matching the left and right meters.
        LabelLR[i] = Named<QLabel>(i == 1 ? "LabelLR1" : "LabelLR2", i == 1 ? "L" : "R", this);
        LabelLR[i]->setGeometry(TwipsToPixels(i == 1 ? 240 : 480), TwipsToPixels(6210), 10, 16);
    }
    SilenArrowImg = Named<QLabel>("SilenArrowImg", this);
    SilenArrowImg->setPixmap(ArrowPicture());
    // The y here is only a start; PlaceThresholdArrow moves it to the threshold.
    SilenArrowImg->setGeometry(0, TwipsToPixels(6060), 11, 9);

    // The source frame is the one part each window builds through its own override; setParent puts
    // it in this window whatever parent it came with.
    SrcFrame = BuildSourceFrame();
    SrcFrame->setParent(this);
    BuildAdvancedFrame();
    BuildCaptureFrame();
    BuildButtonStrip();
    // CapBufSizSlid must exist by this point, because the build steps above are what make it
    // available to connect.
    connect(CapBufSizSlid, &QSlider::valueChanged, this, [this] { CapBufSizSlid_Change(); });
    // This must come last. It covers only the children that exist when it runs, so a control added
    // later gets no status text and no hot keys.
    WatchStatusTexts();
}

void RecordFrmBase::BuildButtonStrip() {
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
}

void RecordFrmBase::BuildAdvancedFrame() {
    AdvFrame = Named<QGroupBox>("AdvFrame", "Advanced options:", this);
    auto* g = new QGridLayout(AdvFrame);
    // The references let the loop below write straight into the form's members, and the member
    // pointers tie each row to its option flag and time.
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
        // Each box shows 01:30 until Form_Load writes the loaded time. TimeBox wires its
        // validation to write into the row's time field.
        row.Box = TimeBox(Named<QLineEdit>(row.BoxName, "01:30"), row.Kind, row.Time);
        // Wide enough for hh:mm:ss plus 14 pixels of frame.
        row.Box->setFixedWidth(row.Box->fontMetrics().horizontalAdvance("00:00:00") + 14);
        g->addWidget(row.Chk, r, 0);
        g->addWidget(row.Box, r, 1);
        g->addWidget(Caption(row.Unit), r, 2);
        // The lambda copies these two values instead of capturing row, because rows is a local
        // array that ends with this function.
        QCheckBox* chk = row.Chk;
        bool RecordOptions::*flag = row.Flag;
        connect(chk, &QCheckBox::toggled, this, [this, chk, flag] { Options.*flag = chk->isChecked(); });
        ++r;
    }
    StartRecAtTxt->setToolTip("(Clock time 0:0:0 to 23:59:59)");
    ContnIfNoSilenChk = Named<QCheckBox>("ContnIfNoSilenChk", "[if paused] Continue to record if not silent");
    // Unlike the other check boxes, this one also calls ThresholdChanged after storing its flag.
    connect(ContnIfNoSilenChk, &QCheckBox::toggled, this, [this] {
        Options.ContinWhenNotSilen = ContnIfNoSilenChk->isChecked();
        ThresholdChanged();
    });
    // Spans the three columns under the five rule rows.
    g->addWidget(ContnIfNoSilenChk, r, 0, 1, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(Caption("Enter in seconds or hh:mm:ss "));
    side->addStretch();
    side->addWidget(Caption("Silence threshold:"));
    // The range is 1..100 with steps of 1 and 5 and a tick every 10; ThresholdOfSlider turns the
    // value into Options.Silenthreshold.
    SilenthresSlider = RecordSlider("SilenthresSlider", 1, 100, 1, 5, 10);
    SilenthresSlider->setMinimumWidth(TwipsToPixels(1335));
    side->addWidget(SilenthresSlider);
    MoreOpnsBtn = Named<QPushButton>("MoreOpnsBtn", "More Options");
    MoreOpnsBtn->setAutoDefault(false);
    side->addWidget(MoreOpnsBtn);
    // The side column fills column 3 across every row and takes all spare width.
    g->addLayout(side, 0, 3, r + 1, 1);
    g->setColumnStretch(3, 1);
    connect(SilenthresSlider, &QSlider::valueChanged, this, [this] { SilenthresSlider_Change(); });
    connect(MoreOpnsBtn, &QPushButton::clicked, this, [this] { MoreOpnsBtn_Click(); });
}

void RecordFrmBase::BuildCaptureFrame() {
    CaptureFrame = Named<QGroupBox>("CaptureFrame", "Capture:", this);
    auto* g = new QGridLayout(CaptureFrame);
    // Dur_Lbl[0] shows the recorded time and Dur_Lbl[1] the elapsed time, pauses included.
    Dur_Lbl[0] = Named<QLabel>("Dur_Lbl0", "0.0");
    Dur_Lbl[1] = Named<QLabel>("Dur_Lbl1", "0.0");
    // A placeholder; ConfirmInsertPoint writes the real position.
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
        // The buttons are named Start_Btn0..2, and each captures its index: 0 is start, 1 is pause
        // or continue, 2 is stop.
        Start_Btn[i] = Named<QPushButton>(("Start_Btn" + std::to_string(i)).c_str(), caps[i]);
        Start_Btn[i]->setAutoDefault(false);
        buttons->addWidget(Start_Btn[i]);
        connect(Start_Btn[i], &QPushButton::clicked, this, [this, i] { Start_Btn_Click(i); });
    }
    buttons->addStretch();
    g->addLayout(buttons, 4, 0, 1, 3);
}

// ---- the options panel ----------------------------------------------------------------------------

QLineEdit* RecordFrmBase::TimeBox(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field) {
    // Edited since last validated: red.
    connect(box, &QLineEdit::textChanged, this, [box] { SetTextColor(box, 255); });
    // Enter raises both returnPressed and editingFinished, so validation can run twice. The second
    // run finds the text already normalised and the colour reset, so it changes nothing.
    connect(box, &QLineEdit::returnPressed, this, [=, this] { TimeBox_Validate(box, kind, field); });
    connect(box, &QLineEdit::editingFinished, this, [=, this] { TimeBox_Validate(box, kind, field); });
    return box;
}

// The setText turns the box red through textChanged, so the colour is reset afterwards; a loaded
// time never looks edited.
void RecordFrmBase::ShowTimeBox(QLineEdit* box, float seconds) {
    box->setText(QString::fromStdString(SecondsToTimeText(seconds)));
    SetTextColor(box, SystemWindowText);
}

void RecordFrmBase::TimeBox_Validate(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field) {
    // The text is parsed to seconds, clamped by the box's kind and stored before the box is
    // rewritten.
    const float t = ClampTypedTime(kind, TimeTextToSeconds(box->text().toStdString()));
    Options.*field = t;
    const QString shown = QString::fromStdString(SecondsToTimeText(t));
    // Rewriting with the normalised text fires textChanged and turns the box red, which the test
    // below sees.
    if (box->text() != shown) box->setText(shown);
    // The warning comes once per window object, only for the start box and only for times under an
    // hour. If the text reads as 630 seconds, the message offers 630 × 60 = 37800 seconds instead.
    if (box == StartRecAtTxt && TextIsRed(box) && t < 3600 && !StartTimeWarned) {
        StartTimeWarned = true;
        MsgBox("You have entered " + box->text().toStdString() + ", that is only minutes and seconds.\r\n" +
                   "If you want hours and minutes then type " + SecondsToTimeText(t * 60),
               vbOKOnly, AppTitle);
    }
    SetTextColor(box, SystemWindowText);
}

void RecordFrmBase::SilenthresSlider_Change() {
    Options.Silenthreshold = ThresholdOfSlider(SilenthresSlider->value());
    ThresholdChanged();
}

void RecordFrmBase::CapBufSizSlid_Change() {
    // Form_Load sets the slider under this flag, so loading neither stores a size nor calls
    // CaptureBlockChanged.
    if (SettingCapBufSize) return;
    Options.SetCapBuffSize(CapBufSizSlid->value());
    CaptureBlockChanged();
}

void RecordFrmBase::MoreOpnsBtn_Click() {
    // The caption changes only when the hot-key dialog reports an edit; the star marks that some
    // hot-key option is on.
    if (EditHotKeyOptions(Options))
        MoreOpnsBtn->setText(Options.AnyHotKeyOption() ? "More Options *" : "More Options");
}

void RecordFrmBase::Form_Load() {
    IsLoaded = true;
    Unloading = false;
    setWindowTitle(QString::fromStdString(std::string(AppTitle) + " - Record Audio"));
    // MeterFullScale is 1 here; ComputeMeterScale also divides by at least 1.
    MeterFullScale = 1;
    Options = LoadRecordOptions();
    {
        ScopedFlag guard(SettingCapBufSize);
        CapBufSizSlid->setValue(Options.CapBuffSize);
    }
    Start_Btn[0]->setText("Start");
    // Checking the boxes fires their toggled handlers, which write into Options. Putting the
    // snapshot back leaves Options exactly as loaded, whatever those handlers changed.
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
        // The slider is set silently, and its handler then runs once by hand. That happens even
        // when the value did not change and valueChanged would not fire.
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
    // ResetRecording and the window's own options come after the shared state, so a window's
    // LoadWindowOptions sees it already reset.
    State = RecordState::NotCapturing;
    ResetRecording();
    LoadWindowOptions();
}

// ---- the recording's shared steps -------------------------------------------------------------------

FileMemoClass* RecordFrmBase::ConfirmInsertPoint() {
    // The undo name is set before the selection is confirmed; a refusal returns null.
    RecordUndoName = "Record";
    // ConfirmSelection fills InsertPosition, InsertEnd, InsertChannel and SelPoint.
    if (!ConfirmSelection(InsertPosition, InsertEnd, InsertChannel, SelPoint, "Record")) return nullptr;
    FileRecord* r = FileRecordAt(CurrentFile);
    FileMemoClass* doc = r && !r->IsFree ? r->FileMemo.get() : nullptr;
    if (!doc) return nullptr;
    // Recording is stereo only when the file is stereo and InsertChannel is 0. A stereo file with
    // InsertChannel 1 records one channel.
    RecordChannels = doc->WavFmtChannel == 2 && InsertChannel == 0 ? 2 : 1;
    const int32_t rate = doc->WavFmtFreq;
    Fmt_Lbl->setText(QString::fromStdString("(" + std::string(RecordChannels == 2 ? "Stereo" : "Mono") + "," +
                                            Str(rate) + " Hz, " + Str(doc->WavFmtBits) + " Bits)"));
    InsertLbl->setText(QString::fromStdString("Sample:" + NumText(InsertPosition) + " (" +
                                              SecondsToTimeText(static_cast<float>(InsertPosition) / rate) + ")"));
    return doc;
}

// Returns true when an already showing window was brought forward and the caller must stop.
// Returns false when the caller goes on to set up, after loading the window if it was not loaded.
bool RecordFrmBase::FrontOrLoad() {
    if (Loaded() && isVisible()) {
        raise();
        activateWindow();
        return true;
    }
    if (!Loaded()) Form_Load();
    return false;
}

void RecordFrmBase::ShowForRecording() {
    const bool mainWindowHidden = ReadSettingBool("Record", "HideMainWindow", "0");
    // Centred on the main window, before that may hide.
    if (MotherForm) move(MotherForm->geometry().center() - QPoint(width() / 2, height() / 2));
    // Either the main window hides or the tool panel switches to its recording mode.
    if (mainWindowHidden && MotherForm) MotherForm->hide();
    else ToolPanelRecordingModeOn();
    show();
    raise();
}

void RecordFrmBase::ResetRecording() {
    // Each list keeps an unused slot 0, so its entries run 1..count.
    SplitPoints.assign(1, 0);
    SilenceInsertPositions.assign(1, 0);
    SilenceInsertSeconds.assign(1, 0);
    HotBookmarkStarts.assign(1, 0);
    HotBookmarkEnds.assign(1, 0);
    InsertedSilenceSamples = WrittenSamples = ElapsedSamples = 0;
    SilenceSeconds = 0;
    SwitchedInThisSilence = false;
}

void RecordFrmBase::SplitHere(int32_t at) {
    // The label appears on the first split only. SwitchedInThisSilence blocks another split until
    // sound clears it in ApplySilenceRules.
    SplitPoints.push_back(at);
    SwitchFilesLbl->setText(QString::fromStdString("Switched new files: " + NumText(SplitCount())));
    if (SplitCount() == 1) SwitchFilesLbl->show();
    SwitchedInThisSilence = true;
}

void RecordFrmBase::RemovePausedMark() {
    // Removes only a trailing " [P]", the mark RecordPause appends; other text stays.
    const std::string shown = Dur_Lbl[0]->text().toStdString();
    if (shown.size() >= 4 && shown.compare(shown.size() - 4, 4, " [P]") == 0)
        Dur_Lbl[0]->setText(QString::fromStdString(shown.substr(0, shown.size() - 4)));
}

void RecordFrmBase::ComputeMeterScale() {
    // MeterScale is pixels per sample unit. With a 300-pixel meter and a full scale of 32768, a
    // peak of 16384 gives a 150-pixel bar.
    MeterHeight = CLngClamp(RoundHalfEven(RecShowLPic->ScaleHeight()));
    MeterScale = static_cast<float>(MeterHeight) / static_cast<float>(std::max(MeterFullScale, 1));
    MeterWidth = CLngClamp(RoundHalfEven(RecShowLPic->ScaleWidth()));
}

void RecordFrmBase::PlaceThresholdArrow() {
    const double h = RecShowLPic->ScaleHeight();
    // The arrow's centre sits at the threshold's height on the left meter, 2 pixels lower. For
    // example, y 48, height 300 and threshold 0.25 give 48 + 300 − 75 − 4.5 + 2 = 270.5, which
    // lround makes 271.
    const double top = RecShowLPic->y() + h - h * Options.Silenthreshold - SilenArrowImg->height() / 2.0 + 2;
    SilenArrowImg->move(RecShowLPic->x() - SilenArrowImg->width(), static_cast<int>(std::lround(top)));
}

void RecordFrmBase::PaintMeter(PictureBox* meter, int32_t peak, int32_t color) {
    meter->Cls();
    // The bar is filled from the bottom edge up by peak × MeterScale across the full width, after
    // the old bar is cleared.
    meter->Line(0, MeterHeight, MeterWidth, MeterHeight - peak * MeterScale, color, LineBox::BF);
}

// ---- layout --------------------------------------------------------------------------------------

void RecordFrmBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The base handler runs first, so size() is already the new one when the layout is redone.
    Form_Resize();
}

void RecordFrmBase::Form_Resize() {
    // A minimized window keeps its last layout.
    if (isMinimized()) return;
    const int inner = height();
    const int meterTop = RecShowLPic->y();
    // The meters fill down to 40 pixels above the bottom and are never shorter than 40. For
    // example, a height of 600 and a top of 48 give 512.
    const int h = std::max(CLngClamp(RoundHalfEven(inner - meterTop - 40.0)), 40);
    RecShowLPic->resize(RecShowLPic->width(), h);
    RecShowRPic->resize(RecShowRPic->width(), h);
    ComputeMeterScale();
    ThresholdChanged();
    LabelLR[1]->move(LabelLR[1]->x(), meterTop + h);
    LabelLR[2]->move(LabelLR[2]->x(), LabelLR[1]->y());
    // The window's own controls go 4 pixels below the L/R labels.
    PlaceUnderMeters(LabelLR[1]->y() + LabelLR[1]->height() + 4);
    // The frames keep their widths and lefts; their heights are their contents'.
    const int left = TwipsToPixels(720), width = std::max(TwipsToPixels(5175), this->width() - left - 6);
    for (QWidget* w : {static_cast<QWidget*>(SrcFrame), static_cast<QWidget*>(AdvFrame),
                       static_cast<QWidget*>(CaptureFrame), DoneBtnFramPic})
        w->resize(width, w->sizeHint().height());
    DoneBtnFramPic->resize(std::min(width, DoneBtnFramPic->sizeHint().width()), DoneBtnFramPic->height());
    SrcFrame->move(left, TwipsToPixels(60));
    const int srcBottom = SrcFrame->y() + SrcFrame->height();
    const int lower = CaptureFrame->height() + DoneBtnFramPic->height();
    // The advanced frame sits 3 pixels under the source frame. Only in a window too short for that
    // does it move up, so that the capture frame and buttons still fit at the bottom.
    int a = std::max(CLngClamp(RoundHalfEven(inner - AdvFrame->height() - lower - 3.0)), 0);
    if (srcBottom + 3 < a) a = srcBottom + 3;
    AdvFrame->move(left, a);
    // The capture frame follows 3 pixels under the advanced frame, or higher if the window's
    // bottom demands it.
    int c = std::max(CLngClamp(RoundHalfEven(inner - lower + 0.0)), 0);
    if (a + AdvFrame->height() + 3 < c) c = a + AdvFrame->height() + 3;
    CaptureFrame->move(left, c);
    DoneBtnFramPic->move(left + width - DoneBtnFramPic->width(), c + CaptureFrame->height());
}

// ---- help, keys and the status line --------------------------------------------------------------------

void RecordFrmBase::HelpBtn_Click() { ShowHelpTopic(RecordHelpTopic); }

void RecordFrmBase::keyPressEvent(QKeyEvent* e) {
    // F1 opens help from anywhere that passes the key up to the window.
    if (e->key() == Qt::Key_F1) {
        HelpBtn_Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The window sees every key first, wherever the focus is inside it (its
// controls keep the key too), and while a take runs a source list takes no
// typing: only the mouse chooses a source then.
bool RecordFrmBase::KeyFilter(QObject* o, QKeyEvent* e) {
    // The object may be the combo box itself or the view of its open list.
    auto* list = qobject_cast<QComboBox*>(o);
    if (!list)
        for (QComboBox* c : findChildren<QComboBox*>())
            if (o == c->view()) list = c;
    QWidget* first = focusWidget();
    // Without a focus inside the window, the window itself counts as the first receiver.
    if (!first || !isAncestorOf(first)) first = this;
    // A key reaches the focus (or an open list) first, then the controls around it.
    if (o == first || (list && o != list)) {
        // Keypad 1..5 become 97..101, which Form_KeyDown reads as hot keys 1..5 like the top-row
        // keys.
        const int code = e->modifiers() & Qt::KeypadModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5
                             ? 97 + (e->key() - Qt::Key_1)
                             : e->key();
        Form_KeyDown(code);
    }
    const bool takeRuns = State == RecordState::Recording || State == RecordState::Paused;
    const bool moves = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape;
    // Returning true swallows the key. That happens only in a source list while a take runs, and
    // never for Tab, Backtab or Escape, so the focus can still leave and the list close.
    return list && takeRuns && !moves;
}

// Hot keys, in every state: 1..5 (and keypad 1..5) request a silence at the
// written position, B a bookmark, N ends the last bookmark here. A bookmark
// counts the silences requested before it.
void RecordFrmBase::Form_KeyDown(int KeyCode) {
    int k = 0;
    // Qt::Key_1..Key_5 have codes 49..53; both ranges map to k = 1..5, and any other key leaves k
    // at 0.
    if (KeyCode >= 49 && KeyCode <= 53) k = KeyCode - 48;
    if (KeyCode >= 97 && KeyCode <= 101) k = KeyCode - 96;
    if (k > 0) {
        // A hot key whose silence is switched off gives length 0 and is ignored.
        const float length = Options.InsSilen[k] ? Options.InsSilenVal[k] : 0.0f;
        if (length > 0) {
            // The silence is placed at the written position, and the total grows by its samples.
            // For example, 2.0 seconds at 44100 Hz adds 88200.
            SilenceInsertPositions.push_back(WrittenSamples);
            SilenceInsertSeconds.push_back(length);
            InsertedSilenceSamples += static_cast<int64_t>(RoundHalfEven(static_cast<double>(length) * RecordRate));
        }
        return;
    }
    if (KeyCode == 66) {   // B
        // A bookmark is placed where the finished take will have it, counting the silences asked
        // for so far. B starts it with its end at the same point.
        HotBookmarkStarts.push_back(WrittenSamples + InsertedSilenceSamples);
        HotBookmarkEnds.push_back(WrittenSamples + InsertedSilenceSamples);
    } else if (KeyCode == 78 && HotBookmarkCount() > 0) {   // N
        HotBookmarkEnds.back() = WrittenSamples + InsertedSilenceSamples;
    }
}

void RecordFrmBase::WatchStatusTexts() {
    // Without tracking a control sees no move of a mouse whose buttons are up;
    // a move stays with the control under the mouse, not also its frame.
    for (QWidget* w : findChildren<QWidget*>()) {
        // Every child present now gets the filter, mouse tracking and no passing of mouse events
        // to its parent.
        w->installEventFilter(this);
        w->setMouseTracking(true);
        w->setAttribute(Qt::WA_NoMousePropagation);
    }
    setMouseTracking(true);
    installEventFilter(this);
    // An open list has the keys in a window of its own.
    for (QComboBox* c : findChildren<QComboBox*>()) c->view()->installEventFilter(this);
}

std::map<const QObject*, std::string> RecordFrmBase::SharedStatusTexts() const {
    return {
        {Done_Btn, "Inserts recorded wave to main waveform, and closes the recording window."},
        {Cancel_Btn, "Close ignoring the recording."},
        {Start_Btn[0], "Starts fresh recording."},
        {Start_Btn[1], "Pauses or continues the recording."},
        {Start_Btn[2], "Stops the recording."},
        {Dur_Lbl[0], "Actual recorded duration."},
        {Dur_Lbl[1], "Total time passed after the recording was started. (pause time is also counted)"},
        {InsertLbl, "Insert position"},
        {Fmt_Lbl, "Current Format"},
        {StartRecAtChk, "Starts the recording after the preset time (PC's clock time)."},
        {StartRecAtTxt, "Record start time. Enter the time (PC's clock time) in 24hrs format HH:MM:SS."},
        {StopAftRecChk, "Stops the recording after the preset duration."},
        {StopAftRecTxt, "Record stop time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {SwitchIfSilenTxt, "Switch file silence time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {StopIfSilenChk, "Stops the recording if silent for the preset time."},
        {StopIfSilenTxt, "Silence stop time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {PauseIfSilenChk, "Pauses the recording if silent for the preset time."},
        {PauseIfSilenTxt, "Silence pause time. Enter the time in seconds or Hours:Minutes:Seconds."},
        {ContnIfNoSilenChk, "Continues the recording if not silent when it is paused."},
        {SilenthresSlider, "Silence threshold slider."},
        {SilenArrowImg, "Silence threshold pointer."},
        {RecShowLPic, "Volume - Left channel"},
    };
}

bool RecordFrmBase::eventFilter(QObject* o, QEvent* e) {
    // A key is eaten only when KeyFilter says so; any other event goes on to the control.
    if (e->type() == QEvent::KeyPress && o && KeyFilter(o, static_cast<QKeyEvent*>(e))) return true;
    if (e->type() == QEvent::MouseMove && o) {
        // Controls that leave the status line as it is.
        const std::vector<const QObject*> sharedSilent = {MoreOpnsBtn, SwitchIfSilenChk, CapBufSizSlid, LabelLR[1],
                                                          LabelLR[2],  SwitchFilesLbl,   RecShowRPic};
        const std::map<const QObject*, std::string> shared = SharedStatusTexts();
        const std::map<const QObject*, std::string> own = OwnStatusTexts();
        const std::vector<const QObject*> ownSilent = OwnSilentControls();
        auto silent = [&](const std::vector<const QObject*>& list) {
            return std::find(list.begin(), list.end(), o) != list.end();
        };
        // Shared texts win over the window's own; any other control that is not silent clears the
        // line.
        if (auto it = shared.find(o); it != shared.end()) ShowStatusText(it->second);
        else if (auto mine = own.find(o); mine != own.end()) ShowStatusText(mine->second);
        else if (!silent(sharedSilent) && !silent(ownSilent)) ShowStatusText("");
    } else if (e->type() == QEvent::MouseButtonPress && (o == SrcFrame || o == AdvFrame || o == CaptureFrame)) {
        // A click on a frame's empty area takes the focus to the left meter.
        RecShowLPic->setFocus();
    }
    // Every event, including handled mouse moves, still reaches its control.
    return QWidget::eventFilter(o, e);
}

} // namespace zv
