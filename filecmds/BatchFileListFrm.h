#pragma once
// "Batch process file list": the user collects the files a batch command works
// on ("Add" through the open dialog, "Add Folder" through the folder chooser)
// and chooses how the outputs are named: the input's own name, or the name with
// a suffix. The batch reads the files, the option and the suffix after it
// closes; destroying the window stores the option and the suffix.
#include "platform/OneBased.h"
#include "platform/qt/EntryForm.h"
#include <array>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace zv {

class ChosFldrFrm;

// What the list window keeps between its uses in a run: the folder chooser,
// made the first time "Add Folder" needs it and only hidden afterwards, and
// the filter entry the open dialog was left on.
class BatchListMemory {
public:
    BatchListMemory();
    ~BatchListMemory();
    ChosFldrFrm& Chooser();
    int AddFilterIndex = 1;

private:
    std::unique_ptr<ChosFldrFrm> Chooser_;
};

class BatchFileListFrm : public EntryForm {
    Q_OBJECT
public:
    explicit BatchFileListFrm(BatchListMemory& memory, QWidget* parent = nullptr);
    ~BatchFileListFrm() override;   // the unload: the option and the suffix are stored

    // OkClicked (ModalForm): true after "Continue" with files listed.
    int32_t BatchFileNos() const { return Files.Count(); }
    // The full path of listed file Fno (1..BatchFileNos()).
    std::string GetThisFileName(int32_t Fno) const;
    // The suffix box's text (never blank, never a character a name cannot hold).
    const std::string& SufixText() const { return Sufix; }

    QTreeWidget* FileListLstView = nullptr;   // one column "Files to process"
    QPushButton* AddFileBtn = nullptr;
    QPushButton* AddFolderBtn = nullptr;
    QPushButton* RemoveFileBtn = nullptr;
    QPushButton* RemoveAllFileBtn = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> OutNameOpn{};   // 0 "Same (Overwrite)", 1 "Make new adding suffix"
    QLabel* Label1 = nullptr;
    QLineEdit* SufixTxt = nullptr;
    // OkBtn "Continue", CancelBtn, HelpBtn (EntryForm).

    void AddFileBtn_Click();
    void AddFolderBtn_Click();
    void RemoveFileBtn_Click();
    void RemoveAllFileBtn_Click();
    void OutNameOpn_Click();
    void SufixTxt_Change();
    void OkBtn_Click() override;

private:
    BatchListMemory& Memory;
    OneBased<std::string> Files;   // full paths, no two naming one file
    std::string Sufix;
    std::string Remembered;        // where "Add" and "Add Folder" start: a folder, or the file chosen last

    bool ChooseAudioFiles(std::vector<std::string>& paths);
    bool ChooseFolderFiles(std::vector<std::string>& paths);
    void AddPaths(const std::vector<std::string>& paths);
    void RefreshFileList();
};

} // namespace zv
