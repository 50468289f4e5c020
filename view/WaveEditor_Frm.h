#pragma once
// The one editor window: it always shows the file at DisplayedFileNo(). Its
// pictures are drawn by the painters of DisplayMod; the window lays them out,
// keeps the menu and tool state for the shown file, colours its controls and
// carries the small handlers of its own controls.
#include "platform/qt/PictureBox.h"
#include "app/BookmarkSet.h"
#include "view/DisplayMod.h"
#include "view/EditorKeys.h"
#include "view/ViewControls.h"
#include <QEvent>
#include <QIcon>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QMouseEvent;
class QLabel;
class QTimer;
class QToolBar;

namespace zv {

struct FileRecord;
struct ViewInfo;

// The hidden second form: a copy of each channel picture as last drawn, for
// the painters that wipe their marks without a repaint.
class WaveEditor2_Frm : public QWidget {
    Q_OBJECT
public:
    WaveEditor2_Frm();
    std::array<PictureBox*, 3> WaveBak_Pic{};   // 1, 2
};

class WaveEditor_Frm : public QWidget {
    Q_OBJECT
public:
    WaveEditor_Frm();
    ~WaveEditor_Frm() override;

    // ---- controls -------------------------------------------------------------------
    std::array<PictureBox*, 3> Wave_Pic{};         // 1 the left (or only) channel, 2 the right
    PictureBox* ScalePic = nullptr;                // the time scale
    PictureBox* HScrollFramPic = nullptr;          // the scroller strip
    PictureBox* HScrollPic = nullptr;              // the scroll scale
    std::array<PictureBox*, 2> ArrowImg{};         // 0 shifts towards the end, 1 towards the start
    QFrame* Bottom_Frame = nullptr;
    QToolBar* MouseToolbar = nullptr;
    QFrame* DisplayFrame2 = nullptr;               // file labels
    QFrame* DisplayFrame3 = nullptr;               // pointer read-out
    QFrame* DisplayFrame = nullptr;                // view and selection labels
    std::array<QLabel*, 4> SelectLbl{};            // 0 Total, 1 From, 2 To, 3 caption
    std::array<QLabel*, 4> ViewLbl{};
    std::array<QLabel*, 2> DisplayDurTimLbl{}, DisplayDurSmpLbl{}, DisplayFmtBitsLbl{}, DisplayFmtSmpLbl{};
    std::array<QLabel*, 5> DisplayPosLbl{}, DisplayPos2Lbl{};   // 1..4
    std::array<PictureBox*, 3> SelFlagSqrPic{}, FlagToolBarPic{}, BookMrkSqrPic{}, BmToolBarPic{};
    std::array<PictureBox*, 18> FlagToolBtnPic{};  // 0..7 on bar 1, 10..17 on bar 2
    std::array<PictureBox*, 31> BmToolBtnPic{};    // 0..9, 20 on bar 1; 10..19, 30 on bar 2
    std::array<VbLine*, 3> MouseLine{};
    std::array<VbShape*, 3> PlayPosShp{}, SelectStartLine{}, SelectEndLine{};
    PictureBox* BackGroundProcessPic = nullptr;    // never shown
    QTimer* FreqDispTimer = nullptr;
    QTimer* ReadAheadTimer = nullptr;
    // The band strip's sound is still to be asked of the disk (by ReadAheadTimer).
    bool BandsToAsk = false;
    QTimer* ScrollingTimer = nullptr;
    QTimer* MouseMoveWaitTimer = nullptr;
    // The pointer icons kept in the hidden container.
    QCursor ZoomStartMouseImg, ZoomEndMouseImg, ZoomInMouseImg, PanMouseImg, SelStartMouseImg,
        SelEndMouseImg, DrawMouseImg;

    // The hidden second form with the back pictures, and the painters' own state.
    std::unique_ptr<WaveEditor2_Frm> WaveEditor2;
    PaintState Paint;

    // ---- form state -----------------------------------------------------------------------
    bool MouseButtonDown = false;   // a press on a wave picture is being tracked
    bool MouseMoveWait = false;     // moves are ignored until the press wait ends
    uint64_t MouseWaitFrom = 0;     // the press's own time (window system, ms)
    void StartMoveWait();
    // Whether moves count: the wait is over by the timer, or by the events'
    // own times (a window busy for a while takes the moves made meanwhile
    // all at once, before its timer can fire).
    bool MovesCount();
    bool ScrollDragging = false;    // the viewed part of the scroll scale is being dragged
    int32_t MouseDownSample = 0;    // sample under the press (pencil: the stroke's last point; pan: the grab)
    int32_t MouseDownValue = 0;     // value under the press (pencil and pan)
    bool MouseDragged = false;      // a move was handled while the button was held in stage 0 or 1
    bool ReplacingRange = false;    // the first click of a fresh selection replaced a range
    bool StartEdgeGrabbed = false, EndEdgeGrabbed = false;
    // The pencil stroke, points 1..PencilPointCount (element 0 unused).
    int32_t PencilPointCount = 0;
    std::vector<int32_t> PencilPositions, PencilValues;
    // A left press on the time scale being tracked, and whether it became a drag.
    bool ScalePressed = false;
    int32_t ScalePressSample = 0;
    bool ScaleDragged = false;
    // The last press on a view-shift arrow (its index and position in twips), repeated by ScrollingTimer.
    int32_t ArrowPressIndex = 0, ArrowPressX = 0, ArrowPressY = 0;
    // The picture (a wave picture or the time scale) the pointer read-out
    // was last taken on and where, while the pointer stays on it; nullptr
    // once it has left.
    PictureBox* ReadOutPic = nullptr;
    float ReadOutX = 0, ReadOutY = 0;
    // The selection being made by clicks or a drag, before the release commits it.
    int32_t DragSelStart = 0, DragSelEnd = 0;
    // The pointer is over a selection flag, which may have been moved aside
    // from its place (FlagSavedLeft, elements 1 and 2).
    bool FlagHoverOn = false;
    bool FlagMovedAside = false;
    std::array<int32_t, 3> FlagSavedLeft{};
    // Which number of the display box opened its pop-up menu: 0..2 selection, 3..5 view.
    int32_t DisplayBoxMenuTarget = 0;
    // Holds on drawing (EditorDrawingHold): while any is held the wave
    // pictures and scales are not drawn.
    int32_t DrawingHolds = 0;
    // The repaints of the wave pictures so far (RefreshWaveView, held ones not counted).
    int64_t Repaints = 0;
    // The file this window shows (0 = none); a file's view object sets it when it
    // becomes the visible one.
    int32_t ShownFileNo = 0;

    // ---- public operations -------------------------------------------------------------
    // Lays the window out for its size and repaints; nothing while minimised.
    void ForcedFormResize();
    // The smallest inner size at which every display label shows whole and
    // the wave pictures are still drawn.
    QSize MinimumLayoutSize() const;
    void MainMenuSetAllForThisWindow();
    void MainMenuSetForDraw();
    void MainMenuSetForPlay();
    // Forgets a press being tracked on the wave pictures.
    void ClearSelectionSub();
    // The pointer read-out taken again where the pointer rests, after the
    // view or the shown file changed under it; blank when it rests on no picture.
    void RefreshPointerReadOut();
    // Pointer of both wave pictures and the mouse lines' colour for the shown
    // file's mouse tool and selection stage.
    void ResetMousePtrIcon();
    // The channel buttons and the Edit > Channel entries for the shown file.
    void MainMenuSetForSelSingleOrBothChan();
    void ShowFormatOnStatusBar();
    // The editor's keys by key code and Shift mask (1 Shift, 2 Ctrl, 4 Alt), and
    // its characters: back-quote plays the selection, the bookmark hot keys mark
    // the file while it plays. The main window's panels forward theirs here.
    void Form_KeyDown(int KeyCode, int Shift);
    void Form_KeyPress(int KeyAscii);
    // The commands of the editor's own keys (view/EditorKeys.h).
#define ZV_DECLARE_KEY(handler, name) void handler##_Key();
    ZV_EDITOR_KEY_COMMANDS(ZV_DECLARE_KEY)
#undef ZV_DECLARE_KEY
    void SetObjectColors();
    void SetCaption(const QString& caption);

    // ---- the wave pictures' mouse: selection stages, tools, pencil, read-out ------------------------
    // X and Y in the picture's pixels, fractional; Button 1 left, 2 right, 4 middle.
    void Wave_Pic_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void Wave_Pic_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void Wave_Pic_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void Wave_Pic_Resize(int Index);
    void Wave_Pic_OLEDragDrop(int Index, const QStringList& files, int32_t& Effect);
    // Shows one stroke point on picture Chn over the last repaint; Value is
    // clipped to the file's full scale in the caller's variable.
    void DrawPencilPoint(int Chn, int32_t Pos, int32_t& Value);
    // Writes the stroke's points that lie in the view into channel Chn as one
    // undo step "Draw - with mouse" and repaints.
    void ApplyPencilStroke(int Chn);

    // ---- the time scale: play point and range, quick play ------------------------------------------
    void ScalePic_MouseDown(int Button, int Shift, float X, float Y);
    void ScalePic_MouseMove(int Button, int Shift, float X, float Y);
    void ScalePic_MouseUp(int Button, int Shift, float X, float Y);

    // ---- view-shift arrows, tool bars, status labels ------------------------------------------------
    void ArrowImg_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void ArrowImg_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void ArrowImg_MouseUp(int Index, int Button, int Shift, float X, float Y);
    // One shift of the view; X and Y in twips within the arrow image.
    void ShiftViewByArrow(int32_t Index, int32_t X, int32_t Y);
    void ScrollingTimer_Timer();
    void BmToolBtnPic_Click(int Index);
    void BmToolBtnPic_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void BmToolBtnPic_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void BmToolBtnPic_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void FlagToolBtnPic_Click(int Index);
    void FlagToolBtnPic_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void FlagToolBtnPic_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void FlagToolBtnPic_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void Bottom_Frame_MouseMove();
    void DisplayDurSmpLbl_MouseDown(int Index, int Button);
    void DisplayDurSmpLbl_MouseMove(int Index);
    void DisplayDurTimLbl_MouseDown(int Index, int Button);
    void DisplayDurTimLbl_MouseMove(int Index);
    void DisplayFmtBitsLbl_MouseDown(int Index, int Button);
    void DisplayFmtBitsLbl_MouseMove(int Index);
    void DisplayFmtSmpLbl_MouseDown(int Index, int Button);
    void DisplayFmtSmpLbl_MouseMove(int Index);
    // The format labels' right button opens the main window's Format menu ("File Format").
    void DisplayPosLbl_MouseDown(int Index, int Button);
    void DisplayPosLbl_MouseMove(int Index);
    void SelectLbl_Click(int Index);
    void ViewLbl_Click(int Index);
    // The entries of the height pop-ups, commands of this window: the
    // read-out's "Height", "Percentage", "dB" (0..2) and the current
    // bookmark's height 10 % .. 100 % (1..10).
    void HeightDisplayToggleMnu_Click(int Index);
    void BookmrkHeightPopMnu_Click(int Index);

    // ---- events ----------------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Form_MouseMove();
    // The first file of a dropped list; Effect becomes 1 when it opened.
    void Form_OLEDragDrop(const QStringList& files, int32_t& Effect);
    void MouseMoveWaitTimer_Timer();
    void FreqDispTimer_Timer();
    void HScrollFramPic_Resize();
    void HScrollPic_Resize();
    void HScrollPic_MouseDown(int Button, int Shift, float X, float Y);
    void HScrollPic_MouseMove(int Button, int Shift, float X, float Y);
    void HScrollPic_MouseUp(int Button, int Shift, float X, float Y);
    void SelFlagSqrPic_MouseMove(int Index);
    void BookMrkSqrPic_MouseMove(int Index);
    void Wave_Pic_DblClick(int Index);
    void SelectLbl_MouseDown(int Index, int Button);
    void ViewLbl_MouseDown(int Index, int Button);
    void SelectLbl_MouseMove(int Index);
    void ViewLbl_MouseMove(int Index);
    // The channel buttons, by key: "SelBoth", "SelSingle1", "SelSingle2".
    void MouseToolbar_ButtonClick(const std::string& key);
    void MouseToolbar_MouseMove(float X);
    // The buttons of the mouse-tool bar by key, in their order.
    std::map<std::string, QAction*> MouseToolbarButtons;
    std::vector<std::string> MouseToolbarKeys;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;
    // The display-box labels and the mouse-tool bar report their mouse here.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildControls();
    void RegisterCommands();
    void RegisterKeyCommands();
    void MoveViewByKey(const std::function<double(const ViewInfo&, int32_t)>& start);
    void HotKey(int KeyAscii);
    void BuildBottomFrame();
    void FitDisplayLabels();
    void BuildMarkers(int index);
    // Places a child of a picture in the picture's scale (inside its border).
    static void PlaceInside(PictureBox* box, QWidget* child, int x, int y);
    void ShowDisplayMenu(int target);
    void SetChannelButton(const std::string& key, bool enabled, bool pressed, const char* image);
    // The channel buttons' pictures, each made once: Qt keeps what it draws of
    // an icon in its pixmap cache under that icon, so an icon made anew for
    // every file shown was kept once more each time.
    const QIcon& ChannelIcon(const char* image);
    std::map<std::string, QIcon> ChannelIcons;
    // Mouse events of a picture to a handler taking the element's index first.
    using IndexedMouse = void (WaveEditor_Frm::*)(int, int, int, float, float);
    void RouteMouse(PictureBox* pic, int index, IndexedMouse down, IndexedMouse move, IndexedMouse up);
    void StartTracking(int32_t sample);
    // Parts of the wave pictures' mouse handling.
    void SelectionPress(FileRecord& r, int Index, int Button, float X, int32_t p);
    void ToolPress(FileRecord& r, int Index, int Button, float X, float Y, int32_t p);
    void PencilPress(FileRecord& r, int Index, int Button, float Y, int32_t p);
    // A new stroke of one point, shown at once.
    void StartStroke(int Index, int32_t p, int32_t value);
    void PointerReadOut(FileRecord& r, int Index, float X, float Y, int32_t p);
    // The read-out labels: all four for sample p and height Y on picture
    // Index, or the time and sample number alone.
    void ShowReadOutLabels(const FileRecord& r, int Index, float Y, int32_t p);
    void ShowReadOutPosition(const FileRecord& r, int32_t p);
    void SetReadOutText(int Index, const std::string& text);
    void BookmarkHover(FileRecord& r, float X, float Y);
    void DragFeedback(FileRecord& r, int32_t p);
    void PencilMove(FileRecord& r, int Index, float Y, int32_t p);
    void SelectionRelease(FileRecord& r, int Index, int32_t p);
    void HideBookmarkSquares();
    // The tool-button faces: normal, pressed, highlighted; a button whose
    // command is not available keeps the pressed (dimmed) face.
    void ShowToolButtonLook(PictureBox* b, int look);
    void UpdateToolButtonStates();
    void ToolButtonMouse(PictureBox* b, QEvent::Type type, int Button, float X, float Y);
    void LabelMouseEvent(int kind, int index, QMouseEvent* e, QEvent::Type type);
    // Routes a label's mouse to its handlers: kind names the label array.
    void WatchLabel(QLabel* l, int kind, int index);
};

extern WaveEditor_Frm* WaveEditorForm;

// The names of the height pop-ups' commands (HeightDisplayToggleMnu0..2,
// BookmrkHeightPopMnu1..10).
std::string HeightDisplayCommand(int Index);
std::string BookmarkHeightCommand(int Index);
// Pops up the named commands at the pointer with their captions, the checked
// ones ticked, and runs the one chosen; a name "-" is a separator line.
void PopupCommands(const std::vector<std::string>& names);

// The bookmark editor of the bookmark windows in its edit mode: true when the
// user confirmed, with the edited record in b. Until one is installed the
// editor's Edit buttons are dimmed and the rename hot key does nothing.
using BookmarkEditorFn = std::function<bool(BookmarkInfo& b)>;
void SetBookmarkEditor(BookmarkEditorFn fn);
bool BookmarkEditorInstalled();
// Opens the installed editor on b; false when none is installed or the user cancelled.
bool EditBookmark(BookmarkInfo& b);

} // namespace zv
