// The waveIn / DirectX 7 window's recording: what each delivered block does
// (level, meters, stop after a duration, silence rules, storing, timed start),
// its four recording commands and Done's take.
#include "app/TimeText.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/WinColor.h"
#include "record/Recd_Frm.h"
#include "storage/FileCarrBuffClass.h"
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <climits>

namespace zv {

namespace {

QString TimeOf(int64_t samples, int32_t rate) {
    return QString::fromStdString(SecondsToTimeText(static_cast<float>(static_cast<double>(samples) / rate)));
}
} // namespace

// The peak of four probe samples (a quarter, a half, three quarters and the
// end of the block), and its level against full scale.
float Recd_Frm::ChannelPeakLevel(const std::vector<int16_t>& block, int32_t& peak) const {
    const int32_t n = BlockSamples;
    peak = 0;
    for (double at : {n * 0.25, n * 0.5, n * 0.75, static_cast<double>(n)}) {
        const auto i = static_cast<size_t>(RoundHalfEven(at));
        if (i < block.size()) peak = std::max(peak, std::abs(static_cast<int32_t>(block[i])));
    }
    return static_cast<float>(peak) / static_cast<float>(MeterFullScale);
}

void Recd_Frm::ProcessCapturedBlock() {
    int32_t peakL = 0, peakR = 0;
    float level = ChannelPeakLevel(BlockLeft, peakL);
    if (RecordChannels == 2) level = std::max(level, ChannelPeakLevel(BlockRight, peakR));
    if (Options.ShowGrp) {
        const int32_t color = State == RecordState::Recording ? vbRed : vbBlue;
        PaintMeter(RecShowLPic, peakL, color);
        if (RecordChannels == 2) PaintMeter(RecShowRPic, peakR, color);
    }
    // Elapsed time includes pauses, and is judged before the block counts.
    if (Options.StopAfterRecfor && static_cast<double>(ElapsedSamples) / RecordRate >= Options.RecordTime)
        RecordStop();
    if (State == RecordState::Recording || State == RecordState::Paused) {
        ElapsedSamples += BlockSamples;
        Dur_Lbl[1]->setText(TimeOf(ElapsedSamples, RecordRate));
        ApplySilenceRules(level);
    }
    if (State == RecordState::Recording) StoreBlock();
    if (State == RecordState::Ready && Options.StartRecordAt) {
        const auto t = static_cast<float>(Clock().SecondsSinceMidnight());
        const auto until = static_cast<float>(Options.StartRecAtTime + 1.0f);
        if (Options.StartRecAtTime <= t && t <= until) RecordStart();
    }
}

// At most one rule per silent block: switch, stop, pause.
void Recd_Frm::ApplySilenceRules(float level) {
    if (level >= Options.Silenthreshold) {
        SilenceSeconds = 0;
        SwitchedInThisSilence = false;
        if (State == RecordState::Paused && Options.ContinWhenNotSilen) RecordContinue();
        return;
    }
    if (State != RecordState::Recording) return;
    SilenceSeconds += static_cast<float>(static_cast<double>(BlockSamples) / RecordRate);
    if (Options.SwitchIfSilentfor && SilenceSeconds >= Options.SwitchTime && !SwitchedInThisSilence) {
        // The next part starts with this block, which is still stored.
        SplitHere(static_cast<int32_t>(std::min<int64_t>(WrittenSamples + 1, INT32_MAX)));
    } else if (Options.StopIfSilentfor && SilenceSeconds >= Options.StopTime) {
        RecordStop();
    } else if (Options.PauseIfSilentfor && SilenceSeconds >= Options.PauseTime) {
        RecordPause();
    }
}

void Recd_Frm::StoreBlock() {
    // A take stays within what a file and its sample positions can hold.
    if (WrittenSamples + BlockSamples > MaxRecordedSamples) {
        RecordStop();
        MsgBox("The recording was stopped: the file cannot hold a longer recording.", vbOKOnly);
        return;
    }
    if (BlockSamples > 0) {
        // Each block goes to the disk as it comes, so what was recorded
        // survives the program; a failed write (a full disk) ends the take
        // with the blocks written whole.
        try {
            LeftBuf->Append(BlockLeft);
            if (RecordChannels == 2) RightBuf->Append(BlockRight);
        } catch (const VbError& e) {
            const auto whole = static_cast<int32_t>(WrittenSamples);
            LeftBuf->ReDimSize(whole);
            if (RecordChannels == 2) RightBuf->ReDimSize(whole);
            RecordStop();
            ReportRecordingStopped(e.Number, FolderPart(LeftBuf->FileName));
            return;
        }
    }
    WrittenSamples += BlockSamples;
    Dur_Lbl[0]->setText(TimeOf(WrittenSamples, RecordRate));
}

// ---- the commands ----------------------------------------------------------------------------------

void Recd_Frm::Start_Btn_Click(int Index) {
    switch (Index) {
    case 0: RecordStart(); break;
    case 1:
        if (State == RecordState::Recording) RecordPause();
        else if (State == RecordState::Paused) RecordContinue();
        break;
    case 2: RecordStop(); break;
    default: break;
    }
}

// While recording the engine, the device and the block length stay as they are.
void Recd_Frm::SetRecordingControls(bool recording) {
    Start_Btn[0]->setEnabled(!recording);
    Start_Btn[1]->setEnabled(recording);
    Start_Btn[2]->setEnabled(recording);
    for (QWidget* w : {static_cast<QWidget*>(MoreOpnsBtn), static_cast<QWidget*>(Done_Btn),
                       static_cast<QWidget*>(Cancel_Btn), static_cast<QWidget*>(Dx7OrApiOpn[1]),
                       static_cast<QWidget*>(Dx7OrApiOpn[2]), static_cast<QWidget*>(DxDivLstCmb),
                       static_cast<QWidget*>(CapBufSizSlid)})
        w->setEnabled(!recording);
}

void Recd_Frm::RecordStart() {
    SetRecordingControls(true);
    SwitchFilesLbl->hide();
    BlockLeft.assign(1, 0);
    BlockRight.assign(1, 0);
    // A new take: the buffers start again, empty.
    LeftBuf->ReDimSize(0);
    RightBuf->ReDimSize(0);
    NoteTheTake(LeftBuf->FileName1(), RecordChannels == 2 ? RightBuf->FileName1() : std::string(), RecordBits);
    ResetRecording();
    Dur_Lbl[0]->setText("0.0");
    Dur_Lbl[1]->setText("0.0");
    State = RecordState::Recording;
    Rec_Stat_Lbl->setText("Now Recording");
}

void Recd_Frm::RecordPause() {
    State = RecordState::Paused;
    Start_Btn[1]->setText("Continue");
    Dur_Lbl[0]->setText(Dur_Lbl[0]->text() + " [P]");
    Rec_Stat_Lbl->setText("Recording Paused");
}

void Recd_Frm::RecordContinue() {
    State = RecordState::Recording;
    Start_Btn[1]->setText("Pause");
    Rec_Stat_Lbl->setText("Now Recording");
    SilenceSeconds = 0;
}

void Recd_Frm::RecordStop() {
    if (State == RecordState::Paused) {
        RemovePausedMark();
        Start_Btn[1]->setText("Pause");
    }
    // Only a take stops; a window not recording stays as it is.
    if (State != RecordState::Recording && State != RecordState::Paused) return;
    State = RecordState::Ready;
    SetRecordingControls(false);
    Start_Btn[0]->setText("Restart");
    Rec_Stat_Lbl->setText("Recording Done");
}

Recd_Frm::Take Recd_Frm::TakeForDone() {
    if (!LeftBuf || !RightBuf) return {};
    // Exactly what was written: nothing of an empty take is inserted.
    const auto written = static_cast<int32_t>(std::min<int64_t>(WrittenSamples, INT32_MAX));
    LeftBuf->ReDimSize(written);
    RightBuf->ReDimSize(RecordChannels == 2 ? written : 0);
    // The buffers keep their files until the take is in: a Done that fails
    // leaves them for the next.
    AdoptedLeft = std::make_unique<FileCarrBuffClass>(LeftBuf->FileName1());
    AdoptedRight = std::make_unique<FileCarrBuffClass>(RightBuf->FileName1());
    return {AdoptedLeft.get(), AdoptedRight.get(), RecordBits};
}

// Done stopped the engine before it read the take; the take waits for
// another Done, and the engine captures again for the meters and a new take.
void Recd_Frm::DoneRefused() {
    bool ready = false;
    if (CaptureEngine == CaptureEngineKind::Dx7) ready = StartDx7Capture();
    else if (CaptureEngine == CaptureEngineKind::WaveIn) ready = PrepareWaveInBuffers();
    if (!ready) return;
    State = RecordState::Ready;
    Rec_Stat_Lbl->setText("Recording Done");
}

void Recd_Frm::TakeInserted() {
    LeftBuf->FileRelease();
    if (RecordChannels == 2) RightBuf->FileRelease();
}

} // namespace zv
