// The Transform, Effects, Generate and Format commands run from their menu
// entries on real documents made by sox: each against a plain-array model, the
// worked values of its description or sox doing the same effect, spectra for
// the tones, and each undone in one step with the Undo entry naming it.
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/TimeText.h"
#include "dsp/ConvertBitFormat.h"
#include "dsp/SineGenerate.h"
#include "dsp/ui/ChnMixFrm.h"
#include "dsp/ui/CompMonoFrm.h"
#include "dsp/ui/DelSilenFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "dsp/ui/EntPitchShiftFrm.h"
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/EntTimeStretchFrm.h"
#include "dsp/ui/InstSilenFrm.h"
#include "dsp/ui/LapFrm.h"
#include "edit/EffectCmdMod.h"
#include "filecmds/BatchEffectWindows.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "tests/edit/ui/EditWindowsSupport.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <numbers>

using namespace zv;
using namespace zvtest;

namespace {

using Samples = std::vector<int16_t>;


// Power of the samples at one frequency (Goertzel).
double PowerAt(const Samples& x, double freq, int32_t rate) {
    // Goertzel step: w is the tone's phase advance per sample and c is 2·cos(w). For 1000 Hz at
    // 8000 Hz, w is π/4 and c is about 1.414; for 2000 Hz, w is π/2 and c is 0.
    const double w = 2 * std::numbers::pi * freq / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    // Runs the recurrence s[n] = x[n] + c·s[n−1] − s[n−2] over every sample, keeping only the last
    // two states in s1 and s2.
    for (int16_t v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude of the component at freq, built from the last two states. It is not scaled
    // by length, so the tests only compare powers taken from one sample vector, or compare a power
    // with zero.
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest of the candidate frequencies.
double Strongest(const Samples& x, int32_t rate, std::initializer_list<double> candidates) {
    // power starts below any real power, so the first candidate wins even when every power is
    // zero. The strict comparison keeps the earlier candidate on a tie, and an empty list returns
    // 0.
    double best = 0, power = -1;
    for (double f : candidates)
        if (double p = PowerAt(x, f, rate); p > power) {
            power = p;
            best = f;
        }
    return best;
}

// A check box or option button clicked on its mark, where a user clicks it
// (its middle may lie past its text in a wide layout cell).
void Tick(QAbstractButton* button) {
    // initFrom copies the button's state, rectangle and direction into the option, so the style
    // measures the indicator as it draws it for this button.
    QStyleOptionButton o;
    o.initFrom(button);
    // Option buttons use the radio indicator and every other button the check-box one. Clicking
    // the indicator's centre toggles the button even when the layout stretches it wide.
    const auto mark = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->style()->subElementRect(mark, &o, button).center());
}

// Adds the effect commands on top of the edit fixture; a skipped base setup returns before
// installing them.
class EffectCommands : public EditWindows {
protected:
    void SetUp() override {
        EditWindows::SetUp();
        if (IsSkipped()) return;
        InstallEffectCommands(Mother.get());
    }
    // Runs the command as its menu entry does; checks the undo step it made,
    // then undoes it and checks that the samples and the format came back.
    void RunAndUndo(int32_t no, const std::string& command, const std::string& undoName,
                    const std::function<void()>& check) {
        // Takes a copy of both channels, the three format fields and the undo depth before the
        // command, so the Undo check covers format changes as well as samples.
        const Samples l = Chan(no, 1), r = Chan(no, 2);
        const int32_t chans = Doc(no).WavFmtChannel, bits = Doc(no).WavFmtBits, rate = Doc(no).WavFmtFreq;
        const int32_t steps = Doc(no).UndoCount();
        ASSERT_TRUE(Commands().Run(command)) << command;
        check();
        EXPECT_EQ(UndoCaption(), "Undo [" + undoName + "]") << command;
        ASSERT_TRUE(Commands().Run("Edit Undo"));
        // The depth coming back to its value from before the command shows that the command's
        // changes were recorded as a single undo step.
        EXPECT_EQ(Doc(no).UndoCount(), steps) << command << ": one Undo takes back the whole command";
        EXPECT_EQ(Chan(no, 1), l) << command;
        EXPECT_EQ(Chan(no, 2), r) << command;
        EXPECT_EQ(Doc(no).WavFmtChannel, chans) << command;
        EXPECT_EQ(Doc(no).WavFmtBits, bits) << command;
        EXPECT_EQ(Doc(no).WavFmtFreq, rate) << command;
    }
    // A document made by sox with the given effects.
    int32_t OpenMade(const std::string& name, int rate, int channels, const std::vector<std::string>& effects,
                     int bits = 16) {
        // Only reorders the arguments for Sox, with 16 bits as the default.
        return Open(Sox(name, rate, channels, bits, effects));
    }
    // Expects the command to run, leave no undo step and leave both channels unchanged. The depth
    // is compared with 0, so this only holds on a document whose earlier steps have all been
    // undone.
    void NoStepMade(int32_t no, const std::string& command) {
        const Samples l = Chan(no, 1), r = Chan(no, 2);
        ASSERT_TRUE(Commands().Run(command)) << command;
        EXPECT_EQ(Doc(no).UndoCount(), 0) << command;
        EXPECT_EQ(Chan(no, 1), l) << command;
        EXPECT_EQ(Chan(no, 2), r) << command;
    }
};

TEST_F(EffectCommands, EveryEntryIsBuiltAndItsButtonRunsIt) {
    OpenStereo();
    // Every command id the effect commands are expected to register; Built is checked for each.
    std::vector<std::string> names = {"Transform Channel Mix", "Transform Interchange", "Transform Reverse",
                                      "Transform Invert", "Transform Move Up Down", "Transform Forward Back",
                                      "Edit Overlap", "Effects Strech Shrink", "PitchShift_Mnu", "TimeStretch_Mnu",
                                      "Effects Delete Silence", "Effects Modulate", "Generate Sine Wave",
                                      "Generate Noise", "Generate Insert Silence", "Format_Channel_Mono_Menu",
                                      "Format_Channel_Stereo_Menu", "Format_Bit_Menu0", "Format_Bit_Menu1"};
    // Adds the eleven sample-rate entries Format_FrQ_Menu0 to Format_FrQ_Menu10.
    for (int i = 0; i <= 10; ++i) names.push_back("Format_FrQ_Menu" + std::to_string(i));
    for (const std::string& n : names) EXPECT_TRUE(Commands().Built(n)) << n;
    // These commands also have a tool-button spec.
    for (const char* n : {"Transform Reverse", "Transform Channel Mix", "Edit Overlap", "Effects Strech Shrink",
                          "Effects Delete Silence", "Generate Sine Wave", "Generate Insert Silence"})
        EXPECT_NE(FindToolButtonSpec(n), nullptr) << n;
}

TEST_F(EffectCommands, SampleTransformsFollowTheModel) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    // Applies fn to the 1-based inclusive range from..to and leaves the rest as in v. For
    // 101..3000 it changes indices 100 to 2999, which is 2900 samples.
    auto mapped = [](const Samples& v, int32_t from, int32_t to, const std::function<int32_t(int32_t)>& fn) {
        Samples out = v;
        for (int32_t i = from; i <= to; ++i) out[size_t(i - 1)] = static_cast<int16_t>(fn(out[size_t(i - 1)]));
        return out;
    };
    // Reverses samples from..to of a copy, which is [from−1, to) in 0-based iterators.
    auto reversed = [](Samples v, int32_t from, int32_t to) {
        std::reverse(v.begin() + (from - 1), v.begin() + to);
        return v;
    };
    // Average of both channels, rounded half to even: 3 and 0 give 1.5 and so 2, while 1 and 0
    // give 0.5 and so 0.
    auto average = [&](int32_t i) {
        return static_cast<int16_t>(RoundHalfEven((l[size_t(i - 1)] + r[size_t(i - 1)]) / 2.0));
    };
    // Chn is the selected channel as Select takes it (0 both, 1 left, 2 right). Answer queues the
    // replies before the run, and WantL and WantR build the expected channels from the untouched l
    // and r. In the models, Invert turns −32768 into 32767, Move Up by 50 % adds 16384 and Move
    // Down by 100 % subtracts 32767, each capped at the 16-bit limit.
    struct Case {
        const char* Command;
        const char* Undo;
        int32_t Chn;
        std::function<void()> Answer;
        std::function<Samples()> WantL, WantR;
    } cases[] = {
        {"Transform Reverse", "Reverse", 0, {}, [&] { return reversed(l, 101, 3000); }, [&] { return reversed(r, 101, 3000); }},
        {"Transform Invert", "Invert", 2, {}, [&] { return l; },
         [&] { return mapped(r, 101, 3000, [](int32_t x) { return std::min(-x, 32767); }); }},
        {"Transform Move Up Down", "Move Up", 1, [&] { Script.InputAnswers = {std::string("50")}; },
         [&] { return mapped(l, 101, 3000, [](int32_t x) { return std::min(x + 16384, 32767); }); }, [&] { return r; }},
        {"Transform Move Up Down", "Move Down", 0, [&] { Script.InputAnswers = {std::string("-100")}; },
         [&] { return mapped(l, 101, 3000, [](int32_t x) { return std::max(x - 32767, -32768); }); },
         [&] { return mapped(r, 101, 3000, [](int32_t x) { return std::max(x - 32767, -32768); }); }},
        {"Transform Interchange", "Interchange Left-Right", 0, {},
         [&] {
             Samples out = l;
             // Offsets 100 to 2999 are samples 101 to 3000: each channel takes the other's
             // selected part and keeps its own samples elsewhere.
             std::copy(r.begin() + 100, r.begin() + 3000, out.begin() + 100);
             return out;
         },
         [&] {
             Samples out = r;
             std::copy(l.begin() + 100, l.begin() + 3000, out.begin() + 100);
             return out;
         }},
        {"Transform Channel Mix", "Channel Mix", 0,
         [&] {
             Answer<ChnMixFrm>([](ChnMixFrm& f) {
                 // The left channel becomes the average of both channels and the right their
                 // clamped sum, as WantL and WantR below model.
                 f.LeftSrcCmb->setCurrentIndex(2);   // Average
                 f.RightSrcCmb->setCurrentIndex(3);  // Left + Right
                 Click(f.OkBtn);
             });
         },
         [&] {
             Samples out = l;
             for (int32_t i = 101; i <= 3000; ++i) out[size_t(i - 1)] = average(i);
             return out;
         },
         [&] {
             Samples out = r;
             // The sum is formed in int before it is clamped, so 30000 and 10000 give 32767 rather
             // than wrapping.
             for (int32_t i = 101; i <= 3000; ++i)
                 out[size_t(i - 1)] = static_cast<int16_t>(std::clamp(l[size_t(i - 1)] + r[size_t(i - 1)], -32768, 32767));
             return out;
         }},
    };
    // Each case starts from the same samples, since RunAndUndo checks that the previous case's
    // undo brought them back. The answer is queued before the command asks for it.
    for (const Case& c : cases) {
        Select(no, 101, 3000, c.Chn);
        if (c.Answer) c.Answer();
        RunAndUndo(no, c.Command, c.Undo, [&] {
            EXPECT_EQ(Chan(no, 1), c.WantL()) << c.Command;
            EXPECT_EQ(Chan(no, 2), c.WantR()) << c.Command;
        });
    }
    // The mix window's choices are saved under ChannelMix as the combo indexes picked above.
    EXPECT_EQ(ReadSetting("ChannelMix", "LeftSrc", ""), "2");
    EXPECT_EQ(ReadSetting("ChannelMix", "RightSrc", ""), "3");
}

TEST_F(EffectCommands, ReverseAndInvertMatchSox) {
    const std::string src = Sox("tone.wav", 8000, 2, 16, {"synth", "0.5", "sine", "300", "sine", "440", "vol", "0.7"});
    struct Case {
        const char* Command;
        const char* Effect;
    } cases[] = {{"Transform Reverse", "reverse"}, {"Transform Invert", "vol"}};
    for (const Case& c : cases) {
        const std::string made = Home + "/sox_" + c.Effect + ".wav";
        // -D turns off sox's dithering, so the output can be compared sample for sample; "vol -1"
        // inverts the signal.
        std::vector<std::string> args{"sox", "-D", src, made, c.Effect};
        if (std::string(c.Effect) == "vol") args.push_back("-1");
        ASSERT_EQ(RunProcess(args).ExitStatus, 0);
        // The sox file is opened first, so src, opened second, is the document the command acts
        // on.
        const int32_t want = Open(made), no = Open(src);   // the last opened is the current file
        // Selects every sample of the file, from 1 to its sample count.
        Select(no, 1, Doc(no).WavWaveINos);
        ASSERT_TRUE(Commands().Run(c.Command));
        EXPECT_EQ(Chan(no, 1), Chan(want, 1)) << c.Command;
        EXPECT_EQ(Chan(no, 2), Chan(want, 2)) << c.Command;
    }
}

TEST_F(EffectCommands, MoveUpDownRefusesWhatIsNotAWholeNumberInRange) {
    const int32_t no = OpenStereo();
    // Entries that are not numbers, are zero, are not whole, or are below −100.
    for (const char* bad : {"12abc", "0", "100.5", "-101"}) {
        Script.Clear();
        Script.InputAnswers = {std::string(bad)};
        Select(no, 101, 300);
        NoStepMade(no, "Transform Move Up Down");
        // Each try shows two windows: the input prompt (Shown[0]) and then the failure message.
        ASSERT_EQ(Script.Shown.size(), 2u) << bad;
        EXPECT_EQ(Script.Shown[1].Text, "Invalid Entry") << bad;
        EXPECT_EQ(Script.Shown[1].Title, "Move Up/Down Failed") << bad;
    }
    EXPECT_EQ(Script.Shown[0].Text, "Enter Height percentage to move up or down.\n(-100 to 100)");
}

TEST_F(EffectCommands, MoveForwardBackLeavesSilenceWhereTheAudioWas) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1);
    struct Case {
        const char* Distance;
        const char* Undo;
        int32_t MovedTo;
    } cases[] = {{"100", "Move Forward", 1100}, {"-50", "Move Back", 950}};
    for (const Case& c : cases) {
        Select(no, 1000, 1299);
        Answer<EntDurFrm>([&](EntDurFrm& f) {
            EXPECT_EQ(f.windowTitle().toStdString(), " Enter distance to move");
            Type(f.EnterSmpTxt, c.Distance);
            Click(f.OkBtn);
        });
        RunAndUndo(no, "Transform Forward Back", c.Undo, [&] {
            Samples want = l;
            // Silences samples 1000..1299 first and only then copies the original audio to its new
            // place, so where the old and new places overlap the audio wins. After a move of 100,
            // samples 1000..1099 are silent and 1100..1399 hold the moved audio.
            std::fill(want.begin() + 999, want.begin() + 1299, 0);
            std::copy(l.begin() + 999, l.begin() + 1299, want.begin() + (c.MovedTo - 1));
            EXPECT_EQ(Chan(no, 1), want) << c.Distance;
        });
    }
    // A new start outside the file is refused.
    Select(no, 1000, 1299);
    // −1000 would move the start from 1000 to sample 0, before the file's first sample.
    Answer<EntDurFrm>([](EntDurFrm& f) {
        Type(f.EnterSmpTxt, "-1000");
        Click(f.OkBtn);
    });
    // Clears the messages, so the first one shown during the command is the failure.
    Script.Clear();
    NoStepMade(no, "Transform Forward Back");
    EXPECT_EQ(Script.Shown.at(0).Title, "Failed to move");
}

TEST_F(EffectCommands, LapCrossFadesTheTwoHalvesAndRefusesWhatDoesNotFit) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1);
    // 401 samples split into two halves of 200.
    Select(no, 1001, 1401);   // odd: the last sample stays
    Answer<LapFrm>([](LapFrm& f) {
        Tick(f.SelcOpn[0]);
        Tick(f.TransOpn[0]);
        Click(f.OKBtn);
    });
    RunAndUndo(no, "Edit Overlap", "Lap - Smooth", [&] {
        // The first 1000 samples stay. Output i (1..200) fades the first half (samples 1001..1200)
        // out by 1−w and fades the second half (1201..1400) in by w, with w = i/200 and each
        // product rounded half to even. The rest follows from sample 1401, so the channel loses
        // 200 samples. At i = 200, w is 1 and the output is sample 1400.
        const int32_t n = 200;
        Samples want(l.begin(), l.begin() + 1000);
        for (int32_t i = 1; i <= n; ++i) {
            const double w = double(i) / n;
            const double t = RoundHalfEven(l[size_t(999 + i)] * (1 - w));
            want.push_back(static_cast<int16_t>(RoundHalfEven(l[size_t(999 + n + i)] * w + t)));
        }
        want.insert(want.end(), l.begin() + 1400, l.end());
        EXPECT_EQ(Chan(no, 1), want);
    });
    // Each refusal uses a selection its type can't serve. As a first part, 3701..4000 ends at the
    // last sample with nothing after it. As a second part, 200..400 has only 199 samples before
    // it. A 3-sample selection is too short. Only the first line of each message is compared.
    struct Refusal {
        int32_t From, To, Type;
        const char* FirstLine;
    } refusals[] = {{3701, 4000, 1, "If the current selection is the first part:"},
                    {200, 400, 2, "If the current selection is the second part:"},
                    {1001, 1003, 0, "Current selection is too small to lap."}};
    for (const Refusal& c : refusals) {
        Script.Clear();
        Select(no, c.From, c.To);
        Answer<LapFrm>([&](LapFrm& f) {
            Tick(f.SelcOpn[size_t(c.Type)]);
            Click(f.OKBtn);
        });
        NoStepMade(no, "Edit Overlap");
        ASSERT_EQ(Script.Shown.size(), 1u);
        EXPECT_EQ(Script.Shown[0].Text.substr(0, std::string(c.FirstLine).size()), c.FirstLine);
        EXPECT_EQ(Script.Shown[0].Title, " Lap failed");
    }
}

TEST_F(EffectCommands, SineIsAToneOfTheAskedFrequencyAndOnlyInTheChosenChannel) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1);
    // Selects the whole right channel (channel 2) only.
    Select(no, 1, 4000, 2);
    Answer<EntFrqFrm>([](EntFrqFrm& f) {
        EXPECT_EQ(f.EnterFrqTxt[1]->text().toStdString(), "200");   // the first use offers 200 ~ 1000
        // The two-frequency option starts ticked and is turned off, so only the first frequency
        // box is used.
        EXPECT_TRUE(f.UseTwoChk->isChecked());
        Tick(f.UseTwoChk);
        // 20001 Hz is refused without a message and the window is shown again; Script.Messages
        // being empty at the end checks this.
        Type(f.EnterFrqTxt[1], "20001");
        Click(f.OkBtn);
    });
    Answer<EntFrqFrm>([](EntFrqFrm& f) {   // shown again without a message
        Type(f.EnterFrqTxt[1], "1000");
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Generate Sine Wave", "Sine", [&] {
        EXPECT_EQ(Chan(no, 1), l);
        const Samples s = Chan(no, 2);
        // Sample 1 is zero, so the tone starts at zero phase.
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), 22937);
        EXPECT_EQ(Strongest(s, 8000, {200, 500, 900, 1000, 1100, 2000, 3000}), 1000);
        // The tone's power at 1000 Hz is more than a thousand times its power at the second
        // harmonic.
        EXPECT_GT(PowerAt(s, 1000, 8000), 1000 * PowerAt(s, 2000, 8000));
    });
    EXPECT_TRUE(Script.Messages().empty());
    // The last entries keep the typed frequency and the cleared two-frequency option.
    EXPECT_EQ(LastEntries.SineFreqText, "1000");
    EXPECT_EQ(LastEntries.SineUseTwo, 0);
}

TEST_F(EffectCommands, NoiseIsTheSameInBothChannelsWithinItsBoundsAndOverTheWholeBand) {
    // Noise uses a real random generator for this test; the fixture's fixed Dice is put back at
    // the end.
    VbRandom dice;   // the program's own generator, not the fixture's fixed one
    SetRandom(&dice);
    const int32_t no = OpenMade("long.wav", 8000, 2, {"synth", "2", "sine", "300"});
    // 16000 samples is the whole two-second file at 8000 Hz.
    Select(no, 1, 16000);
    RunAndUndo(no, "Generate Noise", "Noise", [&] {
        const Samples a = Chan(no, 1), b = Chan(no, 2);
        // Both channels hold the same noise, and it spans both signs.
        EXPECT_EQ(a, b);
        EXPECT_GT(*std::max_element(a.begin(), a.end()), 0);
        EXPECT_LT(*std::min_element(a.begin(), a.end()), 0);
        // Every part of the band carries some of it.
        for (double f : {50.0, 200.0, 1000.0, 3000.0}) EXPECT_GT(PowerAt(a, f, 8000), 0.0) << f;
        EXPECT_EQ(Script.Messages().back(),
                  "Noise Generated with all frequencies.\nUse Equalizer effect on it, to choose as needed.");
    });
    SetRandom(&Dice);
}

TEST_F(EffectCommands, ModulateScalesTheChosenChannelByTheSine) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    Select(no, 1, 4000, 2);
    Answer<EntFrqFrm>([](EntFrqFrm& f) {
        Type(f.EnterFrqTxt[1], "50");
        Type(f.EnterFrqTxt[2], "100");
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Effects Modulate", "Modulate", [&] {
        EXPECT_EQ(Chan(no, 1), l);
        // Model: each right-channel sample is scaled by the next SineGlide value divided by 15000,
        // rounded half to even and capped at 32767.
        SineGlide sine(4000, 15000, 50, 100, 8000);
        Samples want(4000);
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = static_cast<int16_t>(std::min(RoundHalfEven(sine.Next() / 15000.0 * r[i]), 32767.0));
        EXPECT_EQ(Chan(no, 2), want);
    });
    EXPECT_EQ(LastEntries.ModFreqText, "50");
    // Modulate saves its frequency under ModFreqText and leaves the sine's SineFreqText unset.
    EXPECT_TRUE(LastEntries.SineFreqText.empty());   // the sine keeps its own entries
}

TEST_F(EffectCommands, InsertSilenceAtARangeAndAtAPointWithRepeats) {
    const int32_t no = OpenMade("ins.wav", 8000, 1, {"synth", "25000s", "sine", "300"});
    const Samples l = Chan(no, 1);
    Select(no, 1000, 1099);   // a range: its length, no window
    RunAndUndo(no, "Generate Insert Silence", "Insert Silence", [&] {
        Samples want = l;
        // Inserts 100 zeros, the selection's length, before sample 1000, with the original samples
        // following them.
        want.insert(want.begin() + 999, 100, 0);
        EXPECT_EQ(Chan(no, 1), want);
    });
    // No window was shown for a range.
    EXPECT_TRUE(Forms.empty());

    Select(no, 1000, 1000);
    Answer<InstSilenFrm>([](InstSilenFrm& f) {
        EXPECT_EQ(f.EnterSmpTxt->text().toStdString(), "8000");   // a second at first
        EXPECT_EQ(f.RepeatTimesTxt->text().toStdString(), "2");
        EXPECT_FALSE(f.RepeatChk->isChecked());
        Type(f.EnterSmpTxt, "100");
        Tick(f.RepeatChk);
        Type(f.RepeatSmpTxt, "10000");
        // Zero repeats is refused with a message, and the window comes back for the second answer.
        Type(f.RepeatTimesTxt, "0");
        Click(f.OkBtn);
    });
    Answer<InstSilenFrm>([](InstSilenFrm& f) {
        Type(f.RepeatTimesTxt, "3");
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Generate Insert Silence", "Insert Silence", [&] {
        Samples want = l;
        // Inserts at the later positions first, so each insertion leaves the earlier positions
        // where they were. 1000, 11000 and 21000 are the point plus steps of 10000, three times,
        // all in the original numbering.
        for (int32_t at : {21000, 11000, 1000}) want.insert(want.begin() + (at - 1), 100, 0);
        EXPECT_EQ(Chan(no, 1), want);
    });
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Number of repeats is invalid"});
    EXPECT_EQ(LastEntries.SilenceLength, 100);
    EXPECT_EQ(LastEntries.RepeatTimes, 3);

    // A length past what a file holds is refused, not wrapped.
    Script.Clear();
    Select(no, 1000, 1000);
    Answer<InstSilenFrm>([](InstSilenFrm& f) {
        Tick(f.RepeatChk);
        // 4294967396 is 2^32 + 100. Wrapped to 32 bits it would become 100 and pass, so the
        // refusal shows the full value was checked.
        Type(f.EnterSmpTxt, "4294967396");
        Click(f.OkBtn);
    });
    NoStepMade(no, "Generate Insert Silence");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"The result would be longer than a file can hold (2147483647 samples)."});
}

TEST_F(EffectCommands, DeleteSilenceShortensPausesSilentInEveryChosenChannel) {
    // Half a second of tone, two of silence, twice over, at 44100 Hz.
    const int32_t no = OpenMade("pauses.wav", 44100, 1, {"synth", "0.5", "sine", "300", "pad", "0", "2", "repeat", "1"});
    // 0.5 s of tone and 2 s of silence come to 22050 + 88200 samples; repeated once, that is
    // 220500.
    ASSERT_EQ(Doc(no).WavWaveINos, 220500);
    const Samples l = Chan(no, 1);
    // Delete Silence reads these settings, and the window is accepted unchanged, so these values
    // drive it.
    WriteSetting("General", "SilenceVol", "1");
    WriteSetting("General", "SilenceDur", "0.5");
    WriteSetting("General", "SilenDelSty", "2");
    WriteSetting("General", "SilenBalPer", "30");
    WriteSetting("General", "SilenMinDur", "0.2");
    WriteSetting("General", "SilenMaxDur", "1");
    Select(no, 1, 220500);
    Answer<DelSilenFrm>([](DelSilenFrm& f) { Click(f.OkBtn); });
    RunAndUndo(no, "Effects Delete Silence", "Delete Silence", [&] {
        // Each two-second pause (and the tone's first, quiet sample) keeps 30 %: 26460 samples.
        const Samples got = Chan(no, 1);
        // Each 88200-sample pause keeps 30 %, which is 26460 samples. The file loses 2 × 61740 =
        // 123480 samples and ends near 97020; the tolerance of 2 covers rounding.
        EXPECT_NEAR(double(got.size()), 220500 - 2 * (88200 - 26460), 2);
        // The first tone is unchanged from its second sample on.
        EXPECT_EQ(Part(got, 2, 22050), Part(l, 2, 22050));
    });
    // Minimum equal to the maximum: refused, and the window comes back.
    WriteSetting("General", "SilenMinDur", "1");
    // With the minimum and maximum both 1, the entry is refused and the window is shown again. No
    // answer is queued for it, so it is cancelled, and Forms.back() records it.
    Answer<DelSilenFrm>([](DelSilenFrm& f) { Click(f.OkBtn); });
    Script.Clear();
    NoStepMade(no, "Effects Delete Silence");
    EXPECT_EQ(Script.Messages(),
              std::vector<std::string>{"Balance Min. duration can not be more than (or equal to) Max. duration"});
    EXPECT_EQ(Forms.back(), "DelSilenFrm");

    // In two channels a pause silent in one of them only stays; in that channel alone it goes.
    WriteSetting("General", "SilenceDur", "0.2");
    WriteSetting("General", "SilenMinDur", "0.1");
    const int32_t two = OpenStereo("halfpause.wav");
    Select(two, 1001, 3500, 1);
    // Silences 1001..3500 in the left channel only, leaving a 2500-sample pause in one channel.
    ASSERT_TRUE(Commands().Run("Volume Silence"));
    const Samples hl = Chan(two, 1), hr = Chan(two, 2);
    Select(two, 1, 4000);
    Answer<DelSilenFrm>([](DelSilenFrm& f) { Click(f.OkBtn); });
    // Both channels are chosen and the pause is silent in only one of them, so nothing is deleted.
    RunAndUndo(two, "Effects Delete Silence", "Delete Silence", [&] {
        EXPECT_EQ(Chan(two, 1), hl);
        EXPECT_EQ(Chan(two, 2), hr);
    });
    Select(two, 1, 4000, 1);
    Answer<DelSilenFrm>([](DelSilenFrm& f) { Click(f.OkBtn); });
    RunAndUndo(two, "Effects Delete Silence", "Delete Silence", [&] {
        const Samples got = Chan(two, 1);
        ASSERT_EQ(got.size(), 4000u);   // padded at its end to the other channel's length
        // The pause (1001..3500, quiet between two loud samples) keeps its
        // minimum, 800 samples: the tone after it comes 1700 samples sooner,
        // and the channel is padded with silence at its end.
        Samples want(hl.begin(), hl.begin() + 1000);
        // 800 samples is 0.1 s at 8000 Hz, the SilenMinDur set above. 2500 − 800 = 1700 samples
        // go, and the 500 samples from 3501 on follow.
        want.resize(1800, 0);
        want.insert(want.end(), hl.begin() + 3500, hl.end());
        // 1000 + 800 + 500 = 2300 samples, padded with zeros to the right channel's 4000.
        want.resize(4000, 0);
        EXPECT_EQ(got, want);
        EXPECT_EQ(Chan(two, 2), hr);
    });
}

TEST_F(EffectCommands, StretchPitchShiftAndTimeStretch) {
    const int32_t no = OpenMade("st.wav", 8000, 1, {"synth", "1", "sine", "300", "vol", "0.5"});
    Select(no, 1, 8000);
    Answer<EntStrchFrm>([](EntStrchFrm& f) {
        // The window offers 150 % first; 100 % is then refused with "Invalid Entry".
        EXPECT_EQ(f.EnterValTxt[1]->text().toStdString(), "150");
        Type(f.EnterValTxt[1], "100");
        Click(f.OkBtn);
    });
    Answer<EntStrchFrm>([](EntStrchFrm& f) {   // 100 % alone is refused; 50 % halves it
        Type(f.EnterValTxt[1], "50");
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Effects Strech Shrink", "Stretch", [&] {
        const Samples s = Chan(no, 1);
        ASSERT_EQ(s.size(), 8000u);   // written over, the file keeps its length
        // Halving 8000 samples leaves about 4000, and the rest of the unchanged length is silent
        // from index 4002 on.
        EXPECT_TRUE(std::all_of(s.begin() + 4002, s.end(), [](int16_t v) { return v == 0; }));
        // Halving the length doubles the 300 Hz tone to 600 Hz.
        EXPECT_EQ(Strongest(Part(s, 1, 4000), 8000, {150, 300, 600, 900}), 600);
    });
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Invalid Entry"});
    // Both stretch percents are stored as 50.
    EXPECT_EQ(LastEntries.StretchPercent1, 50);
    EXPECT_EQ(LastEntries.StretchPercent2, 50);

    Select(no, 1, 8000);
    Answer<EntPitchShiftFrm>([](EntPitchShiftFrm& f) {
        Tick(f.ShiftTypeOpn[0]);
        f.KeySideCmb->setCurrentIndex(0);
        f.KeyNosCmb->setCurrentIndex(11);   // 12 keys up: an octave
        Click(f.OkBtn);
    });
    RunAndUndo(no, "PitchShift_Mnu", "Pitch Shift", [&] {
        const Samples s = Chan(no, 1);
        ASSERT_EQ(s.size(), 8000u);
        // An octave up doubles 300 Hz to 600 Hz at the same length. The first 2000 samples are
        // left out of the check.
        EXPECT_EQ(Strongest(Part(s, 2001, 8000), 8000, {150, 300, 450, 600, 900}), 600);
    });

    Select(no, 1, 8000);
    Answer<EntTimeStretchFrm>([](EntTimeStretchFrm& f) {
        // For a 1 s selection, the window offers 0.5 to 2 seconds.
        EXPECT_EQ(f.TimeLimitLbl->text().toStdString(), "(" + SecondsToTimeText(0.5f) + " ~ " + SecondsToTimeText(2.0f) + ")");
        Tick(f.StretchTypeOpn[1]);
        Type(f.EnterPerValTxt, "50");
        Tick(f.MoveAudioChk);
        Click(f.OkBtn);
    });
    RunAndUndo(no, "TimeStretch_Mnu", "Pitch Shift", [&] {
        const Samples s = Chan(no, 1);
        // Stretching the whole 8000-sample file to 50 % leaves about 4000 samples, and the pitch
        // stays at 300 Hz.
        EXPECT_NEAR(double(s.size()), 4000, 2);   // the audio after it moved up
        EXPECT_EQ(Strongest(Part(s, 1001, 4000), 8000, {150, 300, 600}), 300);
    });
}

// The stretch window is wide enough for its title, from the Effects menu and
// from the batch: the text in the bold title font, with room beside it for
// the window's icon and three title-bar buttons.
TEST_F(EffectCommands, TheStretchWindowShowsItsWholeTitle) {
    const int32_t no = OpenMade("st.wav", 8000, 1, {"synth", "0.1", "sine", "300"});
    Select(no, 1, 800);
    struct Case {
        const char* Route;
        std::function<void()> Run;
    } cases[] = {
        {"Effects menu", [] { ASSERT_TRUE(Commands().Run("Effects Strech Shrink")); }},
        {"batch", [] {
             // The batch route asks for both percents; cancelling makes AskBatchStretch return
             // false.
             double p1 = 0, p2 = 0;
             EXPECT_FALSE(AskBatchStretch(p1, p2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Route);
        std::string title;
        int width = 0, need = 0;
        Answer<EntStrchFrm>([&](EntStrchFrm& f) {
            title = f.windowTitle().toStdString();
            QFont font = QApplication::font("QMdiSubWindowTitleBar");
            font.setBold(true);
            // The needed width is the title in the bold title-bar font plus four title-bar
            // heights: one each for the icon and the three buttons.
            need = QFontMetrics(font).horizontalAdvance(f.windowTitle()) +
                   4 * f.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &f);
            width = f.width();
            Click(f.CancelBtn);
        });
        c.Run();
        EXPECT_EQ(title, "Enter Percentage to Stretch/Shrink");
        EXPECT_GE(width, need);
    }
}

TEST_F(EffectCommands, FormatChangesRestoreFormatAndSamplesInOneUndo) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    // The 8-bit change asks for confirmation, which is answered Yes.
    Script.MsgAnswers = {vbYes};
    RunAndUndo(no, "Format_Bit_Menu0", "8 bits", [&] {
        EXPECT_EQ(Doc(no).WavFmtBits, 8);
        Samples want = l;
        // The model maps each left-channel sample through Sample16To8.
        for (int16_t& v : want) v = Sample16To8(v);
        EXPECT_EQ(Chan(no, 1), want);
        EXPECT_TRUE(Commands().Checked("Format_Bit_Menu0"));
    });
    Answer<CompMonoFrm>([](CompMonoFrm& f) {
        // Mono option 2 is modelled as the sum of both channels times 0.666, rounded and clamped.
        Tick(f.MonoOpn[2]);
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Format_Channel_Mono_Menu", "Mono", [&] {
        EXPECT_EQ(Doc(no).WavFmtChannel, 1);
        Samples want = l;
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = static_cast<int16_t>(std::clamp(RoundHalfEven((l[i] + r[i]) * 0.666), -32768.0, 32767.0));
        EXPECT_EQ(Chan(no, 1), want);
    });
    Script.MsgAnswers = {vbYes};
    RunAndUndo(no, "Format_FrQ_Menu5", "16000 Hz", [&] {
        EXPECT_EQ(Doc(no).WavFmtFreq, 16000);
        // Doubling the rate from 8000 to 16000 Hz turns 4000 samples into about 8000, while the
        // tone stays at 300 Hz.
        EXPECT_NEAR(double(Chan(no, 1).size()), 8000, 2);
        EXPECT_EQ(Strongest(Part(Chan(no, 1), 1, 7000), 16000, {150, 300, 600}), 300);
        EXPECT_TRUE(Commands().Checked("Format_FrQ_Menu5"));
    });
    // No: nothing changes, and the ticks stay the file's.
    Script.MsgAnswers = {vbNo};
    NoStepMade(no, "Format_Bit_Menu0");
    // After the refused change, the 16-bit entry stays ticked.
    EXPECT_TRUE(Commands().Checked("Format_Bit_Menu1"));
    EXPECT_FALSE(Commands().Checked("Format_Bit_Menu0"));
    // A typed rate outside 1000..200000 is refused; it is offered again next time.
    for (const char* typed : {"999", "200001"}) {
        Script.Clear();
        Script.InputAnswers = {std::string(typed)};
        // Format_FrQ_Menu10 asks for a typed rate.
        NoStepMade(no, "Format_FrQ_Menu10");
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Invalid entry\n(Valid range - 1000 ~ 200000)"});
    }
    // The last typed rate is kept even though it was refused.
    EXPECT_EQ(LastEntries.OtherRateText, "200001");

    const int32_t mono = OpenTake(1, "mono.wav");
    const Samples m = Chan(mono, 1);
    Script.MsgAnswers = {vbYes};
    RunAndUndo(mono, "Format_Channel_Stereo_Menu", "Stereo", [&] {
        EXPECT_EQ(Doc(mono).WavFmtChannel, 2);
        // The new right channel is a copy of the mono one.
        EXPECT_EQ(Chan(mono, 2), m);
    });
}

TEST_F(EffectCommands, EachWindowsHelpOpensItsPageAndItsCloseBoxCancels) {
    std::vector<std::string> opened;
    // Records only the file-name part of each URL opened, and reports it as opened.
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(NamePart(url));
        return true;
    });
    const int32_t no = OpenStereo();
    // Help (or F1 where the window has no Help button), then the close box.
    auto help = [](QDialog& d, QAbstractButton* button) {
        if (button) Click(button);
        else QTest::keyClick(&d, Qt::Key_F1);
        // Closing through the window's close box cancels, so the command makes no change.
        d.close();
    };
    struct Case {
        const char* Command;
        std::function<void()> Answer;
        const char* Page;
    } cases[] = {
        {"Generate Sine Wave", [&] { Answer<EntFrqFrm>([&](EntFrqFrm& f) { help(f, f.HelpBtn); }); }, "650.html"},
        {"Effects Modulate", [&] { Answer<EntFrqFrm>([&](EntFrqFrm& f) { help(f, f.HelpBtn); }); }, "560.html"},
        {"Effects Delete Silence", [&] { Answer<DelSilenFrm>([&](DelSilenFrm& f) { help(f, f.HelpBtn); }); }, "530.html"},
        {"Effects Strech Shrink", [&] { Answer<EntStrchFrm>([&](EntStrchFrm& f) { help(f, nullptr); }); }, "590.html"},
        {"Transform Channel Mix", [&] { Answer<ChnMixFrm>([&](ChnMixFrm& f) { help(f, f.HelpBtn); }); }, "730.html"},
        {"Edit Overlap", [&] { Answer<LapFrm>([&](LapFrm& f) { help(f, f.HelpBtn); }); }, "620.html"},
    };
    for (const Case& c : cases) {
        opened.clear();
        Select(no, 1, 100);
        c.Answer();
        NoStepMade(no, c.Command);
        // Each window opens exactly one page.
        EXPECT_EQ(opened, std::vector<std::string>{c.Page}) << c.Command;
    }
    // Insert Silence asks only at a point.
    opened.clear();
    // A point selection, since a range inserts silence without asking.
    Select(no, 100, 100);
    Answer<InstSilenFrm>([&](InstSilenFrm& f) { help(f, f.HelpBtn); });
    NoStepMade(no, "Generate Insert Silence");
    EXPECT_EQ(opened, std::vector<std::string>{"640.html"});
    // Puts back the default opener.
    SetUrlOpener({});
}

} // namespace
