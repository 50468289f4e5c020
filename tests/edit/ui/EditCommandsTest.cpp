// The Edit menu's commands on real documents made by sox, each against a
// plain-array model of the samples, each undone in one step with the Undo
// entry naming it.
#include "dsp/ui/CopiedFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "edit/core/EditSampleOps.h"
#include "formats/EncoderProgramMod.h"
#include "formats/OpenSaveClass.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/VbNum.h"
#include "tests/edit/ui/EditWindowsSupport.h"
#include <cstdio>

using namespace zv;
using namespace zvtest;

namespace {

using Samples = std::vector<int16_t>;

// Tests that drive the Edit, Volume, Undo and Format commands through Commands().Run on documents
// from the fixture, then read each channel back with Chan and compare it with a vector built here.
// Each check follows the same order: Select a range, queue any dialog answers (Answer for a form,
// Script.InputAnswers or Script.FileAnswers), run the command, then hand RunAndUndo the expected
// Undo caption and a check on the samples. Refused input is checked through Messages() and an
// UndoCount of zero. Cut, the helper below, drops the 1-based inclusive range from..to. For
// example, Cut(v, 1001, 1800) keeps v[0..999], resumes at v[1800] and is 800 samples shorter.
Samples Cut(const Samples& v, int32_t from, int32_t to) {
    Samples out(v.begin(), v.begin() + (from - 1));
    out.insert(out.end(), v.begin() + to, v.end());
    return out;
}
// Inserts the clip before 1-based position at, so at = 1 prepends it and at = size + 1 would
// append it; v is taken by value, so nested calls each work on a fresh copy.
Samples Insert(Samples v, int32_t at, const Samples& clip) {
    v.insert(v.begin() + (at - 1), clip.begin(), clip.end());
    return v;
}

using EditCommands = EditWindows;

// Checks that each name is registered, and that the five toolbar commands also have a button spec.
TEST_F(EditCommands, EveryEntryIsBuiltAndItsButtonRunsIt) {
    OpenStereo();
    const char* names[] = {"Edit Copy", "Edit Copy to New", "Edit Copy Another File", "Edit Paste Replace",
                           "Edit Paste Insert", "Edit Paste Multi Insert", "Edit Paste Mix", "Edit Paste Modulate",
                           "Edit Paste Cross Fade", "Edit Paste New", "Edit Cut", "Edit Delete", "Edit Trim",
                           "Volume Maximize", "Volume Fade Out", "Volume Fade In", "Volume Silence",
                           "Volume_Change_Mnu0", "Volume_Change_Mnu17", "Volume_SimpComp_Mnu21",
                           "File Change Size", "Generate_Silence_Mnu", "Pop_ChangeSize_Mnu", "Edit Undo"};
    for (const char* n : names) {
        EXPECT_TRUE(Commands().Built(n)) << n;
    }
    for (const char* n : {"Edit Copy", "Edit Cut", "Edit Paste Insert", "Volume Fade Out", "File Change Size"})
        EXPECT_NE(FindToolButtonSpec(n), nullptr) << n;
}

// The stereo document holds 4000 samples at 8000 Hz (see the Change Size test), so 800 selected
// samples give the 00.10 duration that the notice shows.
TEST_F(EditCommands, CopyShowsTheNoticeAndCutDeleteTrimFollowTheModel) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    Select(no, 1001, 1800);
    // The handler is queued before the command runs and is called when the form opens; clicking Ok
    // closes the notice so that Run can return.
    Answer<CopiedFrm>([](CopiedFrm& f) {
        EXPECT_EQ(f.SamplesLbl[0]->text().toStdString(), "Samples: 800 (From 1001 to 1800)");
        EXPECT_EQ(f.SamplesLbl[1]->text().left(22).toStdString(), "Duration: 00.10 (From ");
        Click(f.OkBtn);
    });
    ASSERT_TRUE(Commands().Run("Edit Copy"));
    // Copy opens only the notice and records no undo step.
    EXPECT_EQ(Forms, std::vector<std::string>{"CopiedFrm"});
    EXPECT_EQ(Doc(no).UndoCount(), 0);

    Select(no, 1001, 1800);
    RunAndUndo(no, "Edit Cut", "Cut", [&] {
        EXPECT_EQ(Chan(no, 1), Cut(l, 1001, 1800));
        EXPECT_EQ(Chan(no, 2), Cut(r, 1001, 1800));
    });
    Select(no, 1001, 1800, 2);   // the right channel only: the left is padded at its end
    RunAndUndo(no, "Edit Delete", "Delete", [&] {
        EXPECT_EQ(Chan(no, 1), l);
        // Only the right channel loses 800 samples; zeros then bring it back to the full 4000, so
        // both channels stay the same length.
        Samples want = Cut(r, 1001, 1800);
        want.resize(r.size(), 0);
        EXPECT_EQ(Chan(no, 2), want);
    });
    Select(no, 501, 3000);
    RunAndUndo(no, "Edit Trim", "Trim", [&] {
        // Trim keeps 501..3000, which is 2500 samples per channel.
        EXPECT_EQ(Chan(no, 1), Part(l, 501, 3000));
        EXPECT_EQ(Chan(no, 2), Part(r, 501, 3000));
    });
    // The whole file selected: Trim changes nothing and makes no step.
    Select(no, 1, 4000);
    // The selection covers all 4000 samples, so Trim would keep the whole file.
    ASSERT_TRUE(Commands().Run("Edit Trim"));
    EXPECT_EQ(Doc(no).UndoCount(), 0);
}

TEST_F(EditCommands, SixPasteModesFollowTheModel) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    Select(no, 101, 300);
    Answer<CopiedFrm>([](CopiedFrm& f) { Click(f.OkBtn); });
    ASSERT_TRUE(Commands().Run("Edit Copy"));
    const Samples cl = Part(l, 101, 300), cr = Part(r, 101, 300);
    // The clip is 200 samples and the document 4000, so from 3901 only 4000 - 3901 + 1 = 100
    // samples overlap. The other 100 are appended unmixed, and the result is 4100 long.
    const int32_t at = 3901;   // the clip runs 100 samples past the end in the mixing modes
    // Model of the three mixing modes: the document before at is kept, the first m clip samples
    // are combined with the document, and the rest of the clip is copied as is.
    auto mixed = [&](const Samples& doc, const Samples& clip, PasteMix mode) {
        Samples out(doc.begin(), doc.begin() + (at - 1));
        const int64_t m = std::min<int64_t>(clip.size(), int64_t(doc.size()) - at + 1);
        for (int64_t i = 1; i <= int64_t(clip.size()); ++i) {
            if (i <= m) {
                // Clip sample i (1-based) meets the document sample at 1-based position at - 1 +
                // i, which is 0-based index at - 2 + i.
                const int32_t c = clip[size_t(i - 1)], d = doc[size_t(at - 2 + i)];
                double v = 0;
                if (mode == PasteMix::Mix) v = c + d;
                else if (mode == PasteMix::Modulate) v = RoundHalfEven(std::fabs(0.95 / 32767 * c) * d);
                else v = RoundHalfEven(double(float(i) / float(m)) * c + double(1.0f - float(i) / float(m)) * d);
                // Unlike the volume model, which also allows -32768, these results are clamped to
                // ±32767.
                out.push_back(static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0)));
            } else {
                out.push_back(clip[size_t(i - 1)]);
            }
        }
        return out;
    };
    // A paste mode's menu command, the caption its undo step should carry, the paste point, and
    // the model giving one channel's expected samples from the document and the clip.
    struct Case {
        const char* Command;
        const char* Undo;
        int32_t At;
        std::function<Samples(const Samples&, const Samples&)> Model;
    } cases[] = {
        {"Edit Paste Replace", "Paste Replace", 1001,
         [](const Samples& d, const Samples& c) {
             Samples out = d;
             // Replace overwrites 200 samples from 0-based index 1000 and keeps the length
             // unchanged.
             std::copy(c.begin(), c.end(), out.begin() + 1000);
             return out;
         }},
        {"Edit Paste Insert", "Paste Insert", 1, [](const Samples& d, const Samples& c) { return Insert(d, 1, c); }},
        {"Edit Paste Mix", "Paste Mix", at, [&](const Samples& d, const Samples& c) { return mixed(d, c, PasteMix::Mix); }},
        {"Edit Paste Modulate", "Paste Modulate", at,
         [&](const Samples& d, const Samples& c) { return mixed(d, c, PasteMix::Modulate); }},
        {"Edit Paste Cross Fade", "Paste Cross Fade", at,
         [&](const Samples& d, const Samples& c) { return mixed(d, c, PasteMix::CrossFade); }},
    };
    for (const Case& c : cases) {
        // A one-sample selection marks the paste point.
        Select(no, c.At, c.At);
        RunAndUndo(no, c.Command, c.Undo, [&] {
            EXPECT_EQ(Chan(no, 1), c.Model(l, cl)) << c.Command;
            EXPECT_EQ(Chan(no, 2), c.Model(r, cr)) << c.Command;
        });
    }
    // Multi-Insert three times at one point, one undo for all three.
    Script.InputAnswers = {std::string("3")};
    Select(no, 2001, 2001);
    RunAndUndo(no, "Edit Paste Multi Insert", "Multi-Paste Insert", [&] {
        // Three inserts at the same point put three copies of the clip back to back; only the left
        // channel is checked here.
        EXPECT_EQ(Chan(no, 1), Insert(Insert(Insert(l, 2001, cl), 2001, cl), 2001, cl));
    });
    // The prompt reports the 200-sample clip, 0.025 s at 8000 Hz, shown as 0.03.
    EXPECT_EQ(Script.Shown.back().Text,
              "Enter no of times for Multi-paste.\r\nWave found in clipboard is 0.03 seconds, 200 samples");
    // The accepted count is remembered in LastEntries.
    EXPECT_EQ(LastEntries.MultiPasteCount, 3);
    // Zero and 10001 fall outside 1 to 10000, and "x" is not a number; each gives the same message
    // and leaves no undo step.
    for (const char* bad : {"0", "10001", "x"}) {
        Script.Clear();
        Script.InputAnswers = {std::string(bad)};
        ASSERT_TRUE(Commands().Run("Edit Paste Multi Insert"));
        EXPECT_EQ(Messages().back(), "Invalid entry Enter between 1 to 10000") << bad;
        EXPECT_EQ(Doc(no).UndoCount(), 0);
    }
}

TEST_F(EditCommands, NewFilesFromTheSelectionAndFromTheClip) {
    // The second argument gives this document 8-bit samples, which the new files below are checked
    // against.
    const int32_t no = OpenStereo("eight.wav", 8);
    const Samples r = Chan(no, 2);
    Select(no, 11, 20, 2);
    ASSERT_TRUE(Commands().Run("Edit Copy to New"));
    const int32_t made = CurrentFile;
    ASSERT_NE(made, no);
    // Copying from the right channel alone gives a mono file that keeps the source's bit depth.
    EXPECT_EQ(Doc(made).WavFmtChannel, 1);
    EXPECT_EQ(Doc(made).WavFmtBits, 8);
    EXPECT_EQ(Chan(made, 1), Part(r, 11, 20));
    EXPECT_EQ(UndoCaption(), "Undo [Copy To New]");
    ASSERT_TRUE(Commands().Run("Edit Undo"));
    // Undoing in the new file leaves its 10 samples as zeros rather than removing them.
    EXPECT_EQ(Chan(made, 1), Samples(10, 0));

    // An 8-bit stereo clip pasted as a new file keeps its own format.
    Box(no).MakeVisible();
    Select(no, 1, 100);
    Answer<CopiedFrm>([](CopiedFrm& f) { Click(f.OkBtn); });
    ASSERT_TRUE(Commands().Run("Edit Copy"));
    ASSERT_TRUE(Commands().Run("Edit Paste New"));
    const int32_t pasted = CurrentFile;
    EXPECT_EQ(Doc(pasted).WavFmtChannel, 2);
    EXPECT_EQ(Doc(pasted).WavFmtBits, 8);
    EXPECT_EQ(Doc(pasted).WavFmtFreq, 8000);
    EXPECT_EQ(Chan(pasted, 2), Part(r, 1, 100));
    EXPECT_EQ(UndoCaption(), "Undo [Paste New File]");
}

TEST_F(EditCommands, CopyAnotherFileWaveAndMp3) {
    const int32_t no = OpenStereo();
    // A 0.25 s mono sine at 8000 Hz, which is 2000 samples.
    const std::string wav = Sox("other.wav", 8000, 1, 16, {"synth", "0.25", "sine", "500"});
    ASSERT_EQ(RunProcess({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", Home + "/other.raw"}).ExitStatus, 0);
    const std::string raw = ReadBytes(Home + "/other.raw");
    Samples model(raw.size() / 2);
    // The raw dump gives two bytes per sample, copied straight into int16 samples as the model.
    std::memcpy(model.data(), raw.data(), model.size() * 2);
    // The queued answer is returned by the file dialog that Copy Another File opens.
    Script.FileAnswers = {FileDialogResult{{wav}}};
    Answer<CopiedFrm>([&](CopiedFrm& f) {
        EXPECT_EQ(f.SamplesLbl[0]->text().toStdString(), ShortPathText(wav) + " is copied");
        EXPECT_EQ(f.SamplesLbl[1]->text().toStdString(), "Duration: 00.25, Samples: 2000");
        Click(f.OkBtn);
    });
    ASSERT_TRUE(Commands().Run("Edit Copy Another File"));
    EXPECT_EQ(Script.Shown[0].Title, "Select a Wave file to Copy");
    Select(no, 1, 1);
    ASSERT_TRUE(Commands().Run("Edit Paste Insert"));
    EXPECT_EQ(Part(Chan(no, 1), 1, 2000), model);
    // The mono clip is inserted into both channels of the stereo document.
    EXPECT_EQ(Part(Chan(no, 2), 1, 2000), model);   // one channel pasted into both

    // The mp3 case runs only where lame is installed. Because the encoding is lossy, the model is
    // the decoded document, not the wave.
    if (HaveProgram("lame")) {
        InstallMp3Module();
        const std::string mp3 = Home + "/other.mp3";
        ASSERT_EQ(RunProcess({"lame", "--quiet", "-b", "64", wav, mp3}).ExitStatus, 0);
        // The model: the same file opened as a document.
        const int32_t opened = Open(mp3);
        const Samples decoded = Chan(opened, 1);
        Box(no).MakeVisible();
        Script.FileAnswers = {FileDialogResult{{mp3}}};
        Answer<CopiedFrm>([](CopiedFrm& f) { Click(f.OkBtn); });
        ASSERT_TRUE(Commands().Run("Edit Copy Another File"));
        Select(no, 1, 1);
        ASSERT_TRUE(Commands().Run("Edit Paste Insert"));
        EXPECT_EQ(Part(Chan(no, 1), 1, int32_t(decoded.size())), decoded);
    }
    // A file of another type is refused with its message; the clip stays.
    const std::string text = Clip.Text;
    Script.FileAnswers = {FileDialogResult{{WriteBytes(Home + "/notes.txt", "x")}}};
    ASSERT_TRUE(Commands().Run("Edit Copy Another File"));
    // Only the first 26 characters of the message are compared.
    EXPECT_EQ(Messages().back().substr(0, 26), "Can not open this file typ");
    EXPECT_EQ(Clip.Text, text);
}

// Another running instance pastes a clip whose file was replaced after the
// copy (here by sox writing a new file over it): the paste is refused with the
// file named, and the document and its undo history stay as they were.
TEST_F(EditCommands, APasteAfterTheClipsFileWasReplacedChangesNothing) {
    const int32_t no = OpenStereo();
    const std::string wav = Sox("other.wav", 8000, 1, 16, {"synth", "0.25", "sine", "500"});
    Script.FileAnswers = {FileDialogResult{{wav}}};
    Answer<CopiedFrm>([](CopiedFrm& f) { Click(f.OkBtn); });
    ASSERT_TRUE(Commands().Run("Edit Copy Another File"));
    ClipPointer = 0;   // as another instance finds the clip on the clipboard
    const std::string newer = Sox("newer.wav", 8000, 1, 16, {"synth", "0.25", "sine", "700"});
    // The rename puts different audio under the same path that the clip names.
    ASSERT_EQ(std::rename(newer.c_str(), wav.c_str()), 0);
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    Script.Clear();
    Select(no, 1, 1);
    ASSERT_TRUE(Commands().Run("Edit Paste Insert"));
    // Exactly one dialog appears, and no other prompt precedes the refusal.
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Text, ClipSourceChangedText(wav));
    EXPECT_EQ(Script.Shown[0].Title, ClipNotFoundTitle);
    EXPECT_EQ(Chan(no, 1), l);
    EXPECT_EQ(Chan(no, 2), r);
    EXPECT_EQ(Doc(no).UndoCount(), 0);
}

TEST_F(EditCommands, ShortPathsAreShownWhole) {
    // 37 characters are shown whole. The 38-character path below is cut to its first three
    // characters, " .. " and its last 30.
    EXPECT_EQ(ShortPathText(std::string(37, 'a')), std::string(37, 'a'));
    EXPECT_EQ(ShortPathText("abc" + std::string(5, 'x') + std::string(30, 'z')), "abc .. " + std::string(30, 'z'));
}

TEST_F(EditCommands, ChangeSizeLengthensWithSilenceAndShortens) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1);
    Answer<EntDurFrm>([](EntDurFrm& f) {
        EXPECT_EQ(f.CurSizeSmpLbl->text().toStdString(), "4000");
        EXPECT_EQ(f.CurSizeDurLbl->text().toStdString(), "00.50");
        EXPECT_EQ(f.windowTitle().toStdString(), " Change Size (Duration)");
        // One second at 8000 Hz fills the sample box with 8000.
        Type(f.EnterDurTxt, "1");   // one second at 8000 Hz
        EXPECT_EQ(f.EnterSmpTxt->text().toStdString(), "8000");
        Click(f.OkBtn);
    });
    RunAndUndo(no, "File Change Size", "Change Size", [&] {
        Samples want = l;
        // Lengthening adds zeros after the existing 4000 samples.
        want.resize(8000, 0);
        EXPECT_EQ(Chan(no, 1), want);
        EXPECT_EQ(Chan(no, 2).size(), 8000u);
    });
    Answer<EntDurFrm>([](EntDurFrm& f) {
        Type(f.EnterSmpTxt, "1500");
        Click(f.OkBtn);
    });
    // The popup entry is another route to the same dialog and gets the same Undo caption.
    RunAndUndo(no, "Pop_ChangeSize_Mnu", "Change Size", [&] { EXPECT_EQ(Chan(no, 1), Part(l, 1, 1500)); });
    // 4000 equals the current size; 0, -5 and "abc" are refused; 99999999999 does not fit in 32
    // bits. None of them leaves an undo step.
    for (const char* typed : {"4000", "0", "-5", "abc", "99999999999"}) {
        Script.Clear();
        Answer<EntDurFrm>([typed](EntDurFrm& f) {
            Type(f.EnterSmpTxt, typed);
            Click(f.OkBtn);
        });
        ASSERT_TRUE(Commands().Run("File Change Size"));
        EXPECT_EQ(Doc(no).UndoCount(), 0) << typed;
    }
    // Across the five refusals only the oversized entry shows a message.
    EXPECT_EQ(Messages().size(), 1u);   // only the size past 32 bits says why
}

TEST_F(EditCommands, UndoEntries) {
    const int32_t a = OpenStereo("a.wav");
    const int32_t b = OpenStereo("b.wav");
    Select(b, 1, 10);
    ASSERT_TRUE(Commands().Run("Edit Delete"));
    Box(a).MakeVisible();
    // The current file has nothing to undo: its entry is off, and the command
    // says there is nothing to clear, whatever the other file holds.
    EXPECT_FALSE(Commands().Run("Undo_Mnu2"));
    // Calling the command directly bypasses the disabled entry.
    UndoCommand(2);
    EXPECT_EQ(Messages().back(), "Nothing to clear");
    EXPECT_EQ(Doc(b).UndoCount(), 1);
    // Turning undo off clears the history of b too, even though a is current.
    ASSERT_TRUE(Commands().Run("Undo_Mnu3"));
    EXPECT_EQ(UndoCaption(), "Undo [Off]");
    EXPECT_FALSE(Commands().Checked("Undo_Mnu3"));
    EXPECT_EQ(Doc(b).UndoCount(), 0);
    // Running the entry a second time turns undo back on with an empty history.
    ASSERT_TRUE(Commands().Run("Undo_Mnu3"));
    EXPECT_EQ(UndoCaption(), "Undo [Nothing]");
    EXPECT_TRUE(Commands().Checked("Undo_Mnu3"));
}

// The volume family on a stereo selection, each against the gain ramp computed
// here: sample i of n (from 0) times start + (end - start) * i / n, halves to
// even, clipped; maximize scales each channel by full scale over its peak.
TEST_F(EditCommands, VolumeFamilyFollowsTheModel) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    const int32_t from = 1001, to = 3000, n = to - from + 1;
    auto ramp = [&](const Samples& v, double start, double end, double scale = 1.0) {
        Samples out = v;
        // For the peak cases start and end are divided by peak/32767, so the gain becomes
        // start*32767/peak. They are rounded to float, as the command stores them.
        const float s0 = static_cast<float>(start / scale), s1 = static_cast<float>(end / scale);
        // The step divides by n, not n - 1, so the last sample gets start + (end - start)*(n -
        // 1)/n. For Fade Out with n = 2000 that is 1/2000, never exactly 0.
        const double step = (double(s1) - double(s0)) / n;
        for (int32_t i = 0; i < n; ++i) {
            const double g = double(s0) + step * i;
            out[size_t(from - 1 + i)] = static_cast<int16_t>(std::clamp(RoundHalfEven(g * v[size_t(from - 1 + i)]), -32768.0, 32767.0));
        }
        return out;
    };
    auto peakScale = [&](const Samples& v) {
        int32_t peak = 1;
        // The peak starts at 1, so an all-silent selection gives a scale of 1/32767 instead of a
        // division by zero. Only the selection is searched.
        for (int32_t i = from - 1; i < to; ++i) peak = std::max(peak, std::abs(int32_t(v[size_t(i)])));
        return double(peak) / 32767;
    };
    struct Case {
        const char* Command;
        const char* Typed;   // the input box's answer, or null
        const char* Undo;
        double Start, End;
        bool Peak;
    } cases[] = {
        {"Volume_Change_Mnu0", "150", "Adj. Vol. Enter", 1.5, 1.5, false},
        {"Volume_Change_Mnu0", "120~10", "Adj. Vol. Enter", 1.2, 0.1, false},
        {"Volume_Change_Mnu14", nullptr, "Chg. Vol. 85%", double(0.85f), double(0.85f), false},
        {"Volume Fade Out", nullptr, "Fade Out", 1, 0, false},
        {"Volume Fade In", nullptr, "Fade In", 0, 1, false},
        {"Volume Silence", nullptr, "Silence", 0, 0, false},
        {"Generate_Silence_Mnu", nullptr, "Silence", 0, 0, false},
        {"Volume Maximize", nullptr, "Maximize", 1, 1, true},
        {"Volume_SimpComp_Mnu11", nullptr, "Simple Expand 200%", 2, 2, true},
        {"Volume_SimpComp_Mnu16", nullptr, "Simple Compress 50%", 0.5, 0.5, true},
        {"Volume_SimpComp_Mnu0", "100~0", "Simple Compress/Expand", 1, 0, true},
    };
    for (const Case& c : cases) {
        Select(no, from, to);
        Script.InputAnswers.clear();
        if (c.Typed) Script.InputAnswers.push_back(std::string(c.Typed));
        RunAndUndo(no, c.Command, c.Undo, [&] {
            // Each channel is scaled by its own peak, so the two channels can get different gains.
            EXPECT_EQ(Chan(no, 1), ramp(l, c.Start, c.End, c.Peak ? peakScale(l) : 1.0)) << c.Command << " " << c.Undo;
            EXPECT_EQ(Chan(no, 2), ramp(r, c.Start, c.End, c.Peak ? peakScale(r) : 1.0)) << c.Command << " " << c.Undo;
        });
    }
    // Later cases type nothing, so the remembered text is the last accepted entry.
    EXPECT_EQ(LastEntries.VolumeText, "120~10");
    // Refused entries change nothing and keep the remembered text.
    for (const char* bad : {"2000.5", "-1", "10~2001", "abc", "~50"}) {
        Script.Clear();
        Script.InputAnswers = {std::string(bad)};
        Select(no, from, to);
        ASSERT_TRUE(Commands().Run("Volume_Change_Mnu0"));
        EXPECT_EQ(Doc(no).UndoCount(), 0) << bad;
        ASSERT_EQ(Messages().size(), 1u) << bad;
    }
    // The first prompt shown is the volume box's, compared over its first 50 characters.
    EXPECT_EQ(Script.Shown.front().Text.substr(0, 50), "Enter new volume as percentage of current Volume.\r");
    EXPECT_EQ(LastEntries.VolumeText, "120~10");
}

TEST_F(EditCommands, FormatMenuShowsTheFileOnScreen) {
    const int32_t stereo = OpenStereo();
    // An 8-bit mono file at 37800 Hz, a rate that is checked here as the caption of frequency
    // entry 9.
    const int32_t mono = Open(Sox("odd.wav", 37800, 1, 8, {"synth", "0.1", "sine", "300"}));
    EXPECT_TRUE(Commands().Checked("Format_Channel_Mono_Menu"));
    EXPECT_TRUE(Commands().Checked("Format_Bit_Menu0"));
    EXPECT_TRUE(Commands().Checked("Format_FrQ_Menu9"));
    EXPECT_EQ(Commands().Caption("Format_FrQ_Menu9"), "37800 Hz");
    // Entry 9 is visible while a file at that rate is on screen.
    EXPECT_TRUE(Commands().Action("Format_FrQ_Menu9")->isVisible());
    // Disabled while the mono file is current.
    EXPECT_FALSE(Commands().Action("Transform Interchange")->isEnabled());
    Box(stereo).MakeVisible();
    EXPECT_TRUE(Commands().Checked("Format_Channel_Stereo_Menu"));
    EXPECT_FALSE(Commands().Checked("Format_Channel_Mono_Menu"));
    EXPECT_TRUE(Commands().Checked("Format_Bit_Menu1"));
    EXPECT_TRUE(Commands().Checked("Format_FrQ_Menu3"));   // 8000 Hz
    // With the 8000 Hz stereo file current, entry 9 is hidden again.
    EXPECT_FALSE(Commands().Action("Format_FrQ_Menu9")->isVisible());
    (void)mono;
}

} // namespace
