#pragma once
// Documents announce, windows listen. A file's document audio (FileMemoClass)
// and its record tell listeners what changed; the windows then redraw or
// update their menus, and read what they show from the record. The core calls
// no window. Events come on the user-interface thread, at once. A command that
// makes many edits holds a FileMemoClass::ChangeBatch over them, so its file
// announces each kind of change once, when the command's edits are done.
//
//   Subscription s(FileEvents(), [this](const FileEvent& e) {
//       if (e.FileNo == ThisMonkNo && e.What == FileChange::Samples) RefreshView();
//   });
#include "platform/Announcer.h"
#include <cstdint>

namespace zv {

enum class FileChange : int32_t {
    Samples,     // the audio changed: an edit, an undo, the audio released
    Format,      // rate, bits or channel count
    UndoState,   // the undo history: its newest name, or whether anything is left to undo
    Opened,      // the record was made anew or a file loaded into it: name, view and bookmarks are fresh
    Selection,   // the core settled the selection with the user (it enters the selection history; a mouse selection starts over)
    PlayRange,   // the file's play range changed
    PlayStatus,  // play of this file started, paused, went on or stopped
    Shown,       // the editor made the file current and shows it
    SelectionChanged,   // the selection shown changed, however it was made: Channel, From and To give it
    ViewChanged,        // the view shown moved or was zoomed: From and To are its first and last sample
};

struct FileEvent {
    int32_t FileNo = 0;   // the file record; 0 for a document outside the records
    FileChange What = FileChange::Samples;
    // The samples a change touched, so a window redraws only those: the
    // channel (0 both, 1 left, 2 right) and the first and last sample. For
    // Samples, From 0 means the whole file; an insert or a delete touches
    // everything from its position to the longer of the old and new ends.
    int32_t Channel = 0;
    int32_t From = 0;
    int32_t To = 0;
};

// The smallest range holding both (From 0, the whole file, holds everything).
FileEvent Widened(const FileEvent& a, const FileEvent& b);

using FileAnnouncer = Announcer<FileEvent>;

// The events of every file: its document's (which a FileMemoClass also gives
// its own listeners, FileMemoClass::Events) and its record's.
FileAnnouncer& FileEvents();

// Announces a change of record FileNo to FileEvents().
void AnnounceFileChange(int32_t FileNo, FileChange What);

} // namespace zv
