// The Quick Transcript and Auto Dump windows driven as a user drives them, on
// files that sox makes: Q names the next reversal, the typed texts become the
// remark, Add places entries by time; the dump is played through the real
// server on the simulated device and saved as WAVE and MP3.
#include "app/BookmarkIni.h"
#include "app/FileHelpers.h"
#include "bookmarks/TranscriptPanel.h"
#include "bookmarks/ZvAutoDumpFrm.h"
#include "bookmarks/ZvQtFrm.h"
#include "formats/ui/Mp3ParamFrm.h"
#include "platform/Env.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/RichTextBox.h"
#include "platform/qt/Twips.h"
#include "tests/bookmarks/ui/BookmarkTestSupport.h"
#include "tests/support/RealServer.h"
#include "tests/support/SimCapture.h"
#include "tests/support/MarkedText.h"
#include <QCheckBox>
#include <QScreen>
#include <QScrollBar>
#include "app/TimeText.h"
#include <cstring>

using namespace zv;
using namespace zvtest;

namespace {

class TranscriptWindows : public BookmarkWindows {
protected:
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        InstallTranscriptCommands(Mother.get());
        No = Open(Sox("talk.wav", 8000, 1, 16, {"synth", "12", "sine", "300"}));
        for (auto [name, from, to] : {std::tuple{"F1", 8001, 16000}, {"F2", 40001, 48000}, {"F3", 72001, 80000}})
            Set(No).Items.push_back(Mark(name, from, to)), Set(No).Count += 1;
    }
    void TearDown() override {
        delete QuickTranscriptWindow(false);
        delete AutoDumpWindow();
        BookmarkWindows::TearDown();
    }
    void Select(int32_t from, int32_t to) {
        View(No).SelStart = from;
        View(No).SelEnd = to;
    }
    // Q in the editor window.
    void PressQ() { QTest::keyClick(Form.get(), Qt::Key_Q); }
    ZvQtFrm& Qt() { return *QuickTranscriptWindow(false); }
    RichTextDoc& Script_() { return Qt().Frame1->ScriptRichTxt->Doc(); }
    int32_t No = 0;
};

} // namespace

TEST_F(TranscriptWindows, QOnASelectionNamesTheNextReversalAndShowsIt) {
    Select(24001, 32000);
    PressQ();
    ASSERT_NE(QuickTranscriptWindow(false), nullptr);
    EXPECT_TRUE(Qt().isVisible());
    ASSERT_EQ(Set(No).Count, 4);
    const BookmarkInfo& r4 = Set(No).Items[4];
    EXPECT_EQ(r4.Name, "R4");
    EXPECT_EQ(r4.Height, 80);
    EXPECT_EQ(r4.Color, SchemeColors[11]);
    EXPECT_EQ(r4.PointKind, PointKind::Range);
    EXPECT_TRUE(Set(No).Changed);
    EXPECT_EQ(Qt().BookmarkFrame->title().toStdString(), "Bookmark: 4/4");
    EXPECT_EQ(Text(Qt().BkMrkNmLbl), "R4");
    EXPECT_EQ(Text(Qt().TimeLbl), "Time: 03 - 04");

    // The same range again adds nothing; from New it says so.
    PressQ();
    Click(Qt().NewBtn);
    EXPECT_EQ(Set(No).Count, 4);
    EXPECT_EQ(Script.Messages().back(), "You should make a new selection to add new");
    // Exactly the range of a forward bookmark shows that one.
    Select(40001, 48000);
    PressQ();
    EXPECT_EQ(Set(No).Count, 4);
    EXPECT_EQ(Text(Qt().BkMrkNmLbl), "F2");

    // Stepping goes through the list in start order and stops at its ends.
    for (int i = 0; i < 5; ++i) Qt().BkHScroll->setValue(1);
    EXPECT_EQ(Text(Qt().BkMrkNmLbl), "F3");
    EXPECT_EQ(Qt().BkHScroll->value(), 0);
    Qt().BkHScroll->setValue(-1);
    EXPECT_EQ(Text(Qt().BkMrkNmLbl), "F2");

    std::string opened;
    SetUrlOpener([&](const std::string& url) { return opened = url, true; });
    Click(Qt().HelpBtn);
    SetUrlOpener({});
    EXPECT_NE(opened.find("420.html"), std::string::npos) << opened;
    Click(Qt().CloseBtn);
    EXPECT_FALSE(Qt().isVisible());
}

// The window first opens overhanging the main window's lower right corner,
// or in the screen's corner under a maximized main window, and always
// wholly on the screen.
TEST_F(TranscriptWindows, TheWindowOpensWhollyOnTheScreen) {
    const QRect screen = Mother->screen()->availableGeometry();
    const int overhang = TwipsToPixels(255);
    struct Case {
        const char* what;
        QRect main;          // the main window's frame; empty: maximized
        bool overhangs;      // placed with the whole overhang
    } cases[] = {
        {"leaving room for the overhang", screen.adjusted(0, 0, -overhang - 2, -overhang - 2), true},
        {"filling the screen", screen, false},
        {"at the lower right", QRect(screen.bottomRight() - QPoint(599, 399), QSize(600, 400)), false},
        {"maximized", QRect(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete QuickTranscriptWindow(false);   // the next Q places a new one
        Mother->showNormal();
        if (c.main.isEmpty()) {
            Mother->showMaximized();
        } else {
            Mother->resize(c.main.size());
            QApplication::processEvents();
            Mother->resize(c.main.size() - (Mother->frameGeometry().size() - Mother->size()));
            Mother->move(c.main.topLeft());
        }
        QApplication::processEvents();
        if (!c.main.isEmpty()) {
            ASSERT_EQ(Mother->frameGeometry(), c.main) << "the main window is where it was put";
        }
        Select(24001, 32000);
        PressQ();
        ASSERT_NE(QuickTranscriptWindow(false), nullptr);
        const QRect own = Qt().frameGeometry();
        EXPECT_TRUE(screen.contains(own)) << own.x() << "," << own.y() << " " << own.width() << "x" << own.height();
        const QRect m = Mother->frameGeometry();
        if (c.overhangs) { EXPECT_EQ(own.bottomRight(), m.bottomRight() + QPoint(overhang, overhang)); }
        if (c.main.isEmpty()) { EXPECT_EQ(own.bottomRight(), screen.bottomRight()); }
        Set(No).Items.pop_back();   // Q made R4; the next case makes it again
        Set(No).Count -= 1;
    }
}

TEST_F(TranscriptWindows, TypedTextsBecomeTheRemarkOfTheBookmarkShownAndOfNoOther) {
    Select(24001, 32000);
    PressQ();
    Set(No).Changed = false;
    Type(Qt().RemTxt[1], "abc");
    EXPECT_EQ(Set(No).Items[4].Remark, "abc/");
    Type(Qt().RemTxt[2], "cba");
    EXPECT_EQ(Set(No).Items[4].Remark, "abc/cba");
    EXPECT_TRUE(Set(No).Changed);

    // Shown again after a sort and a deletion elsewhere, it is still R4.
    SortBookmarksByStart(Set(No));
    Set(No).Items.erase(Set(No).Items.begin() + 1);
    Set(No).Count -= 1;
    Type(Qt().RemTxt[2], "xyz");
    for (int32_t i = 1; i <= Set(No).Count; ++i) {
        const BookmarkInfo& b = Set(No).Items[static_cast<size_t>(i)];
        EXPECT_EQ(b.Remark, b.Name == "R4" ? "abc/xyz" : "") << b.Name;
    }
    // Gone: nothing is written, Rename says so.
    Set(No).Items.erase(Set(No).Items.begin() + 1);
    Set(No).Count -= 1;
    Type(Qt().RemTxt[1], "lost");
    for (int32_t i = 1; i <= Set(No).Count; ++i) EXPECT_EQ(Set(No).Items[static_cast<size_t>(i)].Remark, "");
    Click(Qt().RenameBtn);
    EXPECT_EQ(Script.Messages().back(), "Error. No bookmark assigned");

    // How a remark is split into the two boxes.
    struct Case {
        const char* Name;
        const char* Remark;
        const char* Forward;
        const char* Reversal;
    };
    const Case cases[] = {{"R9", "a/b/c", "a", "b/c"}, {"f2", "only", "only", ""}, {"R2", "only", "", "only"}};
    for (const Case& c : cases) {
        Set(No).Items.push_back(Mark(c.Name, 1000, 2000));
        Set(No).Items.back().Remark = c.Remark;
        Set(No).Count = static_cast<int32_t>(Set(No).Items.size()) - 1;
        Select(1000, 2000);
        Qt().hide();
        PressQ();
        EXPECT_EQ(Text(Qt().RemTxt[1]), c.Forward) << c.Remark;
        EXPECT_EQ(Text(Qt().RemTxt[2]), c.Reversal) << c.Remark;
        // Showing changes nothing; then the bookmark goes again.
        auto& items = Set(No).Items;
        const auto it = std::find_if(items.begin() + 1, items.end(), [&](const BookmarkInfo& b) { return b.Name == c.Name; });
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->Remark, c.Remark);
        items.erase(it);
        Set(No).Count -= 1;
    }
}

TEST_F(TranscriptWindows, AddPlacesEntriesByTimeAndEveryChangeIsKeptInTheFile) {
    for (auto [from, fwd, rev] : {std::tuple{72001, "third", "drith"}, {8001, "first", "tsrif"}, {40001, "second", "dnoces"}}) {
        Select(from, from + 7999);
        PressQ();
        Type(Qt().RemTxt[1], fwd);
        Type(Qt().RemTxt[2], rev);
        Click(Qt().Frame1->AddBtn);
    }
    EXPECT_EQ(Marked(Script_()), "first\r\n*tsrif\r\n*Time: 01 - 02\r\n\r\nsecond\r\n*dnoces\r\n*Time: 05 - 06\r\n\r\n"
                                 "third\r\n*drith\r\n*Time: 09 - 10\r\n\r\n");
    EXPECT_EQ(Set(No).QtTranscript, Qt().Frame1->ScriptRichTxt->Rtf());
    Click(Qt().Frame1->ClustersBtn);
    EXPECT_NE(Script_().Text().find("Clusters: (1 reversal every 04.00 seconds)\r\n01: tsrif\r\n05: dnoces\r\n09: drith"),
              std::string::npos);

    // Typing into the transcript keeps it in the file and marks it changed.
    Set(No).Changed = false;
    RichTextBox* box = Qt().Frame1->ScriptRichTxt;
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "note");
    EXPECT_TRUE(Set(No).Changed);
    RichTextDoc stored;
    stored.SetRtf(Set(No).QtTranscript);
    EXPECT_EQ(stored.Text().substr(stored.Text().size() - 4), "note");
    EXPECT_EQ(Marked(stored).substr(0, 11), "first\r\n*tsr");

    // Another file shown: its own transcript; back again: this one.
    const int32_t other = Open(Sox("other.wav", 8000, 1, 16, {"synth", "1", "sine", "200"}));
    EXPECT_EQ(Script_().Text(), "");
    EXPECT_EQ(Qt().BookmarkFrame->title().toStdString(), "Bookmark:?");
    Box(No).MakeVisible();
    EXPECT_EQ(Script_().Text(), stored.Text());
    (void)other;
    Click(Qt().Frame1->ClearBtn);
    EXPECT_EQ(Script_().Text(), "");
}

// Save asks before it replaces a transcript file that is there, as every save
// does: Cancel writes nothing, No chooses another name, Yes replaces it.
TEST_F(TranscriptWindows, SaveAsksBeforeItReplacesAFile) {
    Select(8001, 16000);
    PressQ();
    Type(Qt().RemTxt[1], "forwards");
    Click(Qt().Frame1->AddBtn);
    const std::string notes = Home + "/notes.txt", other = Home + "/other.rtf";
    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        int answer;
        bool notesReplaced, otherWritten;
    } cases[] = {
        {"cancel", {notes}, vbCancel, false, false},
        {"no, then another name", {notes, other}, vbNo, false, true},
        {"yes", {notes}, vbYes, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(notes, "my notes");
        ::unlink(other.c_str());
        Script.Clear();
        for (const std::string& f : c.chosen) Script.FileAnswers.push_back(FileDialogResult{{f}, 1});
        Script.MsgAnswers = {c.answer};
        Click(Qt().Frame1->SaveScriptBtn);
        ASSERT_FALSE(Script.Messages().empty());
        EXPECT_EQ(Script.Messages()[0], notes + " already exists.\r\nDo you want to replace it?");
        EXPECT_EQ(ReadBytes(notes) != "my notes", c.notesReplaced);
        EXPECT_EQ(FileExists(other), c.otherWritten);
    }
    EXPECT_NE(ReadBytes(notes).find("forwards"), std::string::npos);
}

// ---- Auto Dump ----------------------------------------------------------------------------------

namespace {

class AutoDumpWindow_ : public TranscriptWindows {
protected:
    static void SetUpTestSuite() { Capture = UseSimCapture("speed=8"); }
    // Opens the window with D and runs fn on it while it is shown.
    void WithWindow(std::function<void(ZvAutoDumpFrm&)> fn) {
        Answer<ZvAutoDumpFrm>([fn](ZvAutoDumpFrm& f) {
            fn(f);
            f.CloseBtn->click();
        });
        QTest::keyClick(Form.get(), Qt::Key_D);
    }
    static void Choose(QComboBox* list, int row) {
        list->setCurrentIndex(row);
        emit list->activated(row);
    }
    static inline std::string Capture;
};

} // namespace

TEST_F(AutoDumpWindow_, ChoosesPairsBuildsAndSavesTheDumpAndAddsItsEntry) {
    Set(No).Items.push_back(Mark("R2-late", 88001, 89000));
    Set(No).Items.push_back(Mark("R1", 56001, 57000));
    Set(No).Count = 5;
    Set(No).Items[1].Remark = "forward words";
    const std::string wav = Home + "/dump.wav", mp3 = Home + "/dump.mp3";
    bool shown = false;
    WithWindow([&](ZvAutoDumpFrm& f) {
        shown = true;
        ASSERT_EQ(f.BokMrkCmb[1]->count(), 5);
        EXPECT_EQ(f.BokMrkCmb[1]->itemText(0).toStdString(), "F1");
        EXPECT_EQ(Text(f.RemTxt[1]), "forward words");
        // Auto: F1 finds R1, whose start comes before R2-late's.
        if (!f.AutoChk->isChecked()) f.AutoChk->click();
        EXPECT_FALSE(f.BokMrkCmb[2]->isEnabled());
        Choose(f.BokMrkCmb[1], 0);
        EXPECT_EQ(f.BokMrkCmb[2]->currentText().toStdString(), "R1");
        Type(f.RemTxt[2], "words reversed");
        EXPECT_EQ(Set(No).Items[f.BookmarkNoRever].Remark, "words reversed");

        // Saved as WAVE: refused names first, then the file sox reads back.
        Script.FileAnswers.push_back({{Home + "/Type Your File Name Here.wav"}, 1});
        Script.FileAnswers.push_back({{Home + "/x.mp3"}, 1});
        Script.FileAnswers.push_back({{wav}, 1});
        Click(f.SaveBtn[0]);
        ASSERT_GE(Script.Messages().size(), 2u);
        EXPECT_EQ(Script.Messages()[Script.Messages().size() - 2], "Please type a file name to save the file.");
        EXPECT_EQ(Script.Messages().back(), "Please select a wav file");
        const AudioPart& dump = f.DumpPart();
        EXPECT_EQ(dump.Length, 8000 + 1000 + f.Rev85Part().Length + f.Rev70Part().Length + 5 * 8000);
        EXPECT_EQ(Text(f.DurLbl[10]), DurationText(dump.Length, 8000));
        const ProcessResult s = RunProcess({"sox", "-V1", wav, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
        ASSERT_EQ(s.ExitStatus, 0);
        ASSERT_EQ(s.Output.size(), size_t(dump.Length) * 2);
        EXPECT_EQ(0, std::memcmp(s.Output.data(), dump.Left.data() + 1, s.Output.size()));

        // As MP3, the encoder's window answered with OK; lame decodes it.
        if (HaveProgram("lame")) {
            Answer<Mp3ParamFrm>([](Mp3ParamFrm& m) { m.OkBtn->click(); });
            Script.FileAnswers.push_back({{mp3}, 1});
            Click(f.SaveBtn[1]);
            const ProcessResult d = RunProcess({"lame", "--quiet", "--decode", mp3, Home + "/back.wav"});
            EXPECT_EQ(d.ExitStatus, 0) << d.Output;
            EXPECT_GT(FileLength(Home + "/back.wav"), int64_t(dump.Length));
        }

        // The entry in the dump transcript.
        Click(f.Frame1->AddBtn);
        EXPECT_EQ(Marked(f.Frame1->ScriptRichTxt->Doc()),
                  "F1: forward words\r\nR1: *words reversed\r\n*F = 01 to 02, R = 07 to " +
                      SecondsToTimeText(57000 / 8000.0f) + "\r\n\r\n");
        EXPECT_EQ(Set(No).DumpTranscript, f.Frame1->ScriptRichTxt->Rtf());
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(FileExists(wav));
}

// Every duration the window shows is shown whole, also the long ones of a
// long dump.
TEST_F(AutoDumpWindow_, DurationsAreShownWhole) {
    Set(No).Items.push_back(Mark("R1", 56001, 88000));
    Set(No).Count = 4;
    WithWindow([&](ZvAutoDumpFrm& f) {
        Choose(f.BokMrkCmb[1], 0);
        Choose(f.BokMrkCmb[2], 2);   // sorted: F1, F2, R1, F3
        f.BuildDumpExample();
        f.show();
        QApplication::processEvents();
        for (int i : {0, 1, 2, 3, 10}) {
            const QLabel* l = f.DurLbl[static_cast<size_t>(i)];
            SCOPED_TRACE(Text(l));
            EXPECT_NE(Text(l), "Duration:") << "a duration is shown";
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width());
            EXPECT_TRUE(f.rect().contains(l->mapTo(&f, l->rect().bottomRight()))) << "inside the window";
        }
    });
}

TEST_F(AutoDumpWindow_, TheDumpPlaysThroughTheServerAndPartsFromElsewhereAreNotUsed) {
    ASSERT_TRUE(StartRealServer());
    Set(No).Items.push_back(Mark("R1", 56001, 57600));
    Set(No).Count = 4;
    WithWindow([&](ZvAutoDumpFrm& f) {
        Choose(f.BokMrkCmb[1], 0);
        Choose(f.BokMrkCmb[2], 2);   // sorted: F1, F2, R1, F3
        ASSERT_EQ(f.BookmarkNoRever, 3);
        const int64_t mark = CapturedFrameCount(Capture);
        Click(f.PlayBtn[10]);
        ASSERT_TRUE(PlayedToTheEnd(*Mother));
        const std::vector<int16_t> heard = ChannelOf(CapturedSince(Capture, mark), 0);
        EXPECT_GT(heard.size(), size_t(f.DumpPart().Length) * 6 - 48000) << "the dump at 48000 Hz";
        EXPECT_EQ(Text(f.DurLbl[0]), "Duration: 1.000 Sec");
        EXPECT_EQ(Text(f.DurLbl[1]), "Duration: 0.200 Sec");

        // A bookmark number outside the set: "Not ready", an empty part, nothing played.
        f.BookmarkNoOrgRec = 9;
        f.ReverseItChk_Click(1);
        Click(f.PlayBtn[0]);
        EXPECT_EQ(Text(f.DurLbl[0]), "Not ready");
        EXPECT_EQ(f.OrgPart().Length, 0) << "a failed preparation empties its part";
        EXPECT_EQ(PlayObj->Dll->PlayRunningDx7State(), 0);

        // Parts read from another file are not joined with this one's.
        f.BookmarkNoOrgRec = 1;
        f.PrepareForwardsPart();
        const int32_t other = Open(Sox("other.wav", 8000, 1, 16, {"synth", "1", "sine", "200"}));
        ASSERT_EQ(CurrentFile, other);
        f.BuildDumpExample();
        EXPECT_EQ(Text(f.DurLbl[10]), "Not ready");
        EXPECT_EQ(f.DumpPart().Length, 0);
    });
    InitSoundDriver(0);
}
