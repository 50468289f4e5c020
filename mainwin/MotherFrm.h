#pragma once
// The main window: a multiple-document window holding the editor window, the
// menus, the status and play labels.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;
class QAction;
class QTimer;

namespace zv {

class PictureBox;

class MotherFrm : public QMainWindow {
    Q_OBJECT
public:
    MotherFrm();
    void Form_Load();

    QMdiArea* MdiArea = nullptr;
    QLabel* StatusGuidsLbl = nullptr;
    QLabel* PlayStatusLbl = nullptr;
    QLabel* PlayPosLbl = nullptr;
    QWidget* ProgressHost = nullptr;
    QTimer* PlayPosTimer = nullptr;
    // The band bars of the sound under the pointer, drawn at most once per
    // tick of DispDynEqGrpWaitTimer (100 ms).
    PictureBox* DispFrqVolPic = nullptr;
    QTimer* DispDynEqGrpWaitTimer = nullptr;
    void DispDynEqGrpWaitTimer_Timer();
    QMenu* FileMnu = nullptr;
    QMenu* EditMnu = nullptr;
    QMenu* ToolsMnu = nullptr;
    QAction* ToolsOptionsMnu = nullptr;
    // Tools, Options: the options window, then the colour check and a new layout.
    void ToolsOptionsMnu_Click();
    // Edit menu: 1 "Undo", 2 "Clear Undo Backup Data", 3 "Undo On/Off".
    std::array<QAction*, 4> Undo_Mnu{};
    void Undo_Mnu_Click(int index);
    // Element 0 is "Open Last File"; 1..5 the recent files.
    std::array<QAction*, 6> FileLastFilesMnu{};

    // Mirrors the stored recent-file entries into the File menu.
    void ApplyRecentFiles(const std::array<std::string, 6>& entries);
    // Every 40 ms while play runs: switches itself off, shows the play
    // position and goes on unless play has stopped.
    void PlayPosTimer_Timer();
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
