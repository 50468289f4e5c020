#pragma once
// The main window: the menus, the strip of open-file tabs, the two tool-panel
// frames, the editor window between them and the status strip with the guide
// line and the progress bar. Its commands live in the command table; its
// widgets are its own, reached by others through the members below.
//
// The frames from top to bottom (laid out in one place, ArrangeFrames):
// FileFramePic (the file tabs), the tool-panel area (ToolPanel.h: the top
// panel, the editor window, the bottom panel with the play labels and the band
// display) and StatusFramePic. The file commands own the tabs in FileFramePic.
#include "platform/Announcer.h"
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;
class QTimer;

namespace zv {

class PictureBox;
class ProgressBarClass;
struct PlayReport;
class ToolPanelArea;

class MotherFrm : public QMainWindow {
    Q_OBJECT
public:
    MotherFrm();
    ~MotherFrm() override;
    // The load handler: caption, placement, menu states from the settings,
    // colours, play buffers, help file and recent files.
    void Form_Load();

    // ---- frames ---------------------------------------------------------------------
    PictureBox& FileFramePicture() { return *FileFramePic; }
    // The band bars of the sound under the pointer (DispFrqVolPic), drawn at
    // most once per tick of DispDynEqGrpWaitTimer (100 ms).
    PictureBox& FreqVolPicture() { return *DispFrqVolPic; }
    void StartDispDynEqGrpWait();
    bool DispDynEqGrpWaiting() const;
    void DispDynEqGrpWaitTimer_Timer();

    // ---- placement ----------------------------------------------------------------------
    // 1 restore, 2 save, 3 track; other values nothing.
    void MainWindowPlacement(int32_t Mode);
    // State, left, top, width, height (twips) as last restored or tracked.
    std::array<int32_t, 5> WinPos{};
    bool PlacementOff = false;
    bool ResizeBusy = false;
    void MDIForm_Resize();
    void StatusFramePic_Resize();

    // ---- closing -------------------------------------------------------------------------
    // True once the close handler's exit steps have run.
    bool ShutdownDone = false;
    // Asks every open file in turn whether it may close (several changed
    // files get the reply window); false when one refused, which is then shown.
    bool QueryUnloadFiles();

    // ---- the status strip and the play labels ----------------------------------------------
    // The guide text; while none is shown the strip tells how far the copies
    // of opened files under way have come (CopyStatusTmr).
    void SetStatusText(const std::string& text);
    std::string StatusText() const;
    // Files are being copied since they were opened (or were): the strip
    // tells how far, every quarter second, until none is.
    void ShowCopiesUnderWay();
    void CopyStatusTmr_Timer();
    void SetPlayStatusText(const std::string& text);
    std::string PlayStatusText() const;
    void SetPlayPositionText(const std::string& text);
    std::string PlayPositionText() const;
    // The progress bar drawn in the status strip (made once).
    ProgressBarClass* CreateProgressBar();
    QLabel& ProgressLabel() { return *ProgressLbl; }
    PictureBox& ProgressPicture() { return *ProgBarPic; }

    // Every 40 ms while play runs: switches itself off, shows the play
    // position and goes on unless play has stopped.
    void PlayPosTimer_Timer();
    void StartPlayPosTimer();
    void StopPlayPosTimer();
    bool PlayPosTimerRunning() const;

    // Takes the editor window in as its maximized child. Its caption follows
    // this window's own title ("Zentavo - [take.wav]"); with none (no file
    // shown) the title is the program's alone.
    void AddEditorWindow(QWidget* editor);
    // The smallest size at which the editor window's labels and the panels
    // show whole: the editor's smallest layout, what lies around it, and the
    // panels as tall as they wrap at that width. Kept up as the editor is
    // laid out; QueueMinimumSize measures once the layout has settled.
    void UpdateMinimumSize();
    void QueueMinimumSize();
    // The child windows' area, in pixels.
    QSize ClientSize() const;
    void SetObjectColors();
    // The tool-button panels around the child windows (ToolPanel.h).
    ToolPanelArea* ToolPanels() const { return Panels; }

    // ---- menus ---------------------------------------------------------------------------
    // The top menu with this control name ("File_Mnu", ..., "PopMnu").
    QMenu* TopMenu(const std::string& control) const;
    // A sub-menu by its control name ("Format_Mnu", "FileFoldPicMotherPopMnu").
    QMenu* SubMenu(const std::string& control) const;
    // Mirrors the stored recent-file entries (1..5) into the File menu.
    void ApplyRecentFiles(const std::array<std::string, 6>& entries);

    // Handlers with logic of their own (the others call their command).
    void Save_Mnu_Click(int Index);
    void FilePropMnu_Click();
    void AutoDumpMnu_Click();
    void QTBoxMnu_Click();
    void Undo_Mnu_Click(int index);
    void Edit_SelectChannel_Mnu_Click(int Index);
    void SelectReset_Mnu_Click();
    void SelectMouse_Mnu_Click(int Index);
    void SelectPrev_Mnu_Click();
    void SelectAll_Mnu_Click();
    void SelectView_Mnu_Click();
    void SelectPlay_Mnu_Click();
    void Zoom_Mnu_Click(int Index);
    void ViewPrev_Mnu_Click();
    void Pan_Mnu_Click();
    void View_ShowGrid_Mnu_Click();
    void View_FreqScale_Mnu_Click();
    void Bookmark_Show_Mnu_Click(int Index);
    void Bookmark_ShowRem_Mnu_Click();
    void EffectNoisSampleMnu_Click(int Index);
    void DisplayToggleMnu_Click(int Index);
    void DisplayEnterValMnu_Click();
    void Help_Mnu_Click(int Index);
    void MnuZentavoTech_Click();
    void About_Menu_Click();
    void Options_Mnu_Click();
    // A file dropped on the window: the first of the list; Effect 1 when it opened.
    void MDIForm_OLEDragDrop(const std::vector<std::string>& files, int32_t& Effect);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool MinimumSizePending = false;   // a measure of the smallest size is queued
    void BuildFrames();
    void ArrangeFrames();
    void RegisterCommands();
    void BuildMenus();
    // Refreshes the views of every open file (only the shown one repaints).
    void RefreshViews();
    QMdiArea* MdiArea = nullptr;
    PictureBox* FileFramePic = nullptr;
    QWidget* StatusFramePic = nullptr;
    QLabel* StatusGuidsLbl = nullptr;
    QLabel* ProgressLbl = nullptr;
    PictureBox* ProgBarPic = nullptr;
    QLabel* PlayStatusLbl = nullptr;
    QLabel* PlayPosLbl = nullptr;
    QTimer* PlayPosTimer = nullptr;
    QTimer* CopyStatusTmr = nullptr;
    std::string GuideText;   // the guide text shown in the strip, when there is one
    std::string CopyText;    // the copies under way, shown when no guide text is
    void ShowStatusStrip();
    PictureBox* DispFrqVolPic = nullptr;
    QTimer* DispDynEqGrpWaitTimer = nullptr;
    ToolPanelArea* Panels = nullptr;   // the tool-button panels around MdiArea
    std::map<std::string, QMenu*> Menus;
    Subscription Listening;   // the current file's undo history
    // The play dispatcher's news: the status text, the position timer and the play buttons.
    void PlayNewsArrived(const PlayReport& r);
    Subscription PlayListening;
};

extern MotherFrm* MotherForm;

void ShowStatusText(const std::string& text);
// The view of the current file: 1 zoom in, 2 zoom out, 3 one sample per pixel,
// 4 the whole file, 5 the selection, 6 the play range.
void ViewZoomCommand(int16_t Code);
// Applies LoopOn without changing it: the "Play Loop" button's picture,
// Setting/LoopOn and the server's loop flag.
void PlayLoopToggle();

} // namespace zv
