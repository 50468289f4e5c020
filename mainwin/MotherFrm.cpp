/*
 * Builds and runs the program's main window: a column with a file strip, the tool panels wrapped
 * around a multi-document area that hosts the editor window, and a status strip with guide text
 * and a progress bar. The constructor lays out the frames, registers commands and menus, and
 * creates the timers for play position, copy status and a display wait. Form_Load sets the global
 * MotherForm, restores the placement from settings, ticks menu entries from global options and
 * subscribes to file events. The placement is kept in twips in WinPos through MainWindowPlacement
 * modes 1, 3 and 2. Closing asks each open file whether it may unload, then runs the shutdown
 * steps once.
 */
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/Main.h"
#include "filecmds/FileCmdsMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/ProgressBarClass.h"
#include "mainwin/ToolImgClass.h"
#include "mainwin/ToolPanel.h"
#include "platform/Paths.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include "storage/OrgFileHolds.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <cmath>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace zv {

// Set in Form_Load and cleared by the destructor; the free functions below do nothing while it is
// null.
MotherFrm* MotherForm = nullptr;

namespace {
// The frames' design heights in twips.
constexpr int FileFrameTwips = 330, StatusFrameTwips = 255;
// The smallest normal window, in twips.
constexpr int32_t MinWidthTwips = 7500, MinHeightTwips = 5000;

// A negative back colour leaves the background unfilled so the parent's colour shows through, and
// only the text colour is set.
void ColourLabel(QLabel* l, int32_t back, int32_t fore) {
    QPalette p = l->palette();
    if (back >= 0) p.setColor(QPalette::Window, WinColorToQColor(back));
    p.setColor(QPalette::WindowText, WinColorToQColor(fore));
    l->setAutoFillBackground(back >= 0);
    l->setPalette(p);
}

// Keys that reach a frame work as in the editor window.
void PassKeysToEditor(PictureBox* frame) {
    // Click focus lets a clicked frame take keys; each key goes to the editor window if one
    // exists, and that window may change keyCode through the reference.
    frame->setFocusPolicy(Qt::ClickFocus);
    frame->OnKeyDown = [](int& keyCode, int shift) {
        if (WaveEditorForm) WaveEditorForm->Form_KeyDown(keyCode, shift);
    };
    frame->OnKeyPress = [](int& keyAscii) {
        if (WaveEditorForm) WaveEditorForm->Form_KeyPress(keyAscii);
    };
}
} // namespace

MotherFrm::MotherFrm() {
    setObjectName("MotherFrm");
    setWindowTitle(QString::fromStdString(AppTitle));
    setAcceptDrops(true);
    BuildFrames();
    RegisterCommands();
    BuildMenus();
    // The play position timer ticks every 40 ms, the copy status every 250 ms and the display wait
    // after 100 ms; none of them is started here.
    PlayPosTimer = new QTimer(this);
    PlayPosTimer->setInterval(40);
    connect(PlayPosTimer, &QTimer::timeout, this, &MotherFrm::PlayPosTimer_Timer);
    CopyStatusTmr = new QTimer(this);
    CopyStatusTmr->setInterval(250);
    connect(CopyStatusTmr, &QTimer::timeout, this, &MotherFrm::CopyStatusTmr_Timer);
    DispDynEqGrpWaitTimer = new QTimer(this);
    DispDynEqGrpWaitTimer->setInterval(100);
    connect(DispDynEqGrpWaitTimer, &QTimer::timeout, this, &MotherFrm::DispDynEqGrpWaitTimer_Timer);
    // The main window's help page (context number 100).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { ShowHelpTopic(100); });
    resize(1000, 700);
    // Play reports reach the window through this subscription for its whole life, before Form_Load
    // as well.
    PlayListening = Subscription(PlayEvents(), [this](const PlayReport& r) { PlayNewsArrived(r); });
}

MotherFrm::~MotherFrm() {
    // Only clears the global when it points at this window.
    if (MotherForm == this) MotherForm = nullptr;
}

// ---- frames -------------------------------------------------------------------------------------

void MotherFrm::BuildFrames() {
    auto* central = new QWidget(this);
    central->setObjectName("MotherClient");
    auto* column = new QVBoxLayout(central);
    // No margins or spacing, so the three frames touch and the panels take all the height left
    // over.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FileFramePic = new PictureBox(central);
    FileFramePic->setObjectName("FileFramePic");
    // Moving the mouse over the file strip clears the guide text in the status strip.
    FileFramePic->OnMouseMove = [](int, int, float, float) { ShowStatusText(""); };
    PassKeysToEditor(FileFramePic);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName("MdiArea");
    PlayStatusLbl = new QLabel("Play Status", central);
    PlayStatusLbl->setObjectName("PlayStatusLbl");
    PlayPosLbl = new QLabel("00:00:00.00", central);
    PlayPosLbl->setObjectName("PlayPosLbl");
    DispFrqVolPic = new PictureBox(central);
    DispFrqVolPic->setObjectName("DispFrqVolPic");
    DispFrqVolPic->resize(124, 54);
    // The tool-button panels around the child windows carry the play labels and the band display.
    Panels = new ToolPanelArea(central, MdiArea, PlayStatusLbl, PlayPosLbl, DispFrqVolPic);

    StatusFramePic = new QWidget(central);
    StatusFramePic->setObjectName("StatusFramePic");
    StatusFramePic->setAutoFillBackground(true);
    StatusGuidsLbl = new QLabel("See tips here", StatusFramePic);
    StatusGuidsLbl->setObjectName("StatusGuidsLbl");
    ProgressLbl = new QLabel("Progress: ", StatusFramePic);
    ProgressLbl->setObjectName("ProgressLbl");
    ProgressLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgBarPic = new PictureBox(StatusFramePic);
    ProgBarPic->setObjectName("ProgBarPic");
    ProgBarPic->SetBackColor(vbWhite);
    ProgBarPic->SetForeColor(vbBlack);
    // The window watches the strip's resizes in eventFilter to place its labels and bar.
    StatusFramePic->installEventFilter(this);

    column->addWidget(FileFramePic);
    // Stretch 1 gives the panels the remaining height; ArrangeFrames fixes the heights of the two
    // strips.
    column->addWidget(Panels, 1);
    column->addWidget(StatusFramePic);
    setCentralWidget(central);
    ArrangeFrames();
}

void MotherFrm::ArrangeFrames() {
    FileFramePic->setFixedHeight(TwipsToPixels(FileFrameTwips));
    StatusFramePic->setFixedHeight(TwipsToPixels(StatusFrameTwips));
    StatusFramePic_Resize();
}

// The bar takes the right half of the strip; its label ends where the bar begins.
void MotherFrm::StatusFramePic_Resize() {
    // Example: an 800 px strip puts the bar at x 400 with width 400; a 70 px label spans 330 to
    // 400, and the guide text starts at x 4 with width 322.
    const int W = StatusFramePic->width(), H = StatusFramePic->height();
    ProgBarPic->setGeometry(W / 2, 0, W / 2, H);
    const int labelW = ProgressLbl->fontMetrics().horizontalAdvance("Progress: * ") + 4;
    ProgressLbl->setGeometry(ProgBarPic->x() - labelW, 0, labelW, H);
    StatusGuidsLbl->setGeometry(4, 0, std::max(0, ProgressLbl->x() - 8), H);
}

bool MotherFrm::eventFilter(QObject* o, QEvent* e) {
    if (o == StatusFramePic && e->type() == QEvent::Resize) StatusFramePic_Resize();
    // Every resize of the editor window asks again for the smallest main window size, measured
    // later.
    if (o == WaveEditorForm && e->type() == QEvent::Resize) QueueMinimumSize();
    if (o == WaveEditorForm && e->type() == QEvent::WindowTitleChange && WaveEditorForm->windowTitle().isEmpty()) {
        // The frame of a maximized child puts its own title after this
        // window's; emptied, it leaves the program's title alone.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(WaveEditorForm->parentWidget())) frame->setWindowTitle({});
        // Once the child frame's title is cleared, the program's own title is put back.
        setWindowTitle(QString::fromStdString(AppTitle));
    }
    return QMainWindow::eventFilter(o, e);
}

void MotherFrm::AddEditorWindow(QWidget* editor) {
    QMdiSubWindow* sub = MdiArea->addSubWindow(editor);
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint);
    // The editor is added maximized with only a title hint, and this window then filters its
    // events for resize and title changes.
    sub->showMaximized();
    editor->installEventFilter(this);
}

void MotherFrm::QueueMinimumSize() {
    // Measured once a resize has reached every frame between the two windows.
    if (MinimumSizePending) return;
    // The flag merges many resizes in one event-loop pass into a single measurement; the queued
    // call resets it.
    MinimumSizePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            MinimumSizePending = false;
            UpdateMinimumSize();
        },
        Qt::QueuedConnection);
}

void MotherFrm::UpdateMinimumSize() {
    // Skipped before load, without a visible editor, or while minimized, when the sizes would not
    // reflect the editor's layout.
    if (!MainWindowLoaded || !WaveEditorForm || !WaveEditorForm->isVisible() || isMinimized()) return;
    const QSize editor = WaveEditorForm->MinimumLayoutSize();
    const int panelsNow = Panels->TopFramePic->height() + Panels->BottomFramePic->height();
    // Width is the editor's minimum plus everything beside it in the window now, and never below
    // the 7500-twip minimum.
    const int w = std::max(editor.width() + width() - WaveEditorForm->width(), TwipsToPixels(MinWidthTwips));
    // around is the height taken neither by the editor nor by the panels; the panels are measured
    // again at width w because their height depends on it. Example: window 700, editor 500 and
    // panels 120 give around 80; an editor minimum of 300 and panels of 150 at w give h 530,
    // unless the twip minimum is larger.
    const int around = height() - WaveEditorForm->height() - panelsNow;
    const int h = std::max(editor.height() + around + ToolPanelsHeightAt(w), TwipsToPixels(MinHeightTwips));
    // A window smaller than that grows to it; a rectangle given back later
    // (the normal state after maximized) is held to it by Qt.
    if (minimumSize() != QSize(w, h)) setMinimumSize(w, h);
}

QSize MotherFrm::ClientSize() const { return MdiArea->size(); }

ProgressBarClass* MotherFrm::CreateProgressBar() {
    // The bar is measured once: lay the window out first, shown or not.
    layout()->activate();
    // Both the window's and the central widget's layouts are run, so the strip has its final width
    // before the bar is measured.
    centralWidget()->layout()->activate();
    StatusFramePic_Resize();
    return new ProgressBarClass(*ProgBarPic, *ProgressLbl);
}

// ---- load -------------------------------------------------------------------------------------

void MotherFrm::Form_Load() {
    // The global is set first, so code reached during load through MotherForm finds this window.
    MotherForm = this;
    setWindowTitle(QString::fromStdString(AppTitle));
    // Mode 1 restores the saved placement.
    MainWindowPlacement(1);
    CommandTable& table = Commands();
    table.SetChecked(CommandOf(cmd::Undo_Mnu, 3), UndoOptionON);
    // The popup menu's own entry is hidden from the menu bar.
    Menus["PopMnu"]->menuAction()->setVisible(false);
    // Each group is ticked by comparing an entry's index with the saved option, so a value inside
    // the group's range ticks exactly one entry and a value outside it ticks none.
    for (int i = 0; i <= 1; ++i) table.SetChecked(CommandOf(cmd::DisplayToggleMnu, i), ShowHhmmss == i);
    for (int i = 0; i <= 2; ++i) table.SetChecked(CommandOf(cmd::Bookmark_Show_Mnu, i), BmStyle == i);
    // The remark entry is usable only while the bookmark style is not 0.
    table.SetEnabled(cmd::Bookmark_ShowRem_Mnu, BmStyle != 0);
    table.SetChecked(cmd::Bookmark_ShowRem_Mnu, BmRemarkVis);
    table.SetChecked(cmd::View_FreqScale_Mnu, FrqScaleVisible);
    table.SetChecked(cmd::View_ShowGrid_Mnu, GridShowOnScreen);
    for (int i = 1; i <= 2; ++i) table.SetChecked(CommandOf(cmd::View_ToolBtnSize_Mnu, i), ToolButtonsUseSize == i);
    for (int i = 1; i <= 3; ++i) table.SetChecked(CommandOf(cmd::EffectNoisSampleMnu, i), NoiseSampleSize == i);
    // These three entries are made visible, whatever their definitions gave.
    for (const char* shown : {cmd::FileAutoDump, cmd::MnuZentavoTech, cmd::SelectQuickTranscript}) table.SetVisible(shown, true);
    table.SetCaption(cmd::About_Menu, "About Zentavo Professional");
    // The panels: picture size, button table, first paint, tempo labels, loop and speed pointers.
    Panels->Form_Load({StatusFramePic, StatusGuidsLbl});
    Listening = Subscription(FileEvents(), [](const FileEvent& e) {
        // The Edit menu's entries 1 and 2 and the "Edit Undo" button follow the current file's history.
        if (e.What != FileChange::UndoState || e.FileNo != CurrentFile) return;
        FileRecord* r = FileRecordAt(e.FileNo);
        // A file without a record or memo leaves the undo entries as they are.
        if (!r || !r->FileMemo) return;
        UndoMenuState st = r->FileMemo->UndoMenu();
        Commands().SetCaption(cmd::EditUndo, st.Caption);
        Commands().SetEnabled(cmd::EditUndo, st.Enabled);
        Commands().SetEnabled(CommandOf(cmd::Undo_Mnu, 2), st.Enabled);
    });
    SetObjectColors();
    // Each load makes new play buffers, replacing any earlier ones.
    PlayBufferLeft = std::make_unique<BlockCarrBuffClass>();
    PlayBufferRight = std::make_unique<BlockCarrBuffClass>();
    // winId creates the native window if it does not exist yet, so the help file gets a valid
    // handle even before the window is shown.
    SetHelpFile(static_cast<intptr_t>(winId()));
    UpdateRecentFiles("");
}

void MotherFrm::SetObjectColors() {
    // Both play labels take SchemeColors index 12 as background and 11 as text; the status strip
    // takes index 12 as its background.
    ColourLabel(PlayPosLbl, SchemeColors[12], SchemeColors[11]);
    ColourLabel(PlayStatusLbl, SchemeColors[12], SchemeColors[11]);
    QPalette p = StatusFramePic->palette();
    p.setColor(QPalette::Window, WinColorToQColor(SchemeColors[12]));
    StatusFramePic->setPalette(p);
    // The strip's texts (tips, the copies under way, the bar's label) are read
    // in every scheme: a scheme's text colour that stands too little apart
    // from its background is taken lighter or darker.
    const int32_t stripText = ReadableOn(SchemeColors[11], SchemeColors[12]);
    // -1 keeps these labels unfilled, so the strip's background shows behind them.
    ColourLabel(StatusGuidsLbl, -1, stripText);
    ColourLabel(ProgressLbl, -1, stripText);
    DispFrqVolPic->SetBackColor(SchemeColors[4]);
}

// ---- placement -----------------------------------------------------------------------------------

void MotherFrm::MainWindowPlacement(int32_t Mode) {
    // Falls back to the primary screen; the screen size in twips bounds the restored rectangle.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double SW = screen ? PixelsToTwips(double(screen->geometry().width())) : 0;
    const double SH = screen ? PixelsToTwips(double(screen->geometry().height())) : 0;
    // WinPos[0] holds 2 for maximized and 0 otherwise.
    auto stateNow = [&] { return isMaximized() ? 2 : 0; };
    switch (Mode) {
    case 1: {
        // A second running instance neither restores nor, through PlacementOff, saves the
        // placement.
        if (PrevInstance) {
            PlacementOff = true;
            return;
        }
        // The setting holds five comma-separated numbers: state, left, top, width, height in
        // twips. If it is missing or its first value is -1, the window opens maximized at a 5%
        // offset with 90% size; a screen 28800 twips wide gives left 1440 and width 25920.
        const std::vector<std::string> parts = Split(ReadSetting("MainWindow", "Window Size", "-1,-1,-1,-1,-1"), ",");
        auto part = [&](int i) { return SettingNumber(parts[static_cast<size_t>(i)], INT32_MIN, INT32_MAX, -1); };
        if (parts.size() == 5 && part(0) != -1) {
            for (int i = 0; i <= 4; ++i) WinPos[i] = part(i);
        } else {
            WinPos = {2, CLngClamp(SW * 0.05), CLngClamp(SH * 0.05), CLngClamp(SW * 0.9), CLngClamp(SH * 0.9)};
        }
        // A state other than 0 or 2 becomes normal, and a left or top edge past 90% of the screen,
        // or negative, goes to 0.
        if (WinPos[0] != 0 && WinPos[0] != 2) WinPos[0] = 0;
        if (WinPos[1] < 0 || WinPos[1] > SW * 0.9) WinPos[1] = 0;
        if (WinPos[2] < 0 || WinPos[2] > SH * 0.9) WinPos[2] = 0;
        // A width outside the minimum-to-screen range falls back to 14000 twips and is then cut to
        // the screen: a saved 3000 on a 12000-twip screen becomes 12000.
        if (WinPos[3] > SW || WinPos[3] < MinWidthTwips) WinPos[3] = 14000;
        if (WinPos[3] > SW) WinPos[3] = CLngClamp(SW);
        if (WinPos[4] > SH || WinPos[4] < MinHeightTwips) WinPos[4] = 7440;
        if (WinPos[4] > SH) WinPos[4] = CLngClamp(SH);
        // ResizeBusy keeps MDIForm_Resize from reacting to these moves. The normal rectangle is
        // set before maximizing, so it is the one given back on restore.
        ResizeBusy = true;
        setWindowState(Qt::WindowNoState);
        move(TwipsToPixels(WinPos[1]), TwipsToPixels(WinPos[2]));
        resize(TwipsToPixels(WinPos[3]), TwipsToPixels(WinPos[4]));
        setWindowState(WinPos[0] == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
        ResizeBusy = false;
        return;
    }
    case 3:
        // Mode 3 records the current state; the rectangle is stored only while the window is
        // normal, so a maximized window keeps its last normal rectangle for saving.
        if (PlacementOff || isMinimized()) return;
        WinPos[0] = stateNow();
        if (WinPos[0] == 0) WinPos = {0, PixelsToTwips(x()), PixelsToTwips(y()), PixelsToTwips(width()), PixelsToTwips(height())};
        return;
    case 2: {
        if (PlacementOff) return;
        // Mode 2 writes the setting. The position is read again while normal because moves alone
        // do not pass through mode 3.
        if (!isMaximized() && !isMinimized()) {
            WinPos[1] = PixelsToTwips(x());
            WinPos[2] = PixelsToTwips(y());
        }
        std::vector<std::string> parts;
        for (int32_t v : WinPos) parts.push_back(std::to_string(v));
        WriteSetting("MainWindow", "Window Size", Join(parts, ","));
        return;
    }
    default: return;
    }
}

void MotherFrm::MDIForm_Resize() {
    // ResizeBusy also blocks re-entry when the resize below raises another resize event.
    if (ResizeBusy || isMinimized()) return;
    ResizeBusy = true;
    if (!isMaximized()) {
        // A window dragged smaller springs back.
        const int minW = TwipsToPixels(MinWidthTwips), minH = TwipsToPixels(MinHeightTwips);
        // Example: a normal window dragged to 300 px high, under a larger twip minimum, is resized
        // back up to that minimum with its width kept.
        if (height() < minH || width() < minW) resize(std::max(width(), minW), std::max(height(), minH));
    }
    MainWindowPlacement(3);
    ResizeBusy = false;
    // The editor is resized after the flag is cleared, so any resize it causes here is handled
    // again.
    if (MainWindowLoaded && WaveEditorForm) WaveEditorForm->ForcedFormResize();
}

void MotherFrm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    MDIForm_Resize();
}

void MotherFrm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Maximizing and restoring go through the same handling as a resize.
    if (e->type() == QEvent::WindowStateChange) MDIForm_Resize();
}

// ---- closing --------------------------------------------------------------------------------------

bool MotherFrm::QueryUnloadFiles() {
    // state is the mode passed to each file's query. It is 1 while more than one changed file
    // remains from this record on, else 0, and it stays 2 once a file answers 2. Example: with
    // three changed files, state is 1 for the first; when only one remains, it becomes 0.
    int32_t state = 0;
    for (int32_t i = 1; i <= FileRecordsMax; ++i) {
        if (state == 0 || state == 1) {
            int32_t changed = 0;
            for (int32_t k = i; k <= FileRecordsMax; ++k)
                if (!FileRecords[k].IsFree && FileRecords[k].FileMemo && FileRecords[k].FileMemo->DataChanged) ++changed;
            state = changed > 1 ? 1 : 0;
        }
        KvWavBoxClass* box = WavBoxOf(i);
        if (FileRecords[i].IsFree || !box) continue;
        int32_t answer = 0;
        // A refusal makes that file current and visible and rebuilds the tabs, so the user sees
        // which file kept the window open.
        if (!box->QueryCanUnload(state, answer)) {
            CurrentFile = i;
            box->MakeVisible();
            FileTabsRebuild();
            return false;
        }
        if (answer == 2) state = 2;
        // Answer 4 ends the loop with unloading allowed, without asking the remaining files.
        if (answer == 4) return true;
    }
    return true;
}

void MotherFrm::closeEvent(QCloseEvent* e) {
    if (!ShutdownDone) {
        // A close from the window manager while a command waits with the
        // windows alive: what the command uses stays until it has returned.
        if (LoopRunsInCommand()) {
            e->ignore();
            CloseAfterCommand([] {
                if (MotherForm) MotherForm->close();
            });
            return;
        }
        // Closing stops what plays; a server that has ended is not told of
        // then: nothing will play again to need a new one.
        if (PlayObj) PlayObj->Ending = true;
        if (!QueryUnloadFiles()) {
            // Staying after all: the next command that needs the server says so.
            if (PlayObj) PlayObj->Ending = false;
            e->ignore();
            return;
        }
        // ResizeBusy stops resize handling while the shutdown steps take the window apart;
        // ShutdownDone lets any later close event skip straight to exit.
        ResizeBusy = true;
        ShutdownSteps();
        ShutdownDone = true;
    }
    e->accept();
    // Every accepted close ends the application's event loop with code 0.
    QApplication::exit(0);
}

// ---- drop ----------------------------------------------------------------------------------------

void MotherFrm::MDIForm_OLEDragDrop(const std::vector<std::string>& files, int32_t& Effect) {
    // Only the first dropped file is opened, and Effect stays 0 when nothing is.
    Effect = 0;
    if (files.empty()) return;
    OpenDroppedFile(files[0], Effect);
}

void MotherFrm::dragEnterEvent(QDragEnterEvent* e) {
    // Any drag that carries URLs is accepted here; non-local ones are filtered out at the drop.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MotherFrm::dropEvent(QDropEvent* e) {
    std::vector<std::string> files;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
    int32_t effect = 0;
    MDIForm_OLEDragDrop(files, effect);
    // Effect 1 reports a copy; any other value tells the source that nothing was taken.
    e->setDropAction(effect == 1 ? Qt::CopyAction : Qt::IgnoreAction);
    e->accept();
}

// ---- timers and labels ---------------------------------------------------------------------------

void MotherFrm::StartDispDynEqGrpWait() { DispDynEqGrpWaitTimer->start(); }
bool MotherFrm::DispDynEqGrpWaiting() const { return DispDynEqGrpWaitTimer->isActive(); }

void MotherFrm::DispDynEqGrpWaitTimer_Timer() {
    // One-shot: when the wait ends, the editor's FreqVolBusy flag is cleared.
    DispDynEqGrpWaitTimer->stop();
    if (WaveEditorForm) WaveEditorForm->Paint.FreqVolBusy = false;
}

void MotherFrm::PlayPosTimer_Timer() {
    // Stopped before each tick and restarted only when PlayPositionTick returns true, so a slow
    // tick never queues extra timeouts and false ends the updates.
    PlayPosTimer->stop();
    if (PlayPositionTick()) PlayPosTimer->start();
}

void MotherFrm::PlayNewsArrived(const PlayReport& r) {
    // Status text and position news only update a label or do nothing; a lost server stops the
    // position display and disables pause; only Running news reaches the state switch.
    switch (r.What) {
    case PlayNews::StatusText:
        SetPlayStatusText(r.Text);
        return;
    case PlayNews::Position:
        return;
    case PlayNews::ServerLost:
        PlayPosTimer->stop();
        SetPlayPositionText("");
        Commands().SetEnabled(cmd::PlayPause, false);
        return;
    case PlayNews::Running:
        break;
    }
    switch (r.Now.State) {
    case RunningState::Stopped:
        Commands().SetEnabled(cmd::PlayPause, false);
        break;
    case RunningState::Playing:
    case RunningState::PlayingLoop:
    case RunningState::Paused:
        StartPlayPosTimer();
        Commands().SetEnabled(cmd::PlayPause, true);
        // The pause button's picture reads "Play Continue" while paused and "Play Pause" while
        // playing.
        if (ToolImg)
            ToolImg->ChangePictureByName(cmd::PlayPause,
                                         r.Now.State == RunningState::Paused ? "Play Continue" : "Play Pause");
        break;
    default:
        break;
    }
}

void MotherFrm::StartPlayPosTimer() { PlayPosTimer->start(); }
void MotherFrm::StopPlayPosTimer() { PlayPosTimer->stop(); }
bool MotherFrm::PlayPosTimerRunning() const { return PlayPosTimer->isActive(); }

void MotherFrm::SetStatusText(const std::string& text) {
    // A guide text takes the strip; an empty one lets the copy progress text show instead.
    GuideText = text;
    ShowStatusStrip();
}
std::string MotherFrm::StatusText() const { return StatusGuidsLbl->text().toStdString(); }

void MotherFrm::ShowStatusStrip() {
    StatusGuidsLbl->setText(QString::fromStdString(GuideText.empty() ? CopyText : GuideText));
}

void MotherFrm::ShowCopiesUnderWay() {
    CopyStatusTmr_Timer();
}

void MotherFrm::CopyStatusTmr_Timer() {
    const std::vector<OrgFileBeingCopied> copies = OrgFilesBeingCopied();
    std::string text;
    for (const OrgFileBeingCopied& c : copies)
        text += (text.empty() ? "Copying " : ", ") + NamePart(c.Path) + ": " + Format(std::floor(c.Done * 100), "0") + "%";
    if (!text.empty()) text += copies.size() == 1 ? " (to keep it as opened)" : " (to keep them as opened)";
    // The timer runs only while copies remain, so ShowCopiesUnderWay starts the polling and the
    // last finished copy stops it.
    if (text.empty()) CopyStatusTmr->stop();
    else if (!CopyStatusTmr->isActive()) CopyStatusTmr->start();
    // An unchanged text leaves the label alone.
    if (text == CopyText) return;
    CopyText = text;
    ShowStatusStrip();
}
void MotherFrm::SetPlayStatusText(const std::string& text) { PlayStatusLbl->setText(QString::fromStdString(text)); }
std::string MotherFrm::PlayStatusText() const { return PlayStatusLbl->text().toStdString(); }
void MotherFrm::SetPlayPositionText(const std::string& text) { PlayPosLbl->setText(QString::fromStdString(text)); }
std::string MotherFrm::PlayPositionText() const { return PlayPosLbl->text().toStdString(); }

void ShowStatusText(const std::string& text) {
    // Does nothing before Form_Load sets MotherForm or after the window is destroyed.
    if (MotherForm) MotherForm->SetStatusText(text);
}

void PlayLoopToggle() {
    // Reads LoopOn without changing it, then updates the button picture, the saved setting and a
    // running server from its value.
    if (ToolImg) ToolImg->ChangePictureByName(cmd::PlayLoop, LoopOn ? "Play Loop On" : "Play Loop Off");
    WriteSetting("Setting", "LoopOn", BoolText(LoopOn));
    // A server that is gone takes the loop setting when it is started again.
    if (PlayObj) PlayObj->Reach([](IPlayDll& dll) { dll.LoopPlayON(LoopOn); }, "Play");
}

} // namespace zv
