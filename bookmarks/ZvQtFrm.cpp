/*
 * Runs the non-modal Quick Transcript window. It shows one bookmark of the current file at a time
 * and splits that bookmark's remark at the first '/' into forwards and reversal text. From it the
 * user can step through the bookmarks, rename the shown one, create one from the selection and add
 * entries to the transcript panel. The shown bookmark is remembered by file, number, name and
 * range, and Shown() checks that memory on each use, searching the list again when sorting or
 * edits moved it. While the window is visible, a file Shown event switches it to the current file,
 * and InstallTranscriptCommands registers the Quick Transcript and Auto Dump commands.
 */
#include "bookmarks/ZvQtFrm.h"
#include "app/AppGlobals.h"
#include "app/BookmarkIni.h"
#include "app/ConfirmSelection.h"
#include "app/DirectXMod.h"
#include "app/TimeText.h"
#include "bookmarks/TranscriptPanel.h"
#include "bookmarks/ZvAutoDumpFrm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/RichTextBox.h"
#include "platform/qt/Twips.h"
#include "storage/FileRecords.h"
#include "view/KvWavBoxClass.h"
#include "platform/qt/QtText.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

namespace {

constexpr int QuickTranscriptHelpTopic = 420;

// Every label made here gets the same object name.
QLabel* Label(const char* text) {
    auto* l = new QLabel(text);
    l->setObjectName("Label1");
    return l;
}

} // namespace

ZvQtFrm::ZvQtFrm(QWidget* parent) : QDialog(parent) {
    setObjectName("ZvQtFrm");
    setWindowTitle(" Quick Transcript");
    setModal(false);

    BookmarkFrame = new QGroupBox("Bookmark:");
    BookmarkFrame->setObjectName("BookmarkFrame");
    BkMrkNmLbl = new QLabel("Bookmark Name");
    BkMrkNmLbl->setObjectName("BkMrkNmLbl");
    TimeLbl = new QLabel("Time");
    TimeLbl->setObjectName("TimeLbl");
    for (int i = 1; i <= 2; ++i) {
        RemTxt[static_cast<size_t>(i)] = new QLineEdit;
        RemTxt[static_cast<size_t>(i)]->setObjectName(QString("RemTxt%1").arg(i));
    }
    BkHScroll = new QScrollBar(Qt::Horizontal);
    BkHScroll->setObjectName("BkHScroll");
    // The bar serves only as a stepper: -1 and +1 move one bookmark, and BkHScroll_Change sets it
    // back to 0.
    BkHScroll->setRange(-1, 1);
    BkHScroll->setValue(0);
    BkHScroll->setFixedWidth(TwipsToPixels(900));
    NewBtn = new QPushButton("New");
    NewBtn->setObjectName("NewBtn");
    RenameBtn = new QPushButton("Rename");
    RenameBtn->setObjectName("RenameBtn");
    auto* hint = Label("Pressing \"New\" here is same as using menu command \"Quick Transcript\" or pressing \"Q\" in "
                       "the main window.");
    hint->setWordWrap(true);

    auto* grid = new QGridLayout(BookmarkFrame);
    grid->addWidget(Label("Name:"), 0, 0);
    grid->addWidget(BkMrkNmLbl, 0, 1, 1, 2);
    grid->addWidget(TimeLbl, 1, 0, 1, 3);
    grid->addWidget(Label("Type Forwards Here:"), 2, 0, 1, 3);
    grid->addWidget(RemTxt[1], 3, 0, 1, 3);
    grid->addWidget(Label("Type Reversal Here:"), 4, 0, 1, 3);
    grid->addWidget(RemTxt[2], 5, 0, 1, 3);
    grid->addWidget(BkHScroll, 6, 0);
    grid->addWidget(NewBtn, 6, 1);
    grid->addWidget(RenameBtn, 6, 2);
    grid->addWidget(hint, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    BookmarkFrame->setFixedWidth(TwipsToPixels(3400));

    HelpBtn = new QPushButton("Help");
    HelpBtn->setObjectName("HelpBtn");
    CloseBtn = new QPushButton("Close");
    CloseBtn->setObjectName("CloseBtn");
    auto* left = new QVBoxLayout;
    left->addWidget(BookmarkFrame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpBtn);
    buttons->addWidget(CloseBtn);
    left->addLayout(buttons);

    Frame1 = new TranscriptPanel(TranscriptKind::Quick);
    // A refill from the panel shows the remembered bookmark again.
    Frame1->Refill = [this] { ShowTranscriptBookmark(); };
    auto* all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addWidget(Frame1, 1);
    resize(TwipsToPixels(8415), TwipsToPixels(4410));

    connect(NewBtn, &QPushButton::clicked, this, &ZvQtFrm::NewBtn_Click);
    connect(RenameBtn, &QPushButton::clicked, this, &ZvQtFrm::RenameBtn_Click);
    connect(BkHScroll, &QScrollBar::valueChanged, this, &ZvQtFrm::BkHScroll_Change);
    for (int i = 1; i <= 2; ++i) {
        connect(RemTxt[static_cast<size_t>(i)], &QLineEdit::textChanged, this, &ZvQtFrm::RemTxt_Change);
        connect(RemTxt[static_cast<size_t>(i)], &QLineEdit::editingFinished, this, &ZvQtFrm::RemTxt_Validate);
    }
    connect(Frame1->AddBtn, &QPushButton::clicked, this, &ZvQtFrm::AddBtn_Click);
    connect(HelpBtn, &QPushButton::clicked, this, &ZvQtFrm::HelpBtn_Click);
    connect(CloseBtn, &QPushButton::clicked, this, &ZvQtFrm::CloseBtn_Click);
    Listening = Subscription(FileEvents(), [this](const FileEvent& e) {
        // Only a visible window follows file switches; a hidden one catches up through QTAddNew,
        // which remembers the current file.
        if (e.What == FileChange::Shown && isVisible()) SwitchToCurrentFile();
    });
}

FileRecord* ZvQtFrm::Current() const {
    // Same test as the command guard in InstallTranscriptCommands.
    FileRecord* r = FileRecordAt(CurrentFile);
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}

void ZvQtFrm::Remember(int32_t index) {
    // ShownFile is set even for an invalid index, which leaves BookmarkNoRever at 0 so that Shown
    // returns null.
    ShownFile = CurrentFile;
    BookmarkNoRever = 0;
    const FileRecord* r = Current();
    if (!r || index < 1 || index > r->Bookmarks.Count) return;
    const BookmarkInfo& b = r->Bookmarks.Items[static_cast<size_t>(index)];
    BookmarkNoRever = index;
    // Name, start and end identify the bookmark when sorting changes its number.
    ShownName = b.Name;
    ShownStart = b.StartPos;
    ShownEnd = b.EndPos;
}

BookmarkInfo* ZvQtFrm::Shown() {
    FileRecord* r = Current();
    // No bookmark when the file changed since Remember or none was remembered; in both cases the
    // number is reset to 0.
    if (!r || CurrentFile != ShownFile || BookmarkNoRever == 0) {
        BookmarkNoRever = 0;
        return nullptr;
    }
    BookmarkSet& set = r->Bookmarks;
    auto same = [&](int32_t i) {
        const BookmarkInfo& b = set.Items[static_cast<size_t>(i)];
        return b.Name == ShownName && b.StartPos == ShownStart && b.EndPos == ShownEnd;
    };
    // A number past the end, or one pointing at another bookmark, starts a search for the first
    // match of the remembered identity; if sorting moved it from 3 to 1, the number becomes 1.
    if (BookmarkNoRever > set.Count || !same(BookmarkNoRever)) {
        BookmarkNoRever = 0;
        for (int32_t i = 1; i <= set.Count && !BookmarkNoRever; ++i)
            if (same(i)) BookmarkNoRever = i;
        if (!BookmarkNoRever) return nullptr;
    }
    return &set.Items[static_cast<size_t>(BookmarkNoRever)];
}

void ZvQtFrm::Redraw() {
    if (KvWavBoxClass* box = WavBoxOf(ShownFile)) box->RefreshView();
}

void ZvQtFrm::QTAddNew(int32_t CalledFrom) {
    FileRecord* r = Current();
    if (!r) return;
    SortBookmarksByStart(r->Bookmarks);
    if (isVisible()) {
        if (const BookmarkInfo* b = Shown(); b && b->StartPos == r->View.SelStart && b->EndPos == r->View.SelEnd) {
            // CalledFrom 1 warns when the selection is the bookmark already shown; any other
            // caller just brings the window forward.
            if (CalledFrom == 1) {
                MsgBox("You should make a new selection to add new", vbOKOnly, AppTitle);
            } else {
                raise();
                activateWindow();
            }
            return;
        }
    }
    int32_t s = 0, e = 0, channel = 0;
    // The record is read again after the selection dialog; a refused selection or a missing record
    // ends here.
    if (!ConfirmSelection(s, e, channel, SelRange, "Quick Transcript") || !(r = Current())) return;
    show();
    // Placed once shown, when its frame is known.
    if (!Placed) PlaceBesideMainWindow();
    raise();
    activateWindow();
    BookmarkSet& set = r->Bookmarks;
    int32_t found = 0;
    // An existing bookmark with exactly this range is reused, and when several match, the last one
    // wins.
    for (int32_t i = 1; i <= set.Count; ++i)
        if (set.Items[static_cast<size_t>(i)].StartPos == s && set.Items[static_cast<size_t>(i)].EndPos == e) found = i;
    if (found == 0) {
        BookmarkInfo b;
        // Named R plus the next number, so with 4 bookmarks the new one is R5.
        b.Name = "R" + NumText(set.Count + 1);
        b.StartPos = s;
        b.EndPos = e;
        b.PointKind = s == e ? PointKind::Flag : PointKind::Range;
        b.PosMode = 0;
        b.Height = 80;
        b.Color = SchemeColors[11];
        // Items is indexed from 1: resizing to Count+1 drops any spare slots, so push_back lands
        // at index Count+1.
        set.Items.resize(static_cast<size_t>(set.Count) + 1);
        set.Items.push_back(b);
        set.Count += 1;
        set.Changed = true;
        found = set.Count;
        Redraw();
    }
    Remember(found);
    ShowTranscriptBookmark();
}

void ZvQtFrm::SwitchToCurrentFile() {
    FileRecord* r = Current();
    if (r) SortBookmarksByStart(r->Bookmarks);
    // Shows the first bookmark after sorting, or none when the file has no bookmarks.
    Remember(r && r->Bookmarks.Count > 0 ? 1 : 0);
    ShowTranscriptBookmark();
}

void ZvQtFrm::ShowTranscriptBookmark() {
    const BookmarkInfo* b = Shown();
    const FileRecord* r = Current();
    // Filling keeps RemTxt_Change from writing the text being shown back into the remark.
    Filling = true;
    if (!b || !r) {
        BookmarkFrame->setTitle("Bookmark:?");
        BkMrkNmLbl->setText("[Error]");
        RemTxt[1]->clear();
        RemTxt[2]->clear();
    } else {
        std::string fwd, rev;
        const std::string& remark = b->Remark;
        const size_t slash = remark.find('/');
        // A blank remark leaves both boxes empty and "hello/olleh" splits into hello and olleh;
        // without a slash, the whole remark goes forwards when the name starts with F or f, and to
        // reversal otherwise.
        if (Trim(remark).empty()) {
        } else if (slash != std::string::npos) {
            fwd = remark.substr(0, slash);
            rev = remark.substr(slash + 1);
        } else if (UCase(b->Name.substr(0, 1)) == "F") {
            fwd = remark;
        } else {
            rev = remark;
        }
        RemTxt[1]->setText(Q(fwd));
        RemTxt[2]->setText(Q(rev));
        // The title shows the number out of the count, such as Bookmark: 2/5.
        BookmarkFrame->setTitle(Q("Bookmark: " + NumText(BookmarkNoRever) + "/" + NumText(r->Bookmarks.Count)));
        BkMrkNmLbl->setText(Q(b->Name));
        const float rate = static_cast<float>(std::max(r->FileMemo->WavFmtFreq, 1));
        TimeLbl->setText(Q("Time: " + SecondsToTimeText(static_cast<float>(b->StartPos) / rate) + " - " +
                           SecondsToTimeText(static_cast<float>(b->EndPos) / rate)));
    }
    Filling = false;
    Frame1->Fill(r ? CurrentFile : 0);
}

void ZvQtFrm::BkHScroll_Change() {
    const int step = BkHScroll->value();
    // A value of 0 does nothing; the reset to 0 below is kept from signalling.
    if (step == 0) return;
    // Called for its effect only: it refreshes BookmarkNoRever in case sorting moved the bookmark.
    Shown();
    const FileRecord* r = Current();
    const int32_t target = BookmarkNoRever + step;
    // Steps past either end are ignored, so at bookmark 1 the left arrow does nothing.
    if (r && target >= 1 && target <= r->Bookmarks.Count) {
        Remember(target);
        ShowTranscriptBookmark();
    }
    const QSignalBlocker quiet(BkHScroll);
    BkHScroll->setValue(0);
}

void ZvQtFrm::RemTxt_Change() {
    if (Filling) return;
    BookmarkInfo* b = Shown();
    FileRecord* r = Current();
    if (!b || !r) return;
    // Always stored joined with '/', so two empty boxes store "/", which splits back into two
    // empty boxes.
    const std::string remark = RemTxt[1]->text().toStdString() + "/" + RemTxt[2]->text().toStdString();
    if (remark == b->Remark) return;
    b->Remark = remark;
    r->Bookmarks.Changed = true;
}

// The view is redrawn only when editing ends, not on every keystroke.
void ZvQtFrm::RemTxt_Validate() { Redraw(); }

void ZvQtFrm::AddBtn_Click() {
    FileRecord* r = Frame1->Record();
    if (!r || Frame1->FileNo() != CurrentFile) return;
    const BookmarkInfo* b = Shown();
    const float rate = static_cast<float>(std::max(r->FileMemo->WavFmtFreq, 1));
    // The start is 0 when no bookmark is shown; the time label text goes in as displayed.
    const float start = b ? static_cast<float>(b->StartPos) / rate : 0.0f;
    AddQuickEntry(Frame1->ScriptRichTxt->Doc(), RemTxt[1]->text().toStdString(), RemTxt[2]->text().toStdString(),
                  TimeLbl->text().toStdString(), start);
    Frame1->ScriptRichTxt->ShowDoc();
    Frame1->Store();
}

void ZvQtFrm::RenameBtn_Click() {
    BookmarkInfo* b = Shown();
    FileRecord* r = Current();
    if (!b || !r) {
        MsgBox("Error. No bookmark assigned", vbOKOnly);
        return;
    }
    const std::optional<std::string> answer = InputBox("Enter New Name", AppTitle, b->Name);
    // Cancel, a blank name or the same name changes nothing.
    if (!answer || Trim(*answer).empty() || *answer == b->Name) return;
    b->Name = *answer;
    // Remembered again so the new name stays the identity Shown checks.
    Remember(BookmarkNoRever);
    BkMrkNmLbl->setText(Q(b->Name));
    r->Bookmarks.Changed = true;
    Redraw();
}

void ZvQtFrm::HelpBtn_Click() { ShowHelpTopic(QuickTranscriptHelpTopic); }

void ZvQtFrm::keyPressEvent(QKeyEvent* e) {
    // F1 opens this window's help topic, and every other key keeps the dialog's own handling.
    if (e->key() == Qt::Key_F1) {
        HelpBtn_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ZvQtFrm::PlaceBesideMainWindow() {
    // Set first so QTAddNew places the window only on its first showing.
    Placed = true;
    // Sized first so that the frame size used below is final.
    adjustSize();
    const QSize own = frameGeometry().size();
    const int overhang = TwipsToPixels(255);
    const QScreen* s = MotherForm ? MotherForm->screen() : QGuiApplication::primaryScreen();
    const QRect g = s ? s->availableGeometry() : QRect();
    // Default is the bottom-right corner of the screen's free area; a 400-pixel-wide window on a
    // screen spanning 0..1919 goes to x 1520.
    QPoint at(g.right() + 1 - own.width(), g.bottom() + 1 - own.height());
    // With the main window in normal state, its bottom-right corner is used instead, and the
    // window hangs 255 twips past it.
    if (MotherForm && !(MotherForm->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        const QRect m = MotherForm->frameGeometry();
        at = QPoint(m.right() + 1 - own.width() + overhang, m.bottom() + 1 - own.height() + overhang);
    }
    // The overhang never takes the window off the screen.
    if (s) {
        // The max keeps the clamp range valid when the window is larger than the free area, which
        // pins it to the left or top edge.
        at.setX(std::clamp(at.x(), g.left(), std::max(g.left(), g.right() + 1 - own.width())));
        at.setY(std::clamp(at.y(), g.top(), std::max(g.top(), g.bottom() + 1 - own.height())));
    }
    move(at);
}

ZvQtFrm* QuickTranscriptWindow(bool create) {
    static QPointer<ZvQtFrm> window;
    // Made only when create is set and no window exists; the QPointer turns null again once the
    // window is destroyed.
    if (!window && create) window = new ZvQtFrm(MotherForm);
    return window;
}

void InstallTranscriptCommands(QObject* owner) {
    // Same test as Current(): both commands do nothing without an open file.
    auto current = [] {
        FileRecord* r = FileRecordAt(CurrentFile);
        return r && !r->IsFree && r->FileMemo;
    };
    struct Entry {
        const char* Name;
        const char* Control;
        const char* Caption;
        std::function<void()> Run;
    };
    const Entry entries[] = {
        {cmd::SelectQuickTranscript, "QTBoxMnu", "Quick Transcript    (Q)",
         [current] {
             if (current()) QuickTranscriptWindow()->QTAddNew(0);
         }},
        {cmd::FileAutoDump, "AutoDumpMnu", "Auto Dump (D)",
         [current] {
             if (current()) ShowAutoDumpWindow();
         }},
    };
    for (const Entry& e : entries) {
        CommandDef def{.Name = e.Name, .Caption = e.Caption, .Control = e.Control};
        // The tool tip and guide text come from the matching tool button entry when one exists.
        if (const ToolButtonSpec* b = FindToolButtonSpec(e.Name)) {
            def.ToolTip = b->ToolTip;
            def.Guide = b->Guide;
        }
        // Each run goes through TrapCommand under the title Transcript.
        Commands().Add(def, owner, [run = e.Run] { TrapCommand("Transcript", run); });
    }
}

} // namespace zv
