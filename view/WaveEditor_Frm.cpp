/*
 * Builds and lays out the wave editor window: two wave pictures with selection and play markers
 * and pop-up flag and bookmark tool bars, a scale, a scroll strip, and a bottom frame of channel
 * buttons and display labels. The constructor makes the hidden form of backup pictures, builds the
 * controls, fits the labels to their font and ends with Form_Load, which chains the tool buttons
 * into bars and sets colours. Every resize runs ForcedFormResize to place the parts and repaint.
 * Mouse events of labels, tool bar and frame come through eventFilter, which routes labels by the
 * kind stored on them; menus and buttons are rebuilt from the drawn file's view.
 */
#include "view/WaveEditor_Frm.h"
#include "edit/EditCmdMod.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "app/TimeText.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/GuideTipMod.h"
#include "bookmarks/BookmarkCmdMod.h"
#include "filecmds/FileCmdsMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ProgressBarClass.h"
#include "platform/CommandTrap.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace zv {

// Cleared by the destructor only while it still points at the form being destroyed.
WaveEditor_Frm* WaveEditorForm = nullptr;

namespace {

constexpr int ScaleHeightPx = 16;
constexpr int ScrollFrameHeightPx = 17;
constexpr int BottomFrameHeightPx = 37;
// Design places of the bottom frame's parts; FitDisplayLabels may widen the frames past these.
constexpr int DisplayFrame2Left = 104, DisplayFrame2Width = 311;
constexpr int DisplayFrame3Width = 239, DisplayFrameWidth = 241;
constexpr int ToolButtonWidth = 24, ToolButtonHeight = 20;
// The smallest height of the wave pictures together that the repaint still draws in.
constexpr int LeastWaveHeightPx = 100;
// The room the layout keeps on each side of the pointer read-out's frame.
constexpr int FrameGapPx = 4;

// What the display labels must show whole: every sample number up to 2^31 - 1,
// its time at the lowest rate (1000 Hz), the highest rate, and the read-out's
// values in each of its forms (a sample, a percentage, decibels at the widest
// reference).
struct WidestTexts {
    // Each list holds texts one group of labels must fit; the width taken is that of the widest.
    std::vector<std::string> Samples, Times, Rates, Bits, Values;
};
WidestTexts DisplayWidestTexts() {
    // With 100 / ln 10 as factor the decibel text is 100 × log10(10 / 32767), about −351.54;
    // −32768 as a percentage of 32767 is just past −100. INT32_MAX samples at 1000 Hz last
    // 2147483.647 seconds.
    const double dbFactor = 100 / std::log(10.0);
    return {.Samples = {NumText(INT32_MAX)},
            .Times = {SecondsToTimeText(static_cast<float>(INT32_MAX / 1000.0))},
            .Rates = {NumText(200000) + "Hz"},
            .Bits = {NumText(16) + "bits"},
            .Values = {Format(-32768, "00000"), Format(-32768 * 100.0 / 32767, "00.00") + "%",
                       Format(dbFactor * std::log(10.0 / 32767), "00.00")}};
}

// The width a label needs for the widest of its texts, and never less than its design width.
int LabelWidthFor(const QLabel* l, int design, const std::vector<std::string>& texts) {
    // Measures each text in the label's font and adds 2: texts 60 and 90 pixels wide give 92, so a
    // design of 92 stays and one of 52 grows to 92.
    int w = 0;
    for (const std::string& t : texts) w = std::max(w, l->fontMetrics().horizontalAdvance(QString::fromStdString(t)));
    return std::max(design, w + 2);
}
// Measures the captions' current texts in l's font, so one caption column fits both of its rows.
int LabelWidthFor(const QLabel* l, int design, std::initializer_list<const QLabel*> captions) {
    std::vector<std::string> texts;
    for (const QLabel* c : captions) texts.push_back(c->text().toStdString());
    return LabelWidthFor(l, design, texts);
}

// Height 14 unless given. Mouse tracking brings moves without a button held; the filled background
// lets the palette's colours show.
QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int w, int h = 14) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, h);
    l->setFont(MakeFont("MS Sans Serif", 8));
    l->setAutoFillBackground(true);
    l->setMouseTracking(true);
    return l;
}

// Colours come as Windows colour values, converted for the Window and WindowText roles.
void SetLabelColours(QLabel* l, int32_t back, int32_t fore) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, WinColorToQColor(back));
    p.setColor(QPalette::WindowText, WinColorToQColor(fore));
    l->setPalette(p);
}

// The faces of the selection and bookmark tool buttons, by button number on bar 1.
using Tool = EditorImages::Tool;
// Indexed by n, the button's place in its bar: number n on bar 1, 10 + n on bar 2.
constexpr Tool FlagFaces[8] = {Tool::Play, Tool::View, Tool::AddBookmark, Tool::EnterValue,
                               Tool::Clear, Tool::ReversePlay, Tool::UTurn, Tool::Stop};
// n is 0 to 9 from the table, or 20 for the stop button, which is numbered 20 on bar 1 and 30 on
// bar 2.
Tool BookmarkFace(int n) {
    constexpr Tool faces[10] = {Tool::Play, Tool::Select, Tool::View, Tool::Edit, Tool::Colour,
                                Tool::Height, Tool::Active, Tool::Delete, Tool::ReversePlay, Tool::UTurn};
    return n == 20 ? Tool::Stop : faces[n];
}

// Tool tip and status text of the tool buttons, in button order (the
// bookmark bar's stop button last).
struct ButtonText {
    const char* Tip;
    const char* Status;
};
// Same order as FlagFaces.
constexpr ButtonText FlagTips[8] = {
    {"Play Selection", "This will play the current selection. (You can use 'Spacebar' key to stop)"},
    {"View", "This will zoom in to view the range of current selection."},
    {"Add to Bookmark", "Use this button to add the current selection to bookmark."},
    {"Enter value", "Use the drop down arrow to adjust the current selection by entering values."},
    {"Clear selection", "This will cancel/clear the current selection."},
    {"Reverse Play Selection",
     "This will reverse play the current selection. (You can use 'Spacebar' key to stop)"},
    {"U-Turn", "This will U-Turn the play direction."},
    {"Stop", "This will stop the currently playing audio."}};
// Slots 0 to 9 match BookmarkFace; slot 10 is the stop button's.
constexpr ButtonText BookmarkTips[11] = {
    {"Play BookMark", "This will play the current bookmark. (You can use 'Spacebar' key to stop)"},
    {"Select Bookmark", "This will select the range of current bookmark."},
    {"View Bookmark", "This will zoom in to view the range of current bookmark."},
    {"Edit Bookmark", "Use this button to edit the current bookmark."},
    {"Change color", "Use this button to change the color of the current bookmark."},
    {"Change height", "Use this to change the height of current bookmark."},
    {"Make active", "Makes this bookmark as 'Active', to adjust with hotkeys while playing."},
    {"Delete Bookmark", "This will delete the current bookmark."},
    {"Reverse Play BookMark", "This will reverse play the current bookmark. (You can use 'Spacebar' key to stop)"},
    {"U-Turn", "This will U-Turn the play direction."},
    {"Stop", "This will stop the currently playing audio."}};

// A tool button's face (kept for its pressed and highlighted looks), tip and status text.
void SetToolFace(PictureBox* b, const QImage& face, const ButtonText& t) {
    // eventFilter treats a widget with a zvFace property as a tool button and restores this face
    // when the pointer leaves; zvStatus keeps the status line text.
    b->setProperty("zvFace", face);
    b->setProperty("zvStatus", QString::fromUtf8(t.Status));
    b->setToolTip(QString::fromUtf8(t.Tip));
    b->SetPicture(face);
}

// Places each button of a chain one pixel right of the one before it.
template <size_t N>
void Chain(const std::array<PictureBox*, N>& buttons, std::initializer_list<int> order) {
    // Only x moves, and the first button keeps its place: first at x 1 and 24 wide puts the next
    // at 26, then 51.
    PictureBox* before = nullptr;
    for (int i : order) {
        PictureBox* b = buttons[static_cast<size_t>(i)];
        if (before) b->move(before->x() + before->width() + 1, b->y());
        before = b;
    }
}

// The two selection-history tips of the display box, each offered at random.
constexpr const char* DisplayTip1 =
    "In the lower right corner display box you can right mouse click to change the display option.";
constexpr const char* DisplayTip2 =
    "In the lower right corner display box you can fine adjust the selection/view by entering values. Just click "
    "on it.";

// A display label describes itself in the status line and now and then
// offers one of the two tips.
void DisplayLabelMouseMove(const char* const texts[4], int Index) {
    // Index 3 is the caption label, whose text is empty. Each move offers the first tip at a
    // chance of 1 in 100 and, only when that draw fails, the second at another 1 in 100.
    ShowStatusText(texts[std::clamp(Index, 0, 3)]);
    if (Random().Rnd() < 0.01) ShowUserGuideTip(DisplayTip1, "", false);
    else if (Random().Rnd() < 0.01) ShowUserGuideTip(DisplayTip2, "", false);
}

} // namespace

// ---- the bookmark editor --------------------------------------------------------------------

namespace {
BookmarkEditorFn& Editor() {
    // A function-local static, built on first use and empty until SetBookmarkEditor installs one.
    static BookmarkEditorFn fn;
    return fn;
}
} // namespace

void SetBookmarkEditor(BookmarkEditorFn fn) { Editor() = std::move(fn); }
bool BookmarkEditorInstalled() { return static_cast<bool>(Editor()); }
// Without an editor nothing is edited and the result is false; with one, the result is the
// editor's answer.
bool EditBookmark(BookmarkInfo& b) { return Editor() && Editor()(b); }

// ---- the hidden form ----------------------------------------------------------------------------

WaveEditor2_Frm::WaveEditor2_Frm() {
    // Holds WaveBak_Pic[1..2], copies of the drawn waves that drag feedback and pencil points
    // restore from; slot 0 is unused.
    setObjectName("WaveEditor2_Frm");
    for (int i = 1; i <= 2; ++i) {
        WaveBak_Pic[i] = new PictureBox(this);
        WaveBak_Pic[i]->setObjectName(QString("WaveBak_Pic%1").arg(i));
        WaveBak_Pic[i]->resize(250, 100);
    }
}

// ---- building ------------------------------------------------------------------------------------

WaveEditor_Frm::WaveEditor_Frm() {
    // The backup form comes before anything reaching its pictures, and Form_Load last, as it
    // arranges and colours the controls built before it.
    setObjectName("WaveEditor_Frm");
    setWindowTitle("New");
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    WaveEditor2 = std::make_unique<WaveEditor2_Frm>();
    BuildControls();
    RegisterCommands();
    resize(800, 500);
    Form_Load();
}

WaveEditor_Frm::~WaveEditor_Frm() {
    if (WaveEditorForm == this) WaveEditorForm = nullptr;
}

void WaveEditor_Frm::PlaceInside(PictureBox* box, QWidget* child, int x, int y) {
    // Offsets are from the box's contents rectangle, inside its border.
    const QRect c = box->contentsRect();
    child->move(c.left() + x, c.top() + y);
}

void WaveEditor_Frm::BuildMarkers(int i) {
    // Gives picture i its markers and pop-ups. The selection start and end shapes, play position
    // shape and mouse line start at x −10, off the picture. The flag square holds 8 buttons and
    // the bookmark square 11; each button starts one width left of its bar, out of sight, until
    // placed.
    PictureBox* pic = Wave_Pic[i];
    SelectStartLine[i] = new VbShape(pic);
    SelectEndLine[i] = new VbShape(pic);
    PlayPosShp[i] = new VbShape(pic);
    for (VbShape* s : {SelectStartLine[i], SelectEndLine[i], PlayPosShp[i]}) s->setGeometry(-10, 0, 1, pic->height());
    MouseLine[i] = new VbLine(pic);
    MouseLine[i]->SetPoints(-10, 0, -10, pic->height());
    MouseLine[i]->hide();

    SelFlagSqrPic[i] = new PictureBox(pic);
    SelFlagSqrPic[i]->setObjectName(QString("SelFlagSqrPic%1").arg(i));
    SelFlagSqrPic[i]->setGeometry(-10, 0, 10, 10);
    SelFlagSqrPic[i]->SetPicture(EditorImages::FlagImage());
    SelFlagSqrPic[i]->OnMouseMove = [this, i](int, int, float, float) { SelFlagSqrPic_MouseMove(i); };
    FlagToolBarPic[i] = new PictureBox(SelFlagSqrPic[i]);
    FlagToolBarPic[i]->setGeometry(0, 0, 2 * ToolButtonWidth + 3, ToolButtonHeight + 2);
    FlagToolBarPic[i]->hide();
    // Bar 2's buttons are numbered 10 higher, so one handler per kind serves both pictures.
    const int base = i == 1 ? 0 : 10;
    for (int n = 0; n <= 7; ++n) {
        auto* b = new PictureBox(FlagToolBarPic[i]);
        b->setObjectName(QString("FlagToolBtnPic%1").arg(base + n));
        b->setGeometry(-ToolButtonWidth, 1, ToolButtonWidth, ToolButtonHeight);
        SetToolFace(b, EditorImages::ToolFace(FlagFaces[n]), FlagTips[n]);
        FlagToolBtnPic[static_cast<size_t>(base + n)] = b;
        const int no = base + n;
        RouteMouse(b, no, &WaveEditor_Frm::FlagToolBtnPic_MouseDown, &WaveEditor_Frm::FlagToolBtnPic_MouseMove,
                   &WaveEditor_Frm::FlagToolBtnPic_MouseUp);
        b->OnClick = [this, no] { FlagToolBtnPic_Click(no); };
        // The filter sees the pointer leave the button, for its normal face.
        b->installEventFilter(this);
    }
    // The design shows the first two buttons; the load event places the others.
    FlagToolBtnPic[static_cast<size_t>(base)]->move(1, 1);
    FlagToolBtnPic[static_cast<size_t>(base + 7)]->move(ToolButtonWidth + 2, 1);
    FlagToolBtnPic[static_cast<size_t>(base + 5)]->hide();
    FlagToolBtnPic[static_cast<size_t>(base + 6)]->hide();

    BookMrkSqrPic[i] = new PictureBox(pic);
    BookMrkSqrPic[i]->setObjectName(QString("BookMrkSqrPic%1").arg(i));
    BookMrkSqrPic[i]->setGeometry(-10, 0, 10, 10);
    BookMrkSqrPic[i]->SetPicture(EditorImages::BookmarkSquareImage());
    BookMrkSqrPic[i]->OnMouseMove = [this, i](int, int, float, float) { BookMrkSqrPic_MouseMove(i); };
    BookMrkSqrPic[i]->hide();
    BmToolBarPic[i] = new PictureBox(BookMrkSqrPic[i]);
    BmToolBarPic[i]->setGeometry(0, 0, 2 * ToolButtonWidth + 3, ToolButtonHeight + 2);
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20}) {
        auto* b = new PictureBox(BmToolBarPic[i]);
        // The stop button is numbered 20 on bar 1 and 30 on bar 2, outside both bars' 0..19, so
        // BmToolBtnPic is indexed up to 30.
        const int no = n == 20 ? (i == 1 ? 20 : 30) : base + n;
        b->setObjectName(QString("BmToolBtnPic%1").arg(no));
        b->setGeometry(-ToolButtonWidth, 1, ToolButtonWidth, ToolButtonHeight);
        SetToolFace(b, EditorImages::ToolFace(BookmarkFace(n)), BookmarkTips[n == 20 ? 10 : n]);
        BmToolBtnPic[static_cast<size_t>(no)] = b;
        RouteMouse(b, no, &WaveEditor_Frm::BmToolBtnPic_MouseDown, &WaveEditor_Frm::BmToolBtnPic_MouseMove,
                   &WaveEditor_Frm::BmToolBtnPic_MouseUp);
        b->OnClick = [this, no] { BmToolBtnPic_Click(no); };
        b->installEventFilter(this);
    }
    // As with the flags, the design shows the first button and stop; Form_Load shows the rest in
    // order.
    BmToolBtnPic[static_cast<size_t>(base)]->move(1, 1);
    BmToolBtnPic[static_cast<size_t>(i == 1 ? 20 : 30)]->move(ToolButtonWidth + 2, 1);
    for (int n : {8, 9}) BmToolBtnPic[static_cast<size_t>(base + n)]->hide();
    BmToolBtnPic[static_cast<size_t>(i == 1 ? 20 : 30)]->hide();
}

void WaveEditor_Frm::BuildControls() {
    for (int i = 1; i <= 2; ++i) {
        Wave_Pic[i] = new PictureBox(this);
        Wave_Pic[i]->setObjectName(QString("Wave_Pic%1").arg(i));
        Wave_Pic[i]->setGeometry(0, 0, 250, 100);
        Wave_Pic[i]->SetMousePointer(vbCrosshair);
        Wave_Pic[i]->setMouseTracking(true);
        Wave_Pic[i]->OnDblClick = [this, i] { Wave_Pic_DblClick(i); };
        Wave_Pic[i]->OnResize = [this, i] { Wave_Pic_Resize(i); };
        // Each picture routes its mouse to the Wave_Pic handlers with its own index.
        RouteMouse(Wave_Pic[i], i, &WaveEditor_Frm::Wave_Pic_MouseDown, &WaveEditor_Frm::Wave_Pic_MouseMove,
                   &WaveEditor_Frm::Wave_Pic_MouseUp);
        Wave_Pic[i]->installEventFilter(this);   // its leaving ends the read-out's hold on it
        BuildMarkers(i);
    }
    // The second picture starts hidden.
    Wave_Pic[2]->hide();

    ScalePic = new PictureBox(this);
    ScalePic->setObjectName("ScalePic");
    ScalePic->SetBorderStyle(1);
    ScalePic->SetFontName("Arial");
    ScalePic->SetFontSize(8.25);
    // The scale reaches 2 pixels past each side of the 250-wide pictures; ForcedFormResize keeps
    // it 4 wider than them.
    ScalePic->setGeometry(-2, 0, 254, ScaleHeightPx);
    ScalePic->setMouseTracking(true);
    ScalePic->OnMouseDown = [this](int b, int s, float x, float y) { ScalePic_MouseDown(b, s, x, y); };
    ScalePic->OnMouseMove = [this](int b, int s, float x, float y) { ScalePic_MouseMove(b, s, x, y); };
    ScalePic->OnMouseUp = [this](int b, int s, float x, float y) { ScalePic_MouseUp(b, s, x, y); };
    ScalePic->installEventFilter(this);

    HScrollFramPic = new PictureBox(this);
    HScrollFramPic->setObjectName("HScrollFramPic");
    HScrollFramPic->SetBorderStyle(1);
    HScrollFramPic->setGeometry(-2, 300, 254, ScrollFrameHeightPx);
    HScrollPic = new PictureBox(HScrollFramPic);
    HScrollPic->setObjectName("HScrollPic");
    HScrollPic->resize(200, 13);
    // The drag icon is the strip's custom pointer; HScrollPic_MouseMove switches to the default
    // pointer off the view span.
    HScrollPic->SetMouseIcon(EditorImages::ScrollDragIcon());
    HScrollPic->SetMousePointer(vbCustom);
    HScrollPic->OnResize = [this] { HScrollPic_Resize(); };
    HScrollPic->OnMouseDown = [this](int b, int s, float x, float y) { HScrollPic_MouseDown(b, s, x, y); };
    HScrollPic->OnMouseMove = [this](int b, int s, float x, float y) { HScrollPic_MouseMove(b, s, x, y); };
    HScrollPic->OnMouseUp = [this](int b, int s, float x, float y) { HScrollPic_MouseUp(b, s, x, y); };
    // ArrowImg[1] ends up at the strip's left and ArrowImg[0] at its right, as
    // HScrollFramPic_Resize places them.
    for (int i = 0; i <= 1; ++i) {
        ArrowImg[i] = new PictureBox(HScrollFramPic);
        ArrowImg[i]->setObjectName(QString("ArrowImg%1").arg(i));
        ArrowImg[i]->resize(22, 13);
        ArrowImg[i]->SetPicture(EditorImages::ArrowImage(i));
        ArrowImg[i]->setMouseTracking(true);
        RouteMouse(ArrowImg[i], i, &WaveEditor_Frm::ArrowImg_MouseDown, &WaveEditor_Frm::ArrowImg_MouseMove,
                   &WaveEditor_Frm::ArrowImg_MouseUp);
    }
    HScrollFramPic->OnResize = [this] { HScrollFramPic_Resize(); };

    BackGroundProcessPic = new PictureBox(this);
    BackGroundProcessPic->setObjectName("BackGroundProcessPic");
    BackGroundProcessPic->hide();

    BuildBottomFrame();

    // Loaded once here; ResetMousePtrIcon picks among them by mode.
    ZoomStartMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::ZoomStart);
    ZoomEndMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::ZoomEnd);
    ZoomInMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::ZoomIn);
    PanMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::Pan);
    SelStartMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::SelStart);
    SelEndMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::SelEnd);
    DrawMouseImg = EditorImages::PointerIcon(EditorImages::Pointer::Draw);

    // The band strip computes one pass per 100 ms tick, read-ahead runs one slice per single shot,
    // scrolling ticks every 600 ms, and the mouse-move wait lasts 70 ms from each StartMoveWait.
    FreqDispTimer = new QTimer(this);
    FreqDispTimer->setInterval(100);
    connect(FreqDispTimer, &QTimer::timeout, this, [this] { FreqDispTimer_Timer(); });
    ReadAheadTimer = new QTimer(this);
    ReadAheadTimer->setSingleShot(true);
    connect(ReadAheadTimer, &QTimer::timeout, this, [this] { ReadAheadSlice(*this); });
    ScrollingTimer = new QTimer(this);
    ScrollingTimer->setInterval(600);
    connect(ScrollingTimer, &QTimer::timeout, this, [this] { ScrollingTimer_Timer(); });
    MouseMoveWaitTimer = new QTimer(this);
    MouseMoveWaitTimer->setInterval(70);
    connect(MouseMoveWaitTimer, &QTimer::timeout, this, [this] { MouseMoveWaitTimer_Timer(); });
    MouseMoveWaitTimer->start();   // on from the start, as the window was designed
}

void WaveEditor_Frm::BuildBottomFrame() {
    Bottom_Frame = new QFrame(this);
    Bottom_Frame->setObjectName("Bottom_Frame");
    Bottom_Frame->setFrameShape(QFrame::StyledPanel);
    Bottom_Frame->setGeometry(0, 300, 800, BottomFrameHeightPx);
    // A move over the frame is the frame's alone, and one over its controls theirs.
    Bottom_Frame->setMouseTracking(true);
    Bottom_Frame->setAttribute(Qt::WA_NoMousePropagation);
    Bottom_Frame->installEventFilter(this);

    MouseToolbar = new QToolBar(Bottom_Frame);
    MouseToolbar->setObjectName("MouseToolbar");
    MouseToolbar->setIconSize(QSize(22, 18));
    MouseToolbar->setMovable(false);
    MouseToolbar->setFloatable(false);
    MouseToolbar->setContentsMargins(0, 0, 0, 0);
    MouseToolbar->setStyleSheet("QToolBar { border: 0px; spacing: 1px; padding: 0px; }");
    MouseToolbar->setGeometry(TwipsToPixels(60), 3, 96, 30);
    // Tool bar keys with their starting images; the same keys drive MouseToolbar_ButtonClick and
    // SetChannelButton.
    const std::pair<const char*, const char*> buttons[3] = {
        {"SelBoth", "SelBothDn"}, {"SelSingle1", "SelLeftUp"}, {"SelSingle2", "SelRightUp"}};
    for (const auto& [key, image] : buttons) {
        QAction* a = MouseToolbar->addAction(ChannelIcon(image), "");
        a->setObjectName(key);
        a->setCheckable(true);
        // The key is copied into a string so the lambda owns it.
        const std::string k = key;
        connect(a, &QAction::triggered, this, [this, k] { MouseToolbar_ButtonClick(k); });
        MouseToolbarButtons[key] = a;
        MouseToolbarKeys.push_back(key);
        // Filtering each button's widget lets moves over it reach MouseToolbar_MouseMove through
        // the filter's branch for children of the tool bar.
        if (QWidget* w = MouseToolbar->widgetForAction(a)) {
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
    }
    MouseToolbar->setMouseTracking(true);
    MouseToolbar->installEventFilter(this);

    auto frame = [&](const char* name, int left, int width) {
        auto* f = new QFrame(Bottom_Frame);
        f->setObjectName(name);
        f->setFrameShape(QFrame::Panel);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(left, 2, width, BottomFrameHeightPx - 4);
        return f;
    };
    // Design places; FitDisplayLabels resizes these frames and ForcedFormResize moves the last
    // two.
    DisplayFrame2 = frame("DisplayFrame2", DisplayFrame2Left, DisplayFrame2Width);
    DisplayFrame3 = frame("DisplayFrame3", 420, DisplayFrame3Width);
    DisplayFrame = frame("DisplayFrame", 660, DisplayFrameWidth);
    for (QWidget* w : {static_cast<QWidget*>(MouseToolbar), static_cast<QWidget*>(DisplayFrame2),
                       static_cast<QWidget*>(DisplayFrame3), static_cast<QWidget*>(DisplayFrame)})
        w->setAttribute(Qt::WA_NoMousePropagation);

    // File labels: duration and samples on the left, rate and bits on the right.
    DisplayDurTimLbl[0] = MakeLabel(DisplayFrame2, "Duration:", 3, 2, 52);
    DisplayDurTimLbl[1] = MakeLabel(DisplayFrame2, "", 56, 2, 92);
    DisplayDurSmpLbl[0] = MakeLabel(DisplayFrame2, "Samples:", 3, 17, 52);
    DisplayDurSmpLbl[1] = MakeLabel(DisplayFrame2, "", 56, 17, 92);
    DisplayFmtSmpLbl[0] = MakeLabel(DisplayFrame2, "Sampling Rate:", 150, 2, 88);
    DisplayFmtSmpLbl[1] = MakeLabel(DisplayFrame2, "", 239, 2, 68);
    DisplayFmtBitsLbl[0] = MakeLabel(DisplayFrame2, "Format Bits:", 150, 17, 88);
    DisplayFmtBitsLbl[1] = MakeLabel(DisplayFrame2, "", 239, 17, 68);
    // Kinds 3 to 6 follow the LabelMouseEvent tables; index 0 is a caption, 1 its value.
    const std::pair<std::array<QLabel*, 2>*, int> fileLabels[4] = {
        {&DisplayDurSmpLbl, 3}, {&DisplayDurTimLbl, 4}, {&DisplayFmtBitsLbl, 5}, {&DisplayFmtSmpLbl, 6}};
    for (const auto& [labels, kind] : fileLabels)
        for (int i = 0; i <= 1; ++i) WatchLabel((*labels)[static_cast<size_t>(i)], kind, i);
    DisplayDurTimLbl[1]->setToolTip("h:m:s");
    DisplayDurSmpLbl[1]->setToolTip("Total no. of Samples");
    DisplayFmtBitsLbl[1]->setToolTip("Bits");
    DisplayFmtSmpLbl[1]->setToolTip("Hz");

    // Pointer read-out: time and sample height, sample number and mouse position.
    const char* posCaptions[5] = {"", "Time:", "Sample ht.:", "Sample no.", "Mouse at.:"};
    for (int i = 1; i <= 4; ++i) {
        const int x = i % 2 == 1 ? 3 : 119, y = i <= 2 ? 2 : 17;
        DisplayPos2Lbl[i] = MakeLabel(DisplayFrame3, posCaptions[i], x, y, 64);
        DisplayPosLbl[i] = MakeLabel(DisplayFrame3, "", x + 64, y, 50);
        WatchLabel(DisplayPosLbl[i], 7, i);
    }

    // View and selection: caption, From, To, Total.
    SelectLbl[3] = MakeLabel(DisplayFrame, "Selection:", 3, 2, 54);
    ViewLbl[3] = MakeLabel(DisplayFrame, "View:", 3, 17, 54);
    // Slot 3 is the caption; 1 and 2 are From and To, and 0, Total, comes last in the row.
    const int cols[3] = {179, 58, 118};   // Total, From, To
    for (int i = 0; i <= 2; ++i) {
        SelectLbl[i] = MakeLabel(DisplayFrame, "", cols[i], 2, 59);
        ViewLbl[i] = MakeLabel(DisplayFrame, "", cols[i], 17, 59);
        SelectLbl[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ViewLbl[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The captions are watched too; their status text is empty.
    for (int i = 0; i <= 3; ++i) {
        WatchLabel(SelectLbl[i], 1, i);
        WatchLabel(ViewLbl[i], 2, i);
    }
    FitDisplayLabels();
}

// The labels of the three display frames in columns as wide as their widest
// text needs (at least as the design has them), so that every number shows
// whole in whatever font the labels got; the frames take the columns' width.
void WaveEditor_Frm::FitDisplayLabels() {
    const WidestTexts widest = DisplayWidestTexts();
    std::vector<std::string> numbers = widest.Samples;
    numbers.insert(numbers.end(), widest.Times.begin(), widest.Times.end());
    // Rows take the font's height, at least 14, with one pixel between the two rows.
    const int rowH = std::max(14, SelectLbl[0]->fontMetrics().height());
    const int top1 = 2, top2 = top1 + rowH + 1;
    auto place = [&](QLabel* l, int x, int y, int w) { l->setGeometry(x, y, w, rowH); };
    // One column pair per label pair: captions at x, values right after.
    auto pair = [&](int x, const std::array<QLabel*, 2>& upper, const std::array<QLabel*, 2>& lower, int capDesign,
                    int valDesign, const std::vector<std::string>& values) {
        // Captions share one width and values another, and the pair returns its right edge. With
        // design widths the first frame comes out as designed: 3 + 52 + 1 + 92 = 148, the second
        // pair from 150 with values at 150 + 88 + 1 = 239 ending at 307, and the frame 311 wide.
        const int cap = LabelWidthFor(upper[0], capDesign, {upper[0], lower[0]});
        const int val = LabelWidthFor(upper[1], valDesign, values);
        place(upper[0], x, top1, cap);
        place(lower[0], x, top2, cap);
        place(upper[1], x + cap + 1, top1, val);
        place(lower[1], x + cap + 1, top2, val);
        return x + cap + 1 + val;
    };
    // Duration and sample count both take the widest of the sample-number and time texts.
    int right = pair(3, DisplayDurTimLbl, DisplayDurSmpLbl, 52, 92, numbers);
    std::vector<std::string> formats = widest.Rates;
    formats.insert(formats.end(), widest.Bits.begin(), widest.Bits.end());
    right = pair(right + 2, DisplayFmtSmpLbl, DisplayFmtBitsLbl, 88, 68, formats);
    const int frameH = top2 + rowH + 2;
    DisplayFrame2->resize(right + 4, frameH);

    right = pair(3, {DisplayPos2Lbl[1], DisplayPosLbl[1]}, {DisplayPos2Lbl[3], DisplayPosLbl[3]}, 64, 50, numbers);
    right = pair(right + 2, {DisplayPos2Lbl[2], DisplayPosLbl[2]}, {DisplayPos2Lbl[4], DisplayPosLbl[4]}, 64, 50,
                 widest.Values);
    DisplayFrame3->resize(right + 6, frameH);

    // Selection and view share one width per column. With design widths From starts at 3 + 54 + 1
    // = 58, To at 118, Total at 179 after a 2-pixel gap, and the frame ends 241 wide, the design's
    // own positions.
    const int cap = LabelWidthFor(SelectLbl[3], 54, {SelectLbl[3], ViewLbl[3]});
    const int val = LabelWidthFor(SelectLbl[0], 59, numbers);
    place(SelectLbl[3], 3, top1, cap);
    place(ViewLbl[3], 3, top2, cap);
    int x = 3 + cap + 1;
    for (int i : {1, 2, 0}) {   // From, To, Total
        place(SelectLbl[static_cast<size_t>(i)], x, top1, val);
        place(ViewLbl[static_cast<size_t>(i)], x, top2, val);
        x += val + (i == 2 ? 2 : 1);
    }
    DisplayFrame->resize(x - 1 + 3, frameH);
    // The bottom frame never drops below its 37-pixel design height and fits the rows plus 4.
    Bottom_Frame->resize(Bottom_Frame->width(), std::max(BottomFrameHeightPx, frameH + 4));
}

QSize WaveEditor_Frm::MinimumLayoutSize() const {
    // Width fits the three frames side by side with their gaps and 45 twips at the right; height
    // fits the scale, 100 pixels of waves, the scroll strip and the bottom frame, less the 5
    // pixels the strip overlaps the frame.
    const int w = DisplayFrame2->x() + DisplayFrame2->width() + FrameGapPx + DisplayFrame3->width() + FrameGapPx +
                  DisplayFrame->width() + TwipsToPixels(45);
    const int h = ScalePic->height() + LeastWaveHeightPx + HScrollFramPic->height() + Bottom_Frame->height() - 5;
    return {w, h};
}

// ---- load, layout and activation ---------------------------------------------------------------

void WaveEditor_Frm::Form_Load() {
    Bottom_Frame->move(0, Bottom_Frame->y());
    MouseToolbar->move(TwipsToPixels(60), MouseToolbar->y());
    for (int i = 1; i <= 2; ++i) {
        BmToolBarPic[i]->hide();
        BookMrkSqrPic[i]->resize(10, 10);
    }
    // Selection tool bars.
    for (int base : {0, 10}) {
        FlagToolBtnPic[static_cast<size_t>(base + 5)]->show();
        FlagToolBtnPic[static_cast<size_t>(base + 6)]->show();
        Chain(FlagToolBtnPic, {base + 7, base + 5, base + 6, base + 1, base + 2, base + 3, base + 4});
        FlagToolBarPic[base == 0 ? 1 : 2]->resize(8 * FlagToolBtnPic[1]->width() + 9, FlagToolBarPic[1]->height());
    }
    // Bookmark tool bars.
    for (int i = 1; i <= 2; ++i) {
        const int base = i == 1 ? 0 : 10, stop = i == 1 ? 20 : 30;
        for (int n : {base + 8, base + 9, stop}) BmToolBtnPic[static_cast<size_t>(n)]->show();
        Chain(BmToolBtnPic, {base, stop, base + 8, base + 9, base + 1, base + 2, base + 3, base + 4, base + 5,
                             base + 6, base + 7});
        BmToolBarPic[i]->resize(11 * FlagToolBtnPic[1]->width() + 12, BmToolBarPic[1]->height());
    }
    // Both flag bars start folded to 10 by 10 squares.
    FlagHoverOn = false;
    for (int i = 1; i <= 2; ++i) {
        FlagToolBarPic[i]->hide();
        SelFlagSqrPic[i]->resize(10, 10);
    }
    WriteSetting("General", "TwipsX", NumText(TwipsPerPixelX()));
    WriteSetting("General", "TwipsY", NumText(TwipsPerPixelY()));
    for (int i = 1; i <= 2; ++i) {
        Wave_Pic[i]->move(0, Wave_Pic[i]->y());
        Wave_Pic[i]->SetForeColor(SchemeColors[11]);
    }
    Wave_Pic[1]->move(0, 0);
    for (int i = 1; i <= 2; ++i) {
        // Markers and mouse lines start at the picture's top.
        MouseLine[i]->SetPoints(MouseLine[i]->X1(), 0, MouseLine[i]->X2(), MouseLine[i]->Y2());
        PlayPosShp[i]->move(-2, 0);
        SelectStartLine[i]->setGeometry(SelectStartLine[i]->x(), 0, 1, SelectStartLine[i]->height());
        SelectEndLine[i]->setGeometry(SelectEndLine[i]->x(), 0, 1, SelectEndLine[i]->height());
    }
    HScrollFramPic->move(-2, HScrollFramPic->y());
    SetObjectColors();
}

void WaveEditor_Frm::ForcedFormResize() {
    // Does nothing while the form, its window or the main form is minimized. The pictures and
    // their backups take the form's width, never under 250, so a restore from the backups covers
    // the whole picture.
    if (isMinimized() || (window() && window()->isMinimized())) return;
    if (MotherForm && MotherForm->isMinimized()) return;
    const int innerW = width(), innerH = height();
    const int W = std::max(innerW, 250);
    for (int i = 1; i <= 2; ++i) {
        Wave_Pic[i]->resize(W, Wave_Pic[i]->height());
        WaveEditor2->WaveBak_Pic[i]->resize(W, WaveEditor2->WaveBak_Pic[i]->height());
    }
    ScalePic->resize(W + 4, ScalePic->height());
    // The scroll strip sits above the bottom frame, overlapping it by 5 pixels, and like the scale
    // reaches 2 pixels past each side.
    HScrollFramPic->setGeometry(-2, innerH - Bottom_Frame->height() + 5 - HScrollFramPic->height(), innerW + 4,
                                HScrollFramPic->height());
    Bottom_Frame->setGeometry(0, innerH - Bottom_Frame->height(), innerW, Bottom_Frame->height());
    // Inside the frame, in twips.
    const int twips = TwipsPerPixelX();
    const int right2 = (DisplayFrame2->x() + DisplayFrame2->width()) * twips;
    int L = CLng(double(Bottom_Frame->width()) * twips - double(DisplayFrame->width()) * twips - 45);
    if (right2 > L) L = right2;
    DisplayFrame->move(TwipsToPixels(L), DisplayFrame->y());
    DisplayFrame3->move(TwipsToPixels((right2 + L) / 2.0 - DisplayFrame3->width() * twips / 2.0), DisplayFrame3->y());
    // Narrower than the frames need (only while the main window is not
    // shown at its smallest), the read-out keeps to the file labels' right.
    DisplayFrame3->move(std::max(DisplayFrame3->x(), DisplayFrame2->x() + DisplayFrame2->width() + FrameGapPx),
                        DisplayFrame3->y());
    update();
    RefreshWaveView(*this);
    if (MotherForm) MotherForm->QueueMinimumSize();
}

void WaveEditor_Frm::HScrollFramPic_Resize() {
    // Left arrow at the start, the strip between and the right arrow after it: an 800-pixel inside
    // with 22-pixel arrows gives a 756-pixel strip and the right arrow at 778.
    PlaceInside(HScrollFramPic, ArrowImg[1], 0, 0);
    HScrollPic->resize(CLng(HScrollFramPic->ScaleWidth()) - ArrowImg[1]->width() - ArrowImg[0]->width(),
                       HScrollPic->height());
    PlaceInside(HScrollFramPic, HScrollPic, ArrowImg[1]->width(), 0);
    PlaceInside(HScrollFramPic, ArrowImg[0], ArrowImg[1]->width() + HScrollPic->width(), 0);
}

void WaveEditor_Frm::HScrollPic_Resize() {
    PlaceInside(HScrollFramPic, ArrowImg[0], CLng(HScrollPic->ScaleWidth()) - ArrowImg[0]->width(), 0);
}

void WaveEditor_Frm::Form_Activate() {
    // With no file displayed activation changes nothing; else the displayed file becomes
    // CurrentFile and the menus follow it.
    if (DisplayedFileNo() == 0) return;
    CurrentFile = DisplayedFileNo();
    MainMenuSetAllForThisWindow();
}

bool WaveEditor_Frm::event(QEvent* e) {
    // Activation is handled before the base class sees the event.
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(e);
}

void WaveEditor_Frm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ForcedFormResize();
}

void WaveEditor_Frm::SetCaption(const QString& caption) { setWindowTitle(caption); }

// ---- menu and tool state -----------------------------------------------------------------------

void WaveEditor_Frm::MainMenuSetAllForThisWindow() {
    // Undo, format, channel, draw and play menus all follow the drawn file; without one none
    // change.
    FileRecord* r = DrawnFile();
    if (!r) return;
    r->FileMemo->UndoInfoUpdateMenu();
    FormatMenuUpdate();
    MainMenuSetForSelSingleOrBothChan();
    MainMenuSetForDraw();
    MainMenuSetForPlay();
}

void WaveEditor_Frm::MainMenuSetForDraw() {
    FileRecord* r = DrawnFile();
    if (!r) return;
    // Exactly one of the two pencil commands is enabled at a time.
    const bool drawing = StateOf(*r).SelectMouseMode == SelectMouseMode::Pencil;
    Commands().SetEnabled("Draw with Pencil", !drawing);
    Commands().SetEnabled("Draw Done", drawing);
}

void WaveEditor_Frm::MainMenuSetForPlay() {
    FileRecord* r = DrawnFile();
    // Play commands stay on with no file displayed; with one, only once PlayFrom is set. A
    // displayed file with no drawn record turns them off.
    const bool on = DisplayedFileNo() == 0 || (r && r->View.PlayFrom != 0);
    for (const char* name : {"Play Replay", "Play Replay Reverse", "Play Pause", "Play Stop", "Play U - Turn"})
        Commands().SetEnabled(name, on);
}

void WaveEditor_Frm::ClearSelectionSub() {
    // Ends a press and its move wait.
    MouseButtonDown = false;
    MouseMoveWait = false;
}

void WaveEditor_Frm::ShowFormatOnStatusBar() {
    FileRecord* r = DrawnFile();
    if (!r) return;
    DisplayFmtSmpLbl[1]->setText(QString::fromStdString(NumText(r->FileMemo->WavFmtFreq) + "Hz"));
    DisplayFmtBitsLbl[1]->setText(QString::fromStdString(NumText(r->FileMemo->WavFmtBits) + "bits"));
}

void WaveEditor_Frm::ResetMousePtrIcon() {
    // Sets the wave pointer, the mouse line's colour slot (7 or 8) and whether the line follows
    // the pointer, which PointerReadOut reads through MouseIconFlag. View tools and the pencil get
    // their own pointers and no line, and keep the line's colour; the pencil and the stages
    // waiting for a start or end point offer a tip at a chance of 1 in 20. IconModeOf's result is
    // stored so PointerReadOut rebuilds only on change.
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewState& vs = StateOf(*r);
    auto pointer = [&](const QCursor* icon) {
        for (int i = 1; i <= 2; ++i) {
            if (icon) {
                Wave_Pic[i]->SetMouseIcon(*icon);
                Wave_Pic[i]->SetMousePointer(vbCustom);
            } else {
                Wave_Pic[i]->SetMousePointer(vbCrosshair);
            }
        }
    };
    auto lines = [&](int slot) {
        for (int i = 1; i <= 2; ++i) MouseLine[i]->SetBorderColor(SchemeColors[static_cast<size_t>(slot)]);
    };
    const char* tip = nullptr;
    bool follow = true;
    switch (vs.MouseToolMode) {
    case MouseToolMode::ZoomSelect: pointer(&ZoomStartMouseImg); follow = false; break;
    case MouseToolMode::ZoomSelectEnd: pointer(&ZoomEndMouseImg); follow = false; break;
    case MouseToolMode::ZoomInOut: pointer(&ZoomInMouseImg); follow = false; break;
    case MouseToolMode::Pan: pointer(&PanMouseImg); follow = false; break;
    case MouseToolMode::None:
        switch (vs.SelectMouseMode) {
        case SelectMouseMode::FirstPoint: pointer(nullptr); lines(8); break;
        case SelectMouseMode::NextSetsStart:
            pointer(&SelStartMouseImg);
            lines(7);
            tip = "This mouse pointer can be canceled with Esc - key if required";
            break;
        case SelectMouseMode::NextSetsEnd:
            pointer(&SelEndMouseImg);
            lines(8);
            tip = "This mouse pointer can be canceled with \"Esc\" key if required";
            break;
        case SelectMouseMode::Pencil:
            pointer(&DrawMouseImg);
            follow = false;
            tip = "You can cancel drawing mode with Esc - key if needed.";
            break;
        default: pointer(nullptr); lines(7); break;
        }
        break;
    default: pointer(nullptr); lines(7); break;
    }
    vs.MouseIconFlag = follow;
    if (tip && Random().Rnd() < 0.05) ShowUserGuideTip(tip, "", false);
    vs.IconMouseMode = IconModeOf(vs);
}

void WaveEditor_Frm::SetChannelButton(const std::string& key, bool enabled, bool pressed, const char* image) {
    // A key with no action does nothing; a null image keeps the present icon.
    QAction* a = MouseToolbarButtons[key];
    if (!a) return;
    a->setEnabled(enabled);
    a->setChecked(pressed);
    if (image) a->setIcon(ChannelIcon(image));
}

const QIcon& WaveEditor_Frm::ChannelIcon(const char* image) {
    // Each image's icon is made on first use and kept; later calls return the kept one.
    QIcon& icon = ChannelIcons[image];
    if (icon.isNull()) icon = QIcon(QPixmap::fromImage(EditorImages::ChannelButtonImage(image)));
    return icon;
}

void WaveEditor_Frm::MainMenuSetForSelSingleOrBothChan() {
    FileRecord* r = DrawnFile();
    if (!r) return;
    const int32_t channels = r->FileMemo->WavFmtChannel;
    const char* menus[3] = {"Edit_SelectChannel_Mnu0", "Edit_SelectChannel_Mnu1", "Edit_SelectChannel_Mnu2"};
    // A mono file disables all three buttons and the channel menus, showing the both-channels
    // button as pressed.
    if (channels == 1) {
        SetChannelButton("SelBoth", false, true, nullptr);
        SetChannelButton("SelSingle1", false, false, nullptr);
        SetChannelButton("SelSingle2", false, false, nullptr);
        for (const char* m : menus) Commands().SetEnabled(m, false);
        return;
    }
    // Files with other channel counts leave the buttons and menus as they were.
    if (channels != 2) return;
    for (const char* m : menus) Commands().SetEnabled(m, true);
    const ViewInfo& v = r->View;
    if (v.SelBothChannels) {
        SetChannelButton("SelBoth", true, true, "SelBothDn");
        SetChannelButton("SelSingle1", true, false, "SelLeftUp");
        SetChannelButton("SelSingle2", true, false, "SelRightUp");
        Commands().SetChecked(menus[0], true);
        Commands().SetChecked(menus[1], false);
        Commands().SetChecked(menus[2], false);
        return;
    }
    // One channel: the pressed button gets its Dn image, the other its Up, and the menu checks
    // follow.
    SetChannelButton("SelBoth", true, false, "SelBothUp");
    const bool left = v.SelChannel == 1;
    SetChannelButton("SelSingle1", true, left, left ? "SelLeftDn" : "SelLeftUp");
    SetChannelButton("SelSingle2", true, !left, left ? "SelRightUp" : "SelRightDn");
    Commands().SetChecked(menus[1], left);
    Commands().SetChecked(menus[2], !left);
    Commands().SetChecked(menus[0], false);
}

// ---- colours -------------------------------------------------------------------------------------

void WaveEditor_Frm::SetObjectColors() {
    // Colour slots: 4 wave and view-label background, 5 selection-label background, 9 boundary
    // lines, 10 play position, 11 and 12 display-label text and background, 13 and 14 scale text
    // and background, 15 scroll strip. Setting colours also calls PlainSelecting on the drawn
    // file's state and rebuilds the pointer.
    for (int i = 1; i <= 2; ++i) Wave_Pic[i]->SetBackColor(SchemeColors[4]);
    if (FileRecord* r = DrawnFile()) {
        StateOf(*r).PlainSelecting();
        ResetMousePtrIcon();
    }
    HScrollPic->SetBackColor(SchemeColors[15]);
    ScalePic->SetBackColor(SchemeColors[14]);
    ScalePic->SetForeColor(SchemeColors[13]);
    for (int i = 1; i <= 2; ++i) PlayPosShp[i]->SetBorderColor(SchemeColors[10]);
    for (int i = 0; i <= 3; ++i) {
        SetLabelColours(SelectLbl[i], SchemeColors[5], SchemeColors[1]);
        SetLabelColours(ViewLbl[i], SchemeColors[4], SchemeColors[1]);
    }
    for (int i = 1; i <= 2; ++i) {
        SelectStartLine[i]->SetBorderColor(SchemeColors[9]);
        SelectEndLine[i]->SetBorderColor(SchemeColors[9]);
    }
    for (int i = 0; i <= 1; ++i)
        for (QLabel* l : {DisplayFmtSmpLbl[i], DisplayFmtBitsLbl[i], DisplayDurTimLbl[i], DisplayDurSmpLbl[i]})
            SetLabelColours(l, SchemeColors[12], SchemeColors[11]);
    for (int i = 1; i <= 4; ++i) {
        SetLabelColours(DisplayPosLbl[i], SchemeColors[12], SchemeColors[11]);
        SetLabelColours(DisplayPos2Lbl[i], SchemeColors[12], SchemeColors[11]);
    }
}

// ---- small handlers ----------------------------------------------------------------------------

void WaveEditor_Frm::Form_MouseMove() { ShowStatusText(""); }

void WaveEditor_Frm::mouseMoveEvent(QMouseEvent* e) {
    Form_MouseMove();
    QWidget::mouseMoveEvent(e);
}

void WaveEditor_Frm::MouseMoveWaitTimer_Timer() {
    // The timer stops too, so the next wait starts only from StartMoveWait.
    MouseMoveWait = false;
    MouseMoveWaitTimer->stop();
}

void WaveEditor_Frm::Wave_Pic_DblClick(int Index) {
    // Selects the whole file on the clicked picture's channel through the box's SelectAllSub: only
    // in the Select and FirstPoint stages with no view tool on, and never after a right press.
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    if (vs.MouseToolMode != MouseToolMode::None || vs.LastMouseButton == vbRightButton) return;
    if (vs.SelectMouseMode != SelectMouseMode::Select && vs.SelectMouseMode != SelectMouseMode::FirstPoint) return;
    v.SelChannel = static_cast<int16_t>(Index);
    if (KvWavBoxClass* box = WavBoxOf(DisplayedFileNo())) box->SelectAllSub();
}

void WaveEditor_Frm::MouseToolbar_ButtonClick(const std::string& key) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewInfo& v = r->View;
    if (key == "SelBoth") {
        v.SelBothChannels = true;
    } else if (key == "SelSingle1" || key == "SelSingle2") {
        v.SelBothChannels = false;
        v.SelChannel = key == "SelSingle1" ? 1 : 2;
    } else {
        // Other keys change nothing.
        return;
    }
    MainMenuSetForSelSingleOrBothChan();
    RefreshWaveView(*this);
}

void WaveEditor_Frm::MouseToolbar_MouseMove(float X) {
    // X is in tool bar coordinates; the button whose span holds it sets the status line, and a
    // point between buttons leaves the line as it is.
    std::string hit;
    for (const std::string& key : MouseToolbarKeys) {
        QWidget* w = MouseToolbar->widgetForAction(MouseToolbarButtons[key]);
        if (w && w->x() <= X && X < w->x() + w->width()) hit = key;
    }
    if (hit == "SelBoth") ShowStatusText("Click/ON this to select both channels.");
    else if (hit == "SelSingle1") ShowStatusText("Click/ON this to select Left channel only.");
    else if (hit == "SelSingle2") ShowStatusText("Click/ON this to select Right channel only.");
}

void WaveEditor_Frm::RouteMouse(PictureBox* pic, int index, IndexedMouse down, IndexedMouse move, IndexedMouse up) {
    // Each lambda carries index, so one member handles every picture or button of a group.
    pic->OnMouseDown = [this, index, down](int b, int s, float x, float y) { (this->*down)(index, b, s, x, y); };
    pic->OnMouseMove = [this, index, move](int b, int s, float x, float y) { (this->*move)(index, b, s, x, y); };
    pic->OnMouseUp = [this, index, up](int b, int s, float x, float y) { (this->*up)(index, b, s, x, y); };
}

void WaveEditor_Frm::WatchLabel(QLabel* l, int kind, int index) {
    // eventFilter reads zvLabel; a widget without it reads as 0 and counts as no label.
    l->setProperty("zvLabel", kind);
    l->setProperty("zvIndex", index);
    l->setMouseTracking(true);
    l->installEventFilter(this);
}

void WaveEditor_Frm::LabelMouseEvent(int kind, int index, QMouseEvent* e, QEvent::Type type) {
    using MoveFn = void (WaveEditor_Frm::*)(int);
    using DownFn = void (WaveEditor_Frm::*)(int, int);
    // By kind: 1 SelectLbl, 2 ViewLbl, 3 DisplayDurSmpLbl, 4 DisplayDurTimLbl,
    // 5 DisplayFmtBitsLbl, 6 DisplayFmtSmpLbl, 7 DisplayPosLbl.
    static const MoveFn moves[8] = {nullptr,
                                    &WaveEditor_Frm::SelectLbl_MouseMove,
                                    &WaveEditor_Frm::ViewLbl_MouseMove,
                                    &WaveEditor_Frm::DisplayDurSmpLbl_MouseMove,
                                    &WaveEditor_Frm::DisplayDurTimLbl_MouseMove,
                                    &WaveEditor_Frm::DisplayFmtBitsLbl_MouseMove,
                                    &WaveEditor_Frm::DisplayFmtSmpLbl_MouseMove,
                                    &WaveEditor_Frm::DisplayPosLbl_MouseMove};
    static const DownFn downs[8] = {nullptr,
                                    &WaveEditor_Frm::SelectLbl_MouseDown,
                                    &WaveEditor_Frm::ViewLbl_MouseDown,
                                    &WaveEditor_Frm::DisplayDurSmpLbl_MouseDown,
                                    &WaveEditor_Frm::DisplayDurTimLbl_MouseDown,
                                    &WaveEditor_Frm::DisplayFmtBitsLbl_MouseDown,
                                    &WaveEditor_Frm::DisplayFmtSmpLbl_MouseDown,
                                    &WaveEditor_Frm::DisplayPosLbl_MouseDown};
    // Kinds outside 1..7 are ignored, as slot 0 of both tables is unused. Moves go to the kind's
    // move handler, presses to its down handler with the button's VB code, and a left release
    // counts as a click only on selection and view labels.
    if (kind < 1 || kind > 7) return;
    if (type == QEvent::MouseMove) {
        (this->*moves[kind])(index);
    } else if (type == QEvent::MouseButtonPress) {
        (this->*downs[kind])(index, VbButtonOf(e->button()));
    } else if (type == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        // A click of the display box's numbers opens the value to type.
        if (kind == 1) SelectLbl_Click(index);
        else if (kind == 2) ViewLbl_Click(index);
    }
}

bool WaveEditor_Frm::eventFilter(QObject* o, QEvent* e) {
    const QEvent::Type type = e->type();
    // Leaving a widget drops it as the read-out picture, so RefreshPointerReadOut then blanks the
    // labels; a tool button also gets its normal face and a move at (−1, −1), outside it.
    if (type == QEvent::Leave) {
        if (o == ReadOutPic) ReadOutPic = nullptr;
        // A tool button shows its normal face again when the pointer leaves it.
        if (auto* b = qobject_cast<PictureBox*>(o); b && b->property("zvFace").isValid()) {
            ShowToolButtonLook(b, 0);
            // Moves stop at the edge: leaving is the pointer outside the button.
            BookmarkToolBtnMouseMove(b, -1, -1);
        }
        return QWidget::eventFilter(o, e);
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(o, e);
    auto* me = static_cast<QMouseEvent*>(e);
    // Labels keep their events: the filter returns false after handling them.
    if (const int kind = o->property("zvLabel").toInt(); kind != 0) {
        LabelMouseEvent(kind, o->property("zvIndex").toInt(), me, type);
        return false;
    }
    if (type != QEvent::MouseMove) return QWidget::eventFilter(o, e);
    if (o == Bottom_Frame) {
        Bottom_Frame_MouseMove();
    } else if (o == MouseToolbar || o->parent() == MouseToolbar) {
        auto* w = static_cast<QWidget*>(o);
        // A tool bar button's position is added so X is in tool bar coordinates.
        MouseToolbar_MouseMove(static_cast<float>(w == MouseToolbar ? me->position().x()
                                                                   : w->x() + me->position().x()));
    }
    return QWidget::eventFilter(o, e);
}

// ---- display box labels --------------------------------------------------------------------------

void WaveEditor_Frm::ShowDisplayMenu(int target) {
    // Targets 0 to 2 are the selection's Total, From and To, 3 to 5 the view's; the menu's items
    // read DisplayBoxMenuTarget.
    DisplayBoxMenuTarget = target;
    PopupCommands({"DisplayToggleMnu0", "DisplayToggleMnu1", "-", "DisplayEnterValMnu"});
}

void WaveEditor_Frm::SelectLbl_MouseDown(int Index, int Button) {
    // Only the value labels open the menu, not the caption at index 3.
    if (Button == vbRightButton && Index >= 0 && Index <= 2) ShowDisplayMenu(Index);
}

void WaveEditor_Frm::ViewLbl_MouseDown(int Index, int Button) {
    if (Button == vbRightButton && Index >= 0 && Index <= 2) ShowDisplayMenu(Index + 3);
}

void WaveEditor_Frm::SelectLbl_MouseMove(int Index) {
    // Texts by label index: 0 Total, 1 From, 2 To, 3 the caption.
    static const char* const texts[4] = {"Selection Total. Click to edit. Right click for menu.",
                                         "Selection From. Click to edit. Right click for menu.",
                                         "Selection To. Click to edit. Right click for menu.", ""};
    DisplayLabelMouseMove(texts, Index);
}

void WaveEditor_Frm::ViewLbl_MouseMove(int Index) {
    static const char* const texts[4] = {"View Total. Click to edit. Right click for menu.",
                                         "View From. Click to edit. Right click for menu.",
                                         "View To. Click to edit. Right click for menu.", ""};
    DisplayLabelMouseMove(texts, Index);
}

// ---- scroll scale ----------------------------------------------------------------------------------

void WaveEditor_Frm::HScrollPic_MouseDown(int, int, float X, float) {
    // ScrollViewPixels[1] and [2] bound the view's span on the strip. A press left of it pages
    // back one view length and right of it forward, summed in 64 bits and held in the int32 range:
    // start 5000 with length 1000 goes to 4000 or 6000. A press on the span starts a drag from x,
    // kept in [0].
    ScrollDragging = false;
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewInfo& v = r->View;
    if (X < Paint.ScrollViewPixels[1]) {
        v.ViewStart = static_cast<int32_t>(std::max<int64_t>(int64_t(v.ViewStart) - v.ViewLength, INT32_MIN));
        RefreshWaveView(*this);
    } else if (X > Paint.ScrollViewPixels[2]) {
        v.ViewStart = static_cast<int32_t>(std::min<int64_t>(int64_t(v.ViewStart) + v.ViewLength, INT32_MAX));
        RefreshWaveView(*this);
    } else {
        ScrollDragging = true;
        Paint.ScrollViewPixels[0] = CLngClamp(X);
    }
}

void WaveEditor_Frm::HScrollPic_MouseMove(int, int, float X, float) {
    // Over the span the pointer is the drag icon, elsewhere the default one, each with its own
    // status hint. The mouse lines hide since the pointer is off the waves.
    if (Paint.ScrollViewPixels[1] <= X && X <= Paint.ScrollViewPixels[2]) {
        HScrollPic->SetMousePointer(vbCustom);
        ShowStatusText("View/selection range shown here, Hold and drag to drag view");
    } else {
        HScrollPic->SetMousePointer(vbDefault);
        ShowStatusText("View/selection range shown here, Click here to shift view");
    }
    MouseLine[1]->hide();
    MouseLine[2]->hide();
    if (!ScrollDragging) return;
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewInfo& v = r->View;
    const int32_t N = r->FileMemo->WavWaveINos;
    // Pixels scale by N over the strip's width: 100000 samples on 500 pixels make a 10-pixel move
    // 2000 samples. A view at 1 goes no further left and one reaching N no further right; [0] then
    // takes x so the next move measures from here.
    const int32_t d = CLngClamp((X - Paint.ScrollViewPixels[0]) * (double(N) / HScrollPic->ScaleWidth()));
    const int64_t s = int64_t(v.ViewStart) + d;
    if (v.ViewStart == 1 && s < v.ViewStart) return;
    if (int64_t(v.ViewStart) + v.ViewLength >= N && s > v.ViewStart) return;
    v.ViewStart = static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
    Paint.ScrollViewPixels[0] = CLngClamp(X);
    RefreshWaveView(*this);
}

void WaveEditor_Frm::HScrollPic_MouseUp(int, int, float, float) { ScrollDragging = false; }

// ---- flags and squares -------------------------------------------------------------------------

void WaveEditor_Frm::SelFlagSqrPic_MouseMove(int Index) {
    // Unfolds the flag into its full tool bar. If the bar would pass the form's right edge, both
    // flags' left edges are saved and this one is moved in; the next wave move, in PointerReadOut,
    // moves them back.
    if (Index < 1 || Index > 2) return;
    MouseLine[1]->hide();
    MouseLine[2]->hide();
    FlagHoverOn = true;
    UpdateToolButtonStates();
    PictureBox* flag = SelFlagSqrPic[Index];
    FlagToolBarPic[Index]->move(0, 0);
    FlagToolBarPic[Index]->show();
    flag->resize(FlagToolBarPic[1]->size());
    flag->raise();
    const int w = flag->width(), S = width();
    if (flag->x() + w > S) {
        FlagSavedLeft[1] = SelFlagSqrPic[1]->x();
        FlagSavedLeft[2] = SelFlagSqrPic[2]->x();
        flag->move(S - w, flag->y());
        FlagMovedAside = true;
    }
}

void WaveEditor_Frm::BookMrkSqrPic_MouseMove(int Index) {
    if (Index < 1 || Index > 2) return;
    PictureBox* sq = BookMrkSqrPic[Index];
    FileRecord* r = DrawnFile();
    // With no file, an empty one or no current bookmark the square hides. Otherwise the bar
    // unfolds on the current item and is kept inside the form's width and the picture's height.
    if (!r || r->FileMemo->WavWaveINos == 0 || r->Bookmarks.CurrentItem < 1 ||
        r->Bookmarks.CurrentItem > r->Bookmarks.Count) {
        sq->hide();
        return;
    }
    UpdateToolButtonStates();
    BmToolBarPic[Index]->move(0, 0);
    BmToolBarPic[Index]->show();
    sq->resize(BmToolBarPic[1]->size());
    sq->raise();
    const int S = width();
    if (sq->x() + sq->width() > S) sq->move(S - sq->width(), sq->y());
    const int Hp = CLng(Wave_Pic[Index]->ScaleHeight());
    if (sq->y() + sq->height() > Hp) sq->move(sq->x(), Hp - sq->height());
}

// ---- band strip timer ------------------------------------------------------------------------------

void WaveEditor_Frm::FreqDispTimer_Timer() {
    // Each tick computes one pass of the band strip, passes k × FreqDispSpacing in turn, and ticks
    // pause while a button is held. Once every pass is done the timer stops, the strip is painted
    // and the backup pictures saved, so drag feedback and pencil points restore it too.
    if (MouseButtonDown) return;
    for (int32_t k = 0; k < FreqDispPasses; ++k) {
        const int32_t pass = k * FreqDispSpacing;
        if (!Paint.FreqPassDone[static_cast<size_t>(pass)]) {
            Paint.FreqPassDone[static_cast<size_t>(pass)] = true;
            ComputeFreqDispBands(*this, pass, FreqDispPasses * FreqDispSpacing);
            return;
        }
    }
    FreqDispTimer->stop();
    PaintFreqDispStrip(*this, 0, FreqDispSpacing, FreqDispSpacing);
    SaveWaveBackPictures(*this);
}

// ---- drop ------------------------------------------------------------------------------------------

void WaveEditor_Frm::Form_OLEDragDrop(const QStringList& files, int32_t& Effect) {
    // Only the first file is opened; an empty list sets Effect to 0.
    if (files.isEmpty()) {
        Effect = 0;
        return;
    }
    OpenDroppedFile(files.front().toStdString(), Effect);
}

void WaveEditor_Frm::dragEnterEvent(QDragEnterEvent* e) {
    // Only drags carrying URLs are accepted.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void WaveEditor_Frm::dropEvent(QDropEvent* e) {
    QStringList files;
    // Only local files are passed on; the open runs through TrapCommand under the Open command,
    // and an Effect of 1 reports a copy, anything else an ignored drop.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    int32_t effect = 0;
    TrapCommand("Open", [&] { Form_OLEDragDrop(files, effect); });
    e->setDropAction(effect == 1 ? Qt::CopyAction : Qt::IgnoreAction);
    e->accept();
}

} // namespace zv
