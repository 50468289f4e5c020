#pragma once
// The main window's two tool-button panels around the child windows' area:
// the top panel (groups 1 to 8) and the bottom panel (groups 9 to 12, the
// play-speed sliders, the play position, the play status and the band
// display). Each panel is a flow of button groups and framed displays wrapped
// into rows for the window's width; the paint fills the rectangle tables that
// the hit test and the button looks read. Also: the grey cover over the top
// panel while a recording window is open, and the small timers of the panel.
#include "platform/qt/PictureBox.h"
#include <QWidget>
#include <array>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QTimer;

namespace zv {

class ToolPictureStore;

struct ToolBtnRect {
    int32_t Left = 0, Right = 0;   // pixel columns, both inclusive
    int32_t GrpNo = 0;
    int32_t BtnIndx = 0;           // 0 the group's fold strip
};

struct ToolBtnRow {
    int32_t Top = 0, Bottom = 0;   // pixel lines of the pictures, both inclusive
    std::vector<ToolBtnRect> Cells;   // 1..CellCount; element 0 unused
    int32_t CellCount = 0;
};

// The non-button frames: 1 top (only its arrow), 2 the play-speed sliders,
// 3 the play position, 4 the play status.
constexpr int NonBtnFrameWidth[5] = {0, 39, 171, 171, 171};
constexpr int NonBtnFrameFolded = 8;

// The tip window of the editor window's picture buttons: one label, placed
// and filled by those buttons, shown topmost without taking the focus.
class ToolTipFrm : public QWidget {
    Q_OBJECT
public:
    ToolTipFrm();
    QLabel* ToolTipLbl = nullptr;
};

class ToolPanelArea : public QWidget {
    Q_OBJECT
public:
    // Holds childArea (the child windows) between the panels and takes in the
    // main window's play labels and band display.
    ToolPanelArea(QWidget* parent, QWidget* childArea, QLabel* playStatus, QLabel* playPos, PictureBox* freqVol);
    ~ToolPanelArea() override;

    // The main window's load steps for the panels: picture size, button
    // table, commands, first paint, tempo labels, loop and speed pointers.
    // The main window's status strip and its guide line describe themselves when hovered.
    void Form_Load(std::array<QWidget*, 2> statusLine);

    // ---- controls ---------------------------------------------------------------------
    PictureBox* TopFramePic = nullptr;
    PictureBox* BottomFramePic = nullptr;
    std::array<PictureBox*, 5> NonBtnFramePic{};    // 1..4
    std::array<PictureBox*, 5> NonBtnFrmFoldImg{};  // 1..4
    std::array<PictureBox*, 3> TempoScaleImg{};     // 0..2, in NonBtnFramePic 2
    std::array<PictureBox*, 3> TempoPointerImg{};   // 1, 2
    std::array<QLabel*, 3> SpeedDispLbl{};          // 1, 2, over the "Play Speed" button
    QLabel* PlayPosLbl = nullptr;                   // in NonBtnFramePic 3
    QLabel* PlayStatusLbl = nullptr;                // in NonBtnFramePic 4
    PictureBox* PausePlayPosPic = nullptr;          // holds PausePlayPosBtn; hidden unless asked for
    PictureBox* PausePlayPosBtn = nullptr;
    PictureBox* DispFrqVolPic = nullptr;            // right end of the bottom panel
    PictureBox* HideBtnPic = nullptr;               // the grey cover of the top panel
    PictureBox* HelpDummeyPic = nullptr;
    QImage BtnFrmFoldLeftImg, BtnFrmFoldRightImg;
    QTimer* BtnPosiTimer = nullptr;                 // 100 ms: repaints once a resize pauses
    QTimer* BtnToolTipShowTimer = nullptr;          // 1700 ms
    QTimer* BtnToolTipHideTimer = nullptr;          // 700 ms
    QTimer* BtnToolTipAutoHideTimer = nullptr;      // 5000 ms
    ToolTipFrm* ToolTipWindow = nullptr;            // the editor buttons' tip window

    // ---- state ------------------------------------------------------------------------
    bool TempoPointerDragging = false;
    int32_t TempoDragStartX = 0;   // twips

    // ---- operations -------------------------------------------------------------------
    // Copies the store's pictures and the play display's sizes and fonts.
    void ApplyStoreTemplates(const ToolPictureStore& store, int tabHeight);
    void SetPanelToolTip(int32_t PanelNo, const std::string& text);
    // The window's inner width the panels wrap in.
    int AvailWidth() const;
    // The panels at their heights, the child windows between them.
    void PlaceChildren();

    // ---- events -----------------------------------------------------------------------
    void ToolBtnPanelMouseDown(int32_t PanelNo, int Button, int Shift, float X, float Y);
    void ToolBtnPanelMouseMove(int32_t PanelNo, int Button, int Shift, float X, float Y);
    void ToolBtnPanelMouseUp(int32_t PanelNo, int Button, int Shift, float X, float Y);
    void NonBtnFrmFoldImg_Click(int Index);
    void NonBtnFrmFoldImg_MouseMove(int Index);
    void HideBtnPic_Click();
    void HideBtnPic_MouseMove();
    void BtnPosiTimer_Timer();
    void BtnToolTipShowTimer_Timer();
    void BtnToolTipHideTimer_Timer();
    void BtnToolTipAutoHideTimer_Timer();
    // The play-speed sliders, labels and position display (X in the control's pixels).
    void TempoPointerImg_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void TempoPointerImg_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void TempoPointerImg_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void TempoScaleImg_MouseMove(int Index);
    void SpeedDispLbl_Click(int Index);
    void SpeedDispLbl_MouseMove(int Index);
    void PausePlayPosBtn_Click();
    void PlayStatusLbl_Click();

    // The button lit under the pointer (group, index; 0 none); a repaint forgets it.
    int32_t HoverBtnGrpNo = 0, HoverBtnIndx = 0;
    // Set while the pointer is over one of the editor window's picture buttons.
    bool PicBtnHovering = false;

    // The rows and cells of a panel (1 top, 2 bottom) as the last paint placed
    // them; element 0 unused. The paint starts a row, then adds its cells.
    const std::vector<ToolBtnRow>& BtnRows(int32_t PanelNo) const;
    int32_t BtnRowCount(int32_t PanelNo) const;
    void StartBtnRow(int32_t PanelNo, int32_t RowNo, int32_t Top, int32_t Bottom);
    int32_t AddBtnCell(int32_t PanelNo, int32_t RowNo, const ToolBtnRect& cell);   // its cell number

protected:
    // The main window's resize: the panels are measured at once and repainted
    // once the resizing pauses.
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildFrames();
    void BuildSpeedSliders();
    void WatchCommand(const std::string& name);
    QWidget* ChildArea = nullptr;
    std::array<QWidget*, 2> StatusLine{};   // the status strip and its guide line
    std::set<const QAction*> Watched;   // commands whose state the buttons follow
    // The button pressed (group, index; 0 none) and whether a button of the panels is held.
    bool ToolBtnMouseIsDown = false;
    int32_t PressedBtnGrpNo = 0, PressedBtnIndx = 0;
    std::vector<ToolBtnRow> TopBtnRows = std::vector<ToolBtnRow>(1), BottomBtnRows = std::vector<ToolBtnRow>(1);
    int32_t TopBtnRowCount = 0, BottomBtnRowCount = 0;
};

// The main window's panels; nullptr while there is no main window.
ToolPanelArea* PanelArea();

// Measures both flows for the window's width: frame widths and panel heights;
// HeightChanged tells whether a panel's height changed.
void ToolPanelLayout(bool& HeightChanged);
// Repaints both panels and rebuilds the rectangle tables.
void ToolPanelDraw();
// The height of both panels together in a main window WindowWidth pixels wide.
int ToolPanelsHeightAt(int WindowWidth);
// Re-applies the program's state to the buttons after a repaint.
void ToolButtonStatesUpdate();
// Layout, paint and states; the editor window is laid out again when a panel's
// height changed (after a fold, a frame fold or a size change).
void ToolPanelRelayout();
void ToolButtonHitTest(int32_t PanelNo, float X, float Y, int32_t& BtnGrpNo, int32_t& BtnIndx);
// The panel picture and the top-left corner of a placed button; nullptr when
// its group is folded or the last paint did not place it.
PictureBox* ToolButtonPlace(int32_t BtnGrpNo, int32_t BtnIndx, int& x, int& y);
// View, Tool Button Size: 1 "Small", 2 "Large".
void View_ToolBtnSize_Mnu_Click(int16_t Index);
// While a recording window is open the top panel is covered by a grey copy of
// itself and the editing menus are disabled.
void ToolPanelRecordingModeOn();
void ToolPanelRecordingModeOff();
bool ToolPanelRecordingMode();

} // namespace zv
