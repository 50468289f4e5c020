// Batch processing through the File menu's "Batch Process" entries, on a
// folder of files sox and lame make: the files written are read back by sox,
// ffprobe and lame; a damaged file, a read-only target and names that would
// replace another file of the list are reported and skipped, and nothing else
// in the folder changes. Then the list window, the folder chooser and the
// conversion window on their own.
#include "filecmds/BatchConvFrm.h"
#include "filecmds/BatchFileListFrm.h"
#include "filecmds/BatchProcessMod.h"
#include "filecmds/ChosFldrFrm.h"
#include "dsp/ResampleBuffer.h"
#include "dsp/ui/EntStrchFrm.h"
#include "formats/ui/LoadRawFrm.h"
#include "formats/ui/Mp3ParamFrm.h"
#include "platform/qt/HelpOpener.h"
#include "tests/support/ProgramRun.h"
#include "view/WaveEditor_Frm.h"
#include "platform/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace zv;

namespace {

// A button clicked as a user does: an option button on its round.
void ClickOn(QWidget* w) {
    if (qobject_cast<QRadioButton*>(w)) QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    else QTest::mouseClick(w, Qt::LeftButton);
}

// A list line clicked as a user does, with the keys held.
void ClickLine(QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(index).center());
}

// The line of the chooser's folder list that opens path.
QTreeWidgetItem* FolderLine(const ChosFldrFrm& c, const std::string& path) {
    for (QTreeWidgetItemIterator it(c.FolderLst); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == path) return *it;
    return nullptr;
}

class Batch : public zvtest::ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        In = Home + "/in";
        std::filesystem::create_directories(In);
    }

    // The list window answers with the files "Add" gets from the dialog and
    // the naming choice (an empty suffix: "Same (Overwrite)"), then Continue.
    void ListFiles(const std::vector<std::string>& files, const std::string& suffix) {
        Forms["BatchFileListFrm"] = [this, files, suffix](QDialog* d) {
            auto* f = static_cast<BatchFileListFrm*>(d);
            Script.FileAnswers.push_back({files, 1});
            ClickOn(f->AddFileBtn);
            ClickOn(f->OutNameOpn[suffix.empty() ? 0 : 1]);
            if (!suffix.empty()) f->SufixTxt->setText(Q(suffix));
            ClickOn(f->OkBtn);
        };
    }
    void ConvertTo(int position) {
        Forms["BatchConvFrm"] = [position](QDialog* d) {
            auto* f = static_cast<BatchConvFrm*>(d);
            f->FileTypCmb->setCurrentIndex(position);
            ClickOn(f->OkBtn);
        };
        Click("BatchProcess_FileTypConv_Mnu");
    }

    // The folder's files with their bytes.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> all;
        for (const std::string& f : zvtest::FilesIn(In)) all[f] = zvtest::ReadBytes(In + "/" + f);
        return all;
    }
    std::string Report() const {
        const std::vector<std::string> m = Script.Messages();
        return m.empty() ? std::string() : m.back();
    }
    static int32_t OpenRecords() {
        int32_t open = 0;
        for (int32_t i = 1; i <= FileRecordsMax; ++i) open += !FileRecords[i].IsFree;
        return open;
    }
    std::string Lame(const std::string& name, int rate, int channels) {
        const std::string wav = Sox("in/lame-src.wav", rate, channels, 16);
        EXPECT_EQ(RunProcess({"lame", "--quiet", wav, In + "/" + name}).ExitStatus, 0);
        std::filesystem::remove(wav);
        return In + "/" + name;
    }

    std::string In;
};


} // namespace

// A folder of every kind of file the program opens, converted to wave with a
// suffix: each output lies beside its source with the source's rate, channels
// and length; the damaged file, the ".raw" file and the read-only target are
// listed at the end and nothing else in the folder changes.
TEST_F(Batch, ConvertingAFolderOfEveryKindWritesBesideEachSource) {
    if (!zvtest::HaveProgram("lame")) GTEST_SKIP() << "lame is needed";
    const std::string take = Sox("in/take.wav", 8000, 2, 16, 1.0);
    const std::string low = Sox("in/low.wav", 11025, 1, 8, 0.5);
    const std::string song = Lame("song.mp3", 22050, 2);
    const std::string clip = Sox("in/clip.au", 8000, 1, 16, 0.25);
    std::string ramp;
    for (int i = 0; i < 3000; ++i) ramp += std::string{char(i & 0xff), char((i >> 8) & 0x7f)};
    const std::string voice = zvtest::WriteBytes(In + "/voice.snd", ramp);
    const std::string broken = zvtest::WriteBytes(In + "/broken.wav", "RIFF\x04\x00\x00\x00WAVEjunk");
    const std::string skip = zvtest::WriteBytes(In + "/skip.raw", std::string(400, '\1'));
    const std::string lockedOut = zvtest::WriteBytes(In + "/clip_New.wav", "an older output");
    ::chmod(lockedOut.c_str(), 0444);
    Forms["LoadRawFrm"] = [](QDialog* d) {
        auto* f = static_cast<LoadRawFrm*>(d);
        f->FmtFreqOpn[0]->setChecked(true);   // 11,025 Hz
        f->FmtBitsOpn[2]->setChecked(true);   // 16 bits
        f->FmtChnOpn[1]->setChecked(true);    // mono
        f->OkBtn->click();
    };
    const auto before = Contents();
    Script.MsgAnswers = {vbYes};   // the older output may be replaced
    ListFiles({take, clip, low, song, voice, broken, skip}, "_New");
    ConvertTo(0);
    ASSERT_FALSE(Script.Messages().empty());
    EXPECT_EQ(Script.Messages().front(), "1 file this batch would write already exists:\r\n" + lockedOut +
                                             "\r\n\r\nDo you want to replace it?\r\nNo keeps it and leaves its "
                                             "source out of the batch.\r\nCancel stops the batch before it starts.");

    struct Out {
        const char* name;
        const char* rate;
        const char* channels;
        const char* bits;
        std::string samples;   // empty: the decoder's own count
    } outs[] = {
        {"take_New.wav", "8000", "2", "16", zvtest::SoxInfo("-s", take)},
        {"low_New.wav", "11025", "1", "8", zvtest::SoxInfo("-s", low)},
        {"song_New.wav", "22050", "2", "16", ""},
        {"voice_New.wav", "11025", "1", "16", "3000"},
    };
    for (const Out& o : outs) {
        SCOPED_TRACE(o.name);
        const std::string path = In + "/" + o.name;
        EXPECT_EQ(zvtest::SoxInfo("-t", path), "wav");
        EXPECT_EQ(zvtest::SoxInfo("-r", path), o.rate);
        EXPECT_EQ(zvtest::SoxInfo("-c", path), o.channels);
        EXPECT_EQ(zvtest::SoxInfo("-b", path), o.bits);
        if (!o.samples.empty()) EXPECT_EQ(zvtest::SoxInfo("-s", path), o.samples);
        else EXPECT_GT(std::stoi(zvtest::SoxInfo("-s", path)), 20000);
    }
    // Only the four outputs are new; every other file is as it was.
    auto after = Contents();
    for (const Out& o : outs) EXPECT_EQ(after.erase(o.name), 1u) << o.name;
    EXPECT_EQ(after, before);

    const std::string report = Report();
    EXPECT_NE(report.find("4 of 7 files were processed."), std::string::npos) << report;
    EXPECT_NE(report.find(broken + "\r\n    Could not open this file"), std::string::npos) << report;
    EXPECT_NE(report.find(skip + "\r\n    Could not open this file"), std::string::npos) << report;
    EXPECT_NE(report.find(clip + "\r\n    Could not be saved as " + lockedOut), std::string::npos) << report;
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "LoadRawFrm"), 1) << "the snd file's layout, once";
    // Every record the batch made is closed, the damaged file's too.
    EXPECT_EQ(OpenRecords(), 0);
    EXPECT_EQ(MotherForm->windowTitle().toStdString(), AppTitle);
    EXPECT_FALSE(ProgressBar->MakeVisible());
}

// Every target type, with "Same (Overwrite)": the file takes the type's
// extension in lower case (Take.WAV to wave is Take.wav, another file here),
// and the caption counts the file while it is written.
TEST_F(Batch, EachTargetTypeWithTheSameName) {
    const std::string take = Sox("in/Take.WAV", 8000, 2, 16, 0.5);
    std::string caption;
    Forms["Mp3ParamFrm"] = [&](QDialog* d) {
        caption = MotherForm->windowTitle().toStdString();
        static_cast<Mp3ParamFrm*>(d)->OkBtn->click();
    };
    Script.MsgAnswers.assign(4, vbNo);   // the au file keeps 16 bits
    struct Case {
        int position;
        const char* written;
        const char* soxType;   // null: headerless, or MP3 for ffprobe
    } cases[] = {{2, "Take.au", "au"}, {3, "Take.snd", nullptr}, {1, "Take.mp3", nullptr}, {0, "Take.wav", "wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        if (c.position == 1 && (!zvtest::HaveProgram("lame") || !zvtest::HaveProgram("ffprobe"))) continue;
        ListFiles({take}, "");
        ConvertTo(c.position);
        const std::string out = In + "/" + c.written;
        ASSERT_TRUE(IsRegularFile(out));
        if (c.soxType) {
            EXPECT_EQ(zvtest::SoxInfo("-t", out), c.soxType);
            EXPECT_EQ(zvtest::SoxInfo("-s", out), "4000");
            EXPECT_EQ(zvtest::SoxInfo("-b", out), "16");
        } else if (c.position == 3) {
            EXPECT_EQ(FileLength(out), 4000 * 4) << "samples only";
        } else {
            EXPECT_EQ(zvtest::FfprobeStream("codec_name", out), "mp3");
            EXPECT_EQ(zvtest::FfprobeStream("channels", out), "2");
            EXPECT_EQ(caption, AppTitle + " <Batch Processing file 1/1>");
        }
        EXPECT_TRUE(IsRegularFile(take)) << "the source stays";
    }
    EXPECT_EQ(zvtest::SoxInfo("-r", take), "8000");
    for (const std::string& f : zvtest::FilesIn(In)) EXPECT_NE(f[0], '.') << "no temporary file left: " << f;
    EXPECT_TRUE(Script.Messages().size() <= 1) << "only the au question";
}

// No output replaces a source of the list, an output made before it or a
// file open in the editor: x.wav and x.au converted to au with the same names
// keep x.au's own audio, and z.au, open, stays as it is.
TEST_F(Batch, AnOutputNeverReplacesAnotherListedFile) {
    const std::string wav = Sox("in/x.wav", 8000, 1, 16, 0.5);
    const std::string au = Sox("in/x.au", 22050, 1, 16, 0.5);
    const std::string other = Sox("in/y.wav", 8000, 1, 16, 0.5);
    const std::string otherAu = Sox("in/y.AU", 16000, 1, 16, 0.25);
    const std::string z = Sox("in/z.wav", 8000, 1, 16, 0.5), zAu = Sox("in/z.au", 11025, 1, 16, 0.5);
    Choose(zAu);
    Click("File Open");
    Script.MsgAnswers.assign(4, vbNo);
    ListFiles({wav, au, other, otherAu, z}, "");
    ConvertTo(2);
    EXPECT_EQ(zvtest::SoxInfo("-r", zAu), "11025");
    EXPECT_NE(Report().find(z + "\r\n    Its output z.au is open in this program"), std::string::npos) << Report();
    EXPECT_EQ(zvtest::SoxInfo("-r", au), "22050") << "x.au written from itself";
    // y.AU is another file here, but its output would be y.wav's.
    EXPECT_EQ(zvtest::SoxInfo("-r", In + "/y.au"), "8000");
    EXPECT_EQ(zvtest::SoxInfo("-r", otherAu), "16000");
    const std::string report = Report();
    EXPECT_NE(report.find(wav + "\r\n    Its output x.au would replace another file of this batch"), std::string::npos)
        << report;
    EXPECT_NE(report.find(otherAu + "\r\n    Its output y.au would replace another file of this batch"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("2 of 5 files were processed."), std::string::npos) << report;
}

// Escape stops the batch before the next file; the caption and the bar are
// put back and the report says where it stopped.
TEST_F(Batch, EscapeStopsBeforeTheNextFile) {
    std::vector<std::string> files{zvtest::WriteBytes(In + "/a.snd", std::string(800, '\0'))};
    for (const char* n : {"b.wav", "c.wav"}) files.push_back(Sox(std::string("in/") + n, 8000, 1, 16, 0.2));
    // Escape typed while the first file is read; a click on the menu is dropped.
    Forms["LoadRawFrm"] = [](QDialog* d) {
        QCoreApplication::postEvent(MotherForm, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        static_cast<ModalForm*>(d)->CloseOk();
    };
    ListFiles(files, "_x");
    ConvertTo(0);
    EXPECT_TRUE(IsRegularFile(In + "/a_x.wav"));
    EXPECT_FALSE(IsRegularFile(In + "/b_x.wav"));
    EXPECT_FALSE(IsRegularFile(In + "/c_x.wav"));
    EXPECT_EQ(Report(), "The batch was stopped after file 1 of 3.\r\n1 of 3 files were processed.");
    EXPECT_EQ(MotherForm->windowTitle().toStdString(), AppTitle);
}

// The untouched start-up file makes way as the list window opens, even when
// the user then cancels; a file of the user's own stays.
TEST_F(Batch, TheUntouchedStartupFileMakesWay) {
    ASSERT_EQ(FileRecordsMax, 1);
    Click("BatchProcess_FileTypConv_Mnu");   // the list window is cancelled
    EXPECT_TRUE(FileRecords[1].IsFree);
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "BatchConvFrm"), 0);

    Choose(Sox("mine.wav", 8000, 1, 16, 0.1));
    Click("File Open");
    const int32_t mine = CurrentFile;
    Click("BatchProcess_FileTypConv_Mnu");
    EXPECT_FALSE(FileRecords[mine].IsFree);
    EXPECT_EQ(FileRecords[mine].FileName, "mine.wav");
}

// With no file open the main window's title is the program's alone, however
// the last file went: the list window closing the untouched start-up file
// (then Cancel, or a batch run to its end), or File > Close. A file opened
// after that brings its name back.
TEST_F(Batch, WithNoFileOpenTheTitleIsTheProgramsAlone) {
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.1);
    struct Case {
        const char* How;
        std::function<void()> Close;
    } cases[] = {
        {"the list cancelled", [&] { Click("BatchProcess_FileTypConv_Mnu"); }},
        {"a batch run", [&] {
             ListFiles({a}, "_t");
             ConvertTo(0);
         }},
        {"File Close", [&] { Click("File Close"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        Restart();
        ASSERT_EQ(OpenRecords(), 1);
        ASSERT_EQ(MotherForm->windowTitle().toStdString(), AppTitle + " - [New]");
        c.Close();
        EXPECT_EQ(OpenRecords(), 0);
        EXPECT_EQ(MotherForm->windowTitle().toStdString(), AppTitle);
        Choose(a);
        Click("File Open");
        EXPECT_EQ(MotherForm->windowTitle().toStdString(), AppTitle + " - [a.wav]");
    }
}

// ---- the stretch and equalizer jobs ----------------------------------------------------------------

namespace {
// The 16-bit samples of a file as sox reads them, channels interleaved.
std::vector<int16_t> Samples(const std::string& path, const std::string& scratch) {
    EXPECT_EQ(RunProcess({"sox", "-D", path, "-t", "s16", scratch}).ExitStatus, 0) << path;
    const std::string bytes = zvtest::ReadBytes(scratch);
    std::filesystem::remove(scratch);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}
} // namespace

// Stretching a stereo wave and a mono au with a suffix: each output holds the
// resampling routine's result for its source's channels, a shrunk file keeps
// its length with silence after the audio; the sources stay as they were.
TEST_F(Batch, StretchingWritesTheResampledAudio) {
    const std::string wav = Sox("in/st.wav", 8000, 2, 16, 0.5);
    const std::string au = Sox("in/mono.au", 11025, 1, 16, 0.4);
    const auto before = Contents();
    Script.MsgAnswers.assign(6, vbNo);   // the au file keeps 16 bits
    struct Case {
        double p1, p2;
        const char* suffix;
    } cases[] = {{150, 150, "_long"}, {50, 50, "_short"}, {100, 200, "_ramp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        const BatchSummary res = RunBatch({wav, au}, c.suffix, {.Step = [&](int32_t no, std::string& why) {
                                                              return BatchStretchFile(no, c.p1, c.p2, why);
                                                          }});
        EXPECT_EQ(res.Done, 2);
        struct Out {
            std::string source, out;
            size_t channels;
        } outs[] = {{wav, In + "/st" + c.suffix + ".wav", 2}, {au, In + "/mono" + c.suffix + ".au", 1}};
        for (const Out& o : outs) {
            EXPECT_EQ(zvtest::SoxInfo("-r", o.out), zvtest::SoxInfo("-r", o.source));
            const std::vector<int16_t> in = Samples(o.source, Tmp + "/s.raw"), out = Samples(o.out, Tmp + "/s.raw");
            std::vector<int16_t> channel;
            for (size_t i = 0; i < in.size(); i += o.channels) channel.push_back(in[i]);
            std::vector<int16_t> expected;
            ResampleSamples(channel.data(), int32_t(channel.size()), c.p1, c.p2, -32768, 32767, expected);
            if (expected.size() < channel.size()) expected.resize(channel.size(), 0);
            ASSERT_EQ(out.size(), expected.size() * o.channels) << o.out;
            for (size_t ch = 0; ch < o.channels; ++ch)
                for (size_t i = 0; i < expected.size(); ++i)
                    if (out[i * o.channels + ch] != expected[i]) {
                        ADD_FAILURE() << o.out << " channel " << ch << " differs at " << i;
                        break;
                    }
        }
    }
    auto after = Contents();
    for (const Case& c : cases)
        for (const std::string& n : {std::string("st") + c.suffix + ".wav", std::string("mono") + c.suffix + ".au"})
            EXPECT_EQ(after.erase(n), 1u) << n;
    EXPECT_EQ(after, before);
}

// "Same (Overwrite)" replaces a source only with a complete new file: the
// equalizer with every band removed silences the writable sources, while a
// read-only source keeps its audio, is reported and the batch goes on.
TEST_F(Batch, OverwritingReplacesOnlyWhatCouldBeWritten) {
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.3);
    const std::string locked = Sox("in/locked.wav", 8000, 2, 16, 0.3);
    const std::string c = Sox("in/c.wav", 22050, 2, 16, 0.3);
    ::chmod(locked.c_str(), 0444);
    const std::string lockedBytes = zvtest::ReadBytes(locked);
    LongList levels;
    for (int i = 0; i < 10; ++i) levels.Add(-50);
    const BatchSummary res = RunBatch({a, locked, c}, "", {.Step = [&](int32_t no, std::string& why) {
                                                          return BatchEqualizeFile(0, no, levels, why);
                                                      }, .FailText = "Failed in Equalizing"});
    EXPECT_EQ(res.Done, 2);
    ASSERT_EQ(res.NotDone.size(), 1u);
    EXPECT_EQ(res.NotDone[0].first, locked);
    EXPECT_EQ(zvtest::ReadBytes(locked), lockedBytes);
    for (const std::string& f : {a, c}) {
        const std::vector<int16_t> s = Samples(f, Tmp + "/s.raw");
        EXPECT_EQ(s.size(), f == a ? 2400u : 2u * 6615u) << f;
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; })) << f;
    }
    EXPECT_EQ(zvtest::SoxInfo("-c", c), "2");
    EXPECT_EQ(zvtest::FilesIn(In), (std::vector<std::string>{"a.wav", "c.wav", "locked.wav"}));
    EXPECT_NE(Report().find(locked + "\r\n    Could not be saved as " + locked), std::string::npos) << Report();
}

// Outputs that exist already are asked about once, before any file is
// opened, with their number and names: Yes replaces them, No keeps them and
// leaves their sources out, Cancel does nothing at all. Writing over the
// sources themselves ("Same (Overwrite)") is the user's own choice and is
// not asked about.
TEST_F(Batch, ExistingResultsAreAskedAboutOnceBeforeTheWork) {
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.1), b = Sox("in/b.wav", 8000, 1, 16, 0.1),
                      c = Sox("in/c.wav", 8000, 1, 16, 0.1);
    const std::string aOut = In + "/a_New.wav", bOut = In + "/b_New.wav", cOut = In + "/c_New.wav";
    const std::string question = "2 files this batch would write already exist:\r\n" + aOut + "\r\n" + bOut +
                                 "\r\n\r\nDo you want to replace them?\r\nNo keeps them and leaves their "
                                 "sources out of the batch.\r\nCancel stops the batch before it starts.";
    struct Case {
        int answer;           // 0: no question expected
        const char* suffix;
        int32_t done;
        bool replaced;        // a_New.wav and b_New.wav hold the new audio
        bool cWritten;
    } cases[] = {
        {vbYes, "_New", 3, true, true},
        {vbNo, "_New", 1, false, true},
        {vbCancel, "_New", 0, false, false},
        {0, "", 3, false, false},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.answer);
        zvtest::WriteBytes(aOut, "an older result");
        zvtest::WriteBytes(bOut, "an older result");
        std::filesystem::remove(cOut);
        Script.Clear();
        Script.MsgAnswers = {c0.answer};
        std::vector<size_t> messagesAtStep;
        const BatchSummary res = RunBatch({a, b, c}, c0.suffix, {.Step = [&](int32_t, std::string&) {
                                                                 messagesAtStep.push_back(Script.Messages().size());
                                                                 return true;
                                                             }});
        EXPECT_EQ(res.Done, c0.done);
        const std::vector<std::string> m = Script.Messages();
        if (c0.answer == 0) {
            EXPECT_TRUE(m.empty());
            continue;
        }
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m[0], question);
        EXPECT_EQ(Script.Shown[0].Buttons, vbYesNoCancel + vbQuestion);
        EXPECT_EQ(Script.Shown[0].Title, "Batch Process");
        for (size_t n : messagesAtStep) EXPECT_EQ(n, 1u) << "asked before any file was worked on";
        for (const std::string& out : {aOut, bOut})
            EXPECT_EQ(zvtest::ReadBytes(out) != "an older result", c0.replaced) << out;
        if (c0.replaced) { EXPECT_EQ(zvtest::SoxInfo("-s", aOut), "800"); }
        EXPECT_EQ(IsRegularFile(cOut), c0.cWritten);
        if (c0.answer == vbNo) {
            ASSERT_EQ(m.size(), 2u);
            EXPECT_NE(m[1].find(a + "\r\n    Its output a_New.wav exists and was kept"), std::string::npos) << m[1];
            EXPECT_NE(m[1].find("1 of 3 files were processed."), std::string::npos) << m[1];
        } else {
            EXPECT_EQ(m.size(), 1u) << "nothing to report";
        }
    }
}

// A file that fails (its step, a damaged file, a full disk) is listed in the
// report and closed as it was: no question about saving it, no save dialog,
// no record left behind, its source untouched; the other files are done.
TEST_F(Batch, AFileThatFailsIsReportedAndClosedUnasked) {
    zvtest::SmallDisk disk(256);
    const std::string stepFolder = In + "/step", damagedFolder = In + "/damaged";
    std::filesystem::create_directories(stepFolder);
    std::filesystem::create_directories(damagedFolder);
    const std::string sine = Sox("sine.wav", 8000, 1, 16, 6.0);   // 96 000 bytes of samples
    auto place = [&](const std::string& folder, const char* name) {
        const std::string to = folder + "/" + name;
        std::filesystem::copy_file(sine, to);
        return to;
    };
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string failing, why;
        int32_t done;
    };
    std::vector<Case> cases = {
        {"a step that fails", {place(stepFolder, "a.wav"), place(stepFolder, "b.wav")}, stepFolder + "/b.wav",
         "Failed in Equalizing: refused", 1},
        {"a damaged file",
         {place(damagedFolder, "a.wav"), zvtest::WriteBytes(damagedFolder + "/broken.wav", "RIFF\x04\x00\x00\x00WAVEjunk")},
         damagedFolder + "/broken.wav", "Could not open this file", 1},
    };
    if (!disk.Path().empty())
        cases.push_back({"a full disk", {place(disk.Path(), "a.wav"), place(disk.Path(), "b.wav")}, disk.Path() + "/b.wav",
                         "Could not be saved as " + disk.Path() + "/b_New.wav", 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> sources;
        for (const std::string& f : c.files) sources[f] = zvtest::ReadBytes(f);
        Script.Clear();
        Script.Requests.clear();
        const BatchSummary res = RunBatch(c.files, "_New", {.Step = [&](int32_t no, std::string& why) {
                                                              if (FileRecords[no].FilePath != stepFolder + "/b.wav") return true;
                                                              why = "refused";
                                                              return false;
                                                          }, .FailText = "Failed in Equalizing"});
        EXPECT_EQ(res.Done, c.done);
        ASSERT_FALSE(res.NotDone.empty());
        EXPECT_EQ(res.NotDone.back(), std::make_pair(c.failing, c.why));
        for (const std::string& m : Script.Messages()) EXPECT_EQ(m.find("is changed"), std::string::npos) << m;
        EXPECT_TRUE(Script.Requests.empty()) << "no save dialog";
        EXPECT_EQ(OpenRecords(), 1) << "only the file open before the batch";
        for (const auto& [f, bytes] : sources) EXPECT_EQ(zvtest::ReadBytes(f), bytes) << f;
        const std::string report = Report();
        EXPECT_NE(report.find(c.failing + "\r\n    " + c.why), std::string::npos) << report;
        EXPECT_NE(report.find(std::to_string(c.done) + " of 2 files were processed."), std::string::npos) << report;
    }
}

// An output name longer than the file system takes loses the end of the
// source's name, never half a character, and keeps the suffix and the
// extension; the file is written.
TEST_F(Batch, ALongOutputNameIsCutToWhatTheDiskTakes) {
    const std::string stem = std::string(245, 'a') + "\xC3\xA4\xC3\xA4";   // 249 bytes ending in two "ä"
    const std::string source = In + "/" + stem + ".wav";
    std::filesystem::copy_file(Sox("long.wav", 8000, 1, 16, 0.1), source);
    Script.Clear();
    const BatchSummary res = RunBatch({source}, "_New1", {});
    EXPECT_EQ(res.Done, 1);
    const std::string out = In + "/" + std::string(245, 'a') + "_New1.wav";
    EXPECT_EQ(zvtest::SoxInfo("-s", out), "800");
    EXPECT_TRUE(Script.Messages().empty());
    EXPECT_TRUE(Script.Requests.empty());
}

// Between files the batch draws no file: every step finds the editor's
// picture hidden or as it was before the batch, and each file is current
// while it is worked on. Once the batch ends, the file open before it is
// current and drawn again.
TEST_F(Batch, NoFileIsDrawnBeforeTheBatchEnds) {
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.3);
    const std::string b = Sox("in/b.wav", 8000, 2, 16, 0.3);
    const std::string c = Sox("in/c.wav", 8000, 1, 16, 0.3);
    PictureBox& pic = *WaveEditorForm->Wave_Pic[1];
    const QImage before = pic.Image().copy();
    std::vector<bool> untouched;
    int32_t failed = 0;
    const BatchSummary res = RunBatch({a, b, c}, "_x", {.Step = [&](int32_t no, std::string& why) {
                                          untouched.push_back((!pic.isVisible() || pic.Image() == before) && CurrentFile == no);
                                          if (FileRecords[no].FileName != "c.wav") return true;
                                          failed = no;
                                          why = "refused";
                                          return false;
                                      }});
    EXPECT_EQ(res.Done, 2);
    EXPECT_EQ(untouched, (std::vector<bool>{true, true, true}));
    ASSERT_GT(failed, 0);
    EXPECT_TRUE(FileRecords[failed].IsFree) << "the failed file is closed";
    EXPECT_EQ(CurrentFile, 1);
    EXPECT_TRUE(FileRecords[1].WavBox->ThisMonkVisible);
    EXPECT_TRUE(pic.isVisible());
}

// File > Batch Process > Stretch / Shrink: the stretch window comes with 150
// in both boxes and without "Move the following audio"; 100 is refused with
// "Invalid Entry" and the window shown again as the user left it; a Cancel
// there opens no file.
TEST_F(Batch, TheStretchEntryAsksOnceForAllFiles) {
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.25), b = Sox("in/b.wav", 8000, 2, 16, 0.25);
    std::vector<std::string> seen;
    Forms["EntStrchFrm"] = [&](QDialog* d) {
        auto* w = static_cast<EntStrchFrm*>(d);
        QLineEdit* f = w->EnterValTxt[1];
        QLineEdit* end = w->EnterValTxt[2];
        QCheckBox* move = w->MoveAudioChk;
        seen.push_back(d->windowTitle().toStdString() + "|" + f->text().toStdString() + "|" +
                       end->text().toStdString() + "|" + (end->isEnabled() ? "on" : "off") + "|" +
                       (move->isVisible() ? "move" : ""));
        f->selectAll();
        QTest::keyClicks(f, seen.size() == 1 ? "100" : "200");
        static_cast<ModalForm*>(d)->CloseOk();
    };
    ListFiles({a, b}, "_s");
    Click("BatchProcess_Stretch_Mnu");
    EXPECT_EQ(seen, (std::vector<std::string>{"Enter Percentage to Stretch/Shrink|150|150|off|",
                                              "Enter Percentage to Stretch/Shrink|100|100|off|"}));
    EXPECT_EQ(Script.Messages().front(), "Invalid Entry");
    // Twice as long (the routine's own count is checked with its output above).
    for (const char* out : {"/a_s.wav", "/b_s.wav"}) EXPECT_NEAR(std::stoi(zvtest::SoxInfo("-s", In + out)), 4000, 2);

    Forms["EntStrchFrm"] = [](QDialog* d) { static_cast<ModalForm*>(d)->CloseCancel(); };
    FormsShown.clear();
    Click("BatchProcess_Stretch_Mnu");
    EXPECT_EQ(FormsShown, (std::vector<std::string>{"BatchFileListFrm", "EntStrchFrm"}));
    EXPECT_EQ(zvtest::FilesIn(In), (std::vector<std::string>{"a.wav", "a_s.wav", "b.wav", "b_s.wav"}));
}

// The equalizer entries ask the band levels once, without the preview; a
// Cancel there opens no file.
TEST_F(Batch, TheEqualizerEntriesAskOnceForAllFiles) {
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.25);
    for (int k = 0; k <= 1; ++k) {
        SCOPED_TRACE(k);
        std::string title;
        bool preview = true;
        Forms["EqlizFrm"] = [&](QDialog* d) {
            title = d->windowTitle().toStdString();
            preview = d->findChild<QPushButton*>("PreviewBtn")->isVisible();
            d->findChild<QPushButton*>("OkBtn")->click();
        };
        ListFiles({a}, k == 0 ? "_eq" : "_bp");
        Click(k == 0 ? "BatchProcess_Equalize_Mnu0" : "BatchProcess_Equalize_Mnu1");
        EXPECT_FALSE(preview);
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(zvtest::SoxInfo("-s", In + (k == 0 ? "/a_eq.wav" : "/a_bp.wav")), "2000");
    }
    Forms["EqlizFrm"] = [](QDialog* d) { static_cast<ModalForm*>(d)->CloseCancel(); };
    ListFiles({a}, "_none");
    Click("BatchProcess_Equalize_Mnu0");
    EXPECT_FALSE(IsRegularFile(In + "/a_none.wav"));
}

TEST(BatchStretchValues, Range) {
    struct Case {
        double p1, p2;
        bool accepted;
    } cases[] = {{150, 150, true}, {100, 100, false}, {100, 120, true}, {9.5, 9.5, false}, {1001, 1001, false},
                 {10, 1000, true},  {0, 0, false},     {1000, 10, true}, {150, 5, false}};
    for (const Case& c : cases) EXPECT_EQ(StretchValuesAccepted(c.p1, c.p2), c.accepted) << c.p1 << " " << c.p2;
}

// ---- the list window ----------------------------------------------------------------------------

TEST_F(Batch, TheListWindowCollectsEachFileOnce) {
    std::vector<std::string> f;
    for (const char* n : {"a.wav", "b.wav", "c.wav", "d.wav", "A.WAV"}) f.push_back(Sox(std::string("in/") + n, 8000, 1, 16, 0.1));
    BatchListMemory memory;
    std::vector<std::string> listed;
    {
        BatchFileListFrm w(memory);
        w.show();
        auto lines = [&] {
            std::vector<std::string> all;
            for (int i = 0; i < w.FileListLstView->topLevelItemCount(); ++i)
                all.push_back(w.FileListLstView->topLevelItem(i)->text(0).toStdString());
            return all;
        };
        Script.FileAnswers.push_back({{f[0], f[1]}, 2});
        ClickOn(w.AddFileBtn);
        EXPECT_EQ(Script.Requests.back().Title, "Select multiple audio files to open for batch processing");
        EXPECT_TRUE(Script.Requests.back().MultiSelect);
        // The same files by other paths, and a name in other letters (another file here).
        Script.FileAnswers.push_back({{In + "/../in/a.wav", f[2], f[3], f[1], f[4]}, 1});
        ClickOn(w.AddFileBtn);
        EXPECT_EQ(Script.Requests.back().InitDir, In) << "where the files came from";
        EXPECT_EQ(Script.Requests.back().FilterIndex, 2) << "the entry left chosen";
        EXPECT_EQ(lines(), (std::vector<std::string>{f[0], f[1], f[2], f[3], f[4]}));
        // Removing lines 2 and 4 keeps the others in their order.
        ClickLine(w.FileListLstView, w.FileListLstView->model()->index(1, 0));
        ClickLine(w.FileListLstView, w.FileListLstView->model()->index(3, 0), Qt::ControlModifier);
        ClickOn(w.RemoveFileBtn);
        EXPECT_EQ(lines(), (std::vector<std::string>{f[0], f[2], f[4]}));
        ClickOn(w.RemoveAllFileBtn);
        EXPECT_TRUE(lines().empty());
        Script.Clear();
        ClickOn(w.OkBtn);
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{"No file selected for batch processing!"});
        EXPECT_TRUE(w.isVisible());
        // The suffix box never holds what a name cannot, and is never blank.
        QTest::keyClicks(w.SufixTxt, "/a*b");
        EXPECT_EQ(w.SufixTxt->text(), "_Newab");
        w.SufixTxt->selectAll();
        QTest::keyClick(w.SufixTxt, Qt::Key_Backspace);
        EXPECT_EQ(w.SufixTxt->text(), "_New");
        QTest::keyClicks(w.SufixTxt, " 2");
        ClickOn(w.OutNameOpn[0]);
        EXPECT_FALSE(w.SufixTxt->isEnabled());
        EXPECT_EQ(w.SufixTxt->text(), "_New 2");
    }
    EXPECT_EQ(ReadSetting("Batch", "UseSufix", ""), "0");
    EXPECT_EQ(ReadSetting("Batch", "SufixText", ""), "_New 2");
    // A stored suffix of forbidden characters only comes back as "_New".
    WriteSetting("Batch", "SufixText", "/:*?");
    WriteSetting("Batch", "UseSufix", "1");
    BatchFileListFrm again(memory);
    EXPECT_EQ(again.SufixTxt->text(), "_New");
    EXPECT_TRUE(again.OutNameOpn[1]->isChecked());
    EXPECT_TRUE(again.SufixTxt->isEnabled());
}

// "Add Folder": the chooser opens where the last files came from with every
// audio file selected; Ctrl-click leaves one out, a file type narrows the
// list, and a folder clicked opens.
TEST_F(Batch, TheFolderChooserSelectsAFoldersFiles) {
    for (const char* n : {"a.wav", "b.WAV", "c.au", "e.wav"}) Sox(std::string("in/") + n, 8000, 1, 16, 0.1);
    Lame("d.mp3", 8000, 1);
    zvtest::WriteBytes(In + "/notes.txt", "x");
    zvtest::WriteBytes(In + "/.hidden.wav", "x");
    std::filesystem::create_directories(In + "/sub");
    std::filesystem::create_directories(Home + "/empty");
    BatchListMemory memory;
    BatchFileListFrm w(memory);
    Script.FileAnswers.push_back({{In + "/a.wav"}, 1});
    ClickOn(w.AddFileBtn);
    std::string label, hint;
    Forms["ChosFldrFrm"] = [&](QDialog* d) {
        auto* c = static_cast<ChosFldrFrm*>(d);
        EXPECT_EQ(c->windowTitle(), " Choose a folder that contains audio files (*.wav)");
        EXPECT_EQ(c->FolderPath(), In);
        EXPECT_EQ(c->SelTxt->text().toStdString(), In);
        label = c->FilesLbl->text().toStdString();
        ClickLine(c->FileLst, c->FileLst->model()->index(1, 0), Qt::ControlModifier);
        ClickOn(c->OkBtn);
    };
    ClickOn(w.AddFolderBtn);
    EXPECT_EQ(label, "5 files selected");
    ASSERT_EQ(w.BatchFileNos(), 4);
    EXPECT_EQ(w.GetThisFileName(2), In + "/c.au") << "b.WAV left out, the list's order kept";
    EXPECT_EQ(w.GetThisFileName(4), In + "/e.wav");

    ChosFldrFrm& c = memory.Chooser();
    c.show();
    c.FileTypeCmb->setCurrentIndex(2);
    EXPECT_EQ(c.FileLst->count(), 1);
    EXPECT_EQ(c.FilesLbl->text(), "1 files selected");
    c.FileTypeCmb->setCurrentIndex(1);
    EXPECT_EQ(c.SelectedFiles(), (std::vector<std::string>{"a.wav", "b.WAV", "e.wav"}));
    ASSERT_TRUE(FolderLine(c, In + "/sub"));
    ClickLine(c.FolderLst, c.FolderLst->indexFromItem(FolderLine(c, In + "/sub")));
    EXPECT_EQ(c.FolderPath(), In + "/sub");
    EXPECT_EQ(c.FilesLbl->text(), "No files selected");
    // The folders above are in the list too: one click goes back.
    ASSERT_TRUE(FolderLine(c, In));
    ClickLine(c.FolderLst, c.FolderLst->indexFromItem(FolderLine(c, In)));
    EXPECT_EQ(c.FolderPath(), In);
    // A chooser cancelled adds nothing.
    Forms["ChosFldrFrm"] = [](QDialog* d) { static_cast<ModalForm*>(d)->CloseCancel(); };
    ClickOn(w.RemoveAllFileBtn);
    ClickOn(w.AddFolderBtn);
    EXPECT_EQ(w.BatchFileNos(), 0);
}

// A folder typed into "Folder Chosen" opens with Enter, or with OK, so its
// files are listed and selected before OK takes them; a relative name is
// taken inside the folder shown, and a name of no folder is refused with the
// folder shown kept.
TEST_F(Batch, AFolderTypedIntoTheChooserOpens) {
    for (const char* n : {"a.wav", "b.wav", "c.au"}) Sox(std::string("in/") + n, 8000, 1, 16, 0.1);
    std::filesystem::create_directories(Home + "/other");
    const std::string x = Sox("other/x.wav", 8000, 1, 16, 0.1), y = Sox("other/y.au", 8000, 1, 16, 0.1);
    BatchListMemory memory;
    BatchFileListFrm w(memory);
    Script.FileAnswers.push_back({{In + "/a.wav"}, 1});
    ClickOn(w.AddFileBtn);   // the chooser starts in In
    ClickOn(w.RemoveAllFileBtn);
    struct Case {
        std::string typed;
        bool enter;   // else OK
        std::string shown, label, message;
    } cases[] = {
        {Home + "/other", true, Home + "/other", "2 files selected", ""},
        {"../in/", false, In, "3 files selected", ""},
        {"nowhere", true, In, "3 files selected", "\"nowhere\"\r\nis not a folder that can be opened."},
        {Home + "/other", false, Home + "/other", "2 files selected", ""},
    };
    Forms["ChosFldrFrm"] = [&](QDialog* d) {
        auto* c = static_cast<ChosFldrFrm*>(d);
        EXPECT_EQ(c->FolderPath(), In);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.typed);
            c->SelTxt->selectAll();
            QTest::keyClicks(c->SelTxt, Q(k.typed));
            Script.Clear();
            if (k.enter) QTest::keyClick(c->SelTxt, Qt::Key_Return);
            else ClickOn(c->OkBtn);
            EXPECT_FALSE(c->OkClicked) << "still choosing";
            EXPECT_EQ(c->FolderPath(), k.shown);
            EXPECT_EQ(c->FilesLbl->text().toStdString(), k.label);
            EXPECT_EQ(Script.Messages(), k.message.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{k.message});
        }
        ClickOn(c->OkBtn);   // the folder shown: its files are taken
    };
    ClickOn(w.AddFolderBtn);
    ASSERT_EQ(w.BatchFileNos(), 2);
    EXPECT_EQ(w.GetThisFileName(1), x);
    EXPECT_EQ(w.GetThisFileName(2), y);
}

// ---- the conversion window ----------------------------------------------------------------------

TEST_F(Batch, TheConversionWindowRemembersTheType) {
    struct Case {
        const char* stored;
        int shown;
    } cases[] = {{"7", 0}, {"-1", 0}, {"2.5", 2}, {"3", 3}, {"x", 0}};
    for (const Case& c : cases) {
        WriteSetting("Batch", "ConvFileType", c.stored);
        BatchConvFrm f;
        EXPECT_EQ(f.FileTypCmb->currentIndex(), c.shown) << c.stored;
    }
    BatchConvFrm f;
    f.ShowSourceType({"/a/x.wav", "/b/Y.WAV"});
    EXPECT_EQ(f.FileTypFromLbl->text(), "wav");
    f.ShowSourceType({"/a/x.wav", "/b/y.mp3"});
    EXPECT_EQ(f.FileTypFromLbl->text(), "Various");

    // Cancel keeps the window with the user's choice for the next conversion;
    // Ok stores it.
    const std::string a = Sox("in/a.wav", 8000, 1, 16, 0.1);
    std::vector<int> offered;
    Forms["BatchConvFrm"] = [&](QDialog* d) {
        auto* w = static_cast<BatchConvFrm*>(d);
        offered.push_back(w->FileTypCmb->currentIndex());
        EXPECT_EQ(w->FileTypFromLbl->text(), "wav");
        w->FileTypCmb->setCurrentIndex(3);
        ClickOn(w->CancelBtn);
        EXPECT_TRUE(w->ExtName.empty());
    };
    ListFiles({a}, "_n");
    Click("BatchProcess_FileTypConv_Mnu");
    Click("BatchProcess_FileTypConv_Mnu");
    EXPECT_EQ(offered, (std::vector<int>{0, 3}));
    EXPECT_EQ(ReadSetting("Batch", "ConvFileType", ""), "x") << "not written by a Cancel";
    EXPECT_EQ(zvtest::FilesIn(In), std::vector<std::string>{"a.wav"});
    ConvertTo(2);
    EXPECT_EQ(ReadSetting("Batch", "ConvFileType", ""), "2");
    EXPECT_TRUE(IsRegularFile(In + "/a_n.au"));
}

// Each window's Help opens a page of its own.
TEST_F(Batch, HelpPages) {
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    BatchListMemory memory;
    BatchFileListFrm list(memory);
    ClickOn(list.HelpBtn);
    BatchConvFrm conv;
    ClickOn(conv.HelpBtn);
    SetUrlOpener({});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/help/300.html"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("/help/310.html"), std::string::npos) << opened[1];
    for (const char* page : {"300.html", "310.html"})
        EXPECT_TRUE(IsRegularFile(ExecutableFolder() + "/help/" + page)) << page;
}

// The output names: the extension first, then the suffix before the last
// dot; past 255 bytes the source's name gives way first, then the suffix, and
// the extension stays.
TEST(BatchNames, OutputNames) {
    const std::string a251(251, 'a'), s300(300, 's');
    struct Case {
        std::string listed, ext, suffix, out;
    } cases[] = {
        {"/d/take.wav", "", "_New", "/d/take_New.wav"},
        {"/d/a.b.wav", "", "_New", "/d/a.b_New.wav"},
        {"/d/Take.WAV", "mp3", "_New", "/d/Take_New.mp3"},
        {"/d/noext", "au", "", "/d/noext.au"},
        {"/d.v2/take", "", " 2", "/d.v2/take 2"},
        {"/d/x.wav", "wav", "", "/d/x.wav"},
        {"/d/" + a251 + ".wav", "", "_New", "/d/" + std::string(247, 'a') + "_New.wav"},
        {"/d/" + a251 + ".wav", "au", "", "/d/" + a251 + ".au"},
        {"/d/x.wav", "", s300, "/d/" + std::string(251, 's') + ".wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchOutputPath(c.listed, c.ext, c.suffix), c.out) << c.listed;
}
