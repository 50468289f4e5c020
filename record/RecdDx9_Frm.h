#pragma once
// The recording window that records through the capture library: the
// library's capture buffer runs all the time the window is open, a 50 ms tick
// reads its counters and peaks, paints the meters and applies the recording
// rules (stop after a duration, silence switch/stop/pause, continue when not
// silent, start at a clock time). Its "Source:" panel chooses the recording
// source and level through the mixer library. What it shares with the other
// recording window (options, hot keys, Done, closing) is RecordFrmBase.
#include "record/RecordFrmBase.h"
#include <memory>

class QComboBox;
class QTimer;

namespace zv {

class RecdDx9_Frm : public RecordFrmBase {
    Q_OBJECT
public:
    explicit RecdDx9_Frm(QWidget* parent = nullptr);
    ~RecdDx9_Frm() override;

    // ---- what the Record command calls --------------------------------------------
    bool InitilizeForm();
    bool InitilizeDriver();

    // ---- controls of its own --------------------------------------------------------------
    QComboBox* MixerRecSrcCmb = nullptr;
    QSlider* MixerRecVolSlider = nullptr;
    QTimer* CaptureTimer = nullptr;

    // ---- handlers -------------------------------------------------------------------------
    void Start_Btn_Click(int Index) override;
    void CaptureTimer_Timer();
    void MixerRecSrcCmb_Click();
    void MixerRecVolSlider_Change();

    // ---- state (read by tests) ---------------------------------------------------------------
    int32_t CaptureBufferBytes = 0;
    int32_t BlockFrames = 0;             // frames of one capture block (a half of the buffer)
    float RecordedSeconds = 0;
    float ElapsedSeconds = 0;
    std::string LeftCaptureFile, RightCaptureFile;
    bool CaptureTimerStopped = false;

protected:
    QGroupBox* BuildSourceFrame() override;
    void LoadWindowOptions() override;
    void ThresholdChanged() override { SetCaptureSilenceLevel(); }
    void CaptureBlockChanged() override { InitilizeDriver(); }
    Take TakeForDone() override;
    void ShutDownCapture() override;
    int32_t NoticeRate() const override;
    std::vector<const QObject*> OwnSilentControls() const override;

private:
    void SetCaptureSilenceLevel();
    void FillRecordSourceList();
    void ProcessCaptureTick();
    void ShowStateChange();
    bool ApplySilenceRules(float level);
    void StartCaptureToFiles();
    void PauseCaptureToFiles();
    void ResumeCaptureToFiles();
    void StopCaptureToFiles();
    bool TakeReachesLimit() const;

    bool FillingSourceList = false;
    int32_t LastCapturedBlocks = 0;
    RecordState LastRecordState = RecordState::NotCapturing;
    std::unique_ptr<FileCarrBuffClass> AdoptedLeft, AdoptedRight;
};

// The one capture-library window of the run (made on first use).
RecdDx9_Frm& RecordWindow();
// The window while it exists, for tests and the program's end; nullptr before.
RecdDx9_Frm* RecordWindowIfMade();

} // namespace zv
