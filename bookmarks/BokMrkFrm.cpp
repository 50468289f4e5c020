/*
 * The bookmark manager's window and the colour sample it shows. BokMrkFrm reads and writes the
 * current file's bookmark set directly through Set(), so every Add, Edit, Delete, Load and typed
 * name or remark changes that set at once. FillUpForm copies the set into BookmarksBackup, and
 * reject puts that copy back in manage mode. FillBookmarkList sorts the set, rebuilds the list and
 * calls ShowBookmarkProperties, which fills the property labels and BookmarkColorBar from the
 * set's CurrentItem. Each list row r stands for Items[r + 1], because slot 0 of Items is not a
 * bookmark.
 */
#include "bookmarks/BokMrkFrm.h"
#include "app/BookmarkIni.h"
#include "app/FileHelpers.h"
#include "bookmarks/BokMrkEdtFrm.h"
#include "formats/OpenSaveBookClass.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "platform/qt/QtText.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

BookmarkColorBar::BookmarkColorBar(QWidget* parent) : QWidget(parent) {
    setObjectName("ColorShape");
    setFixedSize(TwipsToPixels(300), TwipsToPixels(1260));
}

// Maps the marker height to half the bar's height in twips, kept between 60 and 600. For example,
// height 10 gives 120, so the bar is 240 twips high; height 0 or less gives 60; height 90 or more
// gives 600.
void BookmarkColorBar::Show(int32_t color, int32_t height) {
    Color = color;
    HalfTwips = std::clamp(height * 6 + 60, 60, 600);
    update();
}

// Draws the filled bar centred on the widget's middle row, then its outline, then the fixed line
// across the middle. The outline is one pixel narrower and shorter than the fill because
// QPainter's drawRect covers width + 1 by height + 1 pixels.
void BookmarkColorBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int mid = height() / 2, half = TwipsToPixels(HalfTwips);
    p.fillRect(QRect(2, mid - half, width() - 4, 2 * half), WinColorToQColor(Color));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(QRect(2, mid - half, width() - 5, 2 * half - 1));
    p.drawLine(0, mid, width() - 1, mid);   // the fixed reference
}

namespace {

constexpr int ManagerHelpTopic = 505;   // 510 is the band-pass filter's
// The filter is a list of description|pattern pairs. Load accepts both .kvbok and .bok files,
// while the save filter below offers only .kvbok.
const char* const BookmarkFilter = "Korvanta Audio Bookmark files (*.KvBok)|*.kvbok;*.bok|All files (*.*)|*.*";
const char* const BookmarkSaveFilter = "Korvanta Audio Bookmark files (*.KvBok)|*.kvbok|All files (*.*)|*.*";

// The bookmark file offered beside the current file, by its name only (the
// dialog starts in the folder it last showed).
std::string ProposedBookmarkFile() {
    // Returns an empty name when no file is current, so the dialog opens with no name proposed.
    const FileRecord* r = CurrentRecord();
    return r ? NamePart(BookmarkCompanionName(r->FileName)) : std::string();
}

} // namespace

BokMrkFrm::BokMrkFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = ManagerHelpTopic;
    setObjectName("BokMrkFrm");
    setWindowTitle(" Manage Bookmarks");
    BookMarkLst = new QListWidget;
    BookMarkLst->setObjectName("BookMarkLst");
    // Sizes are given in twips and converted, so the layout keeps its proportions on any screen
    // resolution.
    BookMarkLst->setFixedSize(TwipsToPixels(2655), TwipsToPixels(3375));

    Frame1 = new QGroupBox("Properties:");
    Frame1->setObjectName("Frame1");
    Frame1->setFixedSize(TwipsToPixels(3375), TwipsToPixels(3375));
    NameLbl = NamedLabel("Name:", "NameLbl");
    NameTxt = NamedBox("", "NameTxt");
    RemarkLbl = NamedLabel("Remark:", "RemarkLbl");
    RemarkTxt = NamedBox("", "RemarkTxt");
    // FromToLbl and PosiLbl use the indices the rest of the class expects, so FromToLbl[0] stays
    // null and is never read.
    for (int i = 1; i <= 2; ++i) FromToLbl[static_cast<size_t>(i)] = NamedLabel("", i == 1 ? "FromToLbl1" : "FromToLbl2");
    for (int i = 0; i <= 4; ++i) {
        PosiLbl[static_cast<size_t>(i)] = NamedLabel("", nullptr);
        PosiLbl[static_cast<size_t>(i)]->setObjectName(QString("PosiLbl%1").arg(i));
    }
    ColorShape = new BookmarkColorBar(Frame1);
    auto* props = new QGridLayout(Frame1);
    props->addWidget(NameLbl, 0, 0, 1, 3);
    props->addWidget(NameTxt, 1, 0, 1, 3);
    props->addWidget(RemarkLbl, 2, 0, 1, 3);
    props->addWidget(RemarkTxt, 3, 0, 1, 3);
    props->addWidget(FromToLbl[1], 4, 0);
    props->addWidget(PosiLbl[0], 4, 1);
    props->addWidget(PosiLbl[1], 5, 1);
    props->addWidget(FromToLbl[2], 6, 0);
    props->addWidget(PosiLbl[2], 6, 1);
    props->addWidget(PosiLbl[3], 7, 1);
    props->addWidget(PosiLbl[4], 8, 0, 1, 2);
    props->addWidget(ColorShape, 4, 2, 5, 1, Qt::AlignCenter);
    props->setRowStretch(9, 1);

    auto panel = [](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        return w;
    };
    ButtonsFramePic[0] = panel("ButtonsFramePic0");
    ButtonsFramePic[1] = panel("ButtonsFramePic1");
    EditBtn = NamedButton("Edit", "EditBtn");
    AddBtn = NamedButton("Add", "AddBtn");
    DeleteBtn = NamedButton("Delete", "DeleteBtn");
    SaveBtn = NamedButton("Save", "SaveBtn");
    LoadBtn = NamedButton("Load", "LoadBtn");
    EditOkBtn = NamedButton("OK", "EditOkBtn");
    EditCancelBtn = NamedButton("Cancel", "EditCancelBtn");
    Help1Btn = NamedButton("Help", "Help1Btn");
    Help2Btn = NamedButton("Help", "Help2Btn");
    MakeButtons();
    auto* manage = new QGridLayout(ButtonsFramePic[0]);
    manage->setContentsMargins(0, 0, 0, 0);
    int c = 0;
    // The top row holds the manage buttons plus EntryForm's HelpBtn. The second row puts the
    // edit-mode OK, Cancel and Help under the Save, Load and Help columns.
    for (QPushButton* b : {EditBtn, AddBtn, DeleteBtn, SaveBtn, LoadBtn, HelpBtn}) manage->addWidget(b, 0, c++);
    manage->addWidget(EditOkBtn, 1, 3);
    manage->addWidget(EditCancelBtn, 1, 4);
    manage->addWidget(Help1Btn, 1, 5);
    auto* choose = new QHBoxLayout(ButtonsFramePic[1]);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->addStretch();
    // This panel holds the choose modes' buttons. It starts hidden, and FillUpForm switches
    // between the two panels.
    for (QPushButton* b : {OkBtn, CancelBtn, Help2Btn}) choose->addWidget(b);

    const char* guides[3] = {"Color and height of bookmark can be seen in the small picture shown here.",
                             "Bookmark position and size is shown here.",
                             "Click on a bookmark name on the left hand side list to see its properties on the "
                             "right hand side."};
    for (int i = 0; i < 3; ++i) {
        Label1[static_cast<size_t>(i)] = NamedLabel(guides[i]);
        Label1[static_cast<size_t>(i)]->setObjectName(QString("Label1_%1").arg(i));
    }
    ManageRemLbl[0] = NamedLabel("You can use \"Save\" button to save all bookmarks to a file and use \"Load\" "
                                 "button to load in another file.",
                                 "ManageRemLbl0");
    ManageRemLbl[1] = NamedLabel("You can change the \"Name\" and \"Remark\" of a bookmark within this window. You "
                                 "can use \"Edit\" to change other properties.",
                                 "ManageRemLbl1");
    SelectRemLbl[0] = NamedLabel("You can see the \"Name\" and \"Remark\" of a bookmark here, use \"Manage "
                                 "Bookmark\" (menu command) to edit this.",
                                 "SelectRemLbl0");
    SelectRemLbl[1] = NamedLabel("Choose a bookmark from the list and click OK to continue.", "SelectRemLbl1");
    auto* guideColumn = new QVBoxLayout;
    for (QLabel* l : {Label1[2], Label1[0], Label1[1], ManageRemLbl[1], ManageRemLbl[0], SelectRemLbl[0],
                      SelectRemLbl[1]}) {
        l->setWordWrap(true);
        l->setFixedWidth(TwipsToPixels(2400));
        guideColumn->addWidget(l);
    }
    guideColumn->addStretch();
    for (QLabel* l : {ManageRemLbl[0], ManageRemLbl[1], SelectRemLbl[0], SelectRemLbl[1]}) l->installEventFilter(this);

    auto* upper = new QHBoxLayout;
    upper->addWidget(BookMarkLst, 0, Qt::AlignTop);
    upper->addWidget(Frame1, 0, Qt::AlignTop);
    upper->addLayout(guideColumn);
    auto* all = new QVBoxLayout(this);
    all->addLayout(upper);
    all->addWidget(ButtonsFramePic[0]);
    all->addWidget(ButtonsFramePic[1]);
    ButtonsFramePic[1]->hide();

    connect(BookMarkLst, &QListWidget::itemClicked, this, [this] { BookMarkLst_Click(); });
    // currentRowChanged also calls the click handler, so moving through the list with the keyboard
    // updates CurrentItem and the properties too.
    connect(BookMarkLst, &QListWidget::currentRowChanged, this, [this] { BookMarkLst_Click(); });
    connect(BookMarkLst, &QListWidget::itemDoubleClicked, this, [this] { BookMarkLst_DblClick(); });
    connect(AddBtn, &QPushButton::clicked, this, &BokMrkFrm::AddBtn_Click);
    connect(EditBtn, &QPushButton::clicked, this, &BokMrkFrm::EditBtn_Click);
    connect(DeleteBtn, &QPushButton::clicked, this, &BokMrkFrm::DeleteBtn_Click);
    connect(LoadBtn, &QPushButton::clicked, this, &BokMrkFrm::LoadBtn_Click);
    connect(SaveBtn, &QPushButton::clicked, this, &BokMrkFrm::SaveBtn_Click);
    connect(EditOkBtn, &QPushButton::clicked, this, &BokMrkFrm::EditOkBtn_Click);
    connect(EditCancelBtn, &QPushButton::clicked, this, &BokMrkFrm::EditCancelBtn_Click);
    for (QPushButton* b : {Help1Btn, Help2Btn}) connect(b, &QPushButton::clicked, this, &BokMrkFrm::HelpBtn_Click);
    connect(NameTxt, &QLineEdit::textChanged, this, &BokMrkFrm::NameTxt_Change);
    connect(RemarkTxt, &QLineEdit::textChanged, this, &BokMrkFrm::RemarkTxt_Change);
}

// Returns null when there is no current file. Every handler checks for this before touching
// bookmarks.
BookmarkSet* BokMrkFrm::Set() const {
    FileRecord* r = CurrentRecord();
    return r ? &r->Bookmarks : nullptr;
}

void BokMrkFrm::FillUpForm() {
    // Modes outside 1..3 leave the caption, panels and labels as they are, but still take the
    // backup and fill the list.
    const bool manage = DowhatMode == 1;
    if (DowhatMode >= 1 && DowhatMode <= 3) {
        setWindowTitle(manage ? " Manage Bookmarks" : DowhatMode == 2 ? " Choose a Bookmark" : " Choose a second Bookmark");
        ButtonsFramePic[0]->setVisible(manage);
        ButtonsFramePic[1]->setVisible(!manage);
        NameTxt->setEnabled(manage);
        RemarkTxt->setEnabled(manage);
        for (QLabel* l : ManageRemLbl) l->setVisible(manage);
        for (QLabel* l : SelectRemLbl) l->setVisible(!manage);
        (manage ? EditOkBtn : OkBtn)->setDefault(true);
    }
    // The backup is retaken on every fill, so Cancel restores the set as it was when the window
    // was filled, not when it was created.
    if (BookmarkSet* set = Set()) BookmarksBackup = *set;
    FillBookmarkList();
}

void BokMrkFrm::FillBookmarkList() {
    BookmarkSet* set = Set();
    // Blocks the list's signals while it is rebuilt, so clear() and addItem() do not run
    // BookMarkLst_Click and change CurrentItem halfway through.
    const QSignalBlocker quiet(BookMarkLst);
    BookMarkLst->clear();
    if (!set) return;
    if (set->Count > 0) {
        // Sorting before listing keeps row r lined up with Items[r + 1].
        SortBookmarksByStart(*set);
        for (int32_t i = 1; i <= set->Count; ++i) BookMarkLst->addItem(Q(set->Items[static_cast<size_t>(i)].Name));
    } else {
        // This placeholder row has no bookmark behind it. ChosenNumber and the clamps below turn
        // it into 0.
        BookMarkLst->addItem("No bookmark exists");
    }
    // The lower bound min(1, Count) keeps the clamp valid when the set is empty: clamp(x, 0, 0)
    // gives 0, and the row set next becomes -1, meaning no selection.
    set->CurrentItem = std::clamp(set->CurrentItem, std::min(1, set->Count), set->Count);
    BookMarkLst->setCurrentRow(set->CurrentItem - 1);
    ShowBookmarkProperties();
}

void BokMrkFrm::ShowBookmarkProperties() {
    BookmarkSet* set = Set();
    if (!set) return;
    const int32_t i = set->CurrentItem;
    if (i >= 1 && i <= set->Count) {
        const BookmarkInfo& b = set->Items[static_cast<size_t>(i)];
        // The sample rate is at least 1, so a zero rate cannot divide by zero in the seconds shown
        // below.
        const double rate = std::max(CurrentRecord()->FileMemo->WavFmtFreq, 1);
        NameLbl->setText("Name:");
        RemarkLbl->setText("Remark:");
        // The Filling flags make the textChanged handlers ignore this programmatic setText, so
        // only typing writes to the bookmark.
        NameFilling = true;
        NameTxt->setText(Q(b.Name));
        NameFilling = false;
        RemarkFilling = true;
        RemarkTxt->setText(Q(b.Remark));
        RemarkFilling = false;
        NameTxt->show();
        RemarkTxt->show();
        ColorShape->show();
        PosiLbl[0]->setText(Q(NumText(b.StartPos)));
        PosiLbl[1]->setText(Q(Format(b.StartPos / rate, "0.000") + " Sec"));
        if (b.PointKind == PointKind::Flag) {
            PosiLbl[2]->setText("");
            PosiLbl[3]->setText("");
            FromToLbl[1]->setText("At:");
            FromToLbl[2]->setText("");
            PosiLbl[4]->setText("(One Position)");
        } else if (b.PointKind == PointKind::Range) {
            PosiLbl[2]->setText(Q(NumText(b.EndPos)));
            PosiLbl[3]->setText(Q(Format(b.EndPos / rate, "0.000") + " Sec"));
            FromToLbl[1]->setText("From:");
            FromToLbl[2]->setText("To:");
            // The duration counts both ends. At 44100 Hz, a range from 0 to 44099 shows "Duration:
            // 1.000 Sec".
            PosiLbl[4]->setText(Q("Duration: " + Format((double(b.EndPos) - b.StartPos + 1) / rate, "0.000") + " Sec"));
        }
        ColorShape->Show(b.Color, b.Height);
        return;
    }
    // Any CurrentItem outside 1..Count falls through to here. It is reset to 0, and the fields
    // give way to a hint that depends on whether the set has bookmarks.
    set->CurrentItem = 0;
    NameLbl->setText(set->Count > 0 ? "Select an item in the list," : "Add a bookmark,");
    RemarkLbl->setText("to see its property here.");
    NameTxt->hide();
    RemarkTxt->hide();
    ColorShape->hide();
    for (QLabel* l : {FromToLbl[1], FromToLbl[2], PosiLbl[0], PosiLbl[1], PosiLbl[2], PosiLbl[3], PosiLbl[4]})
        l->setText("");
}

int32_t BokMrkFrm::ChosenNumber() const {
    const BookmarkSet* set = Set();
    // The placeholder row of an empty set gives n = 1 with Count 0, so the answer is 0.
    const int32_t n = BookMarkLst->currentRow() + 1;
    return set && n >= 1 && n <= set->Count ? n : 0;
}

void BokMrkFrm::BookMarkLst_Click() {
    BookmarkSet* set = Set();
    if (!set) return;
    set->CurrentItem = std::clamp(BookMarkLst->currentRow() + 1, std::min(1, set->Count), set->Count);
    ShowBookmarkProperties();
}

void BokMrkFrm::BookMarkLst_DblClick() {
    // In the two choose modes a double click counts as OK on the row under the cursor. In manage
    // mode it does nothing.
    if (DowhatMode == 2 || DowhatMode == 3) OkBtn_Click();
}

void BokMrkFrm::AddBtn_Click() {
    BookmarkSet* set = Set();
    if (!set) return;
    BookmarkInfo b;
    // The default name numbers past the current count: with 3 bookmarks it is "New-4".
    b.Name = "New-" + NumText(set->Count + 1);
    if (!AddOrEditBookmark(BmAddEnteredValues, b)) return;
    // Resizing to Count + 1 (slot 0 plus the bookmarks) first makes push_back place the new record
    // at index Count + 1, matching the new Count.
    set->Items.resize(static_cast<size_t>(set->Count) + 1);
    set->Items.push_back(b);
    set->Count += 1;
    set->CurrentItem = set->Count;
    set->Changed = true;
    FillBookmarkList();
}

void BokMrkFrm::EditBtn_Click() {
    BookmarkSet* set = Set();
    if (!set || set->CurrentItem < 1 || set->CurrentItem > set->Count) {
        MsgBox("Select a bookmark to edit", vbOKOnly);
        return;
    }
    // The editor works on a copy. The set is written only when AddOrEditBookmark answers true,
    // which in edit mode needs Ok and a changed field.
    BookmarkInfo copy = set->Items[static_cast<size_t>(set->CurrentItem)];
    if (!AddOrEditBookmark(BmEditExisting, copy)) return;
    set->Items[static_cast<size_t>(set->CurrentItem)] = copy;
    set->Changed = true;
    FillBookmarkList();
}

void BokMrkFrm::DeleteBtn_Click() {
    BookmarkSet* set = Set();
    if (!set || set->CurrentItem < 1 || set->CurrentItem > set->Count) {
        MsgBox("Select a bookmark to delete", vbOKOnly);
        return;
    }
    // name refers into Items, and it is used only in the question, before the erase invalidates
    // it.
    const std::string& name = set->Items[static_cast<size_t>(set->CurrentItem)].Name;
    if (MsgBox("Delete bookmark " + name + " ?", vbYesNo) != vbYes) return;
    set->Items.resize(static_cast<size_t>(set->Count) + 1);
    set->Items.erase(set->Items.begin() + set->CurrentItem);
    set->Count -= 1;
    // Keeps the selection on the bookmark that moved into the deleted slot, or on the new last
    // one. For example, with 3 bookmarks, deleting number 3 leaves CurrentItem = clamp(3, 1, 2) =
    // 2; deleting the only one leaves 0.
    set->CurrentItem = std::clamp(set->CurrentItem, std::min(1, set->Count), set->Count);
    set->Changed = true;
    FillBookmarkList();
}

void BokMrkFrm::LoadBtn_Click() {
    TrapCommand("Load Bookmark Error", [this] {
        FileDialogRequest req;
        req.MustExist = true;
        req.Filter = BookmarkFilter;
        req.DefaultExt = "KvBok";
        req.FileName = ProposedBookmarkFile();
        req.Title = "Choose a file to load bookmark";
        const FileDialogResult res = Dialogs().OpenFile(req);
        if (res.Files.empty()) return;
        if (!FileExists(res.Files[0])) {
            MsgBox("File Not found", vbOKOnly);
            return;
        }
        // The loaded file changes the current file's set, which is then relisted. The backup is
        // not retaken, so Cancel in manage mode also undoes a Load.
        OpenSaveBookClass().LoadTimeLine(res.Files[0], CurrentFile);
        FillBookmarkList();
    });
}

void BokMrkFrm::SaveBtn_Click() {
    TrapCommand("Save Bookmark Error", [] {
        FileDialogRequest req;
        req.OverwritePrompt = true;
        req.Filter = BookmarkSaveFilter;
        req.DefaultExt = "KvBok";
        req.FileName = ProposedBookmarkFile();
        req.Title = "Choose file name to save bookmark";
        const FileDialogResult res = AskSaveFile(req);
        if (res.Files.empty()) return;
        // Saving writes the set to disk only. It does not mark the set changed or alter the list.
        OpenSaveBookClass().SaveTimeLine(res.Files[0], CurrentFile);
    });
}

void BokMrkFrm::EditOkBtn_Click() {
    if (BookmarkSet* set = Set()) {
        // Clears the selection and marks the set changed, so the in-place name and remark edits
        // count as changes after the window closes with OK.
        set->CurrentItem = 0;
        set->Changed = true;
    }
    CloseOk();
}

void BokMrkFrm::EditCancelBtn_Click() { reject(); }

void BokMrkFrm::reject() {
    // Manage mode's Cancel takes back every change made in the window.
    if (DowhatMode == 1)
        if (BookmarkSet* set = Set()) *set = BookmarksBackup;
    // In the choose modes nothing is restored, because those modes cannot edit the set.
    EntryForm::reject();
}

void BokMrkFrm::NameTxt_Change() {
    BookmarkSet* set = Set();
    // The guard also covers the hidden fields: while no bookmark is shown, CurrentItem is 0 and
    // the typed text is ignored.
    if (NameFilling || !set || set->CurrentItem < 1 || set->CurrentItem > set->Count) return;
    set->Items[static_cast<size_t>(set->CurrentItem)].Name = NameTxt->text().toStdString();
    set->Changed = true;
}

void BokMrkFrm::RemarkTxt_Change() {
    BookmarkSet* set = Set();
    if (RemarkFilling || !set || set->CurrentItem < 1 || set->CurrentItem > set->Count) return;
    set->Items[static_cast<size_t>(set->CurrentItem)].Remark = RemarkTxt->text().toStdString();
    set->Changed = true;
}

} // namespace zv
