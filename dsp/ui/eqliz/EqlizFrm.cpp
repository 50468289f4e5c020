// The equalizer window's model and modes: its controls, SetWorkingMode, the
// remembered settings of each mode, the band count, OK and Cancel.
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "dsp/FilterBands.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/PictureBox.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zv {

namespace {

// The pictures' inner sizes, as the window lays them out.
constexpr int PictureWidth = 482;
constexpr int EqualizerHeight = 149;
constexpr int BandPassHeight = 129;
constexpr int StripHeight = 17;

// Rounds half to even, then keeps the level within -50 to 50: 50.5 rounds to 50, while 51.7 rounds
// to 52 and is clamped to 50.
int32_t ClampLevel(double v) { return static_cast<int32_t>(std::clamp(RoundHalfEven(v), -50.0, 50.0)); }
int32_t FieldNumber(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? SettingNumber(fields[i], INT32_MIN, INT32_MAX, 0) : 0;
}

PictureBox* MakePicture(const char* name, int height, int32_t back) {
    auto* p = new PictureBox;
    p->setObjectName(name);
    p->setFixedSize(PictureWidth, height);
    p->SetBackColor(back);
    p->SetForeColor(0);   // black on the pictures' own light colours, in any colour scheme
    p->SetFontName("Arial");
    p->SetFontSize(8.25);
    return p;
}

} // namespace

// The band edges for N bands, with the last edge set to 20000 whenever N is at least 1.
LongList EqBandFrequencies(int32_t N) {
    LongList f = BandEdges(N);
    if (N >= 1) f[N] = 20000;
    return f;
}

// Maps a level to a percent on a 1.03 scale, shifted so that -50 gives 0. Level 0 gives (1 -
// 0.228) x 100, about 77, and level 50 gives 438.4 - 22.8, about 416.
int32_t EqLevelPercent(int32_t level) {
    return static_cast<int32_t>(RoundHalfEven((std::pow(1.03, level) - std::pow(1.03, -50)) * 100.0));
}

EqlizFrm::EqlizFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("EqlizFrm");
    HelpContextID = 550;
    BuildControls();
    BuildPopupMenu();
    TxtBkPic.emplace_back(13, 57, QImage::Format_ARGB32_Premultiplied);   // the label template's size
}

EqlizFrm::~EqlizFrm() {
    BandBuffersLeft.clear();
    BandBuffersRight.clear();
}

void EqlizFrm::BuildControls() {
    Label1 = NamedLabel("No of Bands:", "Label1");
    NoofBand_Txt = NamedBox("", "NoofBand_Txt");
    NoofBand_Txt->setFixedWidth(40);
    NoofBand_Txt->setAlignment(Qt::AlignCenter);
    // Leaving the band box applies its count; the event filter shows its status text when the
    // pointer enters it.
    connect(NoofBand_Txt, &QLineEdit::editingFinished, this, &EqlizFrm::ApplyBandCount);
    NoofBand_Txt->installEventFilter(this);
    BandChgAroScrol = new QWidget;
    BandChgAroScrol->setObjectName("BandChgAroScrol");
    auto* arrows = new QHBoxLayout(BandChgAroScrol);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(i == 0 ? "BandChgAroLeft" : "BandChgAroRight");
        b->setArrowType(i == 0 ? Qt::LeftArrow : Qt::RightArrow);
        // Holding an arrow repeats its click, and each click steps the count by -1 or +1.
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, i] { BandChgAroScrol_Change(i == 0 ? -1 : 1); });
        BandChgAro[static_cast<size_t>(i)] = b;
    }
    arrows->addWidget(BandChgAro[0]);
    arrows->addWidget(NoofBand_Txt);
    arrows->addWidget(BandChgAro[1]);
    for (int i = 0; i < 2; ++i) {
        DisplayLbl[static_cast<size_t>(i)] = NamedLabel(i == 0 ? "0" : "100%", i == 0 ? "DisplayLbl0" : "DisplayLbl1");
        DisplayLbl[static_cast<size_t>(i)]->setFont(MakeFont("Arial", 9.75));
        DisplayLbl[static_cast<size_t>(i)]->setMinimumWidth(70);
        DisplayLbl[static_cast<size_t>(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    EqalizPic = MakePicture("EqalizPic", EqualizerHeight, 0xC0C0C0);
    BndPasLbl = NamedLabel("Band Pass or Stop: (Checked is stop. Click on this picture to toggle)", "BndPasLbl");
    BandPassPic = MakePicture("BandPassPic", BandPassHeight, 0xC0C0C0);
    BandPlayPic = MakePicture("BandPlayPic", StripHeight, 0xE0E0E0);
    EqalizPic->OnMouseDown = [this](int b, int s, float x, float y) { EqalizPic_MouseDown(b, s, x, y); };
    EqalizPic->OnMouseMove = [this](int b, int s, float x, float y) { EqalizPic_MouseMove(b, s, x, y); };
    BandPassPic->OnMouseDown = [this](int b, int s, float x, float y) { BandPassPic_MouseDown(b, s, x, y); };
    BandPassPic->OnMouseMove = [this](int b, int s, float x, float y) { BandPassPic_MouseMove(b, s, x, y); };
    BandPlayPic->OnMouseDown = [this](int b, int s, float x, float y) { BandPlayPic_MouseDown(b, s, x, y); };
    BandPassPic->hide();
    BndPasLbl->hide();

    PreviewBtn = NamedButton("Short Preview", "PreviewBtn");
    connect(PreviewBtn, &QPushButton::clicked, this, &EqlizFrm::PreviewBtn_Click);
    MakeButtons("OK", "Cancel", "Help");
    ToolTipTimer = new QTimer(this);
    ToolTipTimer->setObjectName("ToolTipTimer");
    ToolTipTimer->setInterval(10000);
    connect(ToolTipTimer, &QTimer::timeout, this, &EqlizFrm::ToolTipTimer_Timer);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(BandChgAroScrol);
    top->addStretch();
    top->addWidget(DisplayLbl[0]);
    top->addWidget(DisplayLbl[1]);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PreviewBtn);
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 4, 2, 4);
    box->setSpacing(2);
    box->addLayout(top);
    box->addWidget(EqalizPic);
    box->addWidget(BndPasLbl);
    box->addWidget(BandPassPic);
    box->addWidget(BandPlayPic);
    box->addSpacing(4);
    box->addLayout(buttons);
    ClearStatusOver({EqalizPic, BandPassPic, BandPlayPic, NoofBand_Txt, PreviewBtn, HelpBtn});
}

bool EqlizFrm::eventFilter(QObject* o, QEvent* e) {
    if (o == NoofBand_Txt && e->type() == QEvent::Enter) {
        StatusText("Enter No of Equalizing band here");
        return false;
    }
    return EntryForm::eventFilter(o, e);
}

// ---- modes ---------------------------------------------------------------------------------------

void EqlizFrm::SetWorkingMode(EqlizMode ToMode, bool HidePreviewButton) {
    // Switching modes shows one picture and hides the other, sets the help context and bolds the
    // right display label only for band pass. It then drops the excerpt and both prepared flags,
    // loads the new mode's stored settings and rebuilds the set menus.
    WorkingMode = ToMode;
    PreviewBtn->setVisible(!HidePreviewButton);
    if (ToMode == EqlizMode::Equalizer) {
        setWindowTitle(" Equalizer");
        EqalizPic->show();
        BandPassPic->hide();
        BndPasLbl->hide();
        HelpContextID = 550;
    } else {
        setWindowTitle(" Band Pass Filter");
        EqalizPic->hide();
        BandPassPic->show();
        BndPasLbl->show();
        HelpContextID = 510;
    }
    QFont f = DisplayLbl[1]->font();
    f.setBold(ToMode == EqlizMode::BandPass);
    DisplayLbl[1]->setFont(f);
    ToolTipTimer->start();
    Excerpt.Release();
    BandsPrepared = WholePrepared = false;
    LoadModeSettings();
    RebuildSetMenus();
}

std::string EqlizFrm::ModeKey() const { return InEqualizerMode() ? "Equalizer" : "EqBandStop"; }

void EqlizFrm::LoadModeSettings() {
    // The default for the equalizer is eight bands at level 7. For band pass it is eight flags,
    // with bands 4, 5 and 8 stopped.
    const std::string def = InEqualizerMode() ? "8,7,7,7,7,7,7,7,7," : "8,0,0,0,1,1,0,0,1";
    const std::vector<std::string> fields = Split(SettingText("Effects", ModeKey(), def), ",");
    int32_t N = FieldNumber(fields, 0);
    // A stored count outside 2 to 100 falls back to 8, while the box and arrows only accept 2 to
    // 50.
    if (N < 2 || N > 100) N = 8;
    Resize(N);
    for (int32_t i = 1; i <= N; ++i) {
        const size_t at = static_cast<size_t>(i);
        if (InEqualizerMode()) {
            // A missing level reads 0, and every level is rounded and clamped to -50 to 50.
            BandLevels[i] = ClampLevel(at < fields.size() ? SettingDouble(fields[at], -DBL_MAX, DBL_MAX, 0.0) : 0.0);
        } else {
            // Band pass keeps only the stop flags, true where the field is exactly 1. Its levels
            // stay 0 until OK turns them into -50 or 7.
            BandStop[at] = FieldNumber(fields, at) == 1;
            BandLevels[i] = 0;
        }
    }
    NoofBand_Txt->setText(QString::number(N));
    BandsChanged();
    DrawPicture();
    if (InEqualizerMode()) {
        EqalizPic->CurrentX = EqalizPic->CurrentY = 0;
        EqalizPic->Print(" Click on this picture to change the Eq volume of each band.");
    }
    // The flags are cleared again after TakeExcerpt, so the next preview works out both the bands
    // and the whole from the new excerpt.
    TakeExcerpt();
    BandsPrepared = WholePrepared = false;
    ShowStripText(" Click here to play short preview of each band separately.");
}

// Levels and stop flags for N bands: the first ones kept, new ones at 7 and passed.
void EqlizFrm::Resize(int32_t N) {
    // old is read before BandLevels grows, so only the added bands, old+1 to N, are set to 7, and
    // shrinking keeps the first N. BandStop holds N+1 entries so that it is indexed 1 to N, as
    // BandLevels is.
    const int32_t old = BandCount();
    BandLevels.Resize(N);
    for (int32_t i = old + 1; i <= N; ++i) BandLevels[i] = 7;
    BandStop.resize(static_cast<size_t>(N) + 1, false);
}

void EqlizFrm::BandsChanged() {
    BandFreq = EqBandFrequencies(BandCount());
    MakeBandLabels();
}

void EqlizFrm::LevelsChanged() {
    DrawPicture();
    // A level change makes only the whole-signal preview stale; the band previews stay prepared.
    WholePrepared = false;
}

// ---- the band count ---------------------------------------------------------------------------

void EqlizFrm::ApplyBandCount() {
    // An entry outside 2 to 50 puts the current count back in the box, and an unchanged count does
    // nothing. Otherwise the bands are resized and redrawn, and both previews are marked stale.
    const int32_t n = CLngClamp(Val(NoofBand_Txt->text().toStdString()));
    const int32_t N = BandCount();
    if (n < 2 || n > 50) {
        NoofBand_Txt->setText(QString::number(N));
        return;
    }
    if (n == N) return;
    Resize(n);
    BandsChanged();
    DrawPicture();
    BandsPrepared = WholePrepared = false;
    ShowStripText(" Click here to play short preview of each band.");
}

void EqlizFrm::BandChgAroScrol_Change(int Value) {
    // Steps from the box's text, not from BandCount. At 50 the right arrow does nothing; at 8 the
    // left arrow writes 7 and applies it.
    const double n = Val(NoofBand_Txt->text().toStdString()) + Value;
    if (n < 2 || n > 50) return;
    NoofBand_Txt->setText(QString::fromStdString(NumText(n)));
    ApplyBandCount();
}

// ---- OK and Cancel ------------------------------------------------------------------------------

std::string EqlizFrm::ModeValue() const {
    // The stored form is the count, then one field per band: the level in equalizer mode, or 1 or
    // 0 for stop or pass in band-pass mode. Three equalizer bands at 7, 0 and -5 give 3,7,0,-5.
    std::vector<std::string> parts{NumText(BandCount())};
    for (int32_t i = 1; i <= BandCount(); ++i)
        parts.push_back(InEqualizerMode() ? NumText(BandLevels[i]) : (BandStop[static_cast<size_t>(i)] ? "1" : "0"));
    return Join(parts, ",");
}

void EqlizFrm::OkBtn_Click() {
    // Before the levels are handed on, equalizer levels are clamped to -50 to 50. Band-pass flags
    // become levels: -50 for stopped and 7 for passed.
    for (int32_t i = 1; i <= BandCount(); ++i) {
        if (InEqualizerMode()) BandLevels[i] = std::clamp(BandLevels[i], -50, 50);
        else BandLevels[i] = BandStop[static_cast<size_t>(i)] ? -50 : 7;
    }
    // EqBandLevels carries the levels out of the window. The mode's value is stored under its own
    // key, Equalizer or EqBandStop.
    EqBandLevels = BandLevels;
    StoreSetting("Effects", ModeKey(), ModeValue());
    CloseOk();
}

void EqlizFrm::CancelBtn_Click() {
    // Clearing EqBandLevels leaves no levels behind after Cancel.
    EqBandLevels.Clear();
    CloseCancel();
}

} // namespace zv
