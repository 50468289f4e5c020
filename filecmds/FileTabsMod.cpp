/*
 * Keeps one clickable tab per open file in the main window's strip and routes clicks on those tabs
 * to switching, folding, saving and closing files. FileTabsRebuild is the centre: it throws away
 * every tab, folds tabs until they fit, then builds new ones from FileRecords in OpenOrder and
 * paints each with FileTabHighlight. Each tab stores its record number in its "Tag" property and
 * its position in FileFoldPic, and each record stores its tab position in TabIndex. The mouse and
 * menu handlers change record state such as TabFolded, ActiveOrder or the open records themselves,
 * then call FileTabsRebuild so the strip follows.
 */
#include "filecmds/FileTabsMod.h"
#include "filecmds/FileCmdsMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace zv {

// Starts with one empty slot so that tab k sits at index k; every rebuild resets it to that single
// slot.
std::vector<QPointer<PictureBox>> FileFoldPic(1);
int32_t FileTabCount = 0;
// Set on a right click because the menu handler gets only the chosen entry, not the tab.
int32_t PopMenuTabIndex = 0;

namespace {

constexpr int TabWidth = 160, FoldedWidth = 8, TabGap = 1, FirstLeft = 1;
constexpr int32_t CurrentBack = 0xFF0000, CurrentText = 0x00FFFF, OtherBack = 0xC0C0C0, OtherText = 0;

// Record 0 and numbers past FileRecordsMax count as not in use, so FileOfTab's 0 falls through
// every caller's check.
bool InUse(int32_t f) { return f >= 1 && f <= FileRecordsMax && !FileRecords[f].IsFree; }

// FileFrameImg: the unfolded tab (index 0) and the folded one (index 1). Both
// are clear but for their outline and the fold arrow on the 8-pixel strip.
QImage FileFrameImg(int index, int height) {
    const int w = index == 0 ? TabWidth : FoldedWidth;
    QImage img(w, std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, FoldedWidth, img.height(), QColor(96, 96, 96));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    const int mid = img.height() / 2;
    // The arrow points the way the tab would go: left to fold, right to unfold.
    if (index == 0) p.drawPolygon(QPolygon({QPoint(6, mid - 4), QPoint(6, mid + 4), QPoint(2, mid)}));
    else p.drawPolygon(QPolygon({QPoint(2, mid - 4), QPoint(2, mid + 4), QPoint(6, mid)}));
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w - 1, img.height() - 1);
    return img;
}

// The record numbers in use, sorted by a key; equal keys keep record order.
std::vector<int32_t> FilesBy(int32_t FileRecord::*key) {
    // Example: records 1, 2 and 3 with keys 5, 2 and 5 give [2, 1, 3]; record 1 stays before
    // record 3 because stable_sort keeps ties in record order.
    std::vector<int32_t> files;
    for (int32_t i = 1; i <= FileRecordsMax; ++i)
        if (!FileRecords[i].IsFree) files.push_back(i);
    std::stable_sort(files.begin(), files.end(),
                     [key](int32_t a, int32_t b) { return FileRecords[a].*key < FileRecords[b].*key; });
    return files;
}

// Does nothing for a record that has no view object.
void ShowFile(int32_t f) {
    if (FileRecords[f].WavBox) FileRecords[f].WavBox->MakeVisible();
}

} // namespace

// Gives 0 for an index out of range or a tab already destroyed, since QPointer turns null when its
// widget goes.
int32_t FileOfTab(int32_t Index) {
    if (Index < 1 || Index > FileTabCount || Index >= int32_t(FileFoldPic.size()) || !FileFoldPic[size_t(Index)])
        return 0;
    return ValLng(FileFoldPic[size_t(Index)]->property("Tag").toString().toStdString());
}

void FileTabsRebuild() {
    for (size_t k = 1; k < FileFoldPic.size(); ++k) {
        if (!FileFoldPic[k]) continue;
        // The tab may be the one whose click is running now.
        FileFoldPic[k]->hide();
        // deleteLater leaves destruction to the event loop, so the widget outlives the handler
        // that called this rebuild.
        FileFoldPic[k]->deleteLater();
    }
    FileFoldPic.assign(1, nullptr);
    FileTabCount = 0;
    const std::vector<int32_t> shown = FilesBy(&FileRecord::OpenOrder);
    const std::vector<int32_t> folding = FilesBy(&FileRecord::ActiveOrder);
    const int32_t n = static_cast<int32_t>(shown.size());
    // With no open files or no main window, the strip stays empty and FileTabCount stays 0.
    if (n == 0 || !MotherForm) return;
    PictureBox& strip = MotherForm->FileFramePicture();
    FileTabCount = n;

    // The least recently activated files fold first, never the current one.
    for (int32_t j = 1; j <= n; ++j) {
        // Each pass sums widths from the current TabFolded flags and stops once they fit. Example:
        // strip 400 wide and three unfolded tabs give 1 + 480 = 481, so the least recently
        // activated file folds; then 1 + 160 + 160 + 8 = 329 fits. A pass that picks the current
        // file folds nothing, and after n passes the loop ends whether or not the tabs fit.
        int64_t total = FirstLeft;
        for (int32_t f : shown) total += (FileRecords[f].TabFolded ? FoldedWidth : TabWidth);
        if (strip.ScaleWidth() > total) break;
        const int32_t f = folding[size_t(j - 1)];
        if (f != CurrentFile) FileRecords[f].TabFolded = true;
    }

    const int h = std::max(strip.ClientHeight() - 1, 1);
    int x = FirstLeft;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t f = shown[size_t(k - 1)];
        auto* tab = new PictureBox(&strip);
        tab->setObjectName(QString("FileFoldPic%1").arg(k));
        tab->SetFontName("Tahoma");
        tab->SetFontSize(8.25);
        tab->setProperty("Tag", QString::number(f));
        // Handlers capture the tab position k, not the record, and resolve it through FileOfTab
        // when they fire.
        tab->OnMouseDown = [k](int b, int s, float X, float Y) { FileFoldPic_MouseDown(k, b, s, X, Y); };
        tab->OnMouseMove = [k](int b, int s, float X, float Y) { FileFoldPic_MouseMove(k, b, s, X, Y); };
        tab->setMouseTracking(true);
        FileFoldPic.push_back(tab);
        // FileTabHighlight finds the tab through this index.
        FileRecords[f].TabIndex = k;
        const bool folded = FileRecords[f].TabFolded;
        const int w = folded ? FoldedWidth : TabWidth;
        tab->setGeometry(x, 0, w, h);
        tab->SetPicture(FileFrameImg(folded ? 1 : 0, h));
        // FileTabHighlight takes a non-const reference, so it gets a copy rather than the loop's
        // const value.
        int32_t no = f;
        FileTabHighlight(no);
        tab->show();
        x += w + TabGap;
    }
}

// Returns silently when the record is not in use or its tab is missing. It repaints the tab from
// scratch with the current-file or other colours, then prints the name at x 10, just right of the
// 8-pixel arrow strip. A name equal to "_new" in any letter case is shown as "<New>".
void FileTabHighlight(int32_t& FileNo) {
    if (!InUse(FileNo)) return;
    const FileRecord& r = FileRecords[FileNo];
    if (r.TabIndex < 1 || r.TabIndex >= int32_t(FileFoldPic.size()) || !FileFoldPic[size_t(r.TabIndex)]) return;
    PictureBox& tab = *FileFoldPic[size_t(r.TabIndex)];
    const bool current = FileNo == CurrentFile;
    tab.SetBackColor(current ? CurrentBack : OtherBack);
    tab.SetForeColor(current ? CurrentText : OtherText);
    tab.Cls();
    tab.CurrentX = 10;
    tab.CurrentY = 2;
    tab.Print(LCase(r.FileName) == "_new" ? "<New>" : r.FileName, false);
    tab.Refresh();
    tab.setToolTip(QString::fromStdString(r.FilePath));
}

// ---- the tabs' mouse and menu ----------------------------------------------------------------

void FileFoldPic_MouseDown(int32_t Index, int Button, int Shift, float X, float Y) {
    const int32_t f = FileOfTab(Index);
    if (!InUse(f)) return;
    FileRecord& r = FileRecords[f];
    // A left click on the arrow strip toggles folding. Only unfolding takes a new ActiveOrder,
    // which makes that file the last to be folded again.
    if (Button == 1 && X <= FoldedWidth) {
        if (r.TabFolded) {
            r.TabFolded = false;
            r.ActiveOrder = ++FileActivateCounter;
        } else {
            r.TabFolded = true;
        }
        FileTabsRebuild();
    } else if (Button == 1) {
        // A click on the current file's tab changes nothing and skips the rebuild.
        if (f == CurrentFile) return;
        r.ActiveOrder = ++FileActivateCounter;
        ShowFile(f);
        FileTabsRebuild();
    } else if (Button == 2) {
        PopMenuTabIndex = Index;
        std::vector<std::string> entries;
        for (int i = 0; i <= 2; ++i) entries.push_back(Commands().Caption(CommandOf(cmd::FileFoldPicClosePopMnu, i)));
        const int chosen = Dialogs().PopupMenu(entries);
        // A negative choice means the menu was dismissed.
        if (chosen >= 0) Commands().Run(CommandOf(cmd::FileFoldPicClosePopMnu, chosen));
    }
}

void FileFoldPic_MouseMove(int32_t Index, int Button, int Shift, float X, float Y) {
    const int32_t f = FileOfTab(Index);
    if (!InUse(f)) return;
    PictureBox* tab = FileFoldPic[size_t(Index)];
    // A folded tab is only 8 pixels wide, so it always shows the path hint.
    if (X <= FoldedWidth && !FileRecords[f].TabFolded) {
        tab->setToolTip("Fold/Unfold");
        ShowStatusText("File name tab. Click on this small arrow to fold or unfold this file name tab.");
    } else {
        tab->setToolTip(QString::fromStdString(FileRecords[f].FilePath));
        ShowStatusText("File name tab. Click on that tab to switch to that file.");
    }
}

void FileFoldPicClosePopMnu_Click(int16_t Index) {
    const int32_t f = FileOfTab(PopMenuTabIndex);
    if (!InUse(f) || !FileRecords[f].FileMemo) return;
    // "Save and Close" saves first, then still goes through the normal close with its question.
    if (Index == 1) {
        int32_t mode = 1, no = f;
        FileSaveCommand(mode, no);
    }
    int32_t q = 0, a = 0;
    if (!(Index == 2 ? DiscardRecord(f) : CloseRecord(f, q, a))) return;
    // After a close, the current file, if still open, is shown again before the strip is rebuilt.
    if (InUse(CurrentFile)) ShowFile(CurrentFile);
    FileTabsRebuild();
}

// ---- closing ----------------------------------------------------------------------------------

bool CloseRecord(int32_t FileNo, int32_t& Question, int32_t& Answer) {
    KvWavBoxClass* box = WavBoxOf(FileNo);
    // False when the record has no view object.
    return box && box->QueryCanUnload(Question, Answer);
}

bool DiscardRecord(int32_t FileNo) {
    if (!InUse(FileNo) || !FileRecords[FileNo].FileMemo) return false;
    // Clearing both change flags makes the record look unchanged, so the close that follows asks
    // nothing.
    FileRecords[FileNo].FileMemo->DataChanged = false;
    FileRecords[FileNo].Bookmarks.Changed = false;
    int32_t q = 0, a = 0;
    return CloseRecord(FileNo, q, a);
}

// FileNo comes back as the current file after the attempt: unchanged when the close is refused, 0
// when the record was freed.
void CloseCurrentFile(int32_t& FileNo) {
    FileNo = CurrentFile;
    if (CurrentFile == 0) return;
    int32_t q = 0, a = 0;
    if (!CloseRecord(CurrentFile, q, a)) return;
    if (!InUse(CurrentFile)) {
        CurrentFile = 0;
        SetDisplayedFileNo(0);
    } else {
        ShowFile(CurrentFile);
    }
    FileTabsRebuild();
    FileNo = CurrentFile;
}

} // namespace zv
