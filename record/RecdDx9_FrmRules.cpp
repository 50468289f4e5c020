// The recording window's preparation, its buttons, the 50 ms tick with its
// rules in their order, and the hot keys.
#include "app/ConfirmSelection.h"
#include "app/FileHelpers.h"
#include "app/TimeText.h"
#include "app/ui/GuideTipMod.h"
#include "mainwin/MotherFrm.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/AudioProbe.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/WinColor.h"
#include "record/RecdDx9_Frm.h"
#include "record/RecordLibs.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <climits>

namespace zv {

namespace {

constexpr const char* CaptureFailed = "Failed to create DirectX Sound Capture Buffer";

FileMemoClass* CurrentDoc() {
    FileRecord* r = FileRecordAt(CurrentFile);
    return r && !r->IsFree ? r->FileMemo.get() : nullptr;
}

std::string Paused(const std::string& text, bool paused) { return paused ? text + " [P]" : text; }

void PaintOnWhite(PictureBox* meter) { meter->SetBackColor(vbWhite); }

} // namespace

// ---- preparing --------------------------------------------------------------------------------------

bool RecdDx9_Frm::InitilizeForm() {
    if (!ConfirmInsertPoint()) return false;
    MeterFullScale = 32767;
    ComputeMeterScale();
    SwitchFilesLbl->hide();
    return true;
}

bool RecdDx9_Frm::InitilizeDriver() {
    RecShowLPic->Cls();
    RecShowRPic->Cls();
    Done_Btn->setEnabled(false);
    Start_Btn[1]->setEnabled(false);
    Start_Btn[2]->setEnabled(false);
    bool ok = false;
    try {
        FileMemoClass* doc = CurrentDoc();
        if (!doc) RaiseVbError(91, "No current file to record into");
        RecordChannels = doc->WavFmtChannel;
        RecordRate = doc->WavFmtFreq;
        RecordBits = doc->WavFmtBits;
        const CaptureExports& lib = CaptureLib();
        lib.Service05();
        CaptureBufferBytes = CLngClamp(RoundHalfEven(2.0 * Options.CaptureBlockSeconds * RecordRate * (16 / 8) * 2));
        // The library keeps whole stereo frames in each half.
        BlockFrames = CaptureBufferBytes / 2 / 4;
        const int32_t handle = MotherForm ? static_cast<int32_t>(MotherForm->winId()) : 0;
        if (lib.Service02(handle, 2, RecordRate, 16, CaptureBufferBytes) == 1 && lib.Service04() == 1) {
            CaptureTimerStopped = false;
            CaptureTimer->start();
            ok = true;
        } else {
            // Name the device, as play does when it cannot start.
            const std::string why = SoundInputProblem(RecordRate);
            const std::string device = SoundInputName() + (why.empty() ? "" : " (" + why + ")");
            MsgBox(std::string(CaptureFailed) + "\r\nSound input: " + device, vbOKOnly, AppTitle);
        }
    } catch (const VbError& e) {
        MsgBox(std::string(CaptureFailed) + "\r\n" + e.Description, vbOKOnly, AppTitle);
        return false;
    }
    ShowUserGuideTip("Please note: Most important thing in recording is \"recording source\".", "", false);
    return ok;
}

// ---- the buttons and the writing ------------------------------------------------------------------------

void RecdDx9_Frm::Start_Btn_Click(int Index) {
    switch (Index) {
    case 0: StartCaptureToFiles(); break;
    case 1:
        if (State == RecordState::Recording) PauseCaptureToFiles();
        else if (State == RecordState::Paused) ResumeCaptureToFiles();
        break;
    case 2: StopCaptureToFiles(); break;
    default: break;
    }
}

void RecdDx9_Frm::StartCaptureToFiles() {
    const std::string left = NewTempFileName(), right = NewTempFileName();
    RecordedSeconds = 0;
    if (CaptureLib().Service09(left.c_str(), right.c_str()) != 1) {
        MsgBox("Recording Failed", vbOKOnly, AppTitle);
        return;
    }
    LeftCaptureFile = left;
    RightCaptureFile = right;
    NoteTheTake(left, RecordChannels == 2 ? right : std::string(), 16);
    ResetRecording();
    Dur_Lbl[0]->setText("0.0");
    Dur_Lbl[1]->setText("0.0");
}

void RecdDx9_Frm::PauseCaptureToFiles() { CaptureLib().Service10a(); }

void RecdDx9_Frm::ResumeCaptureToFiles() {
    CaptureLib().Service09a();
    SilenceSeconds = 0;
}

void RecdDx9_Frm::StopCaptureToFiles() {
    CaptureLib().Service10();
    if (State == RecordState::Paused) RemovePausedMark();
}

// ---- the tick -----------------------------------------------------------------------------------------

void RecdDx9_Frm::CaptureTimer_Timer() {
    CaptureTimer->stop();
    try {
        ProcessCaptureTick();
    } catch (const VbError& e) {
        MsgBox(e.Description, vbOKOnly, "Record");
    }
    if (!CaptureTimerStopped) CaptureTimer->start();
}

// The take with its silences must fit the file: a sample count stays within
// 32 bits, and a recording within what a block file can address.
bool RecdDx9_Frm::TakeReachesLimit() const {
    const FileMemoClass* doc = CurrentDoc();
    const int64_t docLength = doc ? doc->WavWaveINos : 0;
    const int64_t next = WrittenSamples + 2LL * BlockFrames;
    return next > MaxRecordedSamples || docLength + next + InsertedSilenceSamples > INT32_MAX;
}

void RecdDx9_Frm::ProcessCaptureTick() {
    const CaptureExports& lib = CaptureLib();
    int32_t state = 0, captured = 0, whileArmed = 0, written = 0;
    if (lib.Service01(&state, &captured, &whileArmed, &written) != 1) return;
    // A write that failed (a full disk) has ended the recording by itself; it
    // is looked at on every tick, even one that finds nothing else new.
    int32_t writeError = 0;
    if (lib.Service12 && lib.Service12(&writeError) != 1) writeError = 0;
    const auto now = writeError != 0 ? RecordState::Ready : static_cast<RecordState>(std::clamp(state, 0, 3));
    if (writeError == 0 && captured == LastCapturedBlocks && now == LastRecordState) return;
    LastCapturedBlocks = captured;
    State = now;

    ElapsedSeconds = static_cast<float>(whileArmed * static_cast<double>(Options.CaptureBlockSeconds));
    RecordedSeconds = static_cast<float>(written * static_cast<double>(Options.CaptureBlockSeconds));
    // Positions in the take count its real samples: whole frames per block.
    ElapsedSamples = int64_t(whileArmed) * BlockFrames;
    WrittenSamples = int64_t(written) * BlockFrames;
    Dur_Lbl[1]->setText(QString::fromStdString(SecondsToTimeText(ElapsedSeconds)));
    const std::string recorded = SecondsToTimeText(RecordedSeconds);
    Dur_Lbl[0]->setText(QString::fromStdString(Paused(recorded, State == RecordState::Paused)));

    const int32_t color = State == RecordState::Recording ? vbRed : vbBlue;
    int16_t peakL = 0, peakR = 0;
    lib.Service07(&peakL, &peakR);
    float level = peakL / 32767.0f;
    PaintOnWhite(RecShowLPic);
    PaintMeter(RecShowLPic, peakL, color);
    if (RecordChannels == 2) {
        level = std::max(level, peakR / 32767.0f);
        PaintOnWhite(RecShowRPic);
        PaintMeter(RecShowRPic, peakR, color);
    } else {
        RecShowRPic->SetBackColor(SilverGrey);
        RecShowRPic->Cls();
    }

    if (State != LastRecordState) ShowStateChange();
    LastRecordState = State;

    if (writeError != 0) {
        ReportRecordingStopped(FileErrorNumber(writeError), FolderPart(LeftCaptureFile));
        return;
    }

    if (State == RecordState::Recording && TakeReachesLimit()) {
        StopCaptureToFiles();
        MsgBox("The recording was stopped: the file cannot hold a longer recording.", vbOKOnly, AppTitle);
        return;
    }
    if (State == RecordState::Recording && Options.StopAfterRecfor && RecordedSeconds >= Options.RecordTime) {
        StopCaptureToFiles();
        return;
    }
    if ((State == RecordState::Recording || State == RecordState::Paused) && ApplySilenceRules(level)) return;
    if (State == RecordState::Ready && Options.StartRecordAt) {
        const auto t = static_cast<float>(Clock().SecondsSinceMidnight());
        const auto until = static_cast<float>(Options.StartRecAtTime + 1.0f);
        if (Options.StartRecAtTime <= t && t <= until) StartCaptureToFiles();
    }
}

void RecdDx9_Frm::ShowStateChange() {
    const bool ended = State == RecordState::Ready &&
                       (LastRecordState == RecordState::Recording || LastRecordState == RecordState::Paused);
    if (ended) {
        Start_Btn[0]->setText("Restart");
        Start_Btn[0]->setEnabled(true);
        Start_Btn[1]->setEnabled(false);
        Start_Btn[1]->setText("Pause");
        Start_Btn[2]->setEnabled(false);
        for (QPushButton* b : {MoreOpnsBtn, Done_Btn, Cancel_Btn}) b->setEnabled(true);
        CapBufSizSlid->setEnabled(true);
        Rec_Stat_Lbl->setText("Recording Done");
    } else if (State == RecordState::Recording) {
        Start_Btn[1]->setText("Pause");
        Rec_Stat_Lbl->setText("Now Recording");
        Start_Btn[0]->setEnabled(false);
        Start_Btn[1]->setEnabled(true);
        Start_Btn[2]->setEnabled(true);
        for (QPushButton* b : {MoreOpnsBtn, Done_Btn, Cancel_Btn}) b->setEnabled(false);
        SwitchFilesLbl->hide();
        CapBufSizSlid->setEnabled(false);
    } else if (State == RecordState::Paused) {
        Start_Btn[1]->setText("Continue");
        Rec_Stat_Lbl->setText("Recording Paused");
    }
}

// True when a rule acted and the tick ends with it.
bool RecdDx9_Frm::ApplySilenceRules(float level) {
    if (level >= Options.Silenthreshold) {
        SilenceSeconds = 0;
        SwitchedInThisSilence = false;
        if (State == RecordState::Paused && Options.ContinWhenNotSilen) ResumeCaptureToFiles();
        return false;
    }
    if (State != RecordState::Recording) return false;
    SilenceSeconds += Options.CaptureBlockSeconds;
    if (Options.SwitchIfSilentfor && SilenceSeconds >= Options.SwitchTime && !SwitchedInThisSilence) {
        // The next part starts with the first sample after the blocks written so far.
        SplitHere(static_cast<int32_t>(std::min<int64_t>(WrittenSamples + 1, INT32_MAX)));
        return true;
    }
    if (Options.StopIfSilentfor && SilenceSeconds >= Options.StopTime) {
        StopCaptureToFiles();
        return true;
    }
    if (Options.PauseIfSilentfor && SilenceSeconds >= Options.PauseTime) {
        PauseCaptureToFiles();
        return true;
    }
    return false;
}

} // namespace zv
