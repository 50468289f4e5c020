#pragma once
// The open-file tabs: one picture per open file in the main window's strip
// FileFramePic, in opening order; the current file's tab blue with yellow
// text, the others grey; a tab folds to its 8-pixel arrow strip, and when the
// tabs do not fit the least recently activated files fold first.
#include <QPointer>
#include <cstdint>
#include <vector>

namespace zv {

class PictureBox;

// The tab pictures, from 1 (element 0 unused); each tab's file number is in
// its "Tag" property. A tab goes with its strip.
extern std::vector<QPointer<PictureBox>> FileFoldPic;
extern int32_t FileTabCount;
// The tab whose pop-up menu is open.
extern int32_t PopMenuTabIndex;

// Builds the strip again from the file records.
void FileTabsRebuild();
// Paints one file's tab (after a save gave it a new name).
void FileTabHighlight(int32_t& FileNo);

// The tabs' mouse: the arrow strip (X <= 8) folds and unfolds, a click further
// right makes the file current, the right button opens the tab menu.
void FileFoldPic_MouseDown(int32_t Index, int Button, int Shift, float X, float Y);
void FileFoldPic_MouseMove(int32_t Index, int Button, int Shift, float X, float Y);
// The tab menu: 0 "Close", 1 "Save and Close", 2 "Close but not Save".
void FileFoldPicClosePopMnu_Click(int16_t Index);

// Closes record FileNo through its view object's save question (Question 0
// the Yes/No/Cancel box, 1 the reply window, 2 save unasked, 3 close unasked;
// both 0 and nothing changed: no question). True when it was closed.
bool CloseRecord(int32_t FileNo, int32_t& Question, int32_t& Answer);
// Closes record FileNo without a question, dropping whatever it holds that is
// not saved. True when it was closed.
bool DiscardRecord(int32_t FileNo);

// The file number a tab holds (0 when the tab is not there).
int32_t FileOfTab(int32_t Index);

} // namespace zv
