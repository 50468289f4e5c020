#pragma once
// The main window: a multiple-document window holding the editor window, the
// menus, the status and play labels. Its commands live in the command table;
// its widgets are its own, reached by others through the members below.
#include "platform/Announcer.h"
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QMdiArea;
class QMenu;
class QTimer;

namespace zv {

class PictureBox;
class ProgressBarClass;
class ToolPanelArea;

class MotherFrm : public QMainWindow {
    Q_OBJECT
public:
    MotherFrm();
    ~MotherFrm() override;
    void Form_Load();

    // The band bars of the sound under the pointer (DispFrqVolPic), drawn at
    // most once per tick of DispDynEqGrpWaitTimer (100 ms).
    PictureBox& FreqVolPicture() { return *DispFrqVolPic; }
    void StartDispDynEqGrpWait();
    bool DispDynEqGrpWaiting() const;
    void DispDynEqGrpWaitTimer_Timer();
    // Tools, Options: the options window, then the colour check and a new layout.
    void Options_Mnu_Click();
    // Edit menu: 1 "Undo", 2 "Clear Undo Backup Data", 3 "Undo On/Off".
    void Undo_Mnu_Click(int index);

    // Mirrors the stored recent-file entries (1..5) into the File menu.
    void ApplyRecentFiles(const std::array<std::string, 6>& entries);
    // Every 40 ms while play runs: switches itself off, shows the play
    // position and goes on unless play has stopped.
    void PlayPosTimer_Timer();
    void StartPlayPosTimer();
    void StopPlayPosTimer();
    bool PlayPosTimerRunning() const;

    // The status line (StatusGuidsLbl), the play status (PlayStatusLbl) and
    // the play position (PlayPosLbl).
    void SetStatusText(const std::string& text);
    std::string StatusText() const;
    void SetPlayStatusText(const std::string& text);
    std::string PlayStatusText() const;
    void SetPlayPositionText(const std::string& text);
    std::string PlayPositionText() const;

    // Takes the editor window in as its maximized child.
    void AddEditorWindow(QWidget* editor);
    // The child windows' area, in pixels.
    QSize ClientSize() const;
    // The progress bar drawn in the status strip (made once).
    ProgressBarClass* CreateProgressBar();

    // True once the close handler's exit steps have run.
    bool ShutdownDone = false;
    // Asks every open file in turn whether it may close (several changed
    // files get the reply window); false when one refused, which is then shown.
    bool QueryUnloadFiles();
    void SetObjectColors();
    // The display box's menu: 0 "Samples", 1 "hh:mm:ss.ss", and "Enter Value".
    void DisplayToggleMnu_Click(int Index);
    void DisplayEnterValMnu_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void RegisterCommands();
    QMdiArea* MdiArea = nullptr;
    QLabel* StatusGuidsLbl = nullptr;
    QLabel* PlayStatusLbl = nullptr;
    QLabel* PlayPosLbl = nullptr;
    QWidget* ProgressHost = nullptr;
    QTimer* PlayPosTimer = nullptr;
    PictureBox* DispFrqVolPic = nullptr;
    QTimer* DispDynEqGrpWaitTimer = nullptr;
    QMenu* File_Mnu = nullptr;
    QMenu* Edit_Mnu = nullptr;
    QMenu* Tools_Mnu = nullptr;
    ToolPanelArea* Panels = nullptr;   // the tool-button panels around MdiArea
    Subscription Listening;   // the current file's undo history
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
