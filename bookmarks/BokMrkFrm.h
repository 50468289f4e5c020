#pragma once
// The bookmark manager: the current file's bookmarks in start order, the
// properties of the one picked, name and remark edited in place, Add, Edit,
// Delete, Load and Save. Every change is at once a change of the file's
// bookmarks; Cancel (its button, Escape or the close box) puts back the whole
// set as the window found it. The same window in a reduced form lets a command
// choose one bookmark.
#include "app/BookmarkSet.h"
#include "dsp/ui/EntDurFrm.h"
#include <QWidget>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zv {

// The colour sample: a bar in the bookmark's colour centred on a fixed line,
// as high as the bookmark's marker is.
class BookmarkColorBar : public QWidget {
public:
    explicit BookmarkColorBar(QWidget* parent);
    void Show(int32_t color, int32_t height);
    int32_t BarHeightTwips() const { return 2 * HalfTwips; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int32_t Color = 0;
    int32_t HalfTwips = 60;
};

class BokMrkFrm : public EntryForm {
    Q_OBJECT
public:
    explicit BokMrkFrm(QWidget* parent = nullptr);

    // 1 manage, 2 choose a bookmark, 3 choose a second bookmark; set before FillUpForm.
    int32_t DowhatMode = 1;
    // OkClicked (ModalForm): the choose modes' answer.

    QListWidget* BookMarkLst = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* NameLbl = nullptr;
    QLineEdit* NameTxt = nullptr;
    QLabel* RemarkLbl = nullptr;
    QLineEdit* RemarkTxt = nullptr;
    std::array<QLabel*, 3> FromToLbl{};   // 1, 2
    std::array<QLabel*, 5> PosiLbl{};     // 0..4
    BookmarkColorBar* ColorShape = nullptr;
    std::array<QWidget*, 2> ButtonsFramePic{};
    // OkBtn, CancelBtn and HelpBtn (EntryForm) as well.
    QPushButton *EditBtn = nullptr, *AddBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr,
                *LoadBtn = nullptr, *EditOkBtn = nullptr, *EditCancelBtn = nullptr, *Help1Btn = nullptr,
                *Help2Btn = nullptr;
    std::array<QLabel*, 3> Label1{};
    std::array<QLabel*, 2> ManageRemLbl{}, SelectRemLbl{};

    // Caption, buttons and guide texts for DowhatMode; takes the copy Cancel
    // restores and fills the list.
    void FillUpForm();
    // The chosen bookmark's number in the file's list (1..), 0 when none.
    int32_t ChosenNumber() const;

    void BookMarkLst_Click();
    void BookMarkLst_DblClick();
    void AddBtn_Click();
    void EditBtn_Click();
    void DeleteBtn_Click();
    void LoadBtn_Click();
    void SaveBtn_Click();
    void EditOkBtn_Click();
    void EditCancelBtn_Click();
    void NameTxt_Change();
    void RemarkTxt_Change();

    // The close box and Escape: Cancel, which in manage mode restores the set.
    void reject() override;

private:
    void FillBookmarkList();
    void ShowBookmarkProperties();
    BookmarkSet* Set() const;
    BookmarkSet BookmarksBackup;
    bool NameFilling = false;
    bool RemarkFilling = false;
};

} // namespace zv
