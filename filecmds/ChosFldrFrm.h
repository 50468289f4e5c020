#pragma once
// The folder and file chooser of the batch list's "Add Folder": a drive (a
// mount point), a folder on it and any of the audio files in that folder.
// Opening a folder or changing the file type selects every file shown, so
// OK on a freshly opened folder takes all its files; Ctrl-click narrows the
// choice. A folder typed into "Folder Chosen" opens with Enter (or OK), so its
// files are seen before OK takes them. The window lives for the run and is
// only hidden between uses, so it keeps its drive, folder, file type and
// selection.
#include "platform/qt/EntryForm.h"
#include <array>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv {

class ChosFldrFrm : public EntryForm {
    Q_OBJECT
public:
    explicit ChosFldrFrm(QWidget* parent = nullptr);

    // OkClicked (ModalForm): true after OK.
    std::string LastDrive;   // the last drive that could be opened
    std::string ThisDrive;   // the drive being opened

    std::array<QLabel*, 5> Label1{};
    QComboBox* DriveLst = nullptr;     // mount points
    QTreeWidget* FolderLst = nullptr;  // the path from the drive down, then its folders
    QLineEdit* SelTxt = nullptr;
    QListWidget* FileLst = nullptr;
    QLabel* FilesLbl = nullptr;
    QComboBox* FileTypeCmb = nullptr;
    // OkBtn, CancelBtn (EntryForm).

    // The folder list's path: the chosen folder.
    const std::string& FolderPath() const { return Folder; }
    // Opens a folder: its files are listed and all selected.
    void SetFolderPath(const std::string& path);
    // Chooses the drive (mount point) in the list, adding it when it is missing;
    // the drive's own handler runs.
    void SetDrive(const std::string& drive);
    // The drive (mount point) a path lies on.
    static std::string DriveOf(const std::string& path);
    // The names of the selected files, in the list's order.
    std::vector<std::string> SelectedFiles() const;

    // The folder typed into SelTxt opened (a relative one inside the folder
    // shown); false, after a message, when it names no folder to open.
    bool OpenTypedFolder();
    // OK takes the selected files; with a folder typed but not opened it opens
    // that folder instead.
    void OkBtn_Click() override;

    void DriveLst_Change();
    // A folder of the list clicked: it opens.
    void FolderLst_Click(QTreeWidgetItem* item);
    void FileTypeCmb_Click();
    void UpdateSelectedCount();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::string Folder;
    void FillDrives();
    void FillFolders();
    void FillFiles();
};

} // namespace zv
