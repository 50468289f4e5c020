#pragma once
// The one editor window: it always shows the file at DisplayFileIndex. Its
// pictures are drawn by the painters of DisplayMod; the window lays them out,
// keeps the menu and tool state for the shown file, colours its controls and
// carries the small handlers of its own controls.
#include "platform/qt/PictureBox.h"
#include "view/ViewControls.h"
#include <QStringList>
#include <QWidget>
#include <array>
#include <map>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QTimer;
class QToolBar;

namespace zv {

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
    QTimer* ScrollingTimer = nullptr;
    QTimer* MouseMoveWaitTimer = nullptr;
    // The pointer icons kept in the hidden container.
    QCursor ZoomStartMouseImg, ZoomEndMouseImg, ZoomInMouseImg, PanMouseImg, SelStartMouseImg,
        SelEndMouseImg, DrawMouseImg;

    // ---- form state -----------------------------------------------------------------------
    bool MouseButtonDown = false;   // a press on a wave picture is being tracked
    bool MouseMoveWait = false;     // moves are ignored until the press wait ends
    bool ScrollDragging = false;    // the viewed part of the scroll scale is being dragged

    // ---- public operations -------------------------------------------------------------
    // Lays the window out for its size and repaints; nothing while minimised.
    void ForcedFormResize();
    void MainMenuSetAllForThisWindow();
    void MainMenuSetForDraw();
    void MainMenuSetForPlay();
    // Forgets a press being tracked on the wave pictures.
    void ClearSelectionSub();
    // Pointer of both wave pictures and the mouse lines' colour for the shown
    // file's mouse tool and selection stage.
    void ResetMousePtrIcon();
    // The channel buttons and the Edit > Channel entries for the shown file.
    void MainMenuSetForSelSingleOrBothChan();
    void ShowFormatOnStatusBar();
    // Keys: Space plays, replays or stops; U turns the play round; back-quote
    // (or tilde) plays the selection.
    void Form_KeyDown(int KeyCode, int Shift);
    void Form_KeyPress(int KeyAscii);
    void SetObjectColors();
    void SetCaption(const QString& caption);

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
    void BuildBottomFrame();
    void BuildMarkers(int index);
    // Places a child of a picture in the picture's scale (inside its border).
    static void PlaceInside(PictureBox* box, QWidget* child, int x, int y);
    void ShowDisplayMenu(int target);
    void SetChannelButton(const std::string& key, bool enabled, bool pressed, const char* image);
};

extern WaveEditor_Frm* WaveEditorForm;
extern WaveEditor2_Frm* WaveEditor2Form;

} // namespace zv
