#pragma once
// The bookmark editor: every bookmark added from the menus, the tool buttons
// and the manager, and every full edit of one, goes through AddOrEditBookmark
// and this window. The procedure presets the record for its mode, fills the
// window, and on Ok writes the window back into the record; it never touches
// the file's list (the caller appends or copies back). Also the small window
// that asks whether loaded bookmarks are added to a file's list or replace it.
#include "app/BookmarkSet.h"
#include "dsp/ui/EntDurFrm.h"
#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace zv {

// Modes of AddOrEditBookmark.
enum BookmarkEditMode : int32_t {
    BmEditExisting = 0,
    BmAddSelection = 1,
    BmAddView = 2,
    BmAddEnteredValues = 3,
    BmAddPlayRange = 4,
};

class BokMrkEdtFrm : public EntryForm {
    Q_OBJECT
public:
    explicit BokMrkEdtFrm(QWidget* parent = nullptr);

    // OkClicked (ModalForm): true when closed with Ok.
    int32_t PositionFrom = 0;
    int32_t PositionTo = 0;
    int32_t PositionFromBak = 0;   // the last start typed (or preset); "Enter Value" brings it back
    int32_t PositionToBak = 0;
    int32_t ColorValue = 0;        // ColorBtn's back colour, a Windows colour value

    QLineEdit* NameTxt = nullptr;
    QLineEdit* RemarkTxt = nullptr;
    QGroupBox* SrcFrame = nullptr;
    std::array<QRadioButton*, 5> SrcOption{};   // 1 selection, 2 view, 3 enter value, 4 play
    QGroupBox* TypFrame = nullptr;
    std::array<QRadioButton*, 3> TypOption{};   // 1 flag, 2 range
    QGroupBox* PosFrame = nullptr;
    std::array<QRadioButton*, 3> PosOption{};   // 1 fixed, 2 floating
    QGroupBox* Frame1 = nullptr;
    std::array<QLineEdit*, 3> EnterSamplesTxt{};   // 1 start, 2 end
    std::array<QLineEdit*, 3> EnterTimeTxt{};      // 1 start, 2 end (seconds)
    QPushButton* ColorBtn = nullptr;
    QComboBox* HeightCmb = nullptr;
    std::array<QToolButton*, 21> PlayBtn{};        // 0 play, 1 reverse, 4 U-turn, 20 stop
    // OkBtn, CancelBtn, HelpBtn (EntryForm).
    std::array<QLabel*, 5> Label1{};

    // Rewrites the four entry fields from the positions (all but the one being
    // typed in) and sets which of them can be typed in.
    void UpdateFromTo();
    void SetColor(int32_t color);

    void SrcOption_Click(int Index);
    void TypOption_Click(int Index);
    void EnterSamplesTxt_Change(int Index);
    void EnterTimeTxt_Change(int Index);
    void PlayBtn_Click(int Index);
    void ColorBtn_Click();

private:
    bool UpdatingFields = false;
    int32_t LastEditedField = 0;   // 1 start samples, 2 start seconds, 3 end samples, 4 end seconds
};

// Presets bookmark for mode, shows the editor and copies the window's values
// back on Ok. True when the caller is to store the record: after Ok in the add
// modes, after Ok in mode 0 only when a field changed. Positions come back
// inside the file and in order.
bool AddOrEditBookmark(int32_t mode, BookmarkInfo& bookmark);

// The window in which a test finds the editor (nullptr while none is open).
BokMrkEdtFrm* OpenBookmarkEditor();

// " Adding New Bookmarks:": 1 add to the present list, 2 replace it, 0 cancelled.
class BokMrkChosFrm : public EntryForm {
    Q_OBJECT
public:
    explicit BokMrkChosFrm(QWidget* parent = nullptr);
    int32_t OptionChoosen = 0;
    QLabel* MsgLbl = nullptr;
    std::array<QRadioButton*, 3> AddOpn{};   // 1 add, 2 replace
    // OkBtn, CancelBtn (EntryForm).
    void OkBtn_Click() override;
    void CancelBtn_Click() override;
};

// Shows BokMrkChosFrm with message in its label and answers its choice.
int32_t AskBookmarkAddOrReplaceWindow(const std::string& message);

} // namespace zv
