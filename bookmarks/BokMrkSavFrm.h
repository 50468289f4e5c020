#pragma once
// " Save bookmarked parts": the user ticks bookmarks and the regions between
// bookmarks, chooses one file per part or one file for all, and gives the
// target name (or, for one file per part, the prefix with its folder). The
// window finds the regions and hands the choices back; it writes no audio.
#include "app/BookmarkSet.h"
#include "dsp/ui/EntDurFrm.h"
#include "filecmds/FileCmdsMod.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zv {

// The regions between the bookmarks of set in start order (the set itself is
// not reordered), for a file of Length samples: per region (from 1) the index
// in set.Items of the bookmark whose end opens it and of the one whose start
// closes it, -1 for the file's start or end. At most one region begins at a
// bookmark: the next one starting after its end closes it. Element 0 unused.
int32_t FindRegionsBetweenBookmarks(const BookmarkSet& set, int32_t Length, std::vector<int32_t>& RegionsFrom,
                                    std::vector<int32_t>& RegionsTo);

// The file name the filter entry (1-based) chosen in the save dialog implies:
// ".wav" for a name whose extension cannot be opened (entries 1 and 6), else
// the entry's own extension unless the name already ends with it.
std::string NameForAudioFilter(const std::string& name, int filterIndex);

class BokMrkSavFrm : public EntryForm {
    Q_OBJECT
public:
    explicit BokMrkSavFrm(QWidget* parent = nullptr);

    // OkClicked (ModalForm): true after OK.
    std::array<QRadioButton*, 2> SaveOpn{};   // 0 one file per part, 1 all in one file
    std::array<QLabel*, 7> Label1{};
    QListWidget* BokMrkLst = nullptr;
    QListWidget* RegionLst = nullptr;
    std::array<QPushButton*, 4> SelectBtn{};
    std::array<QLabel*, 3> PrefixLbl{};
    std::array<QLabel*, 2> FileNmLbl{};
    QLineEdit* FileNmTxt = nullptr;
    QPushButton* BrowseBtn = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    // Fills the window for the current file.
    void UpdateForm();
    // The ticked bookmarks (1..Count) and regions (1..RegionNos) with the regions' bounds.
    void GetSelectedParts(std::vector<bool>& ToSaveBookMrks, std::vector<bool>& ToSaveRegions,
                          std::vector<int32_t>& RegionsFromOut, std::vector<int32_t>& RegionsToOut,
                          int32_t& RegionNosOut) const;

    void SaveOpn_Click();
    void SelectBtn_Click(int Index);
    void BrowseBtn_Click();

private:
    int32_t RegionNos = 0;
    std::vector<int32_t> RegionsFrom{0}, RegionsTo{0};
};

// Shows the window for the current file and answers what it was left with:
// OK, the ticked parts, the trimmed name and whether each part goes to its
// own file (the close box is Cancel).
BookmarkPartsChoice AskBookmarkPartsWindow();

} // namespace zv
