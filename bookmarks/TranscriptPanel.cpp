/*
 * Builds the shared transcript frame and keeps its rich-text box in step with one file's record.
 * The record is looked up anew from ShownFile on each action, so once the file is closed the
 * buttons that need it do nothing. Field picks which of the record's two transcript strings the
 * panel edits. Edits, Clear and Clusters write the box's RTF back into that string, while Save and
 * Load use file dialogs sharing one remembered name.
 */
#include "bookmarks/TranscriptPanel.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "bookmarks/core/TranscriptFileMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/RichTextBox.h"
#include "storage/FileRecords.h"
#include "view/KvWavBoxClass.h"
#include <QGridLayout>
#include <QPushButton>

namespace zv {

namespace {

// Both file dialogs: the same folder, filter, extension and title.
FileDialogRequest TranscriptDialog(const std::string& name) {
    FileDialogRequest req;
    req.InitDir = LastWaveDir;
    req.Filter = TranscriptFilter;
    req.DefaultExt = "rtf";
    req.FileName = name;
    req.Title = "Select file name to save Transcripts";
    return req;
}

QPushButton* Button(const char* caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

} // namespace

TranscriptPanel::TranscriptPanel(TranscriptKind kind, QWidget* parent) : QGroupBox("Transcripts", parent), Kind(kind) {
    setObjectName("Frame1");
    ScriptRichTxt = new RichTextBox;
    ScriptRichTxt->setObjectName("ScriptRichTxt");
    SaveScriptBtn = Button("Save", "SaveScriptBtn");
    LoadBtn = Button("Load", "LoadBtn");
    AddBtn = Button("Add", "AddBtn");
    CopyBtn = Button("Copy", "CopyBtn");
    ClearBtn = Button("Clear", "ClearBtn");
    ClustersBtn = Button("Clusters", "ClustersBtn");
    // The box fills row 0 across all six columns with the buttons below it in order; row 0's
    // stretch gives it any extra height. Add gets no handler here.
    auto* grid = new QGridLayout(this);
    grid->addWidget(ScriptRichTxt, 0, 0, 1, 6);
    int c = 0;
    for (QPushButton* b : {AddBtn, CopyBtn, ClearBtn, ClustersBtn, SaveScriptBtn, LoadBtn}) grid->addWidget(b, 1, c++);
    grid->setRowStretch(0, 1);
    connect(SaveScriptBtn, &QPushButton::clicked, this, &TranscriptPanel::SaveScriptBtn_Click);
    connect(LoadBtn, &QPushButton::clicked, this, &TranscriptPanel::LoadBtn_Click);
    connect(CopyBtn, &QPushButton::clicked, this, &TranscriptPanel::CopyBtn_Click);
    connect(ClearBtn, &QPushButton::clicked, this, &TranscriptPanel::ClearBtn_Click);
    connect(ClustersBtn, &QPushButton::clicked, this, &TranscriptPanel::ClustersBtn_Click);
    connect(ScriptRichTxt, &RichTextBox::Edited, this, &TranscriptPanel::ScriptRichTxt_Edited);
}

std::string BookmarkSet::*TranscriptPanel::Field() const {
    // A member pointer, so Fill, Store and Edited all reach the same string for this panel's kind.
    return Kind == TranscriptKind::Quick ? &BookmarkSet::QtTranscript : &BookmarkSet::DumpTranscript;
}

FileRecord* TranscriptPanel::Record() const {
    FileRecord* r = FileRecordAt(ShownFile);
    // A free slot, or one without FileMemo, counts as no record.
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}

void TranscriptPanel::Fill(int32_t fileNo) {
    ShownFile = fileNo;
    const FileRecord* r = Record();
    ScriptRichTxt->SetRtf(r ? r->Bookmarks.*Field() : std::string());
}

void TranscriptPanel::Store() {
    FileRecord* r = Record();
    if (!r) return;
    r->Bookmarks.*Field() = ScriptRichTxt->Rtf();
    r->Bookmarks.Changed = true;
}

void TranscriptPanel::ScriptRichTxt_Edited() {
    FileRecord* r = Record();
    if (!r) return;
    std::string rtf = ScriptRichTxt->Rtf();
    std::string& stored = r->Bookmarks.*Field();
    // An edit that leaves the RTF as stored does not mark the bookmarks changed; Store always
    // does.
    if (rtf == stored) return;
    stored = std::move(rtf);
    r->Bookmarks.Changed = true;
}

void TranscriptPanel::ClearBtn_Click() {
    if (!Record()) return;
    ScriptRichTxt->Doc().SetText("");
    // ShowDoc must come before Store, which reads the box's RTF; reversed, the old text would be
    // stored.
    ScriptRichTxt->ShowDoc();
    Store();
}

void TranscriptPanel::CopyBtn_Click() {
    // Puts both RTF and plain text on the clipboard, and works with no record too.
    SetClipboardRtf(ScriptRichTxt->Rtf(), ScriptRichTxt->Doc().Text());
}

void TranscriptPanel::ClustersBtn_Click() {
    // When AppendClusters reports false, the box and the record are left as they were.
    if (!Record() || !AppendClusters(ScriptRichTxt->Doc(), Kind)) return;
    ScriptRichTxt->ShowDoc();
    Store();
}

void TranscriptPanel::SaveScriptBtn_Click() {
    if (!Record()) return;
    TrapCommand("Save Transcripts Error", [this] {
        std::string path;
        FileDialogRequest req = TranscriptDialog(DialogName);
        // A file that is there is replaced only when the user says so; No
        // chooses again, in the folder chosen.
        for (;;) {
            const FileDialogResult res = AskSaveFile(req);
            if (res.Files.empty()) return;
            path = res.Files[0];
            DialogName = NamePart(path);
            req.ShowAgainWith(path);
            // Only an existing file of a transcript form asks before replacing: Yes saves, No asks
            // again starting from the chosen path, anything else gives up.
            if (TranscriptFormOf(path) == TranscriptForm::Other || !FileExists(path)) break;
            const int a = AskReplaceFile(path);
            if (a == vbYes) break;
            if (a != vbNo) return;
        }
        SaveTranscriptFile(path, ScriptRichTxt->Doc(), ShownFile);
    });
}

void TranscriptPanel::LoadBtn_Click() {
    if (!Record()) return;
    TrapCommand("Load Transcripts Error", [this] {
        FileDialogRequest req = TranscriptDialog(DialogName);
        req.MustExist = true;
        const FileDialogResult res = Dialogs().OpenFile(req);
        if (res.Files.empty()) return;
        DialogName = NamePart(res.Files[0]);
        // Copied so the callback refreshes the file the load began on, even if the panel shows
        // another by then.
        const int32_t file = ShownFile;
        LoadTranscriptFile(res.Files[0], ScriptRichTxt->Doc(), file, Field(), [this, file] {
            if (Refill) Refill();
            if (KvWavBoxClass* box = WavBoxOf(file)) box->RefreshView();
        });
        ScriptRichTxt->ShowDoc();
    });
}

} // namespace zv
