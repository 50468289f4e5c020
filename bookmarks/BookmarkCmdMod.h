#pragma once
// The bookmark commands of the Bookmark menu, the tool buttons and the editor's
// keys, each on the current file (nothing without one): add from the
// selection, the view, the play range or typed values; manage; select; delete
// the bookmarks within the selection or one chosen from the list; go to. Also
// what the editor's picture buttons share: their hover state and tool tip.
//
// Every change of a file's bookmarks marks them changed, so closing the file
// offers to save them. A bookmark that becomes a selection or a view is kept
// inside the file.
#include <QObject>
#include <cstdint>

namespace zv {

class PictureBox;

// 0 the selection, 1 the view, 2 the play range, 3 entered values.
void BookmarkAddCommand(int16_t source);
void BookmarkManageCommand();
void BookmarkSelectCommand();
// 0 every bookmark within the selection, 1 one chosen from the list.
void BookmarkDeleteCommand(int16_t source);
void BookmarkGotoCommand();

// Registers the commands in the command table for as long as owner lives,
// and installs the bookmark windows where others ask for them: the editor's
// Edit button and rename key, the add-or-replace question of a load, the
// save-bookmarked-parts window.
void InstallBookmarkCommands(QObject* owner);

// The editor's picture buttons: pressed, hovering (the tip shows after a
// while), left. X and Y in the button's pixels; outside it means the pointer left.
extern bool PicBtnPressed;
void BookmarkToolBtnMouseDown(PictureBox* b);
void BookmarkToolBtnMouseMove(PictureBox* b, float X, float Y);
void BookmarkToolBtnMouseUp(PictureBox* b);

} // namespace zv
