#pragma once
// The file commands: new, open, recent files, drop, save and save as, save
// selected, save bookmarked parts, export to WMA, close, and the start-up file.
// Each reports its own failures. The open-file tabs are in FileTabsMod.h.
//
// A save marks its record saved, renames it, writes the companion bookmark
// file and the ID3 tag and updates the recent files only after the writer
// succeeded; a failed write leaves the record changed under its old name.
#include "filecmds/FileTabsMod.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {
extern int32_t CurrentFile;   // defined with the file records (storage/FileRecords.h)

// ---- new ----------------------------------------------------------------------------------
// The "_new" document of ten seconds made current at start-up.
void CreateStartupFile();
// File > New: FileNewFrm asks duration, resolution, channels and rate.
void FileNewCommand();

// ---- open -----------------------------------------------------------------------------------
// A file that could not be read leaves no record behind: the file current
// before stays current.
// File > Open through the open dialog.
void FileOpenCommand();
// Recent-file entry Index (1..5) of the File menu.
void OpenRecentFileCommand(int16_t Index);
// A file dropped on a window: opened into a new record and shown, once the
// drop has returned. Effect becomes 1 when it is a file to open, 0 when it is
// not (nothing is said then).
void OpenDroppedFile(const std::string& FileName, int32_t& Effect);

// The file types of the dialogs that pick an audio file to write or to read from.
inline constexpr const char* AudioFilter =
    "Audio files (Wav, Mp3, Au, Raw, Snd)|*.wav;*.Mp3;*.au;*.raw;*.snd|Wave files (Wav)|*.Wav|Mp3 files (Mp3)|*.Mp3|"
    "(Sun/Next) Sound Clip (Au)|*.au|Raw Sound file (Raw, Snd)|*.raw;*.snd|All files (*.*)|*.*";

// ---- save -----------------------------------------------------------------------------------
// The one save entry: saves record FileNo. Mode 0 Save, 1 Save As (always asks
// for the name), 2 Save As MP3, -1 the batch save to the record's own path; it
// comes back -1 when the user cancelled. A save that failed leaves the record
// changed (DataChanged), which is how callers tell.
void FileSaveCommand(int32_t& Mode, int32_t& FileNo);
// Tests may put another save in place; an empty function restores the real one.
using FileSaveFn = std::function<void(int32_t& Mode, int32_t FileNo)>;
void SetFileSaveCommand(FileSaveFn fn);

// File > Save Selected Part: the confirmed selection to a new file.
void SaveSelectedCommand();

// What the "Save bookmarked parts" window answers: the ticked bookmarks
// (1..Count) and regions (1..RegionCount; -1 bounds stand for the file's start
// and end), the name typed and the mode (0 each to its own file, 1 all to one).
struct BookmarkPartsChoice {
    bool OkClicked = false;
    std::vector<bool> BookmarkTicked;   // from 1
    std::vector<bool> RegionTicked;     // from 1
    std::vector<int32_t> RegionStart;   // from 1: bookmark numbers, -1 the file's start
    std::vector<int32_t> RegionEnd;     // from 1: bookmark numbers, -1 the file's end
    int32_t RegionCount = 0;
    std::string FileName;
    int32_t SaveMode = 0;
};
// The window that answers it belongs to the bookmark windows; until one is
// installed the command has no window to ask and its File menu entry
// "Save_Bookmark_Mnu" stays a disabled placeholder. The bookmark windows
// install their asker here and register that entry with
// SaveBookmarkPartsCommand as its handler.
using BookmarkPartsAsker = std::function<BookmarkPartsChoice(int32_t FileNo)>;
void SetBookmarkPartsWindow(BookmarkPartsAsker ask);
bool BookmarkPartsWindowInstalled();
// The open record that holds the file path names; 0 when none does.
int32_t RecordHolding(const std::string& path);
// File > Save Bookmarked Parts.
void SaveBookmarkPartsCommand();
// The file-name part a bookmark gives: its name made valid and never starting
// with a dot (no hidden files), else its number.
std::string BookmarkFileNamePart(const std::string& Name, int32_t Number);

// File > Export to Wma: the whole file through the WMA encoder.
void ExportWmaCommand();

// ---- close ----------------------------------------------------------------------------------
// File > Close: the current file after its save question; FileNo receives the
// file current afterwards.
void CloseCurrentFile(int32_t& FileNo);

// ---- the maker's web pages ------------------------------------------------------------------
// Index 0 home, 1 support, 2 order, 3 what's new: the address kept under
// "Web" in the settings, opened when it is an http or https address.
void OpenWebLink(int16_t Index);
// Tools > CD Ripper / Extractor (and a ".cda" chosen in the open dialog).
void CdRipperLink();
// The stored address of a page ("" when none is usable).
std::string WebPageAddress(int16_t Index);
constexpr int16_t CdRipperPage = 4;

} // namespace zv
