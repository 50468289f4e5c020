#pragma once
// The view object of one open file: its handle on the one editor window. It
// makes its file the one shown, forwards repaints while its file is shown,
// keeps the file's 50-entry histories of views and selections, moves the play
// cursor while its file plays and decides with the user whether its file may
// close. The document's view and selection live in the record's ViewInfo;
// the pictures' geometry and the mouse's state live here (State). It listens
// to its file's events, redraws what they touch and starts its own state
// afresh when a file is opened into the record.
#include "storage/FileRecords.h"
#include "view/ViewState.h"
#include <array>
#include <cstdint>

namespace zv {

struct PlaySnapshot;
struct PlayReport;

class KvWavBoxClass : public IKvWavBox {
public:
    explicit KvWavBoxClass(int32_t FileNo);
    ViewState State;
    void ClearSelection();
    void MainMenuSetForSelSingleOrBothChan();
    void MakeInvisible();
    void MakeVisible() override;
    // Moves the play cursor and the play time while this file plays and is
    // shown, from the server's state and position at the tick.
    void PlayCursorPositioning(const PlaySnapshot& now);
    void SelectAllSub();
    // Announces the selection and the view when they differ from what was last
    // announced; the repaint calls it, so every change is told, however it was made.
    void AnnounceShownRanges();
    // Offers to save a changed file and closes it unless the user cancels or
    // the save did not succeed. QuestionState: 0 a Yes/No/Cancel box, 1 the
    // reply window (its button comes back in AnsweredState), 2 Yes without
    // asking, other values No without asking. True: the file was closed.
    bool QueryCanUnload(int32_t& QuestionState, int32_t& AnsweredState);
    bool QueryCanUnload();
    void RefreshPlayScale() override;
    void RefreshScrollScale() override;
    void ResetMousePtrIcon();
    void SelectPrevious();
    void SetBoxCaption() override;
    void SetMainMenuForThis() override;
    void ShowFormatOnStatusBar() override;
    void ViewPrevious();
    void SelectPrevNoteValues() override;
    void ViewPrevNoteValues() override;
    void RefreshView() override;
    void InitializeBox() override {}

private:
    FileRecord* Record() const;
    // The save question's answer for the audio: 1 Yes, 0 No, -1 Cancel.
    int AskSaveAudio(int32_t QuestionState, int32_t& AnsweredState, const std::string& name);
    // Bookmarks alone changed: false when the user cancelled or they could not be saved.
    bool OfferBookmarks(int32_t QuestionState);
    // Saves this file through the save command; true when it is saved now.
    bool Save();
    void Close();
    void FileChanged(const FileEvent& e);
    void PlayNewsArrived(const PlayReport& r);
    Subscription Listening;
    Subscription PlayListening;
    // The selection (channel, start, end) and view (start, length) last announced.
    std::array<int32_t, 3> ShownSelection{-1, -1, -1};
    std::array<int32_t, 2> ShownView{-1, -1};   // the play cursor follows the dispatcher's ticks
};

// The view object of record FileNo, or nullptr.
KvWavBoxClass* WavBoxOf(int32_t FileNo);

// While one is held, the editor draws no file: a file made visible becomes the
// current and displayed one and its edits are not drawn. When the last hold
// ends, the file displayed then, if still open, is drawn once. A batch runs
// its files under one, as it shows nothing between files but its counter.
class EditorDrawingHold {
public:
    EditorDrawingHold();
    ~EditorDrawingHold();
    EditorDrawingHold(const EditorDrawingHold&) = delete;
    EditorDrawingHold& operator=(const EditorDrawingHold&) = delete;
    // Ends this hold before its scope does (a second call does nothing); an
    // error of the drawing reaches the caller.
    void End();

private:
    bool Ended = false;
};

// Closed documents' memory goes back to the system once the program has been
// left alone a moment after the closes; true while that is still to come.
bool ClosedDocumentsMemoryToGiveBack();

} // namespace zv
