/*
 * Builds the list window's widgets and layout, then loads the naming option and the suffix from
 * the "Batch" settings. Files is a one-based list of paths, and the tree view is always redrawn
 * from it. "Add" and "Add Folder" collect paths through ChooseAudioFiles or ChooseFolderFiles,
 * each run inside TrapCommand, and pass them to AddPaths, which skips any path that resolves to a
 * file already listed. Remembered and the shared BatchListMemory carry the start place, the filter
 * entry and the folder chooser from one dialog to the next.
 */
#include "filecmds/BatchFileListFrm.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "app/UserInterface.h"
#include "filecmds/ChosFldrFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include "platform/qt/QtText.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

namespace zv {

namespace {

constexpr int BatchListHelpTopic = 300;
const char* const DefaultSufix = "_New";

// A suffix as the box may hold it: no character a file name cannot hold, and
// never blank.
std::string ValidSufix(const std::string& text) {
    // MakeValidFileName does the filtering. If nothing but spaces is left, "_New" is used instead,
    // so a typed "   " becomes "_New". Inner spaces in a non-blank suffix are kept.
    const std::string valid = MakeValidFileName(text);
    return Trim(valid).empty() ? DefaultSufix : valid;
}

// Where a dialog starts from the remembered place: a remembered file stands
// for its folder.
std::string StartFolder(const std::string& remembered) {
    // After Add picks "a/b.wav", the next dialog starts in "a". A remembered folder is used as it
    // is.
    return IsRegularFile(remembered) ? FolderPart(remembered) : remembered;
}

} // namespace

BatchListMemory::BatchListMemory() = default;
BatchListMemory::~BatchListMemory() = default;

ChosFldrFrm& BatchListMemory::Chooser() {
    // The chooser is created on first use and owned by the memory, so every list window sharing
    // this memory reuses the same chooser.
    if (!Chooser_) Chooser_ = std::make_unique<ChosFldrFrm>();
    return *Chooser_;
}

// Memory is held by reference, so the BatchListMemory must outlive this window.
BatchFileListFrm::BatchFileListFrm(BatchListMemory& memory, QWidget* parent) : EntryForm(parent), Memory(memory) {
    setObjectName("BatchFileListFrm");
    HelpContextID = BatchListHelpTopic;
    FileListLstView = Named<QTreeWidget>("FileListLstView");
    FileListLstView->setHeaderLabels({"Files to process"});
    FileListLstView->setRootIsDecorated(false);
    FileListLstView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileListLstView->setMinimumSize(480, 240);
    AddFileBtn = NamedButton("Add", "AddFileBtn");
    AddFolderBtn = NamedButton("Add Folder", "AddFolderBtn");
    RemoveFileBtn = NamedButton("Remove", "RemoveFileBtn");
    RemoveAllFileBtn = NamedButton("Remove All", "RemoveAllFileBtn");
    Frame1 = Named<QGroupBox>("Frame1", "Output file name:");
    OutNameOpn[0] = Named<QRadioButton>("OutNameOpn0", "Same (Overwrite)");
    OutNameOpn[1] = Named<QRadioButton>("OutNameOpn1", "Make new adding suffix");
    Label1 = NamedLabel("Suffix:", "Label1");
    SufixTxt = NamedBox(DefaultSufix, "SufixTxt");
    MakeButtons("Continue", "Cancel", "Help");

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {AddFileBtn, AddFolderBtn, RemoveFileBtn, RemoveAllFileBtn}) side->addWidget(b);
    side->addStretch();
    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(OutNameOpn[0], 0, 0, 1, 3);
    frame->addWidget(OutNameOpn[1], 1, 0, 1, 3);
    frame->addWidget(Label1, 2, 1);
    frame->addWidget(SufixTxt, 2, 2);
    frame->setColumnMinimumWidth(0, 16);
    frame->setColumnStretch(2, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(FileListLstView, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addLayout(ButtonRow(true));
    bottom->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(bottom);
    ClearStatusOver({});

    // The load: an empty list, the naming option and the suffix as stored.
    (ReadSettingBool("Batch", "UseSufix", "1") ? OutNameOpn[1] : OutNameOpn[0])->setChecked(true);
    // The stored suffix also goes through ValidSufix, so an edited settings value cannot put a
    // blank or an invalid character into the box.
    SufixTxt->setText(Q(ValidSufix(ReadSetting("Batch", "SufixText", DefaultSufix))));
    // Set directly because textChanged is connected only further down, so SufixTxt_Change does not
    // run for this first text.
    Sufix = SufixTxt->text().toStdString();
    // Applies the loaded option: the suffix box is enabled only when option 1 is checked.
    OutNameOpn_Click();
    // The dialogs start from LastWaveDir until Add picks files. Add Folder does not change
    // Remembered.
    Remembered = LastWaveDir;

    connect(AddFileBtn, &QPushButton::clicked, this, &BatchFileListFrm::AddFileBtn_Click);
    connect(AddFolderBtn, &QPushButton::clicked, this, &BatchFileListFrm::AddFolderBtn_Click);
    connect(RemoveFileBtn, &QPushButton::clicked, this, &BatchFileListFrm::RemoveFileBtn_Click);
    connect(RemoveAllFileBtn, &QPushButton::clicked, this, &BatchFileListFrm::RemoveAllFileBtn_Click);
    for (QRadioButton* o : OutNameOpn) connect(o, &QRadioButton::clicked, this, &BatchFileListFrm::OutNameOpn_Click);
    connect(SufixTxt, &QLineEdit::textChanged, this, &BatchFileListFrm::SufixTxt_Change);
}

BatchFileListFrm::~BatchFileListFrm() {
    // Runs whether the window closed by Continue or by Cancel, so the last suffix and option are
    // kept either way.
    WriteSetting("Batch", "SufixText", Sufix);
    WriteSetting("Batch", "UseSufix", BoolText(OutNameOpn[1]->isChecked()));
}

std::string BatchFileListFrm::GetThisFileName(int32_t Fno) const {
    // Any Fno outside 1..Count returns an empty string.
    return Fno >= 1 && Fno <= Files.Count() ? Files[Fno] : std::string();
}

// ---- the buttons --------------------------------------------------------------------------

void BatchFileListFrm::AddFileBtn_Click() {
    std::vector<std::string> paths;
    if (ChooseAudioFiles(paths)) AddPaths(paths);
}

void BatchFileListFrm::AddFolderBtn_Click() {
    std::vector<std::string> paths;
    if (ChooseFolderFiles(paths)) AddPaths(paths);
}

void BatchFileListFrm::RemoveFileBtn_Click() {
    // Slot 0 is unused so that the flags line up with the one-based Files. Tree row r is file r+1
    // because RefreshFileList adds rows in Files order.
    std::vector<bool> selected(static_cast<size_t>(Files.Count()) + 1);
    for (int32_t i = 1; i <= Files.Count(); ++i)
        if (QTreeWidgetItem* item = FileListLstView->topLevelItem(i - 1)) selected[size_t(i)] = item->isSelected();
    OneBased<std::string> kept;
    for (int32_t i = 1; i <= Files.Count(); ++i)
        if (!selected[size_t(i)]) kept.Add(Files[i]);
    Files = std::move(kept);
    RefreshFileList();
}

void BatchFileListFrm::RemoveAllFileBtn_Click() {
    Files.Clear();
    RefreshFileList();
}

void BatchFileListFrm::OutNameOpn_Click() { SufixTxt->setEnabled(OutNameOpn[1]->isChecked()); }

void BatchFileListFrm::SufixTxt_Change() {
    const std::string typed = SufixTxt->text().toStdString();
    const std::string valid = ValidSufix(typed);
    // A difference means a character was dropped or the text went blank. Rewriting the box fires
    // textChanged again, this time with text that passes unchanged.
    if (valid != typed) {
        SufixTxt->setText(Q(valid));   // comes back here once, with nothing to change
        // Keeps the caret at the end of the corrected text.
        SufixTxt->setCursorPosition(static_cast<int>(SufixTxt->text().size()));
        return;
    }
    // Sufix only ever takes text that passed the check, which is why SufixText never returns a
    // blank or invalid suffix.
    Sufix = typed;
}

void BatchFileListFrm::OkBtn_Click() {
    // With nothing listed, the window stays open after the message.
    if (Files.Count() >= 1) {
        CloseOk();
        return;
    }
    MsgBox("No file selected for batch processing!", vbOKOnly, AppTitle);
}

// ---- the list ---------------------------------------------------------------------------------

void BatchFileListFrm::AddPaths(const std::vector<std::string>& paths) {
    // A file is listed once, by whichever path names it.
    std::set<std::string> listed;
    // Comparison uses CanonicalPath, so two spellings of one file count once. The path added first
    // is the one kept and shown, and repeats within paths are dropped the same way.
    for (const std::string& f : Files) listed.insert(CanonicalPath(f));
    for (const std::string& p : paths)
        if (listed.insert(CanonicalPath(p)).second) Files.Add(p);
    RefreshFileList();
}

void BatchFileListFrm::RefreshFileList() {
    // Rebuilt from scratch each time, so the rows and Files indices stay one-to-one after every
    // removal.
    FileListLstView->clear();
    QList<QTreeWidgetItem*> items;
    for (const std::string& f : Files) items << new QTreeWidgetItem(QStringList{Q(f)});
    FileListLstView->addTopLevelItems(items);
}

bool BatchFileListFrm::ChooseAudioFiles(std::vector<std::string>& paths) {
    bool chosen = false;
    TrapCommand("Batch Process Get File List Error", [&] {
        FileDialogRequest req;
        req.Title = "Select multiple audio files to open for batch processing";
        req.Filter = "Audio files (Wav, Mp3, Au)|*.wav;*.Mp3;*.au|Wave files (Wav)|*.Wav|Mp3 files (Mp3)|*.Mp3|"
                     "(Sun/Next) Sound Clip (Au)|*.au";
        // Offers first the filter entry left by the last Add in any list window that shares this
        // memory; it starts at 1.
        req.FilterIndex = Memory.AddFilterIndex;
        req.InitDir = StartFolder(Remembered);
        req.DefaultExt = "wav";
        req.MultiSelect = true;
        req.MustExist = true;
        const FileDialogResult res = Dialogs().OpenFile(req);
        // Cancel returns no names or a blank first name. Nothing is then changed, and false is
        // returned.
        if (res.Files.empty() || Trim(res.Files[0]).empty()) return;
        Memory.AddFilterIndex = res.FilterIndex;
        paths = res.Files;
        // For a single file, the file itself is remembered and StartFolder turns it into its
        // folder next time; for several files, their folder is remembered.
        Remembered = paths.size() == 1 ? paths[0] : FolderPart(paths[0]);
        chosen = true;
    });
    return chosen;
}

bool BatchFileListFrm::ChooseFolderFiles(std::vector<std::string>& paths) {
    bool chosen = false;
    TrapCommand("Error selecting folder", [&] {
        ChosFldrFrm& c = Memory.Chooser();
        c.setWindowTitle(" Choose a folder that contains audio files (*.wav)");
        c.LastDrive = c.DriveLst->currentText().toStdString();
        const std::string start = StartFolder(Remembered);
        // If the start place is not an existing folder, the chooser stays on the drive and folder
        // it showed last.
        if (IsDirectory(start)) {
            c.SetDrive(ChosFldrFrm::DriveOf(start));
            c.SetFolderPath(start);
        }
        c.ShowModal();
        // Cancel, or OK with no file selected, adds nothing and returns false.
        if (!c.OkClicked) return;
        const std::vector<std::string> names = c.SelectedFiles();
        if (names.empty()) return;
        BusyPointerShown busy;
        // Each selected name is joined to the chooser's current folder.
        for (const std::string& n : names) paths.push_back(JoinPath(c.FolderPath(), n));
        chosen = true;
    });
    return chosen;
}

} // namespace zv
