#pragma once
// The "Transcripts" frame both transcript windows share: the transcript box
// and its Save, Load, Add, Copy, Clear and Clusters buttons. It shows the
// transcript of one file (the one its window was filled for) and writes every
// change straight back into that file's record, marking the bookmarks changed
// when the stored text really changed. Add is the window's own.
#include "app/BookmarkSet.h"
#include "bookmarks/core/TranscriptMod.h"
#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <string>

class QPushButton;

namespace zv {

class RichTextBox;
struct FileRecord;

class TranscriptPanel : public QGroupBox {
    Q_OBJECT
public:
    TranscriptPanel(TranscriptKind kind, QWidget* parent = nullptr);

    RichTextBox* ScriptRichTxt = nullptr;
    QPushButton *SaveScriptBtn = nullptr, *LoadBtn = nullptr, *AddBtn = nullptr, *CopyBtn = nullptr,
                *ClearBtn = nullptr, *ClustersBtn = nullptr;

    // Shows the transcript of record fileNo (nothing for none).
    void Fill(int32_t fileNo);
    int32_t FileNo() const { return ShownFile; }
    // The record shown, while it is still open.
    FileRecord* Record() const;
    // Stores the box into the record and marks the bookmarks changed (the
    // windows' Add and Clusters end here).
    void Store();
    // Called after a load has read bookmarks: the window shows them again
    // (and refills the box from the record).
    std::function<void()> Refill;

    void SaveScriptBtn_Click();
    void LoadBtn_Click();
    void CopyBtn_Click();
    void ClearBtn_Click();
    void ClustersBtn_Click();
    // The user typed into the box.
    void ScriptRichTxt_Edited();

private:
    std::string BookmarkSet::*Field() const;
    TranscriptKind Kind;
    int32_t ShownFile = 0;
    std::string DialogName;   // the file dialogs keep the last chosen name
};

} // namespace zv
