/*
 * The window that picks which bookmarked parts of the current file are saved as audio, and under
 * what name. AskBookmarkPartsWindow fills it with UpdateForm, shows it modally, and after OK reads
 * the ticks back through GetSelectedParts. UpdateForm lists every bookmark ticked and uses
 * FindRegionsBetweenBookmarks to list the gaps between bookmarks unticked. It keeps the region
 * ends in RegionsFrom and RegionsTo, which GetSelectedParts passes on, so list row r matches
 * region r + 1. The radio buttons choose between separate files named by prefix plus bookmark name
 * and a single file, and switch which pair of labels explains the name field.
 */
#include "bookmarks/BokMrkSavFrm.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/OpenAudioMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/Twips.h"
#include "storage/FileRecords.h"
#include "platform/qt/QtText.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace zv {

namespace {

constexpr int SavePartsHelpTopic = 520;

// Only rows that carry a check state are changed, so the "No bookmarks" and "No regions"
// placeholder rows are left alone.
void TickAll(QListWidget* list, bool on) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::CheckStateRole).isValid()) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QListWidgetItem* CheckLine(QListWidget* list, const std::string& text, bool ticked) {
    // Passing the list as parent adds the item to the end of the list, and the list owns it.
    auto* item = new QListWidgetItem(Q(text), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

// Fills RegionsFrom and RegionsTo from index 1 with bookmark numbers, where -1 means the file's
// start or end, and returns the region count. Index 0 is a placeholder. The count is also limited
// by Items' size, so an oversized Count cannot read past the records.
int32_t FindRegionsBetweenBookmarks(const BookmarkSet& set, int32_t Length, std::vector<int32_t>& RegionsFrom,
                                    std::vector<int32_t>& RegionsTo) {
    RegionsFrom.assign(1, 0);
    RegionsTo.assign(1, 0);
    const int32_t n = std::min<int32_t>(set.Count, static_cast<int32_t>(set.Items.size()) - 1);
    if (n < 1) return 0;
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    auto at = [&](int32_t i) -> const BookmarkInfo& { return set.Items[static_cast<size_t>(i)]; };
    // The stable sort keeps bookmarks with equal starts in list order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return at(a).StartPos < at(b).StartPos; });
    auto region = [&](int32_t a, int32_t b) {
        RegionsFrom.push_back(a);
        RegionsTo.push_back(b);
    };
    // A gap before the first bookmark exists only when it starts after position 1.
    if (at(order.front()).StartPos > 1) region(-1, order.front());
    // Each bookmark, in start order, pairs with the first later bookmark that starts after its
    // end; if none does, it gives no region. For example, A 100..200, B 150..300 and C 400..500 in
    // a file of length 1000 give Start-A, A-C, B-C and C-End, so the count is 4.
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        const BookmarkInfo& b = at(order[k]);
        for (size_t j = k + 1; j < order.size(); ++j)
            if (at(order[j]).StartPos > b.EndPos) {
                region(order[k], order[j]);
                break;
            }
    }
    // The closing gap is measured from the bookmark that starts last, not from the one that ends
    // last.
    if (at(order.back()).EndPos < Length) region(order.back(), -1);
    return static_cast<int32_t>(RegionsFrom.size()) - 1;
}

// Adds the extension that the chosen save filter index stands for unless the name already ends
// with it, ignoring case. For example, "take1" with index 3 becomes "take1.mp3", and index 5 keeps
// ".raw" or ".snd" and otherwise adds ".snd". Any other index keeps a name the program can open
// and otherwise adds ".wav".
std::string NameForAudioFilter(const std::string& name, int filterIndex) {
    const std::string last4 = LCase(Right(name, 4));
    switch (filterIndex) {
    case 2: return last4 != ".wav" ? name + ".wav" : name;
    case 3: return last4 != ".mp3" ? name + ".mp3" : name;
    case 4: return LCase(Right(name, 3)) != ".au" ? name + ".au" : name;
    case 5: return last4 != ".raw" && last4 != ".snd" ? name + ".snd" : name;
    default: return IsOpenableAudioExtension(name) ? name : name + ".wav";
    }
}

BokMrkSavFrm::BokMrkSavFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = SavePartsHelpTopic;
    setObjectName("BokMrkSavFrm");
    setWindowTitle(" Save bookmarked parts");
    SaveOpn[0] = new QRadioButton("Save each to different files");
    SaveOpn[0]->setObjectName("SaveOpn0");
    SaveOpn[0]->setChecked(true);
    SaveOpn[1] = new QRadioButton("Save all to one file");
    SaveOpn[1]->setObjectName("SaveOpn1");
    const char* texts[7] = {
        "Choose Bookmarks to save:",
        "If you have made many bookmarks, you can save audio content of each bookmark to different audio files in "
        "one go or save all bookmarks to one file.",
        nullptr,
        "You can choose to save one or many bookmarks. Check those in this list to select.",
        "Choose Regions between Bookmarks to save:",
        "You can also choose the regions between bookmarks. Check those in this list to select.",
        "Click OK to save the selections."};
    for (int i = 0; i < 7; ++i) {
        // The null text leaves Label1[2] null. The layouts below use only entries 0, 1, 3, 4, 5
        // and 6.
        if (!texts[i]) continue;
        QLabel* l = NamedLabel(texts[i]);
        l->setObjectName(QString("Label1_%1").arg(i));
        l->setWordWrap(true);
        l->installEventFilter(this);
        Label1[static_cast<size_t>(i)] = l;
    }
    PrefixLbl[0] = NamedLabel("File name prefix: (with path/folder name)", "PrefixLbl0");
    PrefixLbl[1] = NamedLabel("Use the browse button to choose the folder location and set the file name prefix. "
                              "[File name prefix] + [Bookmark name] will be the target file name.",
                              "PrefixLbl1");
    PrefixLbl[2] = NamedLabel("(Bookmark name will be added to this)", "PrefixLbl2");
    FileNmLbl[0] = NamedLabel("File name:", "FileNmLbl0");
    FileNmLbl[1] = NamedLabel("Use the browse button to choose the folder location and type the file name.",
                              "FileNmLbl1");
    for (QLabel* l : {PrefixLbl[0], PrefixLbl[1], PrefixLbl[2], FileNmLbl[0], FileNmLbl[1]}) {
        l->installEventFilter(this);
        // Switching the label sets moves nothing below them.
        QSizePolicy keep = l->sizePolicy();
        // Hidden labels keep their space, so switching between the prefix and file name labels
        // does not move the field and lists below.
        keep.setRetainSizeWhenHidden(true);
        l->setSizePolicy(keep);
    }
    FileNmTxt = NamedBox("", "FileNmTxt");
    FileNmTxt->setMinimumWidth(TwipsToPixels(3135));
    BrowseBtn = NamedButton("Browse", "BrowseBtn");
    BokMrkLst = new QListWidget;
    BokMrkLst->setObjectName("BokMrkLst");
    BokMrkLst->setFixedSize(TwipsToPixels(3135), TwipsToPixels(2085));
    RegionLst = new QListWidget;
    RegionLst->setObjectName("RegionLst");
    RegionLst->setFixedSize(TwipsToPixels(3135), TwipsToPixels(1410));
    const char* selectCaptions[4] = {"Select all", "Clear all", "Select all", "Clear all"};
    for (int i = 0; i < 4; ++i) {
        SelectBtn[static_cast<size_t>(i)] = NamedButton(selectCaptions[i], nullptr);
        SelectBtn[static_cast<size_t>(i)]->setObjectName(QString("SelectBtn%1").arg(i));
        // Buttons 0 and 1 act on the bookmark list, and 2 and 3 on the region list.
        connect(SelectBtn[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { SelectBtn_Click(i); });
    }
    MakeButtons();

    auto* left = new QGridLayout;
    left->addWidget(SaveOpn[0], 0, 0);
    left->addWidget(SaveOpn[1], 0, 1);
    // The two label sets lie at the same place; one shows at a time.
    left->addWidget(PrefixLbl[0], 1, 0, 1, 2);
    left->addWidget(FileNmLbl[0], 1, 0, 1, 2);
    left->addWidget(PrefixLbl[1], 2, 0, 1, 2);
    left->addWidget(FileNmLbl[1], 2, 0, 1, 2);
    PrefixLbl[1]->setWordWrap(true);
    FileNmLbl[1]->setWordWrap(true);
    left->addWidget(FileNmTxt, 3, 0, 1, 2);
    left->addWidget(BrowseBtn, 3, 2);
    left->addWidget(PrefixLbl[2], 4, 0, 1, 2);
    left->addWidget(Label1[0], 5, 0, 1, 2);
    left->addWidget(BokMrkLst, 6, 0, 1, 2);
    auto* bmButtons = new QVBoxLayout;
    bmButtons->addWidget(SelectBtn[0]);
    bmButtons->addWidget(SelectBtn[1]);
    bmButtons->addStretch();
    left->addLayout(bmButtons, 6, 2);
    left->addWidget(Label1[4], 7, 0, 1, 2);
    left->addWidget(RegionLst, 8, 0, 1, 2);
    auto* rgButtons = new QVBoxLayout;
    rgButtons->addWidget(SelectBtn[2]);
    rgButtons->addWidget(SelectBtn[3]);
    rgButtons->addStretch();
    left->addLayout(rgButtons, 8, 2);
    QHBoxLayout* buttons = ButtonRow();
    buttons->addStretch();
    left->addLayout(buttons, 9, 0, 1, 3);

    auto* guides = new QVBoxLayout;
    for (int i : {1, 3, 5, 6}) {
        Label1[static_cast<size_t>(i)]->setFixedWidth(TwipsToPixels(2600));
        guides->addWidget(Label1[static_cast<size_t>(i)]);
        guides->addSpacing(12);
    }
    guides->addStretch();
    auto* all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addLayout(guides);
    // Sets the first label visibility to match the default choice, save each to a different file,
    // before the buttons are connected.
    SaveOpn_Click();

    for (QRadioButton* o : SaveOpn) connect(o, &QRadioButton::clicked, this, &BokMrkSavFrm::SaveOpn_Click);
    connect(BrowseBtn, &QPushButton::clicked, this, &BokMrkSavFrm::BrowseBtn_Click);
}

void BokMrkSavFrm::UpdateForm() {
    const FileRecord* r = CurrentRecord();
    if (!r) return;
    std::string proposal;
    // An unsaved file, named "_new" in any case, gets its folder plus "Bookmark". This relies on
    // FilePath ending with FileName.
    if (LCase(r->FileName) == "_new") {
        proposal = Left(r->FilePath, int64_t(r->FilePath.size()) - int64_t(r->FileName.size())) + "Bookmark";
    } else {
        // Inserts "_Bookmark" before the extension: "song.wav" in a folder becomes
        // "song_Bookmark.wav" in the same folder, and a path without an extension just gets
        // "_Bookmark" added.
        const std::string ext = GetFileExtension(r->FilePath);
        proposal = ext.empty() ? r->FilePath + "_Bookmark"
                               : Left(r->FilePath, int64_t(r->FilePath.size()) - int64_t(ext.size()) - 1) +
                                     "_Bookmark." + ext;
    }
    FileNmTxt->setText(Q(proposal));

    const BookmarkSet& set = r->Bookmarks;
    BokMrkLst->clear();
    BokMrkLst->setEnabled(set.Count > 0);
    // Every bookmark starts ticked, while the regions below start unticked.
    if (set.Count > 0)
        for (int32_t i = 1; i <= set.Count; ++i) CheckLine(BokMrkLst, set.Items[static_cast<size_t>(i)].Name, true);
    else
        BokMrkLst->addItem("No bookmarks");

    RegionNos = FindRegionsBetweenBookmarks(set, r->FileMemo->WavWaveINos, RegionsFrom, RegionsTo);
    RegionLst->clear();
    RegionLst->setEnabled(RegionNos > 0);
    auto name = [&](int32_t k, const char* none) {
        // A region end of -1 (or any number below 1) is shown as "Start" or "End" instead of a
        // bookmark name, giving lines such as "Start --> A".
        return k < 1 ? std::string(none) : set.Items[static_cast<size_t>(k)].Name;
    };
    if (RegionNos > 0)
        for (int32_t i = 1; i <= RegionNos; ++i)
            CheckLine(RegionLst,
                      name(RegionsFrom[static_cast<size_t>(i)], "Start") + " --> " +
                          name(RegionsTo[static_cast<size_t>(i)], "End"),
                      false);
    else
        RegionLst->addItem("No regions (between bookmarks found)");
}

// The outputs are indexed from 1 like the bookmarks and regions, with slot 0 always false. The
// loops also stop at the list's row count, so they read only real rows.
void BokMrkSavFrm::GetSelectedParts(std::vector<bool>& ToSaveBookMrks, std::vector<bool>& ToSaveRegions,
                                    std::vector<int32_t>& RegionsFromOut, std::vector<int32_t>& RegionsToOut,
                                    int32_t& RegionNosOut) const {
    const FileRecord* r = CurrentRecord();
    const int32_t count = r ? r->Bookmarks.Count : 0;
    ToSaveBookMrks.assign(static_cast<size_t>(count) + 1, false);
    for (int32_t i = 1; i <= count && i <= BokMrkLst->count(); ++i)
        ToSaveBookMrks[static_cast<size_t>(i)] = BokMrkLst->item(i - 1)->checkState() == Qt::Checked;
    RegionNosOut = RegionNos;
    ToSaveRegions.assign(static_cast<size_t>(RegionNos) + 1, false);
    for (int32_t i = 1; i <= RegionNos && i <= RegionLst->count(); ++i)
        ToSaveRegions[static_cast<size_t>(i)] = RegionLst->item(i - 1)->checkState() == Qt::Checked;
    RegionsFromOut = RegionsFrom;
    RegionsToOut = RegionsTo;
}

void BokMrkSavFrm::SaveOpn_Click() {
    const bool each = SaveOpn[0]->isChecked();
    for (QLabel* l : FileNmLbl) l->setVisible(!each);
    for (QLabel* l : PrefixLbl) l->setVisible(each);
}

void BokMrkSavFrm::SelectBtn_Click(int Index) {
    const FileRecord* r = CurrentRecord();
    switch (Index) {
    case 0:
        // Select all does nothing when only the placeholder row is listed. Clear all needs no such
        // check, because TickAll skips rows without a check state.
        if (r && r->Bookmarks.Count > 0) TickAll(BokMrkLst, true);
        break;
    case 1: TickAll(BokMrkLst, false); break;
    case 2:
        if (RegionNos > 0) TickAll(RegionLst, true);
        break;
    case 3: TickAll(RegionLst, false); break;
    default: break;
    }
}

void BokMrkSavFrm::BrowseBtn_Click() {
    TrapCommand(AppTitle, [this] {
        FileDialogRequest req;
        req.InitDir = LastWaveDir;
        req.Filter = AudioFilter;
        req.DefaultExt = "wav";
        req.FileName = FileNmTxt->text().toStdString();
        req.Title = "Select a wave file name as a prefix name to save";
        const FileDialogResult res = Dialogs().SaveFile(req);
        if (res.Files.empty()) return;
        // The dialog's chosen filter index decides which extension NameForAudioFilter adds to the
        // returned name.
        FileNmTxt->setText(Q(NameForAudioFilter(res.Files[0], res.FilterIndex)));
    });
}

BookmarkPartsChoice AskBookmarkPartsWindow() {
    BookmarkPartsChoice a;
    BokMrkSavFrm f;
    f.UpdateForm();
    // UpdateForm must run before ShowModal, and GetSelectedParts after it, because both use the
    // region arrays held by the window.
    f.ShowModal();
    a.OkClicked = f.OkClicked;
    // After Cancel only OkClicked is set, and every other field keeps its default.
    if (!a.OkClicked) return a;
    f.GetSelectedParts(a.BookmarkTicked, a.RegionTicked, a.RegionStart, a.RegionEnd, a.RegionCount);
    a.FileName = Trim(f.FileNmTxt->text().toStdString());
    // SaveMode 0 means one file per part, named by prefix; 1 means all parts go into one file.
    a.SaveMode = f.SaveOpn[0]->isChecked() ? 0 : 1;
    return a;
}

} // namespace zv
