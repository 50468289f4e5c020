/*
 * Builds an Auto Dump from two bookmarks of the current file. The forwards bookmark is read into
 * Org. The reversal is read into Rev, plus copies stretched to 85 and 70 % tempo, and
 * BuildDumpExample joins all of these into Dump. Each part carries a Ready flag and the number of
 * the file it came from; combo choices, the Reverse it boxes and file events clear those flags,
 * and playing or saving first rebuilds whatever is stale. Playing hands a part to the playback
 * globals as block buffers, and saving writes a WAVE file directly or converts a temporary WAVE to
 * MP3. The window is created once and kept through a QPointer.
 */
#include "bookmarks/ZvAutoDumpFrm.h"
#include "app/AppGlobals.h"
#include "app/BookmarkIni.h"
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "app/TimeText.h"
#include "app/UserInterface.h"
#include "app/ui/DsPlayClass.h"
#include "bookmarks/TranscriptPanel.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/RichTextBox.h"
#include "platform/qt/Twips.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include "view/KvWavBoxClass.h"
#include "platform/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv {

namespace {

constexpr int AutoDumpHelpTopic = 400;
// Placeholder offered as the save name; the save dialog loop refuses any name whose base equals
// it, ignoring case.
const char* const TypeName = "Type Your File Name Here";

// A settings value rounded; 0 or 1, anything else becomes other.
bool OptionSetting(const char* key, const char* def, int other) {
    return ReadSettingNumber("AutoDump", key, def, 0, 1, other) == 1;
}

// Every block of a buffer that holds samples goes to a block file, as the server reads them there.
void MakeFileResident(const BlockCarrBuffClass& buf) {
    // The block list is read from index 1, and entries of 0 or less or silence blocks have nothing
    // to write.
    std::vector<int32_t> list;
    buf.BuffBlocksGet(list);
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i] > 0 && Blocks[static_cast<size_t>(list[i])].Kind != BlkSilence) BlockWriteToFile(list[i]);
}

// Copies length samples into a new block buffer and flushes its blocks to files; samples are
// indexed from 1, so element 0 of the vector is skipped, and a length of 0 writes nothing.
std::unique_ptr<BlockCarrBuffClass> BufferOf(const std::vector<int16_t>& samples, int32_t length) {
    auto buf = std::make_unique<BlockCarrBuffClass>();
    buf->ReDimSize(length);
    if (length > 0) buf->WriteRange(1, length, samples.data() + 1);
    MakeFileResident(*buf);
    return buf;
}

// The widget argument only supplies the style for the standard icon; the button stays unparented
// until a layout takes it.
QToolButton* PictureButton(QStyle::StandardPixmap pic, const char* tip, QWidget* style) {
    auto* b = new QToolButton;
    b->setIcon(style->style()->standardIcon(pic));
    b->setToolTip(tip);
    return b;
}

} // namespace

ZvAutoDumpFrm::ZvAutoDumpFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ZvAutoDumpFrm");
    setWindowTitle(" Auto Dump");
    HelpContextID = AutoDumpHelpTopic;
    // Duration labels exist only at slots 0 to 3 and 10, matching the play buttons they report
    // for; every other slot of the array stays null.
    for (int i = 0; i <= 3; ++i) DurLbl[static_cast<size_t>(i)] = NamedLabel("Duration:", nullptr);
    DurLbl[10] = NamedLabel("Duration:", nullptr);
    for (int i : {0, 1, 2, 3, 10}) DurLbl[static_cast<size_t>(i)]->setObjectName(QString("DurLbl%1").arg(i));
    for (int i : {0, 1, 2, 3, 10}) {
        PlayBtn[static_cast<size_t>(i)] = PictureButton(QStyle::SP_MediaPlay, "Play", this);
        PlayBtn[static_cast<size_t>(i)]->setObjectName(QString("PlayBtn%1").arg(i));
    }
    // Stop sits at slot 20, so PlayBtn_Click can tell it apart from the play buttons by index
    // alone.
    PlayBtn[20] = PictureButton(QStyle::SP_MediaStop, "Stop", this);
    PlayBtn[20]->setObjectName("PlayBtn20");
    // LoopChk is a checkable tool button, not a check box; LoopChk_Click copies its state into
    // LoopOn.
    LoopChk = PictureButton(QStyle::SP_BrowserReload, "Loop", this);
    LoopChk->setObjectName("LoopChk");
    LoopChk->setCheckable(true);
    for (int i = 1; i <= 2; ++i) {
        BokMrkCmb[static_cast<size_t>(i)] = new QComboBox;
        BokMrkCmb[static_cast<size_t>(i)]->setObjectName(QString("BokMrkCmb%1").arg(i));
        BokMrkCmb[static_cast<size_t>(i)]->setMinimumContentsLength(12);
        RemTxt[static_cast<size_t>(i)] = NamedBox("", i == 1 ? "RemTxt1" : "RemTxt2");
        ReverseItChk[static_cast<size_t>(i)] = new QCheckBox("Reverse it");
        ReverseItChk[static_cast<size_t>(i)]->setObjectName(QString("ReverseItChk%1").arg(i));
    }
    AutoChk = new QCheckBox("Auto");
    AutoChk->setObjectName("AutoChk");
    SaveBtn[0] = NamedButton("Dump as WAV", "SaveBtn0");
    SaveBtn[1] = NamedButton("Dump as MP3", "SaveBtn1");
    MakeButtons(nullptr, "Close", "Help");
    CloseBtn = CancelBtn;
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(false);

    auto* fwd = new QGroupBox("Forwards:");
    auto* f = new QGridLayout(fwd);
    f->addWidget(NamedLabel("Choose Forwards Here:"), 0, 0, 1, 3);
    f->addWidget(BokMrkCmb[1], 1, 0, 1, 3);
    f->addWidget(NamedLabel("Type Forwards Here:"), 2, 0, 1, 3);
    f->addWidget(RemTxt[1], 3, 0, 1, 3);
    f->addWidget(ReverseItChk[1], 4, 0);
    f->addWidget(PlayBtn[0], 4, 1);
    f->addWidget(DurLbl[0], 4, 2);

    auto* rev = new QGroupBox("Reversal:");
    auto* r = new QGridLayout(rev);
    r->addWidget(NamedLabel("Choose Reversal Here:"), 0, 0, 1, 2);
    r->addWidget(AutoChk, 0, 2);
    r->addWidget(BokMrkCmb[2], 1, 0, 1, 3);
    r->addWidget(NamedLabel("Type Reversal Here:"), 2, 0, 1, 3);
    r->addWidget(RemTxt[2], 3, 0, 1, 3);
    r->addWidget(ReverseItChk[2], 4, 0, 1, 3);
    const char* speeds[] = {"100%", "85%", "70%"};
    for (int i = 1; i <= 3; ++i) {
        r->addWidget(NamedLabel(speeds[i - 1]), 4 + i, 0);
        r->addWidget(PlayBtn[static_cast<size_t>(i)], 4 + i, 1);
        r->addWidget(DurLbl[static_cast<size_t>(i)], 4 + i, 2);
    }

    auto* both = new QGroupBox("Forwards and Reversals:");
    auto* b = new QGridLayout(both);
    b->addWidget(PlayBtn[10], 0, 0);
    b->addWidget(PlayBtn[20], 0, 1);
    b->addWidget(LoopChk, 0, 2);
    b->addWidget(DurLbl[10], 0, 3);
    b->addWidget(SaveBtn[0], 1, 0, 1, 2);
    b->addWidget(SaveBtn[1], 1, 2, 1, 2);

    Frame1 = new TranscriptPanel(TranscriptKind::Dump);
    // When the transcript panel asks for a refill, the whole form is refilled from the current
    // file.
    Frame1->Refill = [this] { FillUpForm(); };
    auto* help = NamedLabel("To Dump your Forwards bookmark and corresponding Reverse bookmark into a properly formatted "
                            "example, press the appropriate Dump button to save into your choice of audio format and "
                            "give the example a file name.",
                            "Label2");
    help->setWordWrap(true);

    auto* left = new QVBoxLayout;
    // The frames are as wide as designed, or wider when a duration needs it.
    left->addStrut(TwipsToPixels(4200));
    for (QGroupBox* g : {fwd, rev, both}) left->addWidget(g);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(Frame1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help, 1);
    bottom->addWidget(HelpBtn);
    bottom->addWidget(CloseBtn);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(bottom);
    resize(TwipsToPixels(10500), TwipsToPixels(6600));

    for (int i = 1; i <= 2; ++i) {
        // Each lambda captures its slot number, so one handler serves both combos, both remark
        // boxes and both Reverse it boxes.
        connect(BokMrkCmb[static_cast<size_t>(i)], &QComboBox::activated, this, [this, i] { BokMrkCmb_Click(i); });
        connect(RemTxt[static_cast<size_t>(i)], &QLineEdit::textChanged, this, [this, i] { RemTxt_Change(i); });
        connect(ReverseItChk[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this, i] { ReverseItChk_Click(i); });
    }
    connect(AutoChk, &QCheckBox::clicked, this, &ZvAutoDumpFrm::AutoChk_Click);
    connect(LoopChk, &QToolButton::clicked, this, &ZvAutoDumpFrm::LoopChk_Click);
    for (int i : {0, 1, 2, 3, 10, 20})
        connect(PlayBtn[static_cast<size_t>(i)], &QToolButton::clicked, this, [this, i] { PlayBtn_Click(i); });
    for (int i = 0; i <= 1; ++i) connect(SaveBtn[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { SaveBtn_Click(i); });
    connect(Frame1->AddBtn, &QPushButton::clicked, this, &ZvAutoDumpFrm::AddBtn_Click);

    // Window loaded: the options as last stored.
    ReverseItChk[1]->setChecked(OptionSetting("OrgRev", "0", 0));
    ReverseItChk[2]->setChecked(OptionSetting("RevRev", "1", 1));
    // AutoRev defaults to 0, but a stored value outside 0 and 1 turns Auto on, unlike the other
    // two options.
    AutoChk->setChecked(OptionSetting("AutoRev", "0", 1));
    // setChecked emits no clicked signal, so the reversal combo's enabled state is applied by
    // hand.
    AutoChk_Click();

    // A part read from a file whose audio changed since is read again.
    Listening = Subscription(FileEvents(), [this](const FileEvent& e) {
        // Only sample, format and open events can change what a stored part holds; all other
        // events are ignored.
        if (e.What != FileChange::Samples && e.What != FileChange::Format && e.What != FileChange::Opened) return;
        for (Prepared* p : {&Org, &Rev})
            if (p->FileNo == e.FileNo) {
                // A stale part also makes the dump stale; both are read again on the next play or
                // save.
                p->Ready = false;
                DumpReady = false;
            }
    });
}

// The current file's record, or nullptr when its slot is free or it has no memo; every handler
// goes through this before touching bookmarks.
FileRecord* ZvAutoDumpFrm::Current() const {
    FileRecord* r = FileRecordAt(CurrentFile);
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}

// ---- filling and choosing ---------------------------------------------------------------------

void ZvAutoDumpFrm::SetRemark(int Index, int32_t no) {
    const FileRecord* r = Current();
    // Numbers outside 1..Count, including 0, clear the box instead of indexing the list.
    const bool valid = r && no >= 1 && no <= r->Bookmarks.Count;
    // TxtFilling keeps RemTxt_Change from writing this text back into the bookmark.
    TxtFilling = true;
    RemTxt[static_cast<size_t>(Index)]->setText(valid ? Q(r->Bookmarks.Items[static_cast<size_t>(no)].Remark) : QString());
    TxtFilling = false;
}

// Rebuilds both combos from the sorted list and invalidates every part and the dump, because
// sorting can renumber bookmarks; nonzero choices from earlier are kept.
void ZvAutoDumpFrm::FillUpForm() {
    FileRecord* r = Current();
    const int32_t count = r ? r->Bookmarks.Count : 0;
    if (r) SortBookmarksByStart(r->Bookmarks);
    CmbFilling = true;
    for (int i = 1; i <= 2; ++i) {
        QComboBox* list = BokMrkCmb[static_cast<size_t>(i)];
        list->clear();
        for (int32_t k = 1; k <= count; ++k) list->addItem(Q(r->Bookmarks.Items[static_cast<size_t>(k)].Name));
    }
    if (count > 0) {
        if (BookmarkNoOrgRec == 0) BookmarkNoOrgRec = 1;
        // With 3 bookmarks and nothing chosen, forwards becomes 1 and reversal 2; with one
        // bookmark both become 1; a kept forwards choice of 2 gives reversal 1.
        if (BookmarkNoRever == 0) BookmarkNoRever = count > 1 && BookmarkNoOrgRec == 1 ? 2 : 1;
    } else {
        BookmarkNoOrgRec = BookmarkNoRever = 0;
    }
    // A choice beyond the new count, say 4 when only 3 remain, shows no selection, and SetRemark
    // then clears its box.
    BokMrkCmb[1]->setCurrentIndex(BookmarkNoOrgRec <= count ? BookmarkNoOrgRec - 1 : -1);
    BokMrkCmb[2]->setCurrentIndex(BookmarkNoRever <= count ? BookmarkNoRever - 1 : -1);
    CmbFilling = false;
    SetRemark(1, BookmarkNoOrgRec);
    SetRemark(2, BookmarkNoRever);
    Org.Ready = Rev.Ready = DumpReady = false;
    Frame1->Fill(r ? CurrentFile : 0);
    LoopChk->setChecked(LoopOn);
    // The warning appears only for an open file with no bookmarks, after the form has been filled
    // empty.
    if (r && count == 0)
        MsgBox("You need to have bookmarks first for dumping\r\nAdd forwards and reversal bookmarks and try again",
               vbOKOnly);
}

void ZvAutoDumpFrm::BokMrkCmb_Click(int Index) {
    // Ignores index changes that the form makes itself while filling the combos.
    if (CmbFilling) return;
    FileRecord* r = Current();
    if (!r) return;
    // Combo rows count from 0 and bookmarks from 1.
    const int32_t chosen = BokMrkCmb[static_cast<size_t>(Index)]->currentIndex() + 1;
    if (Index == 1) {
        BookmarkNoOrgRec = chosen;
        SetRemark(1, chosen);
        Org.Ready = false;
        // With Auto on, AutoSelectReversal may pick a new reversal for the forwards choice; only a
        // real change touches the reversal combo, its remark and its part.
        if (AutoChk->isChecked()) {
            const int32_t before = BookmarkNoRever;
            AutoSelectReversal(r->Bookmarks, BookmarkNoOrgRec, BookmarkNoRever);
            if (BookmarkNoRever != before) {
                // Guarded so that this index change is not taken as a user choice.
                CmbFilling = true;
                BokMrkCmb[2]->setCurrentIndex(BookmarkNoRever - 1);
                CmbFilling = false;
                SetRemark(2, BookmarkNoRever);
                Rev.Ready = false;
            }
        }
    } else {
        BookmarkNoRever = chosen;
        SetRemark(2, chosen);
        Rev.Ready = false;
    }
    DumpReady = false;
}

void ZvAutoDumpFrm::RemTxt_Change(int Index) {
    if (TxtFilling) return;
    FileRecord* r = Current();
    const int32_t no = Index == 1 ? BookmarkNoOrgRec : BookmarkNoRever;
    if (!r || no < 1 || no > r->Bookmarks.Count) return;
    // Raised during the write so the mirrored setText below does not re-enter this handler.
    TxtFilling = true;
    const std::string text = RemTxt[static_cast<size_t>(Index)]->text().toStdString();
    BookmarkInfo& b = r->Bookmarks.Items[static_cast<size_t>(no)];
    if (text != b.Remark) {
        b.Remark = text;
        // When both choices name the same bookmark, the other box (3 - Index, so 1 gives 2 and 2
        // gives 1) shows the same remark.
        if (BookmarkNoOrgRec == BookmarkNoRever) RemTxt[static_cast<size_t>(3 - Index)]->setText(Q(text));
        // The bookmark set is marked changed only when the remark really differs.
        r->Bookmarks.Changed = true;
    }
    TxtFilling = false;
}

void ZvAutoDumpFrm::ReverseItChk_Click(int Index) {
    (Index == 1 ? Org : Rev).Ready = false;
    DumpReady = false;
}

// With Auto on, the reversal follows the forwards choice, so its combo is locked.
void ZvAutoDumpFrm::AutoChk_Click() { BokMrkCmb[2]->setEnabled(!AutoChk->isChecked()); }

void ZvAutoDumpFrm::LoopChk_Click() {
    // LoopOn keeps the choice across refills, and FillUpForm restores the button from it.
    LoopOn = LoopChk->isChecked();
    PlayLoopToggle();
}

// ---- the parts --------------------------------------------------------------------------------

bool ZvAutoDumpFrm::PreparePart(int32_t no, int Index, Prepared& p) {
    // Index 1 reports in DurLbl[0]; index 2 reports in DurLbl[1], the 100 % reversal.
    QLabel* dur = DurLbl[static_cast<size_t>(Index == 1 ? 0 : 1)];
    TxtFilling = true;
    // Cleared first so a failed read leaves the box empty; TxtFilling keeps the clearing from
    // erasing the stored remark.
    RemTxt[static_cast<size_t>(Index)]->clear();
    TxtFilling = false;
    FileRecord* r = Current();
    // On failure the part is reset to empty and not ready, so neither PartsAgree nor the dump sees
    // old samples.
    auto fail = [&] {
        dur->setText("Not ready");
        p = Prepared{};
        return false;
    };
    if (!r || no < 1 || no > r->Bookmarks.Count) return fail();
    const BookmarkInfo b = r->Bookmarks.Items[static_cast<size_t>(no)];
    SetRemark(Index, no);
    bool read = false;
    {
        BusyPointerShown busy;
        read = CollectBookmarkPart(*r->FileMemo, b, ReverseItChk[static_cast<size_t>(Index)]->isChecked(), p.Part);
    }
    if (!read) {
        MsgBox("Invalid bookmark range", vbOKOnly);
        return fail();
    }
    p.Ready = true;
    // The file number lets a later file event, or PartsAgree after a file switch, tell that the
    // part is stale.
    p.FileNo = CurrentFile;
    // Any newly read part makes an already built dump stale.
    DumpReady = false;
    dur->setText(Q(DurationText(p.Part.Length, p.Part.Rate)));
    return true;
}

void ZvAutoDumpFrm::PrepareForwardsPart() { PreparePart(BookmarkNoOrgRec, 1, Org); }

void ZvAutoDumpFrm::PrepareReversalPart() {
    if (!PreparePart(BookmarkNoRever, 2, Rev)) {
        // On failure the stretched copies are emptied and their labels cleared, so no tempo copy
        // outlives the part it came from.
        Rev85 = Rev70 = AudioPart{};
        DurLbl[2]->clear();
        DurLbl[3]->clear();
        return;
    }
    BusyPointerShown busy;
    // Both copies are stretched from the 100 % reversal, and their labels use its rate.
    StretchPartCopy(Rev.Part, Tempo85, Tempo85, Rev85);
    StretchPartCopy(Rev.Part, Tempo70, Tempo70, Rev70);
    DurLbl[2]->setText(Q(DurationText(Rev85.Length, Rev.Part.Rate)));
    DurLbl[3]->setText(Q(DurationText(Rev70.Length, Rev.Part.Rate)));
}

// A non-empty part from another file blocks the dump even when Ready; an empty part never blocks
// it; two non-empty parts must share channels, bits and rate, so 44100 Hz with 22050 Hz fails.
bool ZvAutoDumpFrm::PartsAgree() const {
    const Prepared* parts[] = {&Org, &Rev};
    for (const Prepared* p : parts)
        if (p->Part.Length > 0 && p->FileNo != CurrentFile) return false;
    const AudioPart &a = Org.Part, &b = Rev.Part;
    return a.Length == 0 || b.Length == 0 || (a.Channels == b.Channels && a.Bits == b.Bits && a.Rate == b.Rate);
}

void ZvAutoDumpFrm::BuildDumpExample() {
    // Stale parts are read again first, so the dump always uses the current choices.
    if (!Org.Ready) PrepareForwardsPart();
    if (!Rev.Ready) PrepareReversalPart();
    bool built = false;
    if (PartsAgree()) {
        BusyPointerShown busy;
        built = BuildDumpPart(Org.Part, Rev.Part, Rev85, Rev70, Dump);
    }
    // Marked ready even when building fails: play and save don't retry until a choice or file
    // event clears the flag, and SaveDump then finds length 0 and reports Not ready.
    DumpReady = true;
    if (!built) {
        Dump = AudioPart{};
        // The format fields are zeroed explicitly, so the empty dump carries no format.
        Dump.Rate = Dump.Bits = Dump.Channels = 0;
        DurLbl[10]->setText("Not ready");
        return;
    }
    DurLbl[10]->setText(Q(DurationText(Dump.Length, Dump.Rate)));
}

// ---- playing and saving -----------------------------------------------------------------------

void ZvAutoDumpFrm::Play(const AudioPart& part, int32_t bookmarkNo) {
    FileRecord* r = Current();
    // Nothing plays without a valid bookmark or a playback object; the bookmark only supplies the
    // position reported for the played span.
    if (!r || bookmarkNo < 1 || bookmarkNo > r->Bookmarks.Count || !PlayObj) return;
    PlayFmtBits = part.Bits;
    PlayFmtChannels = part.Channels;
    PlayFmtFreq = part.Rate;
    PlayWaveNos = part.Length;
    PlayDataFrom = r->Bookmarks.Items[static_cast<size_t>(bookmarkNo)].StartPos;
    // The span runs over the part's length from the bookmark's start, so start 1000 with 500
    // samples gives 1000..1499.
    PlayDataTo = PlayDataFrom + part.Length - 1;
    PlayDirection = 1;
    // Channels are handed over as file-backed block buffers; a mono part drops any right buffer
    // left by an earlier stereo play.
    PlayBufferLeft = BufferOf(part.Left, part.Length);
    if (part.Channels == 2) PlayBufferRight = BufferOf(part.Right, part.Length);
    else PlayBufferRight.reset();
    PlayCommand(PlayAction::PlayBuffersAgain);
}

void ZvAutoDumpFrm::PlayBtn_Click(int Index) {
    // Slot 20 is Stop; 0 plays forwards, 1..3 play the reversal at 100, 85 and 70 %, and 10 plays
    // the dump, each after preparing whatever is stale.
    if (Index == 20) {
        PlayCommand(PlayAction::Stop);
        return;
    }
    if (Index == 0) {
        if (!Org.Ready) PrepareForwardsPart();
        Play(Org.Part, BookmarkNoOrgRec);
    } else if (Index >= 1 && Index <= 3) {
        if (!Rev.Ready) PrepareReversalPart();
        Play(Index == 1 ? Rev.Part : Index == 2 ? Rev85 : Rev70, BookmarkNoRever);
    } else if (Index == 10) {
        if (!DumpReady) BuildDumpExample();
        // The dump takes its position from the forwards bookmark, since its forward passage comes
        // first.
        Play(Dump, BookmarkNoOrgRec);
    }
}

// Button 1 saves MP3 and button 0 saves WAVE.
void ZvAutoDumpFrm::SaveBtn_Click(int Index) { SaveDump(Index == 1); }

void ZvAutoDumpFrm::SaveDump(bool mp3) {
    // Failures inside the save are handled by TrapCommand under this title.
    TrapCommand("Auto Dump Reversal Error", [&] {
        if (!DumpReady) BuildDumpExample();
        if (Dump.Length == 0) {
            MsgBox("Not ready", vbOKOnly);
            return;
        }
        const std::string ext = mp3 ? "mp3" : "wav";
        FileDialogRequest req;
        req.InitDir = LastWaveDir;
        req.FileName = LastSaveName;
        // The last name is replaced by the placeholder when it is empty, or when it is over four
        // characters and its last three letters aren't the wanted extension; after saving
        // take.wav, an MP3 save starts from the placeholder.
        if (req.FileName.empty() || (req.FileName.size() > 4 && LCase(Right(req.FileName, 3)) != ext)) req.FileName = TypeName;
        req.OverwritePrompt = true;
        req.Filter = mp3 ? "Mp3 files (*.Mp3)|*.Mp3|All files (*.*)|*.*" : "Wave files (*.Wav)|*.Wav|All files (*.*)|*.*";
        req.DefaultExt = ext;
        req.Title = "Choose the file name to save";
        std::string path;
        // Asks until the name is not the placeholder and ends in the wanted extension; cancelling
        // ends the save.
        for (;;) {
            const FileDialogResult res = AskSaveFile(req);
            if (res.Files.empty()) return;
            path = res.Files[0];
            const std::string title = NamePart(path);
            const size_t dot = title.find('.');
            // For titles over four characters with a dot, the base is the text before the first
            // dot, so "Type Your File Name Here.wav" gives the placeholder and is refused.
            const std::string base = title.size() > 4 && dot != std::string::npos ? title.substr(0, dot) : title;
            // The dialog reopens with the path just chosen, except after a placeholder refusal,
            // which puts the placeholder back.
            req.ShowAgainWith(path);
            if (EqualsNoCase(base, TypeName)) {
                MsgBox("Please type a file name to save the file.", vbOKOnly);
                req.FileName = TypeName;
            } else if (LCase(Right(path, 4)) != "." + ext) {
                MsgBox(mp3 ? "Please select a mp3 file" : "Please select a wav file", vbOKOnly);
            } else {
                break;
            }
        }
        // Only the name part is kept for the next save.
        LastSaveName = NamePart(path);
        BusyPointerShown busy;
        // The save stops when the target cannot be replaced.
        if (!ReadyToReplaceFile(path, "Auto Dump Reversal Error")) return;
        if (!mp3) {
            WriteWaveFile(Dump, path);
            return;
        }
        // The encoder reads a wave of the run folder, which goes afterwards.
        const std::string wave = NewTempFileName("wav");
        // An empty temp name skips writing and conversion; the temp WAVE is deleted whether or not
        // they succeed.
        if (!wave.empty() && WriteWaveFile(Dump, wave)) OpenSaveClass().ConvertWaveFileToMp3File(wave, path, false);
        DeleteFileIfExists(wave);
    });
}

// ---- the transcript ---------------------------------------------------------------------------

void ZvAutoDumpFrm::AddBtn_Click() {
    FileRecord* r = Frame1->Record();
    // Adds an entry only while the panel shows the current file.
    if (!r || Frame1->FileNo() != CurrentFile) return;
    const BookmarkSet& set = r->Bookmarks;
    // The rate is at least 1 to avoid dividing by zero; StartPos 88200 at 44100 Hz reads as 2
    // seconds.
    const float rate = static_cast<float>(std::max(r->FileMemo->WavFmtFreq, 1));
    auto range = [&](const BookmarkInfo& b) {
        return SecondsToTimeText(static_cast<float>(b.StartPos) / rate) + " to " +
               SecondsToTimeText(static_cast<float>(b.EndPos) / rate);
    };
    const bool fwd = BookmarkNoOrgRec >= 1 && BookmarkNoOrgRec <= set.Count;
    const bool rev = BookmarkNoRever >= 1 && BookmarkNoRever <= set.Count;
    // Either bookmark alone is enough, and a missing one leaves its entry texts empty.
    if (!fwd && !rev) {
        MsgBox("Select the bookmarks first", vbOKOnly);
        return;
    }
    DumpEntryTexts e;
    if (fwd) {
        const BookmarkInfo& b = set.Items[static_cast<size_t>(BookmarkNoOrgRec)];
        e.Forward = b.Name + ": " + b.Remark;
        e.ForwardTimes = "F = " + range(b);
    }
    if (rev) {
        const BookmarkInfo& b = set.Items[static_cast<size_t>(BookmarkNoRever)];
        e.ReversalName = b.Name + ": ";
        e.Reversal = b.Remark;
        e.ReversalTimes = "R = " + range(b);
        e.ReversalStart = static_cast<float>(b.StartPos) / rate;
    }
    AddDumpEntry(Frame1->ScriptRichTxt->Doc(), e);
    Frame1->ScriptRichTxt->ShowDoc();
    // The panel is redrawn and then stored after each entry.
    Frame1->Store();
}

// ---- the window -------------------------------------------------------------------------------

void ZvAutoDumpFrm::SaveAutoDumpOptions() {
    // Each option is stored as 0 or 1, the values OptionSetting reads back.
    WriteSetting("AutoDump", "OrgRev", ReverseItChk[1]->isChecked() ? "1" : "0");
    WriteSetting("AutoDump", "RevRev", ReverseItChk[2]->isChecked() ? "1" : "0");
    WriteSetting("AutoDump", "AutoRev", AutoChk->isChecked() ? "1" : "0");
}

void ZvAutoDumpFrm::reject() {
    // The options are stored before the base class's closing runs.
    SaveAutoDumpOptions();
    EntryForm::reject();
}

namespace {
// The QPointer becomes null if the window is destroyed, so the next show makes a new one.
QPointer<ZvAutoDumpFrm>& TheWindow() {
    static QPointer<ZvAutoDumpFrm> window;
    return window;
}
} // namespace

ZvAutoDumpFrm* AutoDumpWindow() { return TheWindow(); }

void ShowAutoDumpWindow() {
    // Created once with the main window as parent; later calls reuse it.
    if (!TheWindow()) TheWindow() = new ZvAutoDumpFrm(MotherForm);
    ZvAutoDumpFrm* w = TheWindow();
    // Refilled on every show, so the form follows the current file and its bookmarks.
    w->FillUpForm();
    w->ShowModal();
}

} // namespace zv
