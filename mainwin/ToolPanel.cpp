/*
 * Lays out, paints and runs the main window's two tool-button panels, with the child windows
 * between them and four framed displays that can fold. PanelFlow walks the groups of ToolBtnGroups
 * and the frames in a single left-to-right flow. ToolPanelLayout runs it to measure and set each
 * panel's height; ToolPanelDraw runs it again to paint and to record every row and cell, and
 * ToolButtonHitTest and ToolButtonPlace later read that record to map the pointer to a button and
 * a button to its place. Form_Load must set the button size and build the table before the first
 * layout, because nothing lays out until Ready holds. The mouse handlers turn presses into dimmed
 * pictures and completed clicks, and recording mode lays a greyed cover over the top panel.
 */
#include "mainwin/ToolPanel.h"
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/PlayControls.h"
#include "mainwin/ToolArtwork.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolImgClass.h"
#include "mainwin/UserGuidMod.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/Twips.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

namespace zv {

// This is null until the main form exists, so each caller here checks it.
ToolPanelArea* PanelArea() { return MotherForm ? MotherForm->ToolPanels() : nullptr; }

namespace {

constexpr int32_t PanelBackColor = 0xC0C0C0;
// The left edge of the contents of a framed display, after its fold arrow.
constexpr int FrameContentLeft = 10;

// The timers start stopped, and each handler stops its own timer, so one start gives one tick.
QTimer* MakeTimer(QObject* owner, int ms, void (ToolPanelArea::*handler)(), ToolPanelArea* panel) {
    auto* t = new QTimer(owner);
    t->setInterval(ms);
    QObject::connect(t, &QTimer::timeout, panel, handler);
    return t;
}

// A frame with no stored setting counts as shown.
bool FrameShown(int n) { return ReadSettingBool("ToolButton", "DisplayVisible" + std::to_string(n), "1"); }

// One flow over both panels. The layout pass only measures; the paint pass
// draws and records the rows and cells, so the heights the layout sets always
// fit the rows the paint draws.
class PanelFlow {
public:
    // AvailW is the window's width, or another width the layout is measured for.
    PanelFlow(ToolPanelArea& area, bool paint, int availW = -1) : A(area), Paint(paint) {
        // A negative width means the window's own width; ToolPanelsHeightAt passes the width it
        // wants measured instead.
        AvailW = availW >= 0 ? availW : A.AvailWidth();
        BW = ToolImg->ButtonPicWidth;
        BH = ToolImg->ButtonPicHeight;
        LeftW = A.BtnFrmFoldLeftImg.width();
        RightW = A.BtnFrmFoldRightImg.width();
        // Without the frequency display, no room is kept for it on the bottom panel.
        FreqW = A.DispFrqVolPic ? A.DispFrqVolPic->width() : 0;
    }

    // The row count of each panel, frames included.
    int32_t Rows(int32_t PanelNo) const { return Cur[PanelNo].r; }

    void Run() {
        // Each panel starts at row 1 through StartRow, which on a paint also resets that panel's
        // row record.
        for (int32_t p : {1, 2}) {
            Cur[p].r = 0;
            StartRow(p);
        }
        // Groups go in number order, each onto the panel it names. Frame 1 then follows on the top
        // panel, and frames 2 to 4 on the bottom panel after the frequency display is pinned to
        // the bottom panel's top right.
        for (int32_t g = 1; g <= ToolBtnGroupsMax && g < static_cast<int32_t>(ToolBtnGroups.size()); ++g) PlaceGroup(g);
        PlaceFrame(1, 1);
        if (Paint && A.DispFrqVolPic) A.DispFrqVolPic->move(AvailW - FreqW, 0);
        for (int n : {2, 3, 4}) PlaceFrame(n, 2);
    }

private:
    struct Cursor {
        int32_t x = 0, r = 0, RowTop = 0;
    };

    int32_t MaxW(int32_t PanelNo) const {
        // The bottom panel's first two rows stop short of the frequency display; from row 3 on, a
        // row uses the full width. Example: an 800-wide window with a 120-wide display gives 680
        // for rows 1 and 2 and 800 after that.
        const int32_t m = PanelNo == 2 && Cur[2].r < 3 ? AvailW - FreqW : AvailW;
        return std::max(m, 500);   // a narrower window wraps as a 500 wide one
    }
    // Rows are BH+3 apart, starting at a top of 2: with 18-high pictures, rows 1, 2 and 3 start at
    // 2, 23 and 44.
    int32_t RowTopOf(int32_t r) const { return (r - 1) * (BH + 3) + 2; }

    void StartRow(int32_t PanelNo) {
        Cursor& c = Cur[PanelNo];
        c.x = 1;
        c.r += 1;
        c.RowTop = RowTopOf(c.r);
        // Only the paint pass records rows, so a measuring pass leaves the last paint's hit-test
        // record intact.
        if (Paint) A.StartBtnRow(PanelNo, c.r, c.RowTop, c.RowTop + BH - 1);
    }

    int32_t AddCell(int32_t PanelNo, int32_t left, int32_t right, int32_t g, int32_t b) {
        return A.AddBtnCell(PanelNo, Cur[PanelNo].r, {left, right, g, b});
    }

    void PlaceGroup(int32_t g) {
        ToolBtnGroup& grp = ToolBtnGroups[g];
        // Any panel number other than 1 goes to the bottom panel.
        const int32_t p = grp.PanelNo == 1 ? 1 : 2;
        Cursor& c = Cur[p];
        PictureBox* panel = p == 1 ? A.TopFramePic : A.BottomFramePic;
        // A folded group shows only its right-pointing strip, as cell index 0, which a click
        // unfolds.
        if (!grp.Visible) {
            if (c.x + LeftW + 1 > MaxW(p)) StartRow(p);
            c.x += 1;
            if (Paint) {
                panel->PaintPicture(A.BtnFrmFoldRightImg, c.x, c.RowTop);
                AddCell(p, c.x, c.x + RightW - 1, g, 0);
            }
            c.x += RightW + 1;
            return;
        }
        // The fold strip and the first button go together.
        if (c.x + LeftW + BW + 1 > MaxW(p)) StartRow(p);
        c.x += 1;
        if (Paint) {
            // The open strip is painted one pixel above the row top, as cell index 0, so a click
            // on it folds the group.
            panel->PaintPicture(A.BtnFrmFoldLeftImg, c.x, c.RowTop - 1);
            AddCell(p, c.x, c.x + LeftW - 1, g, 0);
        }
        c.x += LeftW + 1;
        for (int32_t b = 1; b <= grp.ButtonCount; ++b) {
            ToolBtnInfo& btn = grp.Buttons[b];
            // Hidden buttons take no space and get no cell, so their RowNo and CellNo keep
            // whatever an earlier paint set.
            if (!btn.Visible) continue;
            if (c.x + BW > MaxW(p)) StartRow(p);
            if (Paint) {
                // Each button gets a one-pixel box around its picture. Its Disabled flag is
                // refreshed from its command before the picture is shown, so every paint matches
                // the command.
                panel->Line(c.x - 1, c.RowTop - 1, c.x + BW, c.RowTop + BH, 0, LineBox::B);
                btn.CellNo = AddCell(p, c.x, c.x + BW - 1, g, b);
                btn.RowNo = c.r;
                btn.Disabled = !Commands().Enabled(btn.BtnName);
                ToolImg->ShowNormalPicture(g, b);
            }
            c.x += BW + 1;
        }
    }

    void PlaceFrame(int n, int32_t p) {
        PictureBox* frame = A.NonBtnFramePic[n];
        const int32_t w = frame->width();
        // A hidden frame takes no place in the flow.
        if (frame->isHidden()) return;
        Cursor& c = Cur[p];
        // A frame that does not fit starts a new row without StartRow, so that row adds to the
        // panel height but gets no entry in the hit-test record.
        if (c.x + w > MaxW(p)) {
            c.x = 1;
            c.r += 1;
        }
        c.RowTop = RowTopOf(c.r);
        // Frames move only when painting; the layout pass just advances the cursor.
        if (Paint) frame->move(c.x + 1, c.RowTop - 1);
        c.x += w + 1;
    }

    ToolPanelArea& A;
    bool Paint;
    int32_t AvailW = 0, BW = 0, BH = 0, LeftW = 0, RightW = 0, FreqW = 0;
    Cursor Cur[3];
};

// Frame widths (both passes) and, for the paint, the arrows' pictures.
void SetFrameWidths(ToolPanelArea& a, bool paint) {
    for (int n = 1; n <= 4; ++n) {
        const bool shown = FrameShown(n);
        // A folded frame shrinks to NonBtnFrameFolded, the width that NonBtnFrmFoldImg_Click later
        // reads back as its state.
        a.NonBtnFramePic[n]->resize(shown ? NonBtnFrameWidth[n] : NonBtnFrameFolded, a.NonBtnFramePic[n]->height());
        if (paint) a.NonBtnFrmFoldImg[n]->SetPicture(shown ? a.BtnFrmFoldLeftImg : a.BtnFrmFoldRightImg);
    }
}

// Pixels of a panel with R rows: three and a half rows at most, through the
// window's units as the window keeps them.
int PanelHeight(int32_t R, int32_t tabH) {
    // Example with tabH 20: one row gives 21 pixels and three rows give 63, while four or more
    // give 3.5*21 = 73.5 before the rounding below.
    const double px = R < 4 ? double(R) * (tabH + 1) : 3.5 * (tabH + 1);
    return TwipsToPixels(CLng(PixelsToTwips(px)));
}

// This stays false until Form_Load has set a button size and built the table, so layout, paint and
// state updates before then do nothing.
bool Ready() { return PanelArea() && ToolImg && ToolImg->StoreFrm && !ToolBtnGroups.empty(); }

} // namespace

// ---- the tip window ---------------------------------------------------------------------

ToolTipFrm::ToolTipFrm() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("ToolTipFrm");
    // The tip window has no parent and never takes focus from the window under it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    ToolTipLbl = new QLabel(this);
    ToolTipLbl->setObjectName("ToolTipLbl");
}

// ---- the area ---------------------------------------------------------------------------

ToolPanelArea::ToolPanelArea(QWidget* parent, QWidget* childArea, QLabel* playStatus, QLabel* playPos,
                             PictureBox* freqVol)
    : QWidget(parent), ChildArea(childArea) {
    setObjectName("ToolPanelArea");
    auto panel = [this](const char* name, int32_t no) {
        auto* p = new PictureBox(this);
        p->setObjectName(name);
        p->SetBackColor(PanelBackColor);
        p->setMouseTracking(true);
        p->setFocusPolicy(Qt::ClickFocus);
        // Each panel passes its own number, so one set of handlers serves both panels.
        p->OnMouseDown = [this, no](int b, int s, float x, float y) { ToolBtnPanelMouseDown(no, b, s, x, y); };
        p->OnMouseMove = [this, no](int b, int s, float x, float y) { ToolBtnPanelMouseMove(no, b, s, x, y); };
        p->OnMouseUp = [this, no](int b, int s, float x, float y) { ToolBtnPanelMouseUp(no, b, s, x, y); };
        // The panels pass their keys to the editor window, so its keys work here too.
        p->OnKeyDown = [](int& kc, int shift) {
            if (WaveEditorForm) WaveEditorForm->Form_KeyDown(kc, shift);
        };
        p->OnKeyPress = [](int& ascii) {
            if (WaveEditorForm) WaveEditorForm->Form_KeyPress(ascii);
        };
        return p;
    };
    TopFramePic = panel("TopFramePic", 1);
    BottomFramePic = panel("BottomFramePic", 2);
    // The child windows become children of the area, and PlaceChildren fits them between the
    // panels.
    if (ChildArea) ChildArea->setParent(this);
    PlayStatusLbl = playStatus;
    PlayPosLbl = playPos;
    DispFrqVolPic = freqVol;
    // BuildFrames must come first, because BuildSpeedSliders puts the sliders into frame 2.
    BuildFrames();
    BuildSpeedSliders();

    // The recording cover starts hidden over the top panel; whether it is shown is what
    // ToolPanelRecordingMode reads.
    HideBtnPic = new PictureBox(TopFramePic);
    HideBtnPic->setObjectName("HideBtnPic");
    HideBtnPic->hide();
    HideBtnPic->setMouseTracking(true);
    HideBtnPic->OnClick = [this] { HideBtnPic_Click(); };
    HideBtnPic->OnMouseMove = [this](int, int, float, float) { HideBtnPic_MouseMove(); };
    HelpDummeyPic = new PictureBox(TopFramePic);
    HelpDummeyPic->setObjectName("HelpDummeyPic");
    HelpDummeyPic->resize(TwipsToPixels(135), TwipsToPixels(195));
    HelpDummeyPic->SetBackColor(PanelBackColor);
    HelpDummeyPic->setMouseTracking(true);
    HelpDummeyPic->OnMouseMove = [](int, int, float, float) { ShowStatusText(""); };
    // The help box stays in the top panel's bottom-right corner whenever that panel is resized.
    TopFramePic->OnResize = [this] {
        HelpDummeyPic->move(TopFramePic->ClientWidth() - HelpDummeyPic->width(),
                            TopFramePic->ClientHeight() - HelpDummeyPic->height());
    };

    BtnPosiTimer = MakeTimer(this, 100, &ToolPanelArea::BtnPosiTimer_Timer, this);
    BtnToolTipShowTimer = MakeTimer(this, 1700, &ToolPanelArea::BtnToolTipShowTimer_Timer, this);
    BtnToolTipHideTimer = MakeTimer(this, 700, &ToolPanelArea::BtnToolTipHideTimer_Timer, this);
    BtnToolTipAutoHideTimer = MakeTimer(this, 5000, &ToolPanelArea::BtnToolTipAutoHideTimer_Timer, this);
    ToolTipWindow = new ToolTipFrm();
}

ToolPanelArea::~ToolPanelArea() {
    // The tip window has no parent, so Qt does not delete it along with the area.
    delete ToolTipWindow;
}

const std::vector<ToolBtnRow>& ToolPanelArea::BtnRows(int32_t PanelNo) const {
    return PanelNo == 1 ? TopBtnRows : BottomBtnRows;
}

int32_t ToolPanelArea::BtnRowCount(int32_t PanelNo) const { return PanelNo == 1 ? TopBtnRowCount : BottomBtnRowCount; }

void ToolPanelArea::StartBtnRow(int32_t PanelNo, int32_t RowNo, int32_t Top, int32_t Bottom) {
    std::vector<ToolBtnRow>& rows = PanelNo == 1 ? TopBtnRows : BottomBtnRows;
    (PanelNo == 1 ? TopBtnRowCount : BottomBtnRowCount) = RowNo;
    // Resizing to RowNo+1 drops rows that a previous paint left beyond this one, and element 0 is
    // unused. Each row starts with one empty cell, so cell numbers count from 1, like CellCount.
    rows.resize(static_cast<size_t>(RowNo) + 1);
    rows[RowNo] = ToolBtnRow{.Top = Top, .Bottom = Bottom, .Cells = {ToolBtnRect{}}, .CellCount = 0};
}

int32_t ToolPanelArea::AddBtnCell(int32_t PanelNo, int32_t RowNo, const ToolBtnRect& cell) {
    ToolBtnRow& row = (PanelNo == 1 ? TopBtnRows : BottomBtnRows)[RowNo];
    row.Cells.push_back(cell);
    row.CellCount += 1;
    // The 1-based number returned here is what PlaceGroup stores as the button's CellNo.
    return row.CellCount;
}

void ToolPanelArea::BuildFrames() {
    for (int n = 1; n <= 4; ++n) {
        // Frame 1 lives in the top panel and frames 2 to 4 in the bottom one, matching where
        // PanelFlow places them. A height of 20 holds until ApplyStoreTemplates sets the tab
        // height.
        auto* f = new PictureBox(n == 1 ? TopFramePic : BottomFramePic);
        f->setObjectName(QString("NonBtnFramePic%1").arg(n));
        f->SetBackColor(PanelBackColor);
        f->resize(NonBtnFrameWidth[n], 20);
        NonBtnFramePic[n] = f;
        auto* arrow = new PictureBox(f);
        arrow->setObjectName(QString("NonBtnFrmFoldImg%1").arg(n));
        arrow->setToolTip("Fold/Unfold");
        arrow->setMouseTracking(true);
        arrow->OnClick = [this, n] { NonBtnFrmFoldImg_Click(n); };
        arrow->OnMouseMove = [this, n](int, int, float, float) { NonBtnFrmFoldImg_MouseMove(n); };
        NonBtnFrmFoldImg[n] = arrow;
    }
    // The play position and status labels move into frames 3 and 4, and the area's event filter
    // takes their mouse events.
    if (PlayPosLbl) {
        PlayPosLbl->setParent(NonBtnFramePic[3]);
        PlayPosLbl->setToolTip("h:m:s/Sample");
        PlayPosLbl->setMouseTracking(true);
        PlayPosLbl->installEventFilter(this);
    }
    if (PlayStatusLbl) {
        PlayStatusLbl->setParent(NonBtnFramePic[4]);
        PlayStatusLbl->setMouseTracking(true);
        PlayStatusLbl->installEventFilter(this);
    }
    // The pause box in frame 3 stays hidden until Form_Load reads its setting.
    PausePlayPosPic = new PictureBox(NonBtnFramePic[3]);
    PausePlayPosPic->setObjectName("PausePlayPosPic");
    PausePlayPosPic->hide();
    PausePlayPosBtn = new PictureBox(PausePlayPosPic);
    PausePlayPosBtn->setObjectName("PausePlayPosBtn");
    PausePlayPosBtn->setToolTip("Freeze or go on with the play position display");
    PausePlayPosBtn->OnClick = [this] { PausePlayPosBtn_Click(); };
    if (DispFrqVolPic) {
        DispFrqVolPic->setParent(BottomFramePic);
        DispFrqVolPic->setMouseTracking(true);
        DispFrqVolPic->installEventFilter(this);
    }
}

void ToolPanelArea::BuildSpeedSliders() {
    PictureBox* frame = NonBtnFramePic[2];
    // Scales 0, 1 and 2 are the centre line, the forward scale and the reverse scale. Pointers and
    // labels use only 1 and 2, as the template arrays do.
    for (int i = 0; i <= 2; ++i) {
        auto* s = new PictureBox(frame);
        s->setObjectName(QString("TempoScaleImg%1").arg(i));
        s->setMouseTracking(true);
        s->OnMouseMove = [this, i](int, int, float, float) { TempoScaleImg_MouseMove(i); };
        TempoScaleImg[i] = s;
    }
    for (int i = 1; i <= 2; ++i) {
        auto* p = new PictureBox(frame);
        p->setObjectName(QString("TempoPointerImg%1").arg(i));
        p->setMouseTracking(true);
        p->setCursor(Qt::SizeHorCursor);
        p->OnMouseDown = [this, i](int b, int s, float x, float y) { TempoPointerImg_MouseDown(i, b, s, x, y); };
        p->OnMouseMove = [this, i](int b, int s, float x, float y) { TempoPointerImg_MouseMove(i, b, s, x, y); };
        p->OnMouseUp = [this, i](int b, int s, float x, float y) { TempoPointerImg_MouseUp(i, b, s, x, y); };
        TempoPointerImg[i] = p;
        // The speed labels are children of the bottom panel, not of frame 2, because ToolPanelDraw
        // places them over the Play Speed button.
        auto* lbl = new QLabel(BottomFramePic);
        lbl->setObjectName(QString("SpeedDispLbl%1").arg(i));
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setAutoFillBackground(true);
        QPalette pal = lbl->palette();
        pal.setColor(QPalette::Window, QColor(232, 240, 226));
        // Forward in green, reverse in blue, as their sliders.
        pal.setColor(QPalette::WindowText, i == 1 ? QColor(0, 90, 0) : QColor(0, 40, 150));
        lbl->setPalette(pal);
        lbl->setCursor(Qt::PointingHandCursor);
        lbl->setMouseTracking(true);
        lbl->installEventFilter(this);
        SpeedDispLbl[i] = lbl;
    }
    // The pointers are raised last so they stay above the scales they slide along.
    for (PictureBox* p : TempoPointerImg)
        if (p) p->raise();
}

bool ToolPanelArea::eventFilter(QObject* o, QEvent* e) {
    const bool move = e->type() == QEvent::MouseMove;
    const bool press = e->type() == QEvent::MouseButtonPress;
    // Only a left release counts as a click; the labels do not eat a right release.
    const bool release = e->type() == QEvent::MouseButtonRelease &&
                         static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
    // The labels keep their mouse from the panel under them.
    const bool mouse = move || press || release;
    for (int i : {1, 2}) {
        if (o != SpeedDispLbl[i]) continue;
        if (move) SpeedDispLbl_MouseMove(i);
        if (release) SpeedDispLbl_Click(i);
        // Returning true for mouse events eats them, so the label's parent never sees them.
        return mouse;
    }
    if (o == PlayStatusLbl) {
        if (release) PlayStatusLbl_Click();
        return mouse;
    }
    if (o == PlayPosLbl) {
        if (move) ShowGuidePlayPos();
        return mouse;
    }
    // Moves over the frequency display and the status line only show guide text and are passed on.
    if (o == DispFrqVolPic && move) ShowGuideFreqVol();
    if (move && o && (o == StatusLine[0] || o == StatusLine[1])) ShowGuideStatusFrame();
    return false;
}

void ToolPanelArea::Form_Load(std::array<QWidget*, 2> statusLine) {
    PausePlayPosPic->setVisible(ReadSettingBool("General", "ShowPlayPosDisplayPause", "0"));
    StatusLine = statusLine;
    for (QWidget* s : StatusLine) {
        if (!s) continue;
        s->setMouseTracking(true);
        s->installEventFilter(this);
    }
    // The size must come first: it builds the store, and without the store Ready is false and the
    // layout below does nothing.
    if (ToolImg) ToolImg->SetToolButtonSize(ToolButtonsUseSize);
    ToolButtonTableInit();
    RegisterToolButtonCommands(this);
    RegisterPlayControlCommands(this);
    // Entries 1 and 2 of the size menu are checkable, with the current size carrying the mark.
    for (int16_t i : {1, 2}) {
        Commands().Add({.Caption = i == 1 ? "Small" : "Large",
                        .Control = cmd::View_ToolBtnSize_Mnu,
                        .Index = i,
                        .Checkable = true,
                        .Checked = ToolButtonsUseSize == i},
                       this, [i] { View_ToolBtnSize_Mnu_Click(i); });
    }
    // A button follows its command's state, also for commands registered later.
    for (const ToolButtonSpec& s : ToolButtonSpecs()) WatchCommand(s.Name);
    // A command registered later may belong to a button, so it is watched at that point. The
    // pop-up buttons are rechecked too, since their menus may have gained an enabled entry.
    connect(&Commands(), &CommandTable::Registered, this, [this](const QString& name) {
        if (FindToolButtonSpec(name.toStdString())) WatchCommand(name.toStdString());
        UpdatePopupButtonCommands();
    });
    bool changed = false;
    // The layout sets the panel heights before the paint records the cells inside them.
    ToolPanelLayout(changed);
    ToolPanelDraw();
    for (int i : {1, 2}) {
        // The tempo shows as a truncated percentage: 1.25 gives 125% and 0.999 gives 99%.
        SpeedDispLbl[i]->setText(QString::number(static_cast<int64_t>((i == 1 ? TempoFor : TempoRev) * 100)) + "%");
    }
    if (PlayPosLbl) PlayPosLbl->clear();
    PlayLoopToggle();
    SpeedPointerPlace(1);
    SpeedPointerPlace(2);
    ToolButtonStatesUpdate();
}

namespace {
// A button shows its command's state: greyed while the command is disabled or not built.
void FollowCommandState(const std::string& name) {
    int32_t g = 0, i = 0;
    if (ToolImg) ToolImg->GetGrpNoAndBtnIndexByName(name, g, i);
    // g stays 0 when no button carries the name, and also when ToolImg is null.
    if (g == 0) return;
    ToolBtnInfo& b = ToolBtnGroups[g].Buttons[i];
    const bool disabled = !Commands().Enabled(name);
    // An unchanged state repaints nothing, so repeated changed signals cost no drawing.
    if (b.Disabled == disabled) return;
    b.Disabled = disabled;
    ToolImg->ShowNormalPicture(g, i);
}
} // namespace

void ToolPanelArea::WatchCommand(const std::string& name) {
    QAction* a = Commands().Action(name);
    // One connection per action, however often its command is registered.
    if (a && Watched.insert(a).second) connect(a, &QAction::changed, this, [name] { FollowCommandState(name); });
    FollowCommandState(name);
}

void ToolPanelArea::ApplyStoreTemplates(const ToolPictureStore& store, int tabHeight) {
    BtnFrmFoldLeftImg = store.BtnFrmFoldLeftImg;
    BtnFrmFoldRightImg = store.BtnFrmFoldRightImg;
    auto label = [](QLabel* l, const ControlTemplate& t, int left, int width) {
        if (!l) return;
        l->setGeometry(left, t.Top, width, t.Height);
        l->setFont(MakeFont(t.FontName, t.FontSize));
    };
    // The play position and status fill their frames after the fold arrow.
    const int pauseW = PausePlayPosPic->isVisibleTo(NonBtnFramePic[3]) ? tabHeight : 0;
    label(PlayPosLbl, store.PlayPosLbl, FrameContentLeft, NonBtnFrameWidth[3] - FrameContentLeft - pauseW);
    label(PlayStatusLbl, store.PlayStatusLbl, FrameContentLeft, NonBtnFrameWidth[4] - FrameContentLeft);
    if (PlayPosLbl) PlayPosLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PausePlayPosPic->setGeometry(NonBtnFrameWidth[3] - tabHeight, 0, tabHeight, tabHeight);
    PausePlayPosBtn->setGeometry(1, 1, tabHeight - 2, tabHeight - 2);
    PausePlayPosBtn->SetPicture(ToolArtwork::PauseDisplayPicture(tabHeight - 2));
    for (int i = 0; i <= 2; ++i) {
        const ControlTemplate& t = store.TempoScaleImg[i];
        TempoScaleImg[i]->setGeometry(FrameContentLeft, t.Top, t.Width, t.Height);
        TempoScaleImg[i]->SetPicture(t.Picture);
    }
    for (int i = 1; i <= 2; ++i) {
        const ControlTemplate& t = store.TempoPointerImg[i];
        // The pointers keep their x here; SpeedPointerPlace below sets it from the current tempo
        // for the new scale.
        TempoPointerImg[i]->setGeometry(TempoPointerImg[i]->x(), t.Top, t.Width, t.Height);
        TempoPointerImg[i]->SetPicture(t.Picture);
        SpeedDispLbl[i]->resize(store.SpeedDispLbl.Width, store.SpeedDispLbl.Height);
        SpeedDispLbl[i]->setFont(MakeFont(store.SpeedDispLbl.FontName, store.SpeedDispLbl.FontSize));
    }
    for (int n = 1; n <= 4; ++n) {
        // Each frame takes the tab height, and its arrow covers the left strip's width at the
        // frame's left edge.
        NonBtnFramePic[n]->resize(NonBtnFramePic[n]->width(), tabHeight);
        NonBtnFrmFoldImg[n]->setGeometry(0, 0, BtnFrmFoldLeftImg.width(), tabHeight);
    }
    SpeedPointerPlace(1);
    SpeedPointerPlace(2);
}

void ToolPanelArea::SetPanelToolTip(int32_t PanelNo, const std::string& text) {
    PictureBox* p = PanelNo == 1 ? TopFramePic : PanelNo == 2 ? BottomFramePic : nullptr;
    if (p) p->setToolTip(QString::fromStdString(text));
}

int ToolPanelArea::AvailWidth() const {
    const QWidget* w = window();
    // The window's width is used rather than the area's, so the flow measures across the whole
    // window.
    return w ? w->width() : width();
}

void ToolPanelArea::PlaceChildren() {
    const int w = width(), h = height();
    const int topH = TopFramePic->height(), botH = BottomFramePic->height();
    TopFramePic->setGeometry(0, 0, w, topH);
    // The bottom panel never sits above the top panel's bottom, and the child area never gets a
    // negative height. Example: an area 50 high with panels 42 and 42 puts the bottom panel at 42
    // and gives the child area 0.
    BottomFramePic->setGeometry(0, std::max(topH, h - botH), w, botH);
    if (ChildArea) ChildArea->setGeometry(0, topH, w, std::max(0, h - topH - botH));
    if (HideBtnPic->isVisible()) HideBtnPic->resize(TopFramePic->ClientWidth(), TopFramePic->ClientHeight());
}

void ToolPanelArea::resizeEvent(QResizeEvent*) {
    // Children are placed and heights recomputed at once, but the repaint waits for the 100 ms
    // timer. Restarting it on each resize means a drag repaints once, after it stops.
    PlaceChildren();
    if (!Ready()) return;
    bool changed = false;
    ToolPanelLayout(changed);
    BtnPosiTimer->stop();
    BtnPosiTimer->start();
}

// ---- layout and paint -------------------------------------------------------------------

void ToolPanelLayout(bool& HeightChanged) {
    // It is cleared first, so a caller sees false when nothing is laid out.
    HeightChanged = false;
    if (!Ready()) return;
    ToolPanelArea& a = *PanelArea();
    // Frame widths are set before measuring, because PlaceFrame reads them.
    SetFrameWidths(a, false);
    PanelFlow flow(a, false);
    flow.Run();
    const int th = ToolImg->ButtonPicTabHeight;
    for (PictureBox* p : {a.TopFramePic, a.BottomFramePic}) {
        const int h = PanelHeight(flow.Rows(p == a.TopFramePic ? 1 : 2), th);
        if (p->height() != h) {
            p->resize(p->width(), h);
            HeightChanged = true;
        }
    }
    // Widths follow the window; the child windows take what is left between.
    a.TopFramePic->resize(a.width(), a.TopFramePic->height());
    a.BottomFramePic->resize(a.width(), a.BottomFramePic->height());
    a.PlaceChildren();
}

int ToolPanelsHeightAt(int WindowWidth) {
    if (!Ready()) return 0;
    // Measures with the current frames and groups for a width other than the window's and changes
    // nothing; the result is the two panel heights added together.
    PanelFlow flow(*PanelArea(), false, WindowWidth);
    flow.Run();
    const int th = ToolImg->ButtonPicTabHeight;
    return PanelHeight(flow.Rows(1), th) + PanelHeight(flow.Rows(2), th);
}

void ToolPanelDraw() {
    if (!Ready()) return;
    ToolPanelArea& a = *PanelArea();
    SetFrameWidths(a, true);
    // Both panels are cleared and fully repainted, and the flow rewrites the row and cell record
    // that the hit test uses.
    a.TopFramePic->Cls();
    a.BottomFramePic->Cls();
    PanelFlow flow(a, true);
    flow.Run();

    // The speed labels stand over the "Play Speed" button while its group is open.
    int32_t g = 0, i = 0, x = 0, y = 0;
    ToolImg->GetGrpNoAndBtnIndexByName(cmd::PlaySpeed, g, i);
    // The labels hide when the Play Speed group is folded or its button was not placed. Otherwise
    // they stack at its top left, reverse under forward.
    const bool shown = ToolButtonPlace(g, i, x, y) != nullptr;
    for (int n : {1, 2}) a.SpeedDispLbl[n]->setVisible(shown);
    if (shown) {
        a.SpeedDispLbl[1]->move(x, y);
        a.SpeedDispLbl[2]->move(x, y + a.SpeedDispLbl[1]->height());
        a.SpeedDispLbl[1]->raise();
        a.SpeedDispLbl[2]->raise();
    }
    // The repaint shows every button in its normal look, so no hover is left to restore.
    a.HoverBtnGrpNo = 0;
    a.HoverBtnIndx = 0;
    // Recording mode is applied again so the cover greys the freshly painted panel.
    if (ToolPanelRecordingMode()) ToolPanelRecordingModeOn();
}

void ToolButtonStatesUpdate() {
    if (!Ready()) return;
    // The Undo and Draw entries share their commands with their buttons, so
    // those buttons already show the entries' states.
    if (DisplayedFileNo() != 0) {
        // With no displayed file, the five play buttons keep their states. With one, they are
        // usable only once it has a play start, that is, PlayFrom not 0.
        const FileRecord* r = FileRecordAt(DisplayedFileNo());
        const bool played = r && r->View.PlayFrom != 0;
        for (const char* name : {cmd::PlayReplay, cmd::PlayReplayReverse, cmd::PlayPause, cmd::PlayStop, cmd::PlayUTurn}) {
            if (played) ToolImg->ChangePictureToEnabledByName(name);
            else ToolImg->ChangePictureToDisabledByName(name);
        }
    }
    ToolImg->ChangePictureByName(cmd::PlayLoop, LoopOn ? "Play Loop On" : "Play Loop Off");
    ToolImg->ChangePictureByName(cmd::PlayGearChange, CoarseGearPicture(GearFactor));
    ToolImg->ChangePictureByName(cmd::PlayGearFineChange, FineGearPicture(GearFactor));
    UpdatePopupButtonCommands();
}

void ToolPanelRelayout() {
    bool changed = false;
    ToolPanelLayout(changed);
    ToolPanelDraw();
    ToolButtonStatesUpdate();
    // The editor window is resized only when a panel height changed, and only after the panels are
    // painted.
    if (changed && WaveEditorForm) WaveEditorForm->ForcedFormResize();
}

void View_ToolBtnSize_Mnu_Click(int16_t Index) {
    // The entry that carries the mark changes nothing but still repaints.
    if (Index != ToolButtonsUseSize) ToolButtonsUseSize = Index == 2 ? 2 : 1;
    Commands().SetChecked(CommandOf(cmd::View_ToolBtnSize_Mnu, 1), ToolButtonsUseSize == 1);
    Commands().SetChecked(CommandOf(cmd::View_ToolBtnSize_Mnu, 2), ToolButtonsUseSize == 2);
    if (ToolImg) ToolImg->SetToolButtonSize(ToolButtonsUseSize);
    ToolPanelRelayout();
}

// ---- hit test and mouse -----------------------------------------------------------------

void ToolButtonHitTest(int32_t PanelNo, float X, float Y, int32_t& BtnGrpNo, int32_t& BtnIndx) {
    BtnGrpNo = 0;
    BtnIndx = 0;
    const ToolPanelArea* area = PanelArea();
    if ((PanelNo != 1 && PanelNo != 2) || !area) return;
    const std::vector<ToolBtnRow>& rows = area->BtnRows(PanelNo);
    // Rows beyond the record are never read, even when the stored count is larger.
    const int32_t count = std::min<int32_t>(area->BtnRowCount(PanelNo), static_cast<int32_t>(rows.size()) - 1);
    for (int32_t r = 1; r <= count; ++r) {
        // Only the first row whose top and bottom contain Y is searched. Rows are BH high but BH+3
        // apart, so they never overlap, and a Y in the 3-pixel gap between them matches no row.
        if (!(rows[r].Top <= Y && Y <= rows[r].Bottom)) continue;
        for (int32_t c = 1; c <= rows[r].CellCount; ++c) {
            const ToolBtnRect& cell = rows[r].Cells[c];
            if (cell.Left <= X && X <= cell.Right) {
                BtnGrpNo = cell.GrpNo;
                BtnIndx = cell.BtnIndx;
                return;
            }
        }
        // A Y inside this row but an X over no cell gives 0, 0.
        return;
    }
}

PictureBox* ToolButtonPlace(int32_t BtnGrpNo, int32_t BtnIndx, int& x, int& y) {
    const ToolPanelArea* area = PanelArea();
    if (!area || BtnGrpNo < 1 || BtnGrpNo >= static_cast<int32_t>(ToolBtnGroups.size())) return nullptr;
    const ToolBtnGroup& g = ToolBtnGroups[BtnGrpNo];
    if (!g.Visible || BtnIndx < 1 || BtnIndx > g.ButtonCount) return nullptr;
    const ToolBtnInfo& b = g.Buttons[BtnIndx];
    const int32_t p = g.PanelNo;
    if (p != 1 && p != 2) return nullptr;
    const std::vector<ToolBtnRow>& rows = area->BtnRows(p);
    // RowNo and CellNo come from the last paint; a value out of range means the button is not in
    // the current record.
    if (b.RowNo < 1 || b.RowNo >= static_cast<int32_t>(rows.size()) || b.CellNo < 1 || b.CellNo > rows[b.RowNo].CellCount)
        return nullptr;
    x = rows[b.RowNo].Cells[b.CellNo].Left;
    y = rows[b.RowNo].Top;
    return p == 1 ? area->TopFramePic : area->BottomFramePic;
}

void ToolPanelArea::ToolBtnPanelMouseDown(int32_t PanelNo, int Button, int, float X, float Y) {
    // The mouse counts as down for any button, which stops hover while it is held, but only a left
    // press marks a button as pressed.
    ToolBtnMouseIsDown = true;
    int32_t g = 0, i = 0;
    ToolButtonHitTest(PanelNo, X, Y, g, i);
    if (Button != vbLeftButton) return;
    PressedBtnGrpNo = g;
    PressedBtnIndx = i;
    // A fold strip (index 0) is not dimmed, and ShowDimmedPicture skips disabled buttons on its
    // own.
    if (g != 0 && i != 0 && ToolImg) ToolImg->ShowDimmedPicture(g, i);
}

void ToolPanelArea::ToolBtnPanelMouseMove(int32_t PanelNo, int, int, float X, float Y) {
    int32_t g = 0, i = 0;
    if (!ToolBtnMouseIsDown && ToolImg) {
        // The previous hover returns to normal on each move before the button under the pointer is
        // lit, so at most one button is lit.
        if (HoverBtnGrpNo != 0 && HoverBtnIndx != 0) ToolImg->ShowNormalPicture(HoverBtnGrpNo, HoverBtnIndx);
        ToolButtonHitTest(PanelNo, X, Y, g, i);
        if (g != 0 && i != 0) {
            ToolImg->ShowHiLightPicture(g, i);
            HoverBtnGrpNo = g;
            HoverBtnIndx = i;
        }
    } else {
        // While the mouse is down no look changes, so the pressed button stays dimmed even after
        // the pointer leaves it.
        ToolButtonHitTest(PanelNo, X, Y, g, i);
    }
    if (ToolImg) ToolImg->ShowToolTip(g, i);
    ToolButtonShowUserGuide(g, i);
}

void ToolPanelArea::ToolBtnPanelMouseUp(int32_t PanelNo, int Button, int, float X, float Y) {
    ToolBtnMouseIsDown = false;
    int32_t g = 0, i = 0;
    ToolButtonHitTest(PanelNo, X, Y, g, i);
    // A click counts only when the left button is released over the same cell it was pressed on. A
    // fold strip cell counts too, as index 0.
    const bool counts = Button == vbLeftButton && g == PressedBtnGrpNo && i == PressedBtnIndx;
    if (PressedBtnGrpNo != 0 && PressedBtnIndx != 0) {
        // The pressed button returns to its normal look before its command runs.
        if (ToolImg) ToolImg->ShowNormalPicture(PressedBtnGrpNo, PressedBtnIndx);
        PressedBtnGrpNo = 0;
        PressedBtnIndx = 0;
    }
    if (counts && g != 0) ToolButtonClicked(g, i);
}

// ---- the framed displays ----------------------------------------------------------------

void ToolPanelArea::NonBtnFrmFoldImg_Click(int Index) {
    if (Index < 1 || Index > 4) return;
    // The current width gives the fold state: a frame not at the folded width is shown. The
    // opposite state is written, and the relayout reads it back through FrameShown.
    const bool shown = NonBtnFramePic[Index]->width() != NonBtnFrameFolded;
    WriteSetting("ToolButton", "DisplayVisible" + std::to_string(Index), shown ? "0" : "1");
    ToolPanelRelayout();
}

void ToolPanelArea::NonBtnFrmFoldImg_MouseMove(int Index) {
    // Frame 1 has no guide text.
    switch (Index) {
    case 2: ShowStatusText("Click on this small arrow to fold or unfold Play speed slider."); break;
    case 3: ShowStatusText("Click on this small arrow to fold or unfold Current playing position."); break;
    case 4: ShowStatusText("Click on this small arrow to fold or unfold Play Status."); break;
    default: break;
    }
}

// ---- recording mode ---------------------------------------------------------------------

namespace {

// The menus and entries that recording mode switches, in order.
const char* const RecordingMenus[] = {"File_Mnu",     "Edit_Mnu",     "Select_Mnu",  "Bookmark_Mnu",
                                      "Volume_Mnu",   "Generate_Mnu", "Effects_Mnu", "Wave_Mnu"};

std::vector<std::string> RecordingCommands() {
    // The list holds three named entries, two bit entries, eleven frequency entries (0 to 10) and
    // three close-menu entries (0 to 2).
    std::vector<std::string> names{cmd::Pop_ChangeSize_Mnu, cmd::Format_Channel_Mono_Menu, cmd::Format_Channel_Stereo_Menu,
                                   CommandOf(cmd::Format_Bit_Menu, 0), CommandOf(cmd::Format_Bit_Menu, 1)};
    for (int i = 0; i <= 10; ++i) names.push_back(CommandOf(cmd::Format_FrQ_Menu, i));
    for (int i = 0; i <= 2; ++i) names.push_back(CommandOf(cmd::FileFoldPicClosePopMnu, i));
    return names;
}

void SetRecordingEntries(bool enabled) {
    for (const char* name : RecordingMenus)
        if (QMenu* m = MotherForm ? MotherForm->TopMenu(name) : nullptr) m->menuAction()->setEnabled(enabled);
    for (const std::string& name : RecordingCommands()) Commands().SetEnabled(name, enabled);
}

} // namespace

bool ToolPanelRecordingMode() {
    const ToolPanelArea* area = PanelArea();
    // isHidden reads the cover's own flag, so the mode reads true even while the window is not
    // shown.
    return area && !area->HideBtnPic->isHidden();
}

void ToolPanelRecordingModeOn() {
    SetRecordingEntries(false);
    ToolPanelArea* area = PanelArea();
    if (!area) return;
    PictureBox* top = area->TopFramePic;
    PictureBox* cover = area->HideBtnPic;
    // The cover spans only the top panel's client area and takes its clicks and moves, whose
    // handlers say the buttons are disabled.
    cover->setGeometry(0, 0, top->ClientWidth(), top->ClientHeight());
    // The panel's own drawing, never the cover: the grey is applied once.
    cover->SetPicture(WithLook(top->Image(), PictureLook::Greyed));
    cover->show();
    cover->raise();
}

void ToolPanelRecordingModeOff() {
    SetRecordingEntries(true);
    if (ToolPanelArea* area = PanelArea()) area->HideBtnPic->hide();
}

void ToolPanelArea::HideBtnPic_Click() {
    MsgBox("These buttons are disabled\r\nClose the recording window to continue", vbOKOnly, AppTitle);
}

void ToolPanelArea::HideBtnPic_MouseMove() { ShowStatusText("Now these buttons are disabled"); }

// ---- timers -----------------------------------------------------------------------------

void ToolPanelArea::BtnPosiTimer_Timer() {
    // Stopping first makes the timer fire once per start; the deferred paint then restores the
    // button states.
    BtnPosiTimer->stop();
    ToolPanelDraw();
    ToolButtonStatesUpdate();
}

void ToolPanelArea::BtnToolTipShowTimer_Timer() {
    BtnToolTipShowTimer->stop();
    // The tip shows only if the pointer still hovers when the 1.7-second timer fires.
    if (!PicBtnHovering) return;
    ToolTipWindow->show();
    ToolTipWindow->raise();
}

void ToolPanelArea::BtnToolTipHideTimer_Timer() {
    BtnToolTipHideTimer->stop();
    // The tip stays if the pointer has come back to a button by then.
    if (!PicBtnHovering) ToolTipWindow->hide();
}

void ToolPanelArea::BtnToolTipAutoHideTimer_Timer() {
    BtnToolTipAutoHideTimer->stop();
    // After 5 seconds the tip hides, whether the pointer hovers or not.
    ToolTipWindow->hide();
}

} // namespace zv
