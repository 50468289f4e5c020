/*
 * Builds and runs the folder chooser: a drive list of mount points, a tree showing the chosen
 * folder's path from the drive down with its own folders beneath, and the folder's audio files
 * filtered by type. Every change of folder goes through SetFolderPath, which stores Folder,
 * refills the tree, then the file list with all files selected, then the typed-path box. The drive
 * list and a typed folder both end there. OK compares the typed text with Folder to choose between
 * opening the typed folder and closing. An event filter turns Enter in the typed box into an open
 * and puts hints on the host's status line.
 */
#include "filecmds/ChosFldrFrm.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include "platform/qt/QtText.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace zv {

namespace {

// The file types, by list position: the item and its patterns. Extensions
// compare without regard to case, as they did on the old platform.
struct FileType {
    const char* Item;
    const char* Patterns;
};
// The order here is the combo box's order, since the constructor adds the items in turn; FillFiles
// indexes this array with the combo's current index.
constexpr FileType FileTypes[] = {
    {"Audio files (Wav, Mp3, Au)", "*.wav;*.Mp3;*.au"},
    {"Wave files (Wav)", "*.wav"},
    {"Mp3 files (Mp3)", "*.Mp3"},
    {"(Sun/Next) Sound Clip (Au)", "*.au"},
};

// A path's folders from the drive down: the drive itself first.
std::vector<std::string> FoldersDown(const std::string& drive, const std::string& path) {
    std::vector<std::string> chain;
    // Walks upward with FolderPart, stopping at the drive, at "/" or at an empty result; the break
    // keeps the root from being split further. The reverse puts the drive first and the chosen
    // folder last.
    for (std::string p = path; !p.empty(); p = FolderPart(p)) {
        chain.push_back(p);
        if (p == drive || p == "/") break;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// A folder's entries a list shows: hidden ones (a leading dot) are left out,
// as the old lists left out hidden files.
QStringList Listed(const std::string& folder, QDir::Filters kind, const QStringList& patterns = {}) {
    QDir dir(Q(folder));
    // Without QDir::Hidden in the filter, Qt leaves out hidden entries. NoDotAndDotDot also keeps
    // "." and ".." out of the folder list.
    dir.setFilter(kind | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    if (!patterns.isEmpty()) dir.setNameFilters(patterns);   // without QDir::CaseSensitive: any case
    return dir.entryList();
}

} // namespace

ChosFldrFrm::ChosFldrFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ChosFldrFrm");
    setWindowTitle(" Choose a folder");
    const char* captions[5] = {"Drives:", "Folders:", "Folder Chosen:", "Files:", "File Filter:"};
    // The captions array runs in Label1's index order, not in the order the grid shows them:
    // Label1[2] ("Folder Chosen:") sits in row 4 of the left column.
    for (size_t i = 0; i < Label1.size(); ++i) Label1[i] = NamedLabel(captions[i], ("Label1_" + std::to_string(i)).c_str());
    DriveLst = Named<QComboBox>("DriveLst");
    FolderLst = Named<QTreeWidget>("FolderLst");
    FolderLst->setHeaderHidden(true);
    FolderLst->setRootIsDecorated(false);
    FolderLst->setItemsExpandable(false);
    FolderLst->setIndentation(12);
    SelTxt = NamedBox("", "SelTxt");
    FileLst = Named<QListWidget>("FileLst");
    // Extended selection lets Ctrl-click and Shift-click narrow or widen the all-selected list
    // that FillFiles leaves.
    FileLst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesLbl = NamedLabel("(0 files selected)", "FilesLbl");
    FileTypeCmb = Named<QComboBox>("FileTypeCmb");
    for (const FileType& t : FileTypes) FileTypeCmb->addItem(t.Item);
    MakeButtons("OK", "Cancel", nullptr);
    FolderLst->setMinimumSize(260, 220);
    FileLst->setMinimumSize(260, 220);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1[0], 0, 0);
    grid->addWidget(DriveLst, 1, 0);
    grid->addWidget(Label1[1], 2, 0);
    grid->addWidget(FolderLst, 3, 0);
    grid->addWidget(Label1[3], 0, 1);
    grid->addWidget(FileLst, 1, 1, 3, 1);
    grid->addWidget(FilesLbl, 4, 1);
    grid->addWidget(Label1[4], 5, 1);
    grid->addWidget(FileTypeCmb, 6, 1);
    grid->addWidget(Label1[2], 4, 0);
    grid->addWidget(SelTxt, 5, 0);
    grid->setRowStretch(3, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(ButtonRow(true));

    // These widgets send their key, focus and hover events through eventFilter below, which drives
    // the Enter handling and the status hints.
    for (QWidget* w : std::initializer_list<QWidget*>{this, Label1[0], Label1[1], Label1[2], Label1[3], Label1[4],
                                                     OkBtn, CancelBtn, FolderLst, FileLst, SelTxt, DriveLst})
        w->installEventFilter(this);
    // The list's hover events arrive at its viewport, so the viewport needs its own filter for the
    // file-list hint.
    FileLst->viewport()->installEventFilter(this);

    // FillDrives makes "/" current with signals blocked, so LastDrive starts as "/". A drive that
    // fails later can fall back to it.
    FillDrives();
    LastDrive = DriveLst->currentText().toStdString();
    // Only user changes reach DriveLst_Change this way. The code's own index changes are wrapped
    // in QSignalBlocker, or call the handler directly in SetDrive.
    connect(DriveLst, &QComboBox::currentIndexChanged, this, [this] { DriveLst_Change(); });
    connect(FolderLst, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { FolderLst_Click(i); });
    connect(FileTypeCmb, &QComboBox::currentIndexChanged, this, [this] { FileTypeCmb_Click(); });
    connect(FileLst, &QListWidget::itemSelectionChanged, this, [this] { UpdateSelectedCount(); });
    // The load: the first drive's root opened, all audio files shown.
    SetFolderPath(LastDrive);
}

// ---- drives ---------------------------------------------------------------------------

void ChosFldrFrm::FillDrives() {
    QStringList roots;
    // Volumes not ready, such as an empty removable drive, are skipped. Duplicate root paths are
    // listed once.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !roots.contains(v.rootPath())) roots << v.rootPath();
    // "/" is always added, so indexOf at the end always finds a row to make current.
    if (!roots.contains("/")) roots << "/";
    roots.sort();
    const QSignalBlocker quiet(DriveLst);
    DriveLst->addItems(roots);
    DriveLst->setCurrentIndex(static_cast<int>(roots.indexOf("/")));
}

std::string ChosFldrFrm::DriveOf(const std::string& path) {
    const QStorageInfo v(Q(path));
    // A path Qt cannot place on a volume is taken to lie on "/".
    return v.isValid() ? v.rootPath().toStdString() : std::string("/");
}

void ChosFldrFrm::SetDrive(const std::string& drive) {
    // An unlisted drive is added silently, so adding it starts no drive change of its own.
    int i = DriveLst->findText(Q(drive));
    if (i < 0) {
        const QSignalBlocker quiet(DriveLst);
        DriveLst->addItem(Q(drive));
        i = DriveLst->count() - 1;
    }
    // setCurrentIndex emits nothing when the index is unchanged, so the handler is called
    // directly. The drive's root is then still reopened.
    if (i == DriveLst->currentIndex()) DriveLst_Change();
    else DriveLst->setCurrentIndex(i);
}

void ChosFldrFrm::DriveLst_Change() {
    const std::string drive = DriveLst->currentText().toStdString();
    // ThisDrive records the attempt before the check, so it holds the drive even when that drive
    // is refused.
    ThisDrive = drive;
    // A drive that cannot be read (gone, or not ours to read) puts the list
    // back on the last good one, without a word.
    if (!IsDirectory(drive) || !QDir(Q(drive)).isReadable()) {
        const QSignalBlocker quiet(DriveLst);
        // The blocker keeps the step back from running this handler again.
        DriveLst->setCurrentIndex(DriveLst->findText(Q(LastDrive)));
        return;
    }
    SetFolderPath(drive);
    LastDrive = drive;
}

// ---- folders and files -----------------------------------------------------------------

void ChosFldrFrm::FillFolders() {
    // Each item's UserRole holds its full path. FolderLst_Click opens that path, whatever name the
    // item shows.
    FolderLst->clear();
    const std::string drive = DriveLst->currentText().toStdString();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Each folder of the path inside the one above it, the folder's own folders inside it.
    QTreeWidgetItem* above = nullptr;
    for (const std::string& p : FoldersDown(drive, Folder)) {
        // The top item shows the drive's full path; each item below it shows only its own name.
        const QString text = Q(above ? NamePart(p) : p);
        auto* item = above ? new QTreeWidgetItem(above, {text}) : new QTreeWidgetItem(FolderLst, {text});
        item->setIcon(0, open);
        item->setData(0, Qt::UserRole, Q(p));
        above = item;
    }
    // An empty Folder gives no chain, and then no folders are listed either.
    if (!above) return;
    for (const QString& name : Listed(Folder, QDir::Dirs)) {
        auto* item = new QTreeWidgetItem(above, {name});
        item->setIcon(0, closed);
        item->setData(0, Qt::UserRole, Q(JoinPath(Folder, name.toStdString())));
    }
    // Items cannot be expanded by the user (setItemsExpandable false), so everything is expanded
    // here. The chosen folder ends up highlighted.
    FolderLst->expandAll();
    FolderLst->setCurrentItem(above);
}

void ChosFldrFrm::FillFiles() {
    FileLst->clear();
    // currentIndex is -1 on an empty combo; the clamp turns that into the first type.
    const int type = std::clamp(FileTypeCmb->currentIndex(), 0, int(std::size(FileTypes)) - 1);
    const QStringList patterns = QString(FileTypes[type].Patterns).split(';');
    {
        // Blocked so selecting every item fires no selection signal per item; the count is updated
        // once afterwards.
        const QSignalBlocker quiet(FileLst);
        FileLst->addItems(Listed(Folder, QDir::Files, patterns));
        FileLst->selectAll();
    }
    UpdateSelectedCount();
}

void ChosFldrFrm::SetFolderPath(const std::string& path) {
    Folder = path;
    FillFolders();
    FillFiles();
    // Setting SelTxt last makes its text equal Folder after every open, which OkBtn_Click relies
    // on.
    SelTxt->setText(Q(Folder));
}

void ChosFldrFrm::FolderLst_Click(QTreeWidgetItem* item) {
    if (!item) return;
    const std::string path = item->data(0, Qt::UserRole).toString().toStdString();
    // Clicking the folder already open does nothing, so a narrowed file selection survives.
    if (path != Folder) SetFolderPath(path);
}

void ChosFldrFrm::FileTypeCmb_Click() { FillFiles(); }

void ChosFldrFrm::UpdateSelectedCount() {
    const int n = static_cast<int>(FileLst->selectedItems().size());
    // Zero reads "No files selected"; for example, 3 reads "3 files selected".
    FilesLbl->setText((n == 0 ? QString("No") : QString::number(n)) + " files selected");
}

std::vector<std::string> ChosFldrFrm::SelectedFiles() const {
    std::vector<std::string> names;
    // Walking rows by index keeps the list's order rather than the order the items were selected
    // in.
    for (int i = 0; i < FileLst->count(); ++i)
        if (FileLst->item(i)->isSelected()) names.push_back(FileLst->item(i)->text().toStdString());
    return names;
}

// ---- a typed folder ---------------------------------------------------------------------

bool ChosFldrFrm::OpenTypedFolder() {
    std::string typed = Trim(SelTxt->text().toStdString());
    // "~" alone or a leading "~/" becomes the home folder. A path without a leading "/" is taken
    // inside the folder shown.
    if (typed == "~" || typed.rfind("~/", 0) == 0) typed = QDir::homePath().toStdString() + typed.substr(1);
    if (!typed.empty() && typed[0] != '/') typed = JoinPath(Folder, typed);
    // For example, with Folder "/music", "../a/" joins to "/music/../a/" and normalises to "/a/".
    // The loop below then strips the trailing slash, giving "/a", and keeps "/" itself.
    std::string path = std::filesystem::path(typed).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (typed.empty() || !IsDirectory(path) || !QDir(Q(path)).isReadable()) {
        // The message quotes the text as typed, not the resolved path.
        MsgBox("\"" + SelTxt->text().toStdString() + "\"\r\nis not a folder that can be opened.", vbOKOnly + vbExclamation,
               AppTitle);
        SelTxt->setFocus();
        SelTxt->selectAll();
        return false;
    }
    // SetDrive runs the drive handler, which opens the drive's root first. SetFolderPath then
    // replaces that with the typed folder.
    SetDrive(DriveOf(path));
    SetFolderPath(path);
    return true;
}

void ChosFldrFrm::OkBtn_Click() {
    // After any open the box equals Folder, so a difference means the user typed a folder not yet
    // opened.
    if (SelTxt->text().toStdString() != Folder) {
        OpenTypedFolder();
        return;
    }
    CloseOk();
}

// ---- the status line ----------------------------------------------------------------------

bool ChosFldrFrm::eventFilter(QObject* o, QEvent* e) {
    if (o == SelTxt && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter goes to the typed folder, not to OK.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenTypedFolder();
            return true;
        }
    }
    IEntryFormHost* host = InstalledEntryFormHost();
    // Only focus gives the drive list its hint; hovering over it leaves the status line alone.
    // Hovering over any other filtered widget without a hint of its own clears the line.
    if (host && e->type() == QEvent::FocusIn && o == DriveLst) host->ShowStatusText("Choose the drive here");
    if (host && e->type() == QEvent::Enter && o != DriveLst) {
        if (o == FolderLst) host->ShowStatusText("Choose the folder here");
        else if (o == FileLst || o == FileLst->viewport())
            host->ShowStatusText("Select the files here, hold ctrl key and click on the file name to select multiple");
        else if (o == SelTxt) host->ShowStatusText("Current folder chosen under which the files are selected");
        else host->ShowStatusText("");
    }
    return ModalForm::eventFilter(o, e);
}

} // namespace zv
