// Saving through the menus: Save, Save As in every type, Save As Mp3 with its
// ID3 tag, Save Selected, Save Bookmarked Parts and Export to Wma, each file
// checked by sox, lame or ffprobe; and saves that fail: the file stays changed
// under its old name, with no companion file and no recent entry.
#include "bookmarks/BokMrkFrm.h"
#include "bookmarks/TranscriptPanel.h"
#include "bookmarks/ZvAutoDumpFrm.h"
#include "bookmarks/ZvQtFrm.h"
#include "filecmds/BatchProcessMod.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/ID3Module.h"
#include "formats/OpenSaveBookClass.h"
#include "formats/OpenSaveClass.h"
#include "formats/ui/EncChoseAppFrm.h"
#include "formats/ui/ID3Frm.h"
#include "formats/ui/ProgramWaitFrm.h"
#include "formats/ui/Mp3ParamFrm.h"
#include "formats/ui/WmaParamFrm.h"
#include "mainwin/ProgressBarClass.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/HeldFile.h"
#include "platform/VbNum.h"
#include "storage/ChangedFiles.h"
#include "tests/support/ProgramRun.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {

class FileSave : public zvtest::ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        AuSndEncoding = 0;
        Forms["Mp3ParamFrm"] = [](QDialog* d) { static_cast<Mp3ParamFrm*>(d)->OkBtn->click(); };
        Forms["WmaParamFrm"] = [](QDialog* d) { static_cast<WmaParamFrm*>(d)->OkBtn->click(); };
    }
    // take.wav: 2.5 s of 8000 Hz mono, opened, with one bookmark, changed.
    void OpenChangedTake(int rate = 8000, int channels = 1, double seconds = 2.5) {
        Choose(Sox("take.wav", rate, channels, 16, seconds));
        Click("File Open");
        BookmarkSet& set = Current().Bookmarks;
        set.Items.push_back({"F1", "a remark", PointKind::Range, 100, 900});
        set.Count = 1;
        BlockCarrBuffClass l, r;
        l.ReDimSize(1000);
        r.ReDimSize(1000);
        Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
    }
    // A file opened where no lease binds and no copy could be made, so it is
    // only watched; another program then writes into it, and what was still
    // read from it is lost. Returns the bytes the other program left there.
    std::string OpenAndLose(const std::string& file) {
        HeldFilesFileSystemTypeIs([](int) { return FuseMagic; });
        {
            zvtest::DiskFull full;
            Choose(file);
            Click("File Open");
        }
        EXPECT_EQ(Script.Messages().size(), 1u) << "the missing copy is told at the open";
        Script.Clear();
        EXPECT_EQ(RunProcess({"dd", "if=/dev/urandom", "of=" + file, "bs=4096", "seek=20", "count=4", "conv=notrunc",
                              "status=none"})
                      .ExitStatus,
                  0);
        return zvtest::ReadBytes(file);
    }
    // sox's view of a file: 16-bit samples, channels interleaved.
    static std::vector<int16_t> Samples(const std::string& path) {
        const ProcessResult p = RunProcess({"sox", "-V1", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        std::vector<int16_t> v(p.Output.size() / 2);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<int16_t>(uint8_t(p.Output[2 * i]) | uint8_t(p.Output[2 * i + 1]) << 8);
        return v;
    }
    void TearDown() override {
        HeldFilesFileSystemTypeIs({});
        SetWriteFaults(nullptr);
        ProgramRun::TearDown();
    }
    void SaveAs(const std::string& name, int filter = 1) {
        Choose(Home + "/" + name, filter);
        Click("File Save As");
    }
    static int64_t Size(const std::string& path) { return FileLength(path); }
    // Auto Dump and the bookmark manager, when shown, save (as WAVE) and close.
    void SaveFromWindows() {
        Forms["ZvAutoDumpFrm"] = [](QDialog* d) {
            auto* f = static_cast<ZvAutoDumpFrm*>(d);
            f->SaveBtn[0]->click();
            f->CloseBtn->click();
        };
        Forms["BokMrkFrm"] = [](QDialog* d) {
            auto* f = static_cast<BokMrkFrm*>(d);
            f->SaveBtn->click();
            f->CancelBtn->click();
        };
    }
};


const std::string OpenFileRefusal = "\r\nis open in this program, and only its own Save may replace it.\r\n"
                                    "Choose another name, or close that file first.";
std::string ReplaceQuestion(const std::string& path) { return path + " already exists.\r\nDo you want to replace it?"; }

} // namespace

// The type follows the filter entry left chosen; a name the entry does not
// suit gets the entry's extension.
TEST_F(FileSave, SaveAsWritesTheTypeOfTheChosenEntry) {
    OpenChangedTake();
    const int32_t N = Doc().WavWaveINos;
    ASSERT_EQ(N, 21000);
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        const char* sox;   // soxi -t, or null for headerless files
    } cases[] = {
        {"song.mp3", 2, "song.wav", "wav"},      // Wave entry: the extension replaced
        {"song.txt", 2, "song.txt.wav", "wav"},
        {"other.txt", 1, "other.txt.wav", "wav"},  // Audio files: ".wav" appended
        {"song.au", 1, "song.au", "au"},
        {"clip", 4, "clip.au", "au"},
        {"clip", 5, "clip.snd", nullptr},
        {"clip.wav", 6, "clip.raw", nullptr},
    };
    Script.MsgAnswers.assign(4, vbNo);   // AU: keep 16 bits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Doc().DataChanged = true;
        SaveAs(c.typed, c.filter);
        const std::string path = Home + "/" + c.written;
        ASSERT_TRUE(IsRegularFile(path));
        if (c.sox) {
            EXPECT_EQ(zvtest::SoxInfo("-t", path), c.sox);
            EXPECT_EQ(zvtest::SoxInfo("-s", path), std::to_string(N));
            EXPECT_EQ(zvtest::SoxInfo("-r", path), "8000");
        } else {
            EXPECT_EQ(Size(path), 2 * N) << "headerless";
        }
        EXPECT_EQ(Current().FilePath, path);
        EXPECT_EQ(Current().FileName, c.written);
        EXPECT_FALSE(Doc().DataChanged);
        EXPECT_EQ(ReadSetting("LastFiles", "1", ""), path);
        EXPECT_TRUE(IsRegularFile(BookmarkCompanionName(path))) << "the bookmarks beside it";
        EXPECT_EQ(WaveEditorForm->windowTitle().toStdString(), c.written);
    }
    EXPECT_TRUE(IsRegularFile(Home + "/song.txt.KvBok"));
    EXPECT_EQ(FileFoldPic[1]->toolTip().toStdString(), Home + "/clip.raw") << "the tab shows the new name";
}

// A never-saved file asks for a name and refuses the place-holder names; a name
// that exists is replaced only on Yes; Cancel writes nothing.
TEST_F(FileSave, SavingANewFileAsksForAName) {
    BlockCarrBuffClass l, r;
    l.ReDimSize(10);
    r.ReDimSize(10);
    Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
    const std::string taken = Sox("taken.wav", 8000, 1, 16);
    const std::string before = zvtest::ReadBytes(taken);
    Choose(Home + "/_NEW.wav");
    Choose(Home + "/Type Your File Name Here.wav");
    Choose(taken);
    Choose(taken);
    Script.MsgAnswers = {vbOK, vbOK, vbNo, vbCancel};
    Click("File Save");
    ASSERT_EQ(Script.Requests.size(), 4u);
    EXPECT_EQ(Script.Requests[1].FileName, "Type Your File Name Here");
    EXPECT_EQ(Script.Requests[1].Title, "Choose an audio file name to save");
    EXPECT_EQ(Script.Messages(),
              (std::vector<std::string>{"Please type a file name to save the file.",
                                        "Please type a file name to save the file.",
                                        taken + " already exists.\r\nDo you want to replace it?",
                                        taken + " already exists.\r\nDo you want to replace it?"}));
    EXPECT_EQ(zvtest::ReadBytes(taken), before) << "Cancel writes nothing";
    EXPECT_TRUE(Doc().DataChanged);
    EXPECT_EQ(Current().FileName, "_new");
    // Yes replaces it; saving under the file's own name asks nothing.
    Choose(taken);
    Script.MsgAnswers = {vbYes};
    Click("File Save");
    EXPECT_EQ(Current().FilePath, taken);
    EXPECT_NE(zvtest::ReadBytes(taken), before);
    Script.Clear();
    Doc().DataChanged = true;
    Choose(taken);
    Click("File Save As");
    EXPECT_TRUE(Script.Messages().empty());
    EXPECT_FALSE(Doc().DataChanged);
}

// A save onto a full disk or where nothing can be written says so and leaves
// the file changed under its old name: no new file, no companion, no recent
// entry, the old file as it was.
TEST_F(FileSave, AFailedSaveLeavesTheFileChanged) {
    OpenChangedTake(44100, 2, 1.0);
    const std::string path = Current().FilePath;
    const std::string before = zvtest::ReadBytes(path);
    const std::string recent = ReadSetting("LastFiles", "1", "");
    auto unchanged = [&](const std::string& target) {
        EXPECT_FALSE(Script.Messages().empty()) << "the failure is reported";
        EXPECT_TRUE(Doc().DataChanged);
        EXPECT_EQ(Current().FilePath, path);
        EXPECT_EQ(Current().FileName, "take.wav");
        EXPECT_FALSE(IsRegularFile(target));
        EXPECT_FALSE(IsRegularFile(BookmarkCompanionName(target)));
        EXPECT_EQ(ReadSetting("LastFiles", "1", ""), recent);
        EXPECT_EQ(zvtest::ReadBytes(path), before);
    };
    // A full disk: no file may grow past 64 KiB.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Script.Clear();
    SaveAs("full.wav", 1);
    setrlimit(RLIMIT_FSIZE, &old);
    unchanged(Home + "/full.wav");
    EXPECT_TRUE(zvtest::FilesIn(Home).size() > 0);
    for (const std::string& f : zvtest::FilesIn(Home)) EXPECT_NE(f[0], '.') << "no temporary file left: " << f;

    // A folder where nothing can be written: one no one writes, and a
    // read-only one (for root too).
    Script.Clear();
    Choose("/proc/zv-target.wav");
    Click("File Save As");
    unchanged("/proc/zv-target.wav");
    zvtest::UnwritableFolder ro;
    if (ro.Path().empty()) GTEST_SKIP() << "no folder can be made that this user cannot write";
    Script.Clear();
    Choose(ro.Path() + "/x.wav");
    Click("File Save As");
    unchanged(ro.Path() + "/x.wav");
    EXPECT_EQ(zvtest::FilesIn(ro.Path()), std::vector<std::string>{});
}

// Save As onto a link that another user planted in a shared sticky folder (a
// /tmp every user may write) never writes the file the link names: the kernel
// would not follow that link for us, and the save does not either. It is
// refused as a file that cannot be replaced; the file stays changed under its
// name, and the link and its target stay as they were.
TEST_F(FileSave, SaveAsOntoALinkAnotherUserPlantedLeavesItsTargetAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user";
    OpenChangedTake();
    const std::string take = Current().FilePath;
    const std::string shared = zvtest::FreshFolder("shared");
    const std::string victim = zvtest::WriteBytes(zvtest::FreshFolder("mine") + "/notes.txt", "mine");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    struct Case {
        const char* name;
        int filter;
    } cases[] = {{"x.wav", 1}, {"x.raw", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = shared + "/" + c.name;
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        Script.Clear();
        Script.MsgAnswers = {vbYes};
        Choose(link, c.filter);
        Click("File Save As");
        ASSERT_EQ(Script.Messages().size(), 2u);
        EXPECT_EQ(Script.Messages()[0], ReplaceQuestion(link));
        EXPECT_NE(Script.Messages()[1].find(link), std::string::npos) << Script.Messages()[1];
        EXPECT_EQ(zvtest::ReadBytes(victim), "mine");
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
        EXPECT_TRUE(Doc().DataChanged);
        EXPECT_EQ(Current().FilePath, take);
    }
    EXPECT_EQ(zvtest::FilesIn(shared), (std::vector<std::string>{"x.raw", "x.wav"})) << "nothing beside the links";
}

// Save As Mp3 writes the MP3 file beside the named file without a dialog and
// renames the record; the tag edited in File Properties goes into the file.
TEST_F(FileSave, SaveAsMp3AndItsTag) {
    if (!zvtest::HaveProgram("lame") || !zvtest::HaveProgram("ffprobe")) GTEST_SKIP() << "lame and ffprobe are needed";
    OpenChangedTake(44100, 2, 1.0);
    Doc().DataChanged = false;
    const std::string mp3 = Home + "/take.mp3";
    zvtest::WriteBytes(mp3, "an older file");
    // The file beside it is replaced only on Yes.
    Script.Clear();
    Script.MsgAnswers = {vbCancel};
    Click("File Save As MP3");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{mp3 + " already exists.\r\nDo you want to replace it?"});
    EXPECT_EQ(zvtest::ReadBytes(mp3), "an older file");
    EXPECT_EQ(Current().FileName, "take.wav");
    Script.MsgAnswers = {vbYes};
    Click("File Save As MP3");
    EXPECT_TRUE(Script.Requests.size() == 1) << "only the open dialog was shown";
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "Mp3ParamFrm"), 1);
    EXPECT_EQ(zvtest::FfprobeStream("codec_name", mp3), "mp3");
    EXPECT_EQ(zvtest::FfprobeStream("sample_rate", mp3), "44100");
    EXPECT_EQ(Current().FileName, "take.mp3");
    EXPECT_TRUE(IsRegularFile(Home + "/take.KvBok"));

    Forms["ID3Frm"] = [](QDialog* d) {
        auto* f = static_cast<ID3Frm*>(d);
        f->UseId3V1Chk->setChecked(true);
        f->TitleTxt->setText("Reversals");
        f->ArtistTxt->setText("Zentavo");
        f->OkBtn->click();
    };
    Click("FilePropMnu");
    Doc().DataChanged = true;
    Click("File Save");
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "Mp3ParamFrm"), 1) << "the parameters chosen before";
    ID3V1Tag tag;
    ASSERT_TRUE(ReadID3V1Tag(mp3, tag));
    EXPECT_EQ(ID3ShownText(tag.Title), "Reversals");
    EXPECT_EQ(ID3ShownText(tag.Artist), "Zentavo");
    auto decoded = RunProcess({"lame", "--decode", mp3, Home + "/decoded.wav"});
    EXPECT_EQ(decoded.ExitStatus, 0);
    EXPECT_EQ(zvtest::SoxInfo("-c", Home + "/decoded.wav"), "2");

    // The extension is the name's own: a dot in a folder's name is left alone.
    std::filesystem::create_directories(Home + "/dir.v2");
    Forms["FileNewFrm"] = [](QDialog* d) { static_cast<ModalForm*>(d)->CloseOk(); };
    Click("File New");
    Choose(Home + "/dir.v2/voice");
    Click("File Save As MP3");
    EXPECT_EQ(Current().FilePath, Home + "/dir.v2/voice.mp3");
    EXPECT_EQ(zvtest::FfprobeStream("codec_name", Home + "/dir.v2/voice.mp3"), "mp3");
}

// Silence is never written over the file whose sound it stands for unasked.
// The first save meets the change and writes nothing, saying what a save will
// write; then Save over that file asks (No by default, Save As offered):
// Cancel writes nothing, No saves under another name, and Yes, asked again
// when Save As names the file, writes the silence there.
TEST_F(FileSave, SavingOverAFileWhoseSoundWasLostAsksFirst) {
    const std::string take = Sox("take.wav", 44100, 2, 16, 10.0);
    const std::string written = OpenAndLose(take);
    Doc().DataChanged = true;
    Click("File Save");
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Shown[0].Title, "Wave file write error");
    EXPECT_EQ(Script.Messages()[0].rfind("Nothing was saved.", 0), 0u) << Script.Messages()[0];
    EXPECT_NE(Script.Messages()[0].find("take.wav: "), std::string::npos) << Script.Messages()[0];
    EXPECT_NE(Script.Messages()[0].find("Saving again writes the sound as it is now"), std::string::npos);
    EXPECT_EQ(zvtest::ReadBytes(take), written);
    const double lost = LostSecondsIn(Doc());
    ASSERT_GT(lost, 5.0);

    Script.Clear();
    Script.MsgAnswers = {vbCancel};
    Click("File Save");
    ASSERT_EQ(Script.Shown.size(), 1u);
    const ShownDialog& q = Script.Shown[0];
    EXPECT_EQ(q.Buttons & 0xF00, vbDefaultButton2) << "No is the default";
    EXPECT_EQ(q.Buttons & 0xF, vbYesNoCancel);
    EXPECT_EQ(q.Text.rfind(take + "\r\n", 0), 0u) << q.Text;
    EXPECT_NE(q.Text.find(Format(lost, "0.0") + " seconds"), std::string::npos) << q.Text;
    EXPECT_NE(q.Text.find("Save As"), std::string::npos) << q.Text;
    // The one change that cost those seconds is told once, in one paragraph
    // between the file's name and the question.
    EXPECT_EQ(q.Title, "Save over a changed file");
    EXPECT_EQ(q.Text.find("\r\n", take.size() + 2), q.Text.find("\r\n\r\nReplace the file anyway?")) << q.Text;
    EXPECT_EQ(q.Text.find("changed this file"), q.Text.rfind("changed this file")) << q.Text;
    EXPECT_EQ(zvtest::ReadBytes(take), written);
    EXPECT_TRUE(Doc().DataChanged);

    Script.Clear();
    Script.MsgAnswers = {vbNo};
    Choose(Home + "/kept.wav");
    Click("File Save");
    EXPECT_EQ(Script.Requests.back().Title, "Choose an audio file name to save");
    EXPECT_EQ(Current().FilePath, Home + "/kept.wav");
    EXPECT_EQ(zvtest::ReadBytes(take), written);
    EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/kept.wav"), std::to_string(Doc().WavWaveINos));
    // A save over its own name asks nothing: that file never held the lost sound.
    Script.Clear();
    Doc().DataChanged = true;
    Click("File Save");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{});

    Script.Clear();
    Script.MsgAnswers = {vbYes, vbYes};
    SaveAs("take.wav");
    ASSERT_EQ(Script.Messages().size(), 2u);
    EXPECT_EQ(Script.Messages()[0], ReplaceQuestion(take));
    EXPECT_NE(Script.Messages()[1].find("could not be kept"), std::string::npos);
    EXPECT_EQ(Current().FilePath, take);
    const ProcessResult tail = RunProcess({"sox", "-V1", take, "-n", "trim", "5", "stat"});
    EXPECT_NE(tail.Output.find("Maximum amplitude:     0.000000"), std::string::npos) << tail.Output;
}

// No save writes silence that stands for lost sound over a file that is there
// without asking, whichever file it is: the name the document was saved under
// while its sound was whole, the file the sound was read from, or another
// file. The question names the file the sound was read from; No is the
// default (what Return gives) and offers another name, Yes replaces the file.
TEST_F(FileSave, EverySaveOfLostSoundOverAFileAsksFirst) {
    const std::string take = Sox("take.wav", 44100, 2, 16, 10.0);
    const std::string other = Sox("other.wav", 8000, 1, 16, 1.0);
    const std::string saved = Home + "/x.wav";
    HeldFilesFileSystemTypeIs([](int) { return FuseMagic; });
    {
        zvtest::DiskFull full;
        Choose(take);
        Click("File Open");
    }
    Script.Clear();
    SaveAs("x.wav");
    ASSERT_EQ(Current().FilePath, saved);
    const std::string whole = zvtest::ReadBytes(saved), otherBytes = zvtest::ReadBytes(other);
    const std::vector<int16_t> sound = Samples(saved);
    ASSERT_EQ(RunProcess({"dd", "if=/dev/urandom", "of=" + take, "bs=4096", "seek=20", "count=4", "conv=notrunc", "status=none"})
                  .ExitStatus,
              0);
    const std::string takeBytes = zvtest::ReadBytes(take);
    // The first save tells of the loss and writes nothing.
    Doc().DataChanged = true;
    Click("File Save");
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0].rfind("Nothing was saved.", 0), 0u) << Script.Messages()[0];
    const double lost = LostSecondsIn(Doc());
    ASSERT_GT(lost, 5.0);
    const FileStamp savedStamp = FileStamp::OfPath(saved);

    struct Case {
        const char* Name;
        std::string Target, Bytes, Title;
        bool SaveAs;
    };
    const Case cases[] = {
        {"the name it was saved under", saved, whole, "Save silence over a file", false},
        {"the file the sound was read from", take, takeBytes, "Save over a changed file", true},
        {"another file", other, otherBytes, "Save silence over a file", true},
    };
    for (const Case& c : cases) {
        for (int answer : {vbNo, vbYes}) {
            SCOPED_TRACE(std::string(c.Name) + (answer == vbYes ? ", Yes" : ", No"));
            // As it was after the save under x.wav, before the loss.
            zvtest::WriteBytes(c.Target, c.Bytes);
            Current().FilePath = saved;
            Current().FileName = "x.wav";
            Current().DiskStamp = c.Target == saved ? FileStamp::OfPath(saved) : savedStamp;
            Current().DiskLostSeconds = 0;
            Doc().DataChanged = true;
            Script.Clear();
            // The replace question first where Save As names a file that is there.
            Script.MsgAnswers = c.SaveAs ? std::vector<int>{vbYes, answer} : std::vector<int>{answer};
            if (c.SaveAs) {
                Choose(c.Target);
                Click("File Save As");
            } else {
                Click("File Save");
            }
            const auto q = std::find_if(Script.Shown.begin(), Script.Shown.end(),
                                        [](const ShownDialog& d) { return d.Kind == "MsgBox" && d.Title.rfind("Save ", 0) == 0; });
            ASSERT_NE(q, Script.Shown.end()) << testing::PrintToString(Script.Messages());
            EXPECT_EQ(q->Title, c.Title);
            EXPECT_EQ(q->Buttons & 0xF, vbYesNoCancel);
            EXPECT_EQ(q->Buttons & 0xF00, vbDefaultButton2) << "No is the default";
            EXPECT_EQ(q->Text.rfind(c.Target + "\r\n", 0), 0u) << q->Text;
            EXPECT_NE(q->Text.find(c.Target == take ? "changed this file while" : "changed " + take + " while"),
                      std::string::npos)
                << q->Text;
            EXPECT_NE(q->Text.find(Format(lost, "0.0") + " seconds of its sound could not be kept and are silent in "
                                                         "the document"),
                      std::string::npos)
                << q->Text;
            EXPECT_EQ(q->Text.find("was read"), std::string::npos) << "those seconds were never read: " << q->Text;
            if (answer == vbNo) {
                // Another name is asked for (cancelled here): the file is left as it was.
                EXPECT_EQ(Script.Requests.back().Title, "Choose an audio file name to save");
                EXPECT_EQ(zvtest::ReadBytes(c.Target), c.Bytes);
                EXPECT_TRUE(Doc().DataChanged);
            } else {
                EXPECT_EQ(Current().FilePath, c.Target);
                EXPECT_FALSE(Doc().DataChanged);
                // The document's sound up to where it was lost, then silence
                // for the seconds lost: never the other program's bytes.
                const std::vector<int16_t> written = Samples(c.Target);
                ASSERT_EQ(written.size(), sound.size());
                const size_t kept = sound.size() - 2 * static_cast<size_t>(std::llround(lost * 44100));
                EXPECT_TRUE(std::equal(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(kept), written.begin()));
                EXPECT_TRUE(std::all_of(written.begin() + static_cast<ptrdiff_t>(kept), written.end(),
                                        [](int16_t v) { return v == 0; }));
            }
        }
    }
}

// A save over the file the document came from that another program changed
// since (after it was copied at the open, or once the writer's copy was
// made) asks first: No leaves that program's file as it is, Yes replaces it.
// A save over the program's own save asks nothing.
TEST_F(FileSave, SavingOverAFileAnotherProgramChangedAsksFirst) {
    for (bool copiedAtTheOpen : {true, false}) {
        SCOPED_TRACE(copiedAtTheOpen ? "copied at the open" : "leased, copied for the writer");
        HeldFilesFileSystemTypeIs([copiedAtTheOpen](int) { return copiedAtTheOpen ? FuseMagic : Ext4Magic; });
        const std::string take = Sox("take.wav", 8000, 1, 16, 2.0);
        Choose(take);
        Click("File Open");
        Script.Clear();
        ASSERT_EQ(RunProcess({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", take, "synth", "1", "noise"}).ExitStatus, 0);
        for (int i = 0; i < 500 && OrgFiles[Doc().OrgRoFileInUse].Hold &&
                        OrgFiles[Doc().OrgRoFileInUse].Hold->State() == HoldState::Leased;
             ++i)
            ::usleep(5000);
        QApplication::processEvents();
        Script.Clear();
        const std::string theirs = zvtest::ReadBytes(take);
        for (int answer : {vbNo, vbYes}) {
            Doc().DataChanged = true;
            Script.Clear();
            Script.MsgAnswers = {answer};
            Click("File Save");
            ASSERT_FALSE(Script.Shown.empty());
            const ShownDialog& q = Script.Shown[0];
            EXPECT_EQ(q.Title, "Save over a changed file");
            EXPECT_EQ(q.Buttons & 0xF00, vbDefaultButton2);
            EXPECT_NE(q.Text.find("Another program changed or touched this file since it was opened"),
                      std::string::npos)
                << q.Text;
            if (answer == vbNo) {
                EXPECT_EQ(zvtest::ReadBytes(take), theirs);
            }
        }
        EXPECT_EQ(zvtest::SoxInfo("-s", take), "16000");
        Doc().DataChanged = true;
        Script.Clear();
        Click("File Save");
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{});
        Click("File Close");
        Script.Clear();
    }
}

// A file whose times or name another program changed, not a byte of it (a
// touch, a touch to another date, a copy renamed over its name), is still
// asked about before a save replaces it; the question says what is known:
// the file was changed or touched, not that a save replaces another
// program's changes.
TEST_F(FileSave, ASaveOverATouchedFileSaysWhatIsKnown) {
    struct Case {
        const char* Name;
        std::function<std::vector<std::vector<std::string>>(const std::string&)> Writers;
    };
    const Case cases[] = {
        {"touch", [](const std::string& f) { return std::vector<std::vector<std::string>>{{"touch", f}}; }},
        {"touch -d", [](const std::string& f) {
             return std::vector<std::vector<std::string>>{{"touch", "-d", "2001-02-03 04:05:06", f}};
         }},
        {"mv over the name", [](const std::string& f) {
             return std::vector<std::vector<std::string>>{{"cp", "-p", f, f + ".new"}, {"mv", f + ".new", f}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string take = Sox("take.wav", 8000, 1, 16, 2.0);
        const std::string bytes = zvtest::ReadBytes(take);
        // Made long ago, so that a touch now is a change of its time.
        ASSERT_EQ(RunProcess({"touch", "-d", "2000-01-01", take}).ExitStatus, 0);
        Choose(take);
        Click("File Open");
        for (const std::vector<std::string>& w : c.Writers(take)) ASSERT_EQ(RunProcess(w).ExitStatus, 0);
        Doc().DataChanged = true;
        Script.Clear();
        Script.MsgAnswers = {vbCancel};
        Click("File Save");
        ASSERT_EQ(Script.Shown.size(), 1u) << testing::PrintToString(Script.Messages());
        const ShownDialog& q = Script.Shown[0];
        EXPECT_EQ(q.Title, "Save over a changed file");
        EXPECT_EQ(q.Text, take + "\r\nAnother program changed or touched this file since it was opened or last saved "
                                 "here. Saving over it replaces what it holds now with the sound as it is here.\r\n\r\n"
                                 "Replace the file anyway?\r\n\r\nYes: replace it.\r\nNo: save under another name "
                                 "(Save As).\r\nCancel: save nothing.");
        EXPECT_EQ(zvtest::ReadBytes(take), bytes);
        EXPECT_TRUE(Doc().DataChanged);
        Doc().DataChanged = false;
        Click("File Close");
    }
}

// A save as MP3 that meets the change says so once, titled for MP3; the
// notice names an unsaved document as its window does.
TEST_F(FileSave, AnEncodersSaveThatMeetsAChangeSaysSoOnce) {
    if (!zvtest::HaveProgram("lame")) GTEST_SKIP() << "lame is needed";
    const std::string take = Sox("take.wav", 44100, 2, 16, 10.0);
    OpenAndLose(take);
    Current().FileName = "_new";
    Choose(Home + "/take.mp3");
    Click("File Save As MP3");
    ASSERT_EQ(Script.Messages().size(), 1u) << testing::PrintToString(Script.Messages());
    const auto box = std::find_if(Script.Shown.begin(), Script.Shown.end(), [](const ShownDialog& d) { return d.Kind == "MsgBox"; });
    EXPECT_EQ(box->Title, "Mp3 file write error");
    EXPECT_EQ(Script.Messages()[0].rfind("Nothing was saved.", 0), 0u) << Script.Messages()[0];
    EXPECT_NE(Script.Messages()[0].find("    New: "), std::string::npos) << Script.Messages()[0];
    EXPECT_FALSE(IsRegularFile(Home + "/take.mp3"));
}

// Save Selected writes the confirmed selection in the type its entry names and
// leaves the file's own record alone.
TEST_F(FileSave, SaveSelectedWritesTheSelection) {
    OpenChangedTake();
    ViewInfo& v = Current().View;
    v.SelStart = 1001;
    v.SelEnd = 3000;
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        bool header;
    } cases[] = {
        {"clip.au", 4, "clip.au", true},        {"clip.wav", 4, "clip.wav.au", true},
        {"clip.pcm", 5, "clip.pcm.snd", false}, {"clip.raw", 5, "clip.raw", false},
        {"part", 2, "part.wav", true},          {"part.txt", 1, "part.txt.wav", true},
    };
    Script.MsgAnswers.assign(2, vbNo);   // AU: keep 16 bits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Choose(Home + "/" + c.typed, c.filter);
        Click("File Save Selected");
        const std::string path = Home + "/" + c.written;
        ASSERT_TRUE(IsRegularFile(path));
        if (c.header) EXPECT_EQ(zvtest::SoxInfo("-s", path), "2000");
        else EXPECT_EQ(Size(path), 4000);
    }
    EXPECT_EQ(Script.Requests.back().Title, "Select file name to save selected");
    EXPECT_EQ(LastPartSaveDir, Home);
    EXPECT_EQ(Current().FileName, "take.wav");
    EXPECT_TRUE(Doc().DataChanged);
    EXPECT_EQ(ReadSetting("LastFiles", "1", ""), Home + "/take.wav");
    EXPECT_FALSE(IsRegularFile(Home + "/clip.KvBok"));
}

// Export to Wma writes a WMA file through the encoder program; the file's
// record, changes and recent list stay as they were. Formats the encoder
// cannot take are refused first.
TEST_F(FileSave, ExportToWma) {
    if (!zvtest::HaveProgram("ffmpeg") || !zvtest::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is needed";
    OpenChangedTake(44100, 2, 1.0);
    Choose(Home + "/talk.mp3");
    Click("ExportWma_Mnu");
    const FileDialogRequest& req = Script.Requests.back();
    EXPECT_EQ(req.FileName, Home + "/take.wma");
    EXPECT_TRUE(req.OverwritePrompt);
    const std::string wma = Home + "/talk.mp3.wma";
    EXPECT_EQ(zvtest::FfprobeStream("codec_name", wma), "wmav2");
    EXPECT_EQ(Current().FileName, "take.wav");
    EXPECT_TRUE(Doc().DataChanged);
    EXPECT_EQ(ReadSetting("LastFiles", "1", ""), Home + "/take.wav");

    Choose(Sox("mono48.wav", 48000, 1, 16));
    Click("File Open");
    Script.Clear();
    Script.Requests.clear();
    Click("ExportWma_Mnu");
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0].rfind("Only these formats are supported for exporting to Wma", 0), 0u);
    EXPECT_TRUE(Script.Requests.empty()) << "refused before the dialog";
}

// Export to Wma into a folder where no file can be made says so as Save As
// does, naming the file, before the bit rate is asked or anything encoded,
// and gives the dialog back with the name and folder chosen; a good name then
// exports. Nothing claims that a file is in the way.
TEST_F(FileSave, ExportToWmaIntoAFolderThatTakesNoFileGivesTheDialogBack) {
    if (!zvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
    zvtest::UnwritableFolder ro;
    if (ro.Path().empty()) GTEST_SKIP() << "no folder can be made that this user cannot write";
    OpenChangedTake(44100, 2, 1.0);
    const std::string good = Home + "/good.wma";
    Script.Clear();
    Script.Requests.clear();
    FormsShown.clear();
    Choose(ro.Path() + "/x");   // the route adds ".wma"
    Choose(good);
    Click("ExportWma_Mnu");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Permission denied: " + ro.Path() + "/x.wma"});
    std::vector<std::string> titles;
    for (const ShownDialog& d : Script.Shown)
        if (d.Kind == "MsgBox") titles.push_back(d.Title);
    EXPECT_EQ(titles, std::vector<std::string>{"Wma file write error"});
    ASSERT_EQ(Script.Requests.size(), 2u) << "the dialog given back";
    EXPECT_EQ(Script.Requests[1].FileName, "x");
    EXPECT_EQ(Script.Requests[1].InitDir, ro.Path());
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "WmaParamFrm"), 1) << "asked only for the good name";
    EXPECT_EQ(zvtest::FfprobeStream("codec_name", good), "wmav2");
    EXPECT_EQ(zvtest::FilesIn(ro.Path()), std::vector<std::string>{});
}

// The window that chooses bookmarked parts belongs to the bookmarks, which
// build its entry; the command writes what the window chose. Bookmark names
// become file-name parts only once made valid.
TEST_F(FileSave, SaveBookmarkedParts) {
    EXPECT_TRUE(Commands().Enabled("Save_Bookmark_Mnu"));
    OpenChangedTake();
    Script.Clear();
    Current().Bookmarks.Count = 0;
    SaveBookmarkPartsCommand();
    EXPECT_EQ(Script.Messages(),
              std::vector<std::string>{"No bookmark found\r\nPlease add a few bookmarks before using this command"});
    BookmarkSet& set = Current().Bookmarks;
    set.Items.resize(1);
    set.Items.push_back({"F1", "", PointKind::Range, 101, 600});
    set.Items.push_back({"R/2", "", PointKind::Range, 1001, 1500});
    set.Items.push_back({"//", "", PointKind::Flag, 2000, 2000});
    // Names that clean to one file name, and one longer than a file name may be.
    set.Items.push_back({"dup", "", PointKind::Range, 101, 200});
    set.Items.push_back({"dup", "", PointKind::Range, 201, 400});
    set.Items.push_back({"a/b", "", PointKind::Range, 1, 50});
    set.Items.push_back({"ab", "", PointKind::Range, 51, 100});
    set.Items.push_back({std::string(300, 'x'), "", PointKind::Range, 1, 10});
    set.Count = 8;
    BookmarkPartsChoice choice;
    choice.OkClicked = true;
    choice.BookmarkTicked.assign(9, true);
    choice.BookmarkTicked[0] = false;
    choice.RegionCount = 2;
    choice.RegionTicked = {false, true, true};
    choice.RegionStart = {0, -1, 2};
    choice.RegionEnd = {0, 2, -1};
    choice.FileName = Home + "/parts.txt";
    SetBookmarkPartsWindow([&](int32_t) { return choice; });
    const std::string prefix = Home + "/parts.txt";
    // A file that was there before is asked about: No keeps it.
    zvtest::WriteBytes(prefix + "F1.wav", "older");
    Script.Clear();
    Script.MsgAnswers = {vbNo};
    SaveBookmarkPartsCommand();
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{prefix + "F1.wav\r\nThis file already exists,\r\nDo you wish to overwrite?",
                                                           "9 part files are saved"}));
    EXPECT_EQ(zvtest::ReadBytes(prefix + "F1.wav"), "older");
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "R2.wav"), "500");
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "3.wav"), "1") << "a name of nothing valid: its number";
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "dup.wav"), "100");
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "dup (2).wav"), "200") << "the same name again: numbered";
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "ab.wav"), "50");
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "ab (2).wav"), "50");
    const std::string longest = prefix + std::string(255 - NamePart(prefix).size() - 4, 'x') + ".wav";
    EXPECT_EQ(zvtest::SoxInfo("-s", longest), "10") << "cut to what the file system takes";
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "Start_R2.wav"), "1001");
    EXPECT_EQ(zvtest::SoxInfo("-s", prefix + "R2_End.wav"), std::to_string(Doc().WavWaveINos - 1500 + 1));
    std::vector<std::string> written;
    for (const std::string& f : zvtest::FilesIn(Home))
        if (f.rfind("parts.txt", 0) == 0) written.push_back(f);
    EXPECT_EQ(written.size(), 10u) << "one file a part: " << testing::PrintToString(written);

    // A part whose name is that of an open file gets a number; one file for all
    // over an open file is refused.
    choice.BookmarkTicked.assign(9, false);
    choice.BookmarkTicked[1] = true;
    choice.RegionTicked = {false, false, false};
    set.Items[1].Name = "ke";
    choice.FileName = Home + "/ta.wav";
    Script.Clear();
    SaveBookmarkPartsCommand();
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"One file saved"});
    EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/take (2).wav"), "500");
    EXPECT_EQ(Doc().WavWaveINos, 21000) << "the open file is as it was";
    choice.SaveMode = 1;
    choice.FileName = Current().FilePath;
    Script.Clear();
    SaveBookmarkPartsCommand();
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{Current().FilePath + OpenFileRefusal});
    EXPECT_EQ(zvtest::SoxInfo("-s", Current().FilePath), "20000");
    Current().Bookmarks.Items[1].Name = "F1";   // the records may have moved
    choice.BookmarkTicked.assign(9, true);
    choice.BookmarkTicked[0] = false;
    choice.RegionTicked = {false, true, true};

    // All in one file: the parts after the one silent sample it starts with.
    choice.SaveMode = 1;
    choice.FileName = Home + "/joined.wav";
    const int32_t records = FileRecordsMax, tabs = FileTabCount, shown = CurrentFile;
    Script.Clear();
    SaveBookmarkPartsCommand();
    EXPECT_TRUE(Script.Messages().empty()) << "no count in this mode";
    EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/joined.wav"),
              std::to_string(1 + 500 + 500 + 100 + 200 + 50 + 50 + 10 + 1001 + (Doc().WavWaveINos - 1500 + 1)));
    EXPECT_EQ(CurrentFile, shown);
    EXPECT_EQ(FileTabCount, tabs) << "the joining record is gone again";
    EXPECT_LE(FileRecordsMax, records + 1);
    SetBookmarkPartsWindow({});
}

// A part's name from its bookmark never starts with a dot: a bookmark named
// "../../x" saved with no typed name before it would be a hidden file.
TEST_F(FileSave, BookmarkedPartsAreNeverHiddenFiles) {
    OpenChangedTake();
    BookmarkSet& set = Current().Bookmarks;
    set.Items.resize(1);
    for (const char* name : {"../../x", "...", ".hidden"}) set.Items.push_back({name, "", PointKind::Range, 101, 200});
    set.Count = 3;
    const std::string parts = zvtest::FreshFolder("parts");
    BookmarkPartsChoice choice;
    choice.OkClicked = true;
    choice.BookmarkTicked = {false, true, true, true};
    choice.FileName = parts + "/.wav";
    SetBookmarkPartsWindow([&](int32_t) { return choice; });
    Script.Clear();
    SaveBookmarkPartsCommand();
    SetBookmarkPartsWindow({});
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"3 part files are saved"});
    EXPECT_EQ(zvtest::FilesIn(parts), (std::vector<std::string>{"2.wav", "hidden.wav", "x.wav"}));
}

// Without the MP3 encoder the user is asked to name it; when nothing usable is
// named the save fails and the file stays as it was.
TEST_F(FileSave, AMissingEncoderIsAskedForAndTheFileStaysChanged) {
    OpenChangedTake();
    WriteSetting("Mp3", "ExeName", Home + "/no-such-lame");
    Forms["EncChoseAppFrm"] = [](QDialog* d) { static_cast<EncChoseAppFrm*>(d)->CancelBtn->click(); };
    Script.Clear();
    Click("File Save As MP3");
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "EncChoseAppFrm"), 1);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"File not found\r\n" + Home + "/no-such-lame"});
    EXPECT_FALSE(IsRegularFile(Home + "/take.mp3"));
    EXPECT_EQ(Current().FileName, "take.wav");
    EXPECT_TRUE(Doc().DataChanged);
}

// A save and an export show the main window's progress bar while they write,
// filled on the way, and hide it when they end.
TEST_F(FileSave, SavesAndExportsShowTheProgressBar) {
    struct Watch : QObject {
        std::vector<std::pair<bool, float>> Seen;   // shown or hidden, with the fill at that moment
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
                Seen.push_back({e->type() == QEvent::ShowToParent, ProgressBar->CurrentProgress()});
            return false;
        }
    } watch;
    OpenChangedTake(44100, 2, 30.0);   // some megabytes: written in several steps
    MotherForm->ProgressPicture().installEventFilter(&watch);
    SaveAs("long.wav");
    ASSERT_EQ(watch.Seen.size(), 2u);
    EXPECT_TRUE(watch.Seen[0].first);
    EXPECT_FALSE(watch.Seen[1].first);
    EXPECT_GT(watch.Seen[1].second, 0.5f) << "filled as the samples went out";
    EXPECT_FALSE(ProgressBar->MakeVisible());
    EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/long.wav"), std::to_string(Doc().WavWaveINos));

    if (zvtest::HaveProgram("ffmpeg")) {
        watch.Seen.clear();
        Choose(Home + "/long.wma");
        Click("ExportWma_Mnu");
        ASSERT_FALSE(watch.Seen.empty());
        EXPECT_TRUE(watch.Seen.front().first);
        EXPECT_FALSE(watch.Seen.back().first);
        EXPECT_FALSE(ProgressBar->MakeVisible());
    }
}

// No save writes over a file without asking, and none writes over a file that
// is open here but that file's own Save: Save Selected over the open file
// would drop it to the selection's length.
TEST_F(FileSave, ReplacingIsAskedAndOpenFilesAreLeftAlone) {
    const std::string other = Sox("other.wav", 8000, 1, 16);
    Choose(other);
    Click("File Open");
    OpenChangedTake();
    const std::string take = Current().FilePath;
    const std::string takeBytes = zvtest::ReadBytes(take), otherBytes = zvtest::ReadBytes(other);
    Current().View.SelStart = 1001;
    Current().View.SelEnd = 3000;
    // Over an open file, the current one or another: refused, the dialog comes back.
    Script.Clear();
    const size_t asked = Script.Requests.size();
    Choose(take);
    Choose(other);
    Click("File Save Selected");
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{take + OpenFileRefusal, other + OpenFileRefusal}));
    EXPECT_EQ(Script.Requests.size(), asked + 3) << "the dialog came back each time";
    EXPECT_TRUE(zvtest::ReadBytes(take) == takeBytes);
    EXPECT_TRUE(zvtest::ReadBytes(other) == otherBytes);
    // Over a file that is not open: asked; No brings the dialog back, Yes replaces it.
    const std::string clip = Sox("clip.wav", 8000, 1, 16);
    Script.Clear();
    Choose(clip);
    Choose(clip);
    Script.MsgAnswers = {vbNo, vbYes};
    Click("File Save Selected");
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{ReplaceQuestion(clip), ReplaceQuestion(clip)}));
    EXPECT_EQ(zvtest::SoxInfo("-s", clip), "2000");
    // Save As onto another open file: refused, and the file stays changed under its name.
    Script.Clear();
    Choose(other);
    Click("File Save As");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{other + OpenFileRefusal});
    EXPECT_TRUE(zvtest::ReadBytes(other) == otherBytes);
    EXPECT_TRUE(Doc().DataChanged);
    EXPECT_EQ(Current().FilePath, take);
}

// No save writes over what is not a file, nor opens it to look: a pipe (one
// that no one writes would hold an open for ever), a device, a socket or a
// folder where the save would write is refused with a message naming it (a
// batch names it in its report). The thing stays as it was, nothing is left
// beside it, and the file keeps its name and its changes.
TEST_F(FileSave, NoSaveWritesOverWhatIsNotAFile) {
    using zvtest::NotAFile;
    OpenChangedTake();
    BookmarkSet& set = Current().Bookmarks;
    set.Items.push_back({"R1", "", PointKind::Range, 1001, 1500});
    set.Count = 2;
    const std::string source = Sox("source.wav", 8000, 1, 16);
    BookmarkPartsChoice parts;
    parts.OkClicked = true;
    parts.BookmarkTicked = {false, true, false};
    SetBookmarkPartsWindow([&](int32_t) { return parts; });
    SaveFromWindows();
    auto refused = [](const std::string& t) { return std::vector<std::string>{NotAFileText(t)}; };
    struct Route {
        const char* name;
        std::string target;   // where the save would write
        std::function<void(const std::string& target)> save;
        std::function<std::vector<std::string>(const std::string& target)> said;
    } routes[] = {
        {"Save of a file whose name now names it", Home + "/gone.wav",
         [&](const std::string& t) {
             const std::string take = Current().FilePath;
             Current().FilePath = t;
             Choose(t);   // the dialog a missing file gets: the same name kept
             Click("File Save");
             Current().FilePath = take;
         },
         refused},
        {"Save As", Home + "/target.wav", [&](const std::string& t) { Choose(t), Click("File Save As"); }, refused},
        {"Save As Mp3, beside the file", Home + "/take.mp3", [&](const std::string&) { Click("File Save As MP3"); },
         refused},
        {"Export to Wma", Home + "/target.wma", [&](const std::string& t) { Choose(t), Click("ExportWma_Mnu"); },
         refused},
        {"Save Selected Part", Home + "/target.raw",
         [&](const std::string& t) {
             Current().View.SelStart = 1001;
             Current().View.SelEnd = 3000;
             Choose(t);
             Click("File Save Selected");
         },
         refused},
        {"Save Bookmarked Parts, each to its file", Home + "/partsF1.wav",
         [&](const std::string&) {
             parts.SaveMode = 0;
             parts.FileName = Home + "/parts.wav";
             SaveBookmarkPartsCommand();
         },
         [](const std::string& t) { return std::vector<std::string>{NotAFileText(t), "No file is saved"}; }},
        {"Save Bookmarked Parts, all to one file", Home + "/joined.raw",
         [&](const std::string& t) {
             parts.SaveMode = 1;
             parts.FileName = t;
             SaveBookmarkPartsCommand();
         },
         refused},
        {"Quick Transcript's Save", Home + "/notes.rtf",
         [&](const std::string& t) {
             Current().View.SelStart = 1001;
             Current().View.SelEnd = 1500;
             Click("Select Quick Transcript");
             ASSERT_NE(QuickTranscriptWindow(false), nullptr);
             Choose(t);
             QuickTranscriptWindow(false)->Frame1->SaveScriptBtn->click();
         },
         refused},
        {"Auto Dump's save", Home + "/dump.wav", [&](const std::string& t) { Choose(t), Click("File AutoDump"); },
         refused},
        {"the bookmark manager's Save", Home + "/marks.KvBok",
         [&](const std::string& t) { Choose(t), Click("Bookmark Manage"); }, refused},
        {"a batch's output", Home + "/source_out.wav",
         [&](const std::string&) { RunBatch({source}, "_out", {}); },
         [&](const std::string&) {
             return std::vector<std::string>{"0 of 1 files were processed.\r\n\r\nNot processed:\r\n" + source +
                                             "\r\n    Its output source_out.wav is not a file (a folder, a device, "
                                             "a pipe or a socket)"};
         }},
        // Last: it leaves the copy current.
        {"Copy To New, then Save", Home + "/copy.wav",
         [&](const std::string& t) {
             Current().View.SelStart = 1;
             Current().View.SelEnd = 500;
             Click("Edit Copy to New");
             ASSERT_EQ(Current().FileName, "_new");
             Choose(t);
             Click("File Save");
         },
         refused},
    };
    for (const Route& r : routes) {
        for (NotAFile::Kind k : NotAFile::Kinds()) {
            SCOPED_TRACE(std::string(r.name) + " onto " + NotAFile::Name(k));
            NotAFile thing(k, r.target);
            if (!thing.Made()) {
                EXPECT_NE(::geteuid(), 0u) << "only a device needs privilege";
                continue;
            }
            const std::vector<std::string> before = zvtest::FilesIn(Home);
            Script.Clear();
            r.save(r.target);
            EXPECT_EQ(Script.Messages(), r.said(r.target));
            EXPECT_TRUE(thing.Unchanged());
            EXPECT_EQ(zvtest::FilesIn(Home), before) << "nothing written beside it";
            EXPECT_TRUE(Doc().DataChanged);
            EXPECT_NE(Current().FileName, NamePart(r.target));
        }
    }
    SetBookmarkPartsWindow({});
}

// What is no file is refused before any question, and the save dialog comes
// back in the folder chosen with the name typed, so the user only changes the
// name; a good name then saves. A name typed bare is looked at as typed,
// before the route adds its extension: "null" (a copy of /dev/null) is that
// device, and never becomes a "null.wav" to write.
TEST_F(FileSave, ARefusedTargetGivesTheDialogBack) {
    using zvtest::NotAFile;
    OpenChangedTake(44100, 2, 1.0);   // a format the WMA encoder takes
    SaveFromWindows();
    struct Route {
        const char* name;
        const char* ext;
        std::function<void()> save;
    } routes[] = {
        {"Save As", ".wav", [&] { Click("File Save As"); }},
        {"Export to Wma", ".wma", [&] { Click("ExportWma_Mnu"); }},
        {"Save Selected Part", ".raw",
         [&] {
             Current().View.SelStart = 1001;
             Current().View.SelEnd = 3000;
             Click("File Save Selected");
         }},
        {"Quick Transcript's Save", ".rtf",
         [&] {
             Current().View.SelStart = 1001;
             Current().View.SelEnd = 1500;
             Click("Select Quick Transcript");
             ASSERT_NE(QuickTranscriptWindow(false), nullptr);
             QuickTranscriptWindow(false)->Frame1->SaveScriptBtn->click();
         }},
        {"Auto Dump's save", ".wav", [&] { Click("File AutoDump"); }},
        {"the bookmark manager's Save", ".KvBok", [&] { Click("Bookmark Manage"); }},
    };
    // What is typed: a pipe or a device with the route's extension, or bare.
    struct Typed {
        NotAFile::Kind kind;
        const char* name;   // null: "target" and the route's extension
    } typed[] = {{NotAFile::Kind::QuietPipe, nullptr},
                 {NotAFile::Kind::Device, nullptr},
                 {NotAFile::Kind::Device, "null"},
                 {NotAFile::Kind::QuietPipe, "pipe"}};
    // Not the folder the dialogs start in, so the one given back is seen.
    const std::string there = zvtest::FreshFolder("there");
    int n = 0;
    for (const Route& r : routes) {
        if (std::string(r.ext) == ".wma" && !zvtest::HaveProgram("ffmpeg")) continue;
        for (const Typed& t : typed) {
            const std::string target = there + "/" + (t.name ? t.name : "target" + std::string(r.ext));
            const std::string good = Home + "/good" + std::to_string(++n) + r.ext;
            SCOPED_TRACE(std::string(r.name) + " onto " + NotAFile::Name(t.kind) + " typed as " + NamePart(target));
            NotAFile thing(t.kind, target);
            if (!thing.Made()) {
                EXPECT_NE(::geteuid(), 0u) << "only a device needs privilege";
                continue;
            }
            Script.Clear();
            Script.Requests.clear();
            Choose(target);
            Choose(good);
            r.save();
            EXPECT_EQ(Script.Messages(), std::vector<std::string>{NotAFileText(target)}) << "nothing asked";
            ASSERT_EQ(Script.Requests.size(), 2u) << "the dialog given back";
            EXPECT_EQ(Script.Requests[1].FileName, NamePart(target));
            EXPECT_EQ(Script.Requests[1].InitDir, there);
            EXPECT_TRUE(thing.Unchanged());
            EXPECT_EQ(zvtest::FilesIn(there), std::vector<std::string>{NamePart(target)}) << "nothing made beside it";
            EXPECT_TRUE(IsRegularFile(good)) << "then saved under the good name";
        }
    }
}

// File > Save counts the bookmarks saved only once their file is written: a
// bookmark file that cannot be replaced leaves them to be offered at close.
TEST_F(FileSave, BookmarksCountAsSavedOnlyWhenTheirFileIsWritten) {
    OpenChangedTake();
    Current().Bookmarks.Changed = true;
    const std::string bok = zvtest::WriteBytes(Home + "/take.KvBok", "older bookmarks");
    ::chmod(bok.c_str(), 0444);
    Script.Clear();
    Click("File Save");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Permission denied: " + bok});
    EXPECT_FALSE(Doc().DataChanged) << "the audio was saved";
    EXPECT_TRUE(Current().Bookmarks.Changed) << "the bookmarks were not";
    ::chmod(bok.c_str(), 0644);
    Script.Clear();
    Doc().DataChanged = true;
    Click("File Save");
    EXPECT_TRUE(Script.Messages().empty());
    EXPECT_FALSE(Current().Bookmarks.Changed);
}

// Under a file-size limit a write fails (and a save says "Disk full") instead of
// the limit's signal ending the program: the real program ignores it.
TEST(SaveUnderALimit, TheProgramIgnoresTheFileSizeSignal) {
    const std::string exe = JoinPath(ExecutableFolder(), "Zentavo");
    if (!IsRegularFile(exe)) GTEST_SKIP() << "program not built";
    const std::string home = zvtest::FreshFolder("xfszhome"), tmp = zvtest::FreshFolder("xfsztmp");
    zvtest::WriteBytes(home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
    const pid_t pid = SpawnWithChannel({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "ZENTAVO_HOME=" + home, "TMPDIR=" + tmp,
                                        "ZENTAVO_AUDIO=sim", exe},
                                       -1);
    ASSERT_GT(pid, 0);
    // Once its window is up (its settings written), its signals are set.
    std::string ignored;
    zvtest::WaitUntil([&] {
        std::string status = zvtest::ReadBytes("/proc/" + std::to_string(pid) + "/status");
        const size_t at = status.find("SigIgn:");
        if (at != std::string::npos && zvtest::FilesIn(tmp).size() > 0 && FileLength(home + "/Zentavo.ini") > 40)
            ignored = status.substr(at + 7, status.find('\n', at) - at - 7);
        return !ignored.empty() || WaitChild(pid, 0) != -1;
    });
    ::kill(pid, SIGKILL);
    WaitChild(pid, 5000);
    ASSERT_FALSE(ignored.empty()) << "the program did not start";
    const unsigned long long mask = std::stoull(ignored, nullptr, 16);
    EXPECT_TRUE(mask & (1ull << (SIGXFSZ - 1))) << ignored;
}

// A save over a file whose copy is still under way (on FUSE here) waits for
// the copy with the windows alive: their timers run, and a window shows how
// far the copy has come, until it ends; then the save writes. Its Cancel
// stops the save before anything is written, and the document stays changed.
TEST_F(FileSave, ASaveWaitsForTheCopyWithTheWindowsAlive) {
    const std::string song = Sox("long.wav", 8000, 2, 16, 600.0);   // 19.2 MB
    HeldFilesFileSystemTypeIs([](int) { return FuseMagic; });
    // The copy is held after its first piece until the test lets it go on (a
    // minute at most, against a wait that never lets the test's timer run).
    struct Gate {
        std::atomic<bool> Open{false};
        const std::chrono::steady_clock::time_point Until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        ~Gate() {
            Open = true;
            HeldFilesAfterPiece({});
        }
    } gate;
    HeldFilesAfterPiece([&](int64_t) {
        while (!gate.Open && std::chrono::steady_clock::now() < gate.Until) ::usleep(1000);
    });
    Choose(song);
    Click("File Open");
    ASSERT_EQ(Current().FilePath, song);
    ASSERT_EQ(OrgFiles[Doc().OrgRoFileInUse].Hold->State(), HoldState::Copying);
    const std::string opened = zvtest::ReadBytes(song);
    BlockCarrBuffClass l, r;
    l.ReDimSize(8000);
    r.ReDimSize(8000);
    Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        Script.Clear();
        int ticks = 0;
        double barAt = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* wait = qobject_cast<ProgramWaitFrm*>(w);
                if (!wait || !wait->isVisible() || !wait->DoneBar || !wait->DoneBar->isVisible()) continue;
                barAt = wait->DoneBar->value() / 1000.0;
                EXPECT_EQ(wait->WhatLbl->text().toStdString(),
                          "Copying long.wav into the temporary folder " + TempRoot + " before it is replaced ...");
                if (ticks < 10) continue;
                if (cancel) wait->CancelBtn->click();
                else gate.Open = true;
            }
        });
        watch.start(20);
        Click("File Save");
        watch.stop();
        EXPECT_GE(ticks, 10) << "the timers ran while the copy was waited for";
        EXPECT_GT(barAt, 0.0) << "a bar showed how far the copy had come";
        EXPECT_LT(barAt, 1.0);
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{});
        if (cancel) {
            EXPECT_TRUE(zvtest::ReadBytes(song) == opened) << "nothing was written";
            EXPECT_TRUE(Doc().DataChanged);
        } else {
            EXPECT_FALSE(Doc().DataChanged);
            EXPECT_EQ(zvtest::SoxInfo("-s", song), std::to_string(Doc().WavWaveINos));
            const std::string saved = zvtest::ReadBytes(song);
            // The inserted second of silence, then the sound as it was opened.
            const size_t was = opened.find("data") + 8, now = saved.find("data") + 8 + 8000 * 4;
            EXPECT_TRUE(saved.size() > now && saved.compare(now, std::string::npos, opened, was, std::string::npos) == 0);
        }
    }
}
