// The per-file view object on real documents: showing a file, the view and
// selection histories, the play cursor, and the close question with scripted
// answers and real saves.
#include "app/ui/DsPlayClass.h"
#include "filecmds/FileCmdsMod.h"
#include "filecmds/SaveDialogFrm.h"
#include "formats/OpenSaveBookClass.h"
#include "formats/OpenSaveClass.h"
#include "mainwin/MotherFrm.h"
#include "platform/Env.h"
#include "platform/qt/FormSeam.h"
#include "tests/support/FakePlayDll.h"
#include "tests/view/ui/EditorTestSupport.h"
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>

using namespace zv;
using namespace zvtest;

namespace {

// A clock whose sleeps return at once and are remembered.
struct QuickClock : IClock {
    int SleptMs = 0;
    double SecondsSinceMidnight() override { return 0; }
    int64_t MonotonicMs() override { return 0; }
    void SleepMs(int ms) override { SleptMs += ms; }
};

class ViewObject : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
        SetClock(&Quick);
        LastWaveDir = Home;
    }
    void TearDown() override {
        SetFileSaveCommand({});
        SetFormHook({});
        SetClock(nullptr);
        delete PlayObj;
        PlayObj = nullptr;
        PlayFileNo = PlayDataFrom = PlayDataTo = PlayChannel = 0;
        SoundDriverState = 0;
        MotherForm = nullptr;
        Mother.reset();
        EditorFixture::TearDown();
    }
    int32_t OpenTake(const std::string& name = "take.wav", int channels = 1) {
        return Open(Sox(name, 8000, channels, 16, {"synth", "1", "sine", "300"}));
    }
    // A real edit: 100 samples cut, with its undo step.
    static void Edit(int32_t no) { ASSERT_TRUE(Rec(no).FileMemo->WaveDataDelete(101, 0, 100, "Delete", true)); }
    // The save command as the file commands will give it: a WAVE written to
    // the path the "dialog" (here: Target) names; a cancelled dialog gives -1.
    void InstallSave() {
        SetFileSaveCommand([this](int32_t& Mode, int32_t FileNo) {
            Saves.push_back(Mode);
            if (Target.empty()) {
                Mode = -1;
                return;
            }
            FileRecord& r = FileRecords[FileNo];
            OpenSaveClass writer;
            if (!writer.FileWriteWave(*r.FileMemo, Target)) return;
            r.FileMemo->DataChanged = false;
            r.FilePath = Target;
            r.FileName = NamePart(Target);
            OpenSaveBookClass().SaveTimeLine(BookmarkCompanionName(Target), FileNo);
        });
    }
    // A main window and a server object that answers as a test says.
    FakeDll& Server() {
        auto fake = std::make_unique<FakeDll>();
        FakeDll& f = *fake;
        PlayObj = new DsPlayClass(std::move(fake));
        SoundDriverState = 1;
        Mother = std::make_unique<MotherFrm>();
        MotherForm = Mother.get();
        return f;
    }
    QuickClock Quick;
    std::string Target;
    std::vector<int32_t> Saves;
    std::unique_ptr<MotherFrm> Mother;
};

// A file's mouse mode and tool belong to its own view: they stay while
// another file is shown, and start afresh when a file is opened into the
// record or the core settles the selection with the user.
TEST_F(ViewObject, EachFileKeepsItsOwnMouseStateUntilItStartsAfresh) {
    const int32_t a = OpenTake("a.wav"), b = OpenTake("b.wav");
    Look(a).SelectMouseMode = SelectMouseMode::NextSetsEnd;
    Look(a).MouseToolMode = MouseToolMode::Pan;
    Look(a).MouseDownPos1 = 77;
    Box(b).MakeVisible();
    EXPECT_EQ(Look(b).SelectMouseMode, SelectMouseMode::Select);
    EXPECT_EQ(Look(b).MouseToolMode, MouseToolMode::None);
    Box(a).MakeVisible();
    EXPECT_EQ(Look(a).SelectMouseMode, SelectMouseMode::NextSetsEnd) << "kept while b was shown";
    EXPECT_EQ(Look(a).MouseToolMode, MouseToolMode::Pan);

    AnnounceFileChange(a, FileChange::Selection);
    EXPECT_EQ(Look(a).SelectMouseMode, SelectMouseMode::Select) << "a settled selection ends the stage";
    EXPECT_EQ(Look(a).MouseToolMode, MouseToolMode::Pan) << "the tool stays";

    Look(a).SelectMouseMode = SelectMouseMode::Pencil;
    Look(a).MouseIconFlag = false;
    ASSERT_TRUE(OpenAudioOrBookmarkFile(Home, "b.wav", a));
    EXPECT_EQ(Look(a).SelectMouseMode, SelectMouseMode::Select);
    EXPECT_EQ(Look(a).MouseToolMode, MouseToolMode::None);
    EXPECT_EQ(Look(a).MouseDownPos1, 0);
    EXPECT_TRUE(Look(a).MouseIconFlag);
    EXPECT_DOUBLE_EQ(Look(a).PixelsPerSample, 999.0 / 8000) << "drawn again for the file opened";
}

// Showing a file makes it the only one shown, the current one and the one
// drawn; the window names it and shows its format.
TEST_F(ViewObject, MakeVisibleShowsOneFileAtATime) {
    const int32_t a = OpenTake("a.wav");
    int32_t b = 0;
    CreateFileRecord(b, 22050, 8, 2, 0);
    Box(b).MakeVisible();
    EXPECT_TRUE(Box(b).ThisMonkVisible);
    EXPECT_FALSE(Box(a).ThisMonkVisible);
    EXPECT_EQ(CurrentFile, b);
    EXPECT_EQ(DisplayedFileNo(), b);
    EXPECT_EQ(Form->windowTitle(), "New");
    EXPECT_EQ(Form->DisplayFmtSmpLbl[1]->text(), "22050Hz");
    EXPECT_EQ(Form->DisplayFmtBitsLbl[1]->text(), "8bits");
    EXPECT_TRUE(Pic(2).isVisible());
    Box(a).MakeVisible();
    EXPECT_FALSE(Box(b).ThisMonkVisible);
    EXPECT_EQ(Form->windowTitle(), "a.wav");
    EXPECT_FALSE(Pic(2).isVisible());
    // A file not shown does not draw: its forwarding does nothing.
    View(b).SelStart = View(b).SelEnd = 5;
    Box(b).RefreshView();
    EXPECT_EQ(DisplayedFileNo(), a);
}

// Selections: an end being adjusted stays one entry, and stepping back
// restores it; the same selection twice is one entry.
TEST_F(ViewObject, TheSelectionHistory) {
    const int32_t no = OpenTake();
    KvWavBoxClass& box = Box(no);
    ViewInfo& v = View(no);
    ViewState& vs = Look(no);
    auto select = [&](int32_t s, int32_t e) {
        v.SelStart = s;
        v.SelEnd = e;
        box.SelectPrevNoteValues();
    };
    select(1, 500);
    select(1, 800);
    select(900, 1000);
    select(900, 1000);
    EXPECT_EQ(v.SelHistPos, 2);
    vs.SelectMouseMode = SelectMouseMode::NextSetsStart;
    box.SelectPrevious();
    EXPECT_EQ(v.SelStart, 1);
    EXPECT_EQ(v.SelEnd, 800);
    EXPECT_EQ(vs.SelectMouseMode, SelectMouseMode::Select);
    EXPECT_EQ(Form->SelectStartLine[1]->x(), 0) << "the window shows the restored selection";
    box.SelectPrevious();
    EXPECT_EQ(v.SelHistPos, 50) << "from 1 back to 50";
    EXPECT_EQ(v.SelStart, 0) << "an empty entry gives no selection";

    // Select all and a clear go through the same object.
    box.SelectAllSub();
    EXPECT_EQ(v.SelStart, 1);
    EXPECT_EQ(v.SelEnd, 8000);
    EXPECT_EQ(v.SelHistStart[static_cast<size_t>(v.SelHistPos)], 1);
    box.ClearSelection();
    EXPECT_EQ(v.SelStart, 0);
    EXPECT_EQ(Form->SelectStartLine[1]->x(), -10);
}

// Views: one entry per different view in a ring of 50; stepping back needs a
// recorded entry and leaves the whole-file flag off.
TEST_F(ViewObject, TheViewHistory) {
    const int32_t no = OpenTake();
    KvWavBoxClass& box = Box(no);
    ViewInfo& v = View(no);
    ASSERT_EQ(v.ViewHistPos, 1) << "the first repaint recorded the whole file";
    box.ViewPrevious();
    EXPECT_EQ(v.ViewLength, 8000) << "nothing recorded before it: no change";
    for (int i = 1; i <= 50; ++i) {
        v.ViewStart = i;
        v.ViewLength = 100;
        box.ViewPrevNoteValues();
        box.ViewPrevNoteValues();
    }
    EXPECT_EQ(v.ViewHistPos, 1) << "the 51st view overwrote entry 1";
    EXPECT_EQ(v.ViewHistStart[1], 50);
    box.ViewPrevious();
    EXPECT_EQ(v.ViewHistPos, 50);
    EXPECT_EQ(v.ViewStart, 49);
    EXPECT_EQ(v.ViewLength, 100);
    EXPECT_FALSE(v.ViewIsAll);
}

// A double click on a channel picture selects the whole file in that channel.
TEST_F(ViewObject, ADoubleClickSelectsAllInItsChannel) {
    const int32_t no = OpenTake("two.wav", 2);
    View(no).SelBothChannels = false;
    QTest::mouseDClick(&Pic(2), Qt::LeftButton, {}, QPoint(300, 40));
    EXPECT_EQ(View(no).SelChannel, 2);
    EXPECT_EQ(View(no).SelStart, 1);
    EXPECT_EQ(View(no).SelEnd, 8000);
    View(no).SelStart = View(no).SelEnd = 0;
    Look(no).MouseToolMode = MouseToolMode::Pan;
    QTest::mouseDClick(&Pic(1), Qt::LeftButton, {}, QPoint(300, 40));
    EXPECT_EQ(View(no).SelStart, 0) << "not while a mouse tool is active";
}

// The close question, answered by a script, on a changed document.
TEST_F(ViewObject, TheCloseQuestionKeepsOrClosesAsAnswered) {
    InstallSave();
    struct Case {
        const char* name;
        int answer;
        std::string target;   // where the save writes; "" = the dialog is cancelled
        bool closed;
    } cases[] = {{"cancel", vbCancel, "", false},
                 {"yes, dialog cancelled", vbYes, "", false},
                 {"yes, save fails", vbYes, "/nonexistent-folder/take.wav", false},
                 {"no", vbNo, "", true},
                 {"yes, saved", vbYes, "take-saved.wav", true}};
    for (const Case& c : cases) {
        FileRecordsReset();
        const int32_t no = OpenTake();
        Edit(no);
        Script.Clear();
        Script.MsgAnswers = {c.answer};
        const bool failing = !c.target.empty() && c.target[0] == '/';
        Target = c.target.empty() || failing ? c.target : Home + "/" + c.target;
        const int64_t before = std::filesystem::file_size(Home + "/take.wav");
        EXPECT_EQ(Box(no).QueryCanUnload(), c.closed) << c.name;
        // A failed write reports itself after the question.
        ASSERT_EQ(Script.Shown.size(), failing ? 2u : 1u) << c.name;
        EXPECT_EQ(Script.Shown[0].Text, "The file take.wav is changed.\r\nDo you want to save it?");
        EXPECT_EQ(Script.Shown[0].Buttons & 7, vbYesNoCancel);
        EXPECT_EQ(Rec(no).IsFree, c.closed) << c.name;
        if (!c.closed) {
            EXPECT_TRUE(Rec(no).FileMemo->DataChanged) << c.name << ": still changed";
            EXPECT_EQ(CurrentFile, no) << c.name << ": still current";
        } else {
            EXPECT_EQ(Rec(no).FileMemo, nullptr);
            EXPECT_EQ(CurrentFile, 0);
        }
        EXPECT_EQ(std::filesystem::file_size(Home + "/take.wav"), before) << "the opened file is untouched";
    }
    EXPECT_EQ(std::filesystem::file_size(Home + "/take-saved.wav"), 44u + 2 * 7900) << "the edit was saved";
    EXPECT_EQ(Saves, (std::vector<int32_t>{1, 1, 1})) << "every close saves in Save As mode";
}

// The reply window of several changed files: its button comes back; its
// close box is Cancel. A never-saved file is "<New>" in the question.
TEST_F(ViewObject, TheReplyWindowAndTheNeverSavedName) {
    int32_t no = 0;
    CreateFileRecord(no);
    Edit(no);
    std::string shownLine;
    int button = 4;
    SetFormHook([&](QDialog* d, const std::string& name) {
        ASSERT_EQ(name, "SaveDialogFrm");
        auto* form = static_cast<SaveDialogFrm*>(d);
        shownLine = form->FileRemLbl->text().toStdString();
        if (button == 0) d->close();
        else form->ReplyBtn[static_cast<size_t>(button)]->click();
    });
    int32_t state = 1, answered = -1;
    button = 0;
    EXPECT_FALSE(Box(no).QueryCanUnload(state, answered));
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(shownLine, "The file <New> is changed.");
    button = 4;
    EXPECT_TRUE(Box(no).QueryCanUnload(state, answered)) << "No to all closes unsaved";
    EXPECT_EQ(answered, 4);
    EXPECT_TRUE(Rec(no).IsFree);
}

// Each of the five replies is one key away, with Alt or without, as in a
// message box: no two buttons share a letter. Escape is Cancel too.
TEST_F(ViewObject, EachReplyOfTheReplyWindowIsOneKey) {
    struct Case {
        Qt::Key Key;
        int32_t Reply;
    } cases[] = {{Qt::Key_Y, 1}, {Qt::Key_A, 2}, {Qt::Key_N, 3}, {Qt::Key_O, 4}, {Qt::Key_C, 5}, {Qt::Key_Escape, 0}};
    for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::AltModifier}})
        for (const Case& c : cases) {
            SCOPED_TRACE(QKeySequence(c.Key | held).toString().toStdString());
            SetFormHook([&](QDialog* d, const std::string&) {
                QWidget* focus = d->focusWidget() ? d->focusWidget() : d;
                QTest::keyClick(focus, c.Key, held);
            });
            EXPECT_EQ(AskSaveReply("The file a.wav is changed."), c.Reply);
        }
    // The letters are the buttons' own, underlined in their captions.
    SaveDialogFrm f;
    std::set<QString> letters;
    for (int i = 1; i <= 5; ++i) {
        const QString text = f.ReplyBtn[size_t(i)]->text();
        const qsizetype at = text.indexOf('&');
        ASSERT_GE(at, 0) << text.toStdString();
        letters.insert(text.mid(at + 1, 1).toLower());
    }
    EXPECT_EQ(letters.size(), 5u);
}

// Changed bookmarks alone are offered on their own and written to the one
// companion name, also beside an .au file; a never-saved file gets its
// bookmarks saved through Save As or stays open.
TEST_F(ViewObject, BookmarksAloneAreSavedBesideTheFileOrThroughSaveAs) {
    InstallSave();
    const int32_t au = Open(Sox("clip.au", 8000, 1, 16, {"synth", "1", "sine", "300"}));
    BookmarkInfo b;
    b.Name = "F1";
    b.StartPos = 10;
    b.EndPos = 20;
    Rec(au).Bookmarks.Items.push_back(b);
    Rec(au).Bookmarks.Count = 1;
    Rec(au).Bookmarks.Changed = true;
    Script.MsgAnswers = {vbYes};
    EXPECT_TRUE(Box(au).QueryCanUnload());
    EXPECT_EQ(Script.Shown.at(0).Text, "Bookmarks of the file clip.au is changed.\r\nDo you want to save it?");
    EXPECT_TRUE(std::filesystem::exists(Home + "/clip.KvBok"));
    EXPECT_TRUE(Saves.empty()) << "the audio itself was not saved";

    int32_t fresh = 0;
    CreateFileRecord(fresh);
    Rec(fresh).Bookmarks = Rec(au).Bookmarks;
    Rec(fresh).Bookmarks.Items.resize(2);
    Rec(fresh).Bookmarks.Count = 1;
    Rec(fresh).Bookmarks.Changed = true;
    Script.Clear();
    Script.MsgAnswers = {vbYes};
    Target.clear();
    EXPECT_FALSE(Box(fresh).QueryCanUnload()) << "Save As cancelled: the file stays open";
    EXPECT_EQ(Saves, (std::vector<int32_t>{1}));
    std::vector<std::string> bookmarkFiles;
    for (const std::string& f : FilesIn(Home))
        if (f.find("KvBok") != std::string::npos) bookmarkFiles.push_back(f);
    EXPECT_EQ(bookmarkFiles, (std::vector<std::string>{"clip.KvBok"}))
        << "no bookmark file under a name cut from the never-saved path";
    Script.MsgAnswers = {vbYes};
    Target = Home + "/named.wav";
    EXPECT_TRUE(Box(fresh).QueryCanUnload());
    EXPECT_TRUE(std::filesystem::exists(Home + "/named.KvBok"));
}

// After a close the current file is the nearest open one below, else above.
TEST_F(ViewObject, TheNextCurrentFileAfterAClose) {
    int32_t a = 0, b = 0, c = 0;
    CreateFileRecord(a);
    CreateFileRecord(b);
    CreateFileRecord(c);
    Box(b).MakeVisible();
    EXPECT_TRUE(Box(b).QueryCanUnload());
    EXPECT_EQ(CurrentFile, a);
    EXPECT_TRUE(Box(a).QueryCanUnload());
    EXPECT_EQ(CurrentFile, c);
    EXPECT_TRUE(Box(c).QueryCanUnload());
    EXPECT_EQ(CurrentFile, 0);
    EXPECT_EQ(DisplayedFileNo(), 0);
    RefreshWaveView();   // nothing to draw, nothing to fail
}

// A file in play is stopped before any question, also when the user then cancels.
TEST_F(ViewObject, AFileInPlayStopsBeforeTheQuestion) {
    FakeDll& server = Server();
    const int32_t no = OpenTake();
    Edit(no);
    PlayFileNo = no;
    Mother->StartPlayPosTimer();
    Script.MsgAnswers = {vbCancel};
    EXPECT_FALSE(Box(no).QueryCanUnload());
    EXPECT_NE(std::find(server.Calls.begin(), server.Calls.end(), "StopPlay"), server.Calls.end());
    EXPECT_FALSE(Mother->PlayPosTimerRunning());
    EXPECT_EQ(Quick.SleptMs, 400);
}

// The play cursor sits at the play position within the view, on the picture
// of the channel played, and shows the play time.
TEST_F(ViewObject, ThePlayCursorFollowsThePlayPosition) {
    FakeDll& server = Server();
    SizeForm(1001, 600);
    const int32_t no = OpenTake("two.wav", 2);
    ViewInfo& v = View(no);
    zv::ViewState& vs = Look(no);
    v.ViewIsAll = false;
    v.ViewStart = 5000;
    v.ViewLength = 1000;
    RefreshWaveView();
    ASSERT_DOUBLE_EQ(vs.PixelsPerSample, 1.0);
    PlayFileNo = no;
    PlayDataFrom = 5001;
    PlayDataTo = 6000;
    PlayFmtFreq = 8000;
    auto cursors = [&] { return std::make_pair(Form->PlayPosShp[1]->x(), Form->PlayPosShp[2]->x()); };
    struct Case {
        int32_t state, position, channel;
        std::pair<int, int> at;
        const char* label;
    } cases[] = {{1, 100, 0, {101, 101}, "00.64"},      // 5,101 - 5,000 on both pictures
                 {1, 100, 2, {-2, 101}, "00.64"},       // the right channel only
                 {3, 200, 1, {201, -2}, "00.65"},       // paused: still shown
                 {1, 999, 0, {1000, 1000}, "00.75"},    // 6,000: the view's end
                 {1, 1500, 0, {-2, -2}, "00.81"},       // past the view: hidden, time shown
                 {0, 100, 0, {-2, -2}, ""}};            // stopped: hidden, no time
    for (const Case& c : cases) {
        server.State = c.state;
        server.Position = c.position;
        PlayChannel = c.channel;
        Mother->StartPlayPosTimer();
        Mother->PlayPosTimer_Timer();
        EXPECT_EQ(cursors(), c.at) << c.position << " in channel " << c.channel;
        EXPECT_EQ(Mother->PlayPositionText(), c.label);
        EXPECT_EQ(Mother->PlayPosTimerRunning(), c.state != 0) << "the timer stops with play";
    }
    // A position beyond the end of the range handed over shows at its end.
    server.State = 1;
    PlayDataTo = 5500;
    server.Position = 700;
    Mother->PlayPosTimer_Timer();
    EXPECT_EQ(cursors(), std::make_pair(500, 500));
    EXPECT_EQ(Mother->PlayPositionText(), "00.69");
}

// Closing the main window asks the changed files in turn: the reply window
// while several remain, and after "Yes to All" the rest are saved unasked.
TEST_F(ViewObject, ClosingTheMainWindowAsksEveryChangedFile) {
    Server();
    InstallSave();
    const int32_t a = OpenTake("a.wav"), b = OpenTake("b.wav");
    Edit(a);
    Edit(b);
    std::vector<std::string> asked;
    int button = 5;
    SetFormHook([&](QDialog* d, const std::string&) {
        auto* form = static_cast<SaveDialogFrm*>(d);
        asked.push_back(form->FileRemLbl->text().toStdString());
        form->ReplyBtn[static_cast<size_t>(button)]->click();
    });
    EXPECT_FALSE(Mother->QueryUnloadFiles()) << "Cancel keeps the program running";
    EXPECT_EQ(CurrentFile, a);
    EXPECT_FALSE(Rec(a).IsFree);
    button = 2;
    Target = Home + "/a-saved.wav";
    SetFileSaveCommand([&](int32_t& Mode, int32_t FileNo) {
        Saves.push_back(Mode);
        Rec(FileNo).FileMemo->DataChanged = false;
    });
    EXPECT_TRUE(Mother->QueryUnloadFiles());
    EXPECT_EQ(asked, (std::vector<std::string>{"The file a.wav is changed.", "The file a.wav is changed."}));
    EXPECT_EQ(Saves, (std::vector<int32_t>{1, 1})) << "b was saved without a question";
    EXPECT_TRUE(Rec(a).IsFree);
    EXPECT_TRUE(Rec(b).IsFree);
}

} // namespace
