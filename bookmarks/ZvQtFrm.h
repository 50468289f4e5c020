#pragma once
// The Quick Transcript window: one reversal bookmark of the current file at a
// time, its forward and reversal texts (stored as the bookmark's remark,
// "forward/reversal"), and the file's transcript, to which Add writes the pair
// in time order. It lives for the whole run, is not modal, and follows the
// file the editor shows while it is visible. The bookmark shown is remembered
// by what it is (name and range), so a sort or a deletion elsewhere finds it
// again or shows none; nothing is written into another bookmark.
#include "app/BookmarkSet.h"
#include "platform/Announcer.h"
#include "storage/FileEvents.h"
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace zv {

class TranscriptPanel;
struct FileRecord;

class ZvQtFrm : public QDialog {
    Q_OBJECT
public:
    explicit ZvQtFrm(QWidget* parent = nullptr);

    // The bookmark shown (1..Count of the current file's list), 0 for none.
    int32_t BookmarkNoRever = 0;

    QGroupBox* BookmarkFrame = nullptr;
    QLabel* BkMrkNmLbl = nullptr;
    QLabel* TimeLbl = nullptr;
    std::array<QLineEdit*, 3> RemTxt{};   // 1 forwards, 2 reversal
    QScrollBar* BkHScroll = nullptr;
    QPushButton *NewBtn = nullptr, *RenameBtn = nullptr, *HelpBtn = nullptr, *CloseBtn = nullptr;
    TranscriptPanel* Frame1 = nullptr;

    // The selection becomes the bookmark shown (a reversal bookmark "R" and
    // the count is added when none has exactly that range); the window shows.
    // CalledFrom 1: the New button.
    void QTAddNew(int32_t CalledFrom = 0);
    // Refills the window for the file now current.
    void SwitchToCurrentFile();

    void NewBtn_Click() { QTAddNew(1); }
    void RenameBtn_Click();
    void BkHScroll_Change();
    void RemTxt_Change();
    void RemTxt_Validate();
    void AddBtn_Click();
    void HelpBtn_Click();
    void CloseBtn_Click() { hide(); }

protected:
    // F1 opens this window's help page.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowTranscriptBookmark();
    // The bookmark shown, found again by name and range; nullptr (and
    // BookmarkNoRever 0) when it is gone or its file is no longer current.
    BookmarkInfo* Shown();
    void Remember(int32_t index);
    void Redraw();
    void PlaceBesideMainWindow();
    FileRecord* Current() const;

    bool Filling = false;
    int32_t ShownFile = 0;
    std::string ShownName;
    int32_t ShownStart = 0;
    int32_t ShownEnd = 0;
    bool Placed = false;
    Subscription Listening;
};

// The one window, made on first use (nullptr until then).
ZvQtFrm* QuickTranscriptWindow(bool create = true);

// Registers "Select Quick Transcript" and "File AutoDump" for as long as owner lives.
void InstallTranscriptCommands(QObject* owner);

} // namespace zv
