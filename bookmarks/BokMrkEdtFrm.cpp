/*
 * The bookmark editor window and the small add-or-replace question. AddOrEditBookmark builds a
 * fresh editor for each call, fills it from the given BookmarkInfo and the current file's view,
 * shows it modally, then clamps and orders the chosen positions and writes them back into the
 * bookmark. Inside the editor, the source options set PositionFrom and PositionTo, the sample and
 * time boxes edit them, and UpdateFromTo rewrites the other boxes from them. UpdatingFields keeps
 * its own setText calls from re-entering the change handlers, and LastEditedField spares the box
 * being typed in. AskBookmarkAddOrReplaceWindow answers 1 to add, 2 to replace and 0 on cancel.
 */
#include "bookmarks/BokMrkEdtFrm.h"
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "view/ViewControls.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace zv {

namespace {

constexpr int BookmarkHelpTopic = 500;
// Points at the editor only while AddOrEditBookmark has it shown modally; OpenBookmarkEditor
// returns null at any other time.
BokMrkEdtFrm* g_open = nullptr;

// The current file's sample count, or 0 when there is no current record.
int32_t FileLength() {
    const FileRecord* r = CurrentRecord();
    return r ? r->FileMemo->WavWaveINos : 0;
}
// Never below 1, so SecondsText and the time conversions never divide by or multiply with a zero
// or negative rate.
int32_t FileRate() {
    const FileRecord* r = CurrentRecord();
    return r && r->FileMemo->WavFmtFreq > 0 ? r->FileMemo->WavFmtFreq : 1;
}
// A zero at either end means there is no selection.
bool HasSelection(const ViewInfo& v) { return v.SelStart != 0 && v.SelEnd != 0; }

// The leading number of a text as a whole number, halves to even.
int32_t Number(const QLineEdit* t) { return CLngClamp(Val(t->text().toStdString())); }

// For example, 66150 samples at a rate of 44100 gives "1.500".
QString SecondsText(int32_t samples) { return QString::fromStdString(Format(double(samples) / FileRate(), "0.000")); }

// The colour offered to a new bookmark: the stored one, else the waveform bars'.
int32_t NewBookmarkColor() {
    const int32_t fallback = SchemeColors[2];
    return ReadSettingNumber("Color", "BMColor", NumText(fallback), 0, 0xFFFFFF, fallback);
}

} // namespace

// ---- the editor window -------------------------------------------------------------------

BokMrkEdtFrm::BokMrkEdtFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = BookmarkHelpTopic;
    setObjectName("BokMrkEdtFrm");
    setWindowTitle(" Edit Bookmark");
    NameTxt = NamedBox("", "NameTxt");
    RemarkTxt = NamedBox("", "RemarkTxt");

    // Radio buttons are stored from index 1 up, so slot 0 of each array stays unset; the chosen-th
    // button, counted from 1, starts checked.
    auto options = [](QGroupBox*& frame, const char* caption, const char* name, const char* option, auto& arr,
                      std::initializer_list<const char*> captions, int chosen) {
        frame = new QGroupBox(QString::fromUtf8(caption));
        frame->setObjectName(name);
        auto* lay = new QVBoxLayout(frame);
        int i = 1;
        for (const char* c : captions) {
            auto* o = new QRadioButton(QString::fromUtf8(c), frame);
            o->setObjectName(QString("%1%2").arg(option).arg(i));
            o->setChecked(i == chosen);
            lay->addWidget(o);
            arr[static_cast<size_t>(i)] = o;
            ++i;
        }
    };
    // The design state: source on Enter Value, type on Range, positioning on Fixed.
    options(SrcFrame, "Choose position from:", "SrcFrame", "SrcOption", SrcOption,
            {"Current Selection", "Current View", "Enter Value", "Current Play"}, 3);
    options(TypFrame, "Type:", "TypFrame", "TypOption", TypOption, {"Flag (One point)", "Range (2 points)"}, 2);
    options(PosFrame, "Positioning:", "PosFrame", "PosOption", PosOption, {"Fixed", "Floating"}, 1);

    Frame1 = new QGroupBox("Current position:");
    Frame1->setObjectName("Frame1");
    auto* pos = new QGridLayout(Frame1);
    pos->addWidget(NamedLabel("Samples:"), 0, 1);
    pos->addWidget(NamedLabel("Time:(sec.)"), 0, 2);
    pos->addWidget(NamedLabel("From:"), 1, 0);
    pos->addWidget(NamedLabel("To:"), 2, 0);
    // Row 1 holds the From boxes and row 2 the To boxes, matching indices 1 and 2 of the arrays.
    for (int i = 1; i <= 2; ++i) {
        EnterSamplesTxt[static_cast<size_t>(i)] = NamedBox("", i == 1 ? "EnterSamplesTxt1" : "EnterSamplesTxt2");
        EnterTimeTxt[static_cast<size_t>(i)] = NamedBox("", i == 1 ? "EnterTimeTxt1" : "EnterTimeTxt2");
        pos->addWidget(EnterSamplesTxt[static_cast<size_t>(i)], i, 1);
        pos->addWidget(EnterTimeTxt[static_cast<size_t>(i)], i, 2);
    }

    ColorBtn = NamedButton("", "ColorBtn");
    ColorBtn->setMinimumWidth(60);
    HeightCmb = new QComboBox;
    HeightCmb->setObjectName("HeightCmb");
    // Item i reads (i+1)*10 percent, the same mapping AddOrEditBookmark uses in both directions.
    for (int h = 10; h <= 100; h += 10) HeightCmb->addItem(QString("%1%").arg(h));

    struct PlayFace {
        int Index;
        EditorImages::Tool Face;
        const char* Tip;
    };
    // Each index is both the PlayBtn slot and the argument PlayBtn_Click dispatches on, so 0, 1, 4
    // and 20 must match there.
    const PlayFace faces[] = {{0, EditorImages::Tool::Play, "Play"},
                              {1, EditorImages::Tool::ReversePlay, "Play Reverse"},
                              {4, EditorImages::Tool::UTurn, "U-Turn"},
                              {20, EditorImages::Tool::Stop, "Stop"}};
    auto* plays = new QHBoxLayout;
    for (const PlayFace& f : faces) {
        auto* b = new QToolButton;
        b->setObjectName(QString("PlayBtn%1").arg(f.Index));
        b->setIcon(QIcon(QPixmap::fromImage(EditorImages::ToolFace(f.Face))));
        b->setIconSize(QSize(24, 20));
        b->setToolTip(f.Tip);
        b->setAutoRaise(true);
        PlayBtn[static_cast<size_t>(f.Index)] = b;
        plays->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i = f.Index] { PlayBtn_Click(i); });
    }
    plays->addStretch();
    // U-Turn turns a play this window started.
    PlayBtn[4]->setEnabled(false);

    MakeButtons("Ok");

    const char* texts[5] = {
        "Name and remark can be used to identify the bookmark. Color and Height can be changed to visually "
        "differentiate each bookmark.",
        "Color can be changed by clicking on the color button.",
        "Choose from where the position of this bookmark be set.",
        "Floating will move when you delete or insert audio before it, keeping the audio in the bookmark same. "
        "Fixed will stay at one time location even if the audio is shifted.",
        "Flag is one point selection used for operation like insert. Range is two point (from & to) selection, "
        "used for most editing operations."};
    for (int i = 0; i < 5; ++i) {
        Label1[static_cast<size_t>(i)] = NamedLabel(texts[i], nullptr);
        Label1[static_cast<size_t>(i)]->setObjectName(QString("Label1_%1").arg(i));
        Label1[static_cast<size_t>(i)]->setWordWrap(true);
        Label1[static_cast<size_t>(i)]->setMinimumWidth(200);
        Label1[static_cast<size_t>(i)]->installEventFilter(this);
    }

    auto* names = new QGridLayout;
    names->addWidget(NamedLabel("Name:"), 0, 0);
    names->addWidget(NameTxt, 0, 1);
    names->addWidget(NamedLabel("Remark:"), 1, 0);
    names->addWidget(RemarkTxt, 1, 1);
    auto* look = new QHBoxLayout;
    look->addWidget(NamedLabel("Color:"));
    look->addWidget(ColorBtn);
    look->addSpacing(12);
    look->addWidget(NamedLabel("Height:"));
    look->addWidget(HeightCmb);
    look->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(names);
    left->addLayout(look);
    auto* frames = new QHBoxLayout;
    frames->addWidget(SrcFrame);
    auto* typePos = new QVBoxLayout;
    typePos->addWidget(TypFrame);
    typePos->addWidget(PosFrame);
    frames->addLayout(typePos);
    left->addLayout(frames);
    left->addWidget(Frame1);
    left->addLayout(plays);

    auto* right = new QVBoxLayout;
    right->addWidget(Label1[0]);
    right->addWidget(Label1[1]);
    right->addWidget(Label1[2]);
    // The type help goes above the positioning help, in the same order as the type and positioning
    // frames on the left.
    right->addWidget(Label1[4]);
    right->addWidget(Label1[3]);
    right->addStretch();

    auto* top = new QHBoxLayout;
    // The controls take three parts of the width to the help texts' two.
    top->addLayout(left, 3);
    top->addLayout(right, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(ButtonRow(true));

    for (int i = 1; i <= 4; ++i)
        connect(SrcOption[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { SrcOption_Click(i); });
    for (int i = 1; i <= 2; ++i) {
        connect(TypOption[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { TypOption_Click(i); });
        connect(EnterSamplesTxt[static_cast<size_t>(i)], &QLineEdit::textChanged, this,
                [this, i] { EnterSamplesTxt_Change(i); });
        connect(EnterTimeTxt[static_cast<size_t>(i)], &QLineEdit::textChanged, this,
                [this, i] { EnterTimeTxt_Change(i); });
    }
    connect(ColorBtn, &QPushButton::clicked, this, &BokMrkEdtFrm::ColorBtn_Click);
}

// ColorValue is what AddOrEditBookmark reads back on OK; the button only shows it as its
// background.
void BokMrkEdtFrm::SetColor(int32_t color) {
    ColorValue = color;
    ColorBtn->setStyleSheet(QString("background-color: %1;").arg(WinColorToQColor(color).name()));
}

// Only options 1 to 3 are looked for, so with Current Play checked source stays 0 and neither
// branch changes which boxes are enabled.
void BokMrkEdtFrm::UpdateFromTo() {
    int source = 0;
    for (int i = 1; i <= 3; ++i)
        if (SrcOption[static_cast<size_t>(i)]->isChecked()) source = i;
    int type = 0;
    for (int i = 1; i <= 2; ++i)
        if (TypOption[static_cast<size_t>(i)]->isChecked()) type = i;
    // While set, the textChanged handlers return at once, so these setText calls do not feed back
    // into the positions.
    UpdatingFields = true;
    // LastEditedField is 1 or 2 for the From samples or time box and 3 or 4 for the To ones; the
    // box being typed in keeps its own text.
    if (LastEditedField != 1) EnterSamplesTxt[1]->setText(QString::number(PositionFrom));
    if (LastEditedField != 2) EnterTimeTxt[1]->setText(SecondsText(PositionFrom));
    auto enable = [&](bool on, std::initializer_list<QLineEdit*> boxes) {
        for (QLineEdit* b : boxes) b->setEnabled(on);
    };
    // A flag has one point: the To boxes are disabled and mirror the From texts.
    if (type == 1) {
        if (source == 1 || source == 2) enable(false, {EnterSamplesTxt[1], EnterTimeTxt[1]});
        else if (source == 3) enable(true, {EnterSamplesTxt[1], EnterTimeTxt[1]});
        enable(false, {EnterSamplesTxt[2], EnterTimeTxt[2]});
        if (LastEditedField != 3) EnterSamplesTxt[2]->setText(EnterSamplesTxt[1]->text());
        if (LastEditedField != 4) EnterTimeTxt[2]->setText(EnterTimeTxt[1]->text());
    } else if (type == 2) {
        const std::initializer_list<QLineEdit*> four = {EnterSamplesTxt[1], EnterTimeTxt[1], EnterSamplesTxt[2],
                                                         EnterTimeTxt[2]};
        if (source == 1 || source == 2) enable(false, four);
        else if (source == 3) enable(true, four);
        if (LastEditedField != 3) EnterSamplesTxt[2]->setText(QString::number(PositionTo));
        if (LastEditedField != 4) EnterTimeTxt[2]->setText(SecondsText(PositionTo));
    }
    UpdatingFields = false;
    // Cleared so the next update, say from an option click, rewrites every box.
    LastEditedField = 0;
}

void BokMrkEdtFrm::EnterSamplesTxt_Change(int Index) {
    if (UpdatingFields) return;
    if (Index == 1) {
        // From is at least 1 and To at most the file length; typing "0" sets From to 1 while the
        // samples box keeps showing "0".
        PositionFrom = std::max(Number(EnterSamplesTxt[1]), 1);
        // The backup copies are what choosing Enter Value again restores after another source
        // replaced the positions.
        PositionFromBak = PositionFrom;
        LastEditedField = 1;
    } else {
        PositionTo = std::min(Number(EnterSamplesTxt[2]), FileLength());
        PositionToBak = PositionTo;
        LastEditedField = 3;
    }
    UpdateFromTo();
}

void BokMrkEdtFrm::EnterTimeTxt_Change(int Index) {
    if (UpdatingFields) return;
    // Seconds times the rate, rounded: "0.5" at 44100 gives 22050; no clamping here, that waits
    // for OK.
    const int32_t samples = CLngClamp(Val(EnterTimeTxt[static_cast<size_t>(Index)]->text().toStdString()) * FileRate());
    if (Index == 1) {
        PositionFrom = PositionFromBak = samples;
        LastEditedField = 2;
    } else {
        PositionTo = PositionToBak = samples;
        LastEditedField = 4;
    }
    UpdateFromTo();
}

void BokMrkEdtFrm::SrcOption_Click(int Index) {
    const FileRecord* r = CurrentRecord();
    if (r) {
        const ViewInfo& v = r->View;
        switch (Index) {
        case 1:
            // With no selection only the message shows; the positions stay as they were, but the
            // boxes are still refreshed below.
            if (!HasSelection(v)) MsgBox("No selection found to add Bookmark", vbOKOnly);
            else {
                PositionFrom = v.SelStart;
                PositionTo = v.SelEnd;
            }
            break;
        case 2:
            PositionFrom = v.ViewStart;
            // The view's end is inclusive: start 1 and length 1000 give 1 to 1000.
            PositionTo = v.ViewStart + v.ViewLength - 1;
            break;
        case 3:
            PositionFrom = PositionFromBak;
            PositionTo = PositionToBak;
            break;
        case 4:
            // A PlayFrom of 0 means there is no play range.
            if (v.PlayFrom == 0) MsgBox("No play selection exists to add Bookmark", vbOKOnly);
            else {
                PositionFrom = v.PlayFrom;
                PositionTo = v.PlayTo;
            }
            break;
        default: break;
        }
    }
    UpdateFromTo();
}

void BokMrkEdtFrm::TypOption_Click(int) { UpdateFromTo(); }

void BokMrkEdtFrm::PlayBtn_Click(int Index) {
    TrapCommand("Play", [&] {
        if (Index == 0 || Index == 1) {
            // The fields as they read, not the positions behind them.
            BmPlayFrom = Number(EnterSamplesTxt[1]);
            BmPlayTo = Number(EnterSamplesTxt[2]);
            BmPlayDirection = Index == 0 ? 1 : -1;
            PlayCommand(PlayAction::PlayRequestedRange);
            PlayBtn[4]->setEnabled(true);
        } else if (Index == 4) {
            PlayCommand(PlayAction::UTurn);
        } else if (Index == 20) {
            PlayCommand(PlayAction::Stop);
        }
    });
}

void BokMrkEdtFrm::ColorBtn_Click() {
    if (const auto chosen = ShowColorDialog(ColorValue, "Select Color for Bookmark")) SetColor(*chosen);
}

BokMrkEdtFrm* OpenBookmarkEditor() { return g_open; }

// ---- the procedure ------------------------------------------------------------------------

bool AddOrEditBookmark(int32_t mode, BookmarkInfo& bookmark) {
    // Any mode outside the range returns false before the bookmark is touched.
    if (mode < BmEditExisting || mode > BmAddPlayRange) return false;
    const FileRecord* r = CurrentRecord();
    if (!r) return false;
    const ViewInfo& v = r->View;
    // Each use starts from the window's design state.
    auto form = std::make_unique<BokMrkEdtFrm>();
    BokMrkEdtFrm& f = *form;
    f.SrcOption[1]->setEnabled(true);
    const bool adding = mode != BmEditExisting;
    if (!adding) {
        f.setWindowTitle(" Edit Bookmark");
        // Editing starts on Enter Value, and Current Selection is offered only when the file has a
        // selection.
        f.SrcOption[3]->setChecked(true);
        if (!HasSelection(v)) f.SrcOption[1]->setEnabled(false);
    } else {
        f.setWindowTitle(" Add New Bookmark");
        // A new bookmark gets the default name, the stored colour and a height of 80 before the
        // selection check, so those stay set even when it returns false.
        if (bookmark.Name.empty()) bookmark.Name = "New";
        bookmark.Color = NewBookmarkColor();
        bookmark.Height = 80;
        if (mode == BmAddSelection && !HasSelection(v)) {
            MsgBox("No selection found to add Bookmark", vbOKOnly);
            return false;
        }
        // The single source the mode allows: BmAddView gives 2, so only Current View is enabled
        // and checked; entered values give 0, which checks Enter Value and leaves all four
        // enabled.
        const int only = mode == BmAddSelection ? 1 : mode == BmAddView ? 2 : mode == BmAddPlayRange ? 4 : 0;
        f.SrcOption[static_cast<size_t>(mode == BmAddEnteredValues ? 3 : only)]->setChecked(true);
        for (int i = 1; i <= 4; ++i) f.SrcOption[static_cast<size_t>(i)]->setEnabled(only == 0 || i == only);
        switch (mode) {
        case BmAddSelection:
            bookmark.StartPos = v.SelStart;
            bookmark.EndPos = v.SelEnd;
            // A selection whose two ends are equal becomes a flag.
            bookmark.PointKind = v.SelStart == v.SelEnd ? PointKind::Flag : PointKind::Range;
            break;
        case BmAddPlayRange:
            bookmark.StartPos = v.PlayFrom;
            bookmark.EndPos = v.PlayTo;
            bookmark.PointKind = PointKind::Range;
            break;
        default:   // the view, also the preset of entered values
            bookmark.StartPos = v.ViewStart;
            bookmark.EndPos = v.ViewStart + v.ViewLength - 1;
            bookmark.PointKind = PointKind::Range;
            break;
        }
    }

    f.NameTxt->setText(QString::fromStdString(bookmark.Name));
    f.RemarkTxt->setText(QString::fromStdString(bookmark.Remark));
    f.SetColor(bookmark.Color);
    // Height to combo index: 80 gives 8, index 7, "80%"; the clamp maps 0 to 10% and 250 to 100%.
    const int32_t h = std::clamp(CLngClamp(bookmark.Height / 10.0), 1, 10);
    f.HeightCmb->setCurrentIndex(h - 1);
    // The PointKind value indexes TypOption directly, whose buttons are 1 for Flag and 2 for
    // Range.
    if (bookmark.PointKind == PointKind::Flag || bookmark.PointKind == PointKind::Range)
        f.TypOption[static_cast<size_t>(bookmark.PointKind)]->setChecked(true);
    // A PosMode of 1 is Floating; anything else keeps the design state, Fixed.
    if (bookmark.PosMode == 1) f.PosOption[2]->setChecked(true);
    f.PositionFrom = f.PositionFromBak = bookmark.StartPos;
    f.PositionTo = f.PositionToBak = bookmark.EndPos;
    f.UpdateFromTo();

    g_open = &f;
    f.ShowModal();
    g_open = nullptr;
    // Cancel or the close box returns false and leaves the bookmark as it was filled above.
    if (!f.OkClicked) return false;

    // Positions typed as times may lie outside the file or the wrong way round.
    const int32_t L = std::max(FileLength(), 1);
    int32_t from = std::clamp(f.PositionFrom, 1, L), to = std::clamp(f.PositionTo, 1, L);
    const PointKind kind = f.TypOption[1]->isChecked() ? PointKind::Flag : PointKind::Range;
    // A range from 5000 to 3000 becomes 3000 to 5000; a flag keeps only from.
    if (kind == PointKind::Range && to < from) std::swap(from, to);

    BookmarkInfo out = bookmark;
    out.Name = f.NameTxt->text().toStdString();
    out.Remark = f.RemarkTxt->text().toStdString();
    out.Color = f.ColorValue;
    // A colour changed while adding becomes the stored colour for the next new bookmark.
    if (adding && out.Color != bookmark.Color) WriteSetting("Color", "BMColor", NumText(out.Color));
    out.Height = (f.HeightCmb->currentIndex() + 1) * 10;
    out.PointKind = kind;
    out.PosMode = f.PosOption[2]->isChecked() ? 1 : 0;
    out.StartPos = from;
    out.EndPos = kind == PointKind::Flag ? from : to;
    const bool changed = out.Name != bookmark.Name || out.Remark != bookmark.Remark || out.Color != bookmark.Color ||
                         out.Height != bookmark.Height || out.PointKind != bookmark.PointKind ||
                         out.PosMode != bookmark.PosMode || out.StartPos != bookmark.StartPos ||
                         out.EndPos != bookmark.EndPos;
    bookmark = out;
    // Adding counts as a change on OK even when nothing was edited.
    return adding || changed;
}

// ---- add or replace ----------------------------------------------------------------------------

BokMrkChosFrm::BokMrkChosFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = BookmarkHelpTopic;
    setObjectName("BokMrkChosFrm");
    setWindowTitle(" Adding New Bookmarks:");
    MsgLbl = NamedLabel("Message:", "MsgLbl");
    MsgLbl->setWordWrap(true);
    AddOpn[1] = new QRadioButton("Add new ones with the current list");
    AddOpn[1]->setObjectName("AddOpn1");
    AddOpn[1]->setChecked(true);
    AddOpn[2] = new QRadioButton("Delete the current list and add only the new ones");
    AddOpn[2]->setObjectName("AddOpn2");
    MakeButtons("OK", "Cancel", nullptr);
    auto* all = new QVBoxLayout(this);
    all->addWidget(MsgLbl);
    all->addWidget(AddOpn[1]);
    all->addWidget(AddOpn[2]);
    all->addLayout(ButtonRow(true));
}

void BokMrkChosFrm::OkBtn_Click() {
    // 2 means replace the current list, 1 means add to it.
    OptionChoosen = AddOpn[2]->isChecked() ? 2 : 1;
    CloseOk();
}

void BokMrkChosFrm::CancelBtn_Click() {
    OptionChoosen = 0;
    CloseCancel();
}

// Builds the window fresh for each question and blocks until it closes.
int32_t AskBookmarkAddOrReplaceWindow(const std::string& message) {
    BokMrkChosFrm f;
    f.MsgLbl->setText(QString::fromStdString(message));
    f.ShowModal();
    // The close box is Cancel.
    return f.OkClicked ? f.OptionChoosen : 0;
}

} // namespace zv
