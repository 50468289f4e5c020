#pragma once
// The recording window used below DirectX version 9. It captures through one
// of two engines: the waveIn queue (two headers queued at the device, each
// completed header handled in queue order by a 10 ms timer) or the DirectX 7
// style capture buffer (two halves, a notification at the start of each; the
// halves read are queued and a 1 ms timer converts them). Both deliver blocks
// of 16-bit samples in the file's own bit depth to ProcessCapturedBlock, which
// meters them, applies the recording rules and, while recording, stores them
// in two temp-file buffers that Done inserts. The "Source:" frame chooses the
// engine, the device (each list entry keeps its identifier), shows the
// formats the device supports and starts the desktop's volume control.
#include "platform/audio/WaveQueue.h"
#include "record/RecordFrmBase.h"
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class QComboBox;
class QRadioButton;
class QTimer;

namespace zv {

class AudioDevice;
class CaptureBuffer;
class RunningProgram;

// The engine in use; the option buttons are numbered as the engines.
enum class CaptureEngineKind : int32_t { None = 0, Dx7 = 1, WaveIn = 2 };

class Recd_Frm : public RecordFrmBase {
    Q_OBJECT
public:
    explicit Recd_Frm(QWidget* parent = nullptr);
    ~Recd_Frm() override;

    // ---- what the Record command calls --------------------------------------------
    bool InitilizeForm();
    // WhichOne: 0 by the DirectX version, 1 DirectX 7, 2 waveIn; on return the choice made.
    void InitilizeDriver(int32_t& WhichOne);

    // ---- controls of its own --------------------------------------------------------------
    std::array<QRadioButton*, 3> Dx7OrApiOpn{};   // 1 DirectX 7, 2 waveIn
    QComboBox* DxDivLstCmb = nullptr;
    QPushButton* ShowFmtBtn = nullptr;
    std::array<QPushButton*, 3> RecSrcBtn{};       // 1 playing devices, 2 recording source
    QCheckBox* ShowGraphChk = nullptr;
    QTimer* RecApiTimer = nullptr;
    QTimer* RecDx7Timer = nullptr;
    QTimer* DeviceChangeTimer = nullptr;

    // ---- handlers -------------------------------------------------------------------------
    void Start_Btn_Click(int Index) override;
    void Dx7OrApiOpn_Click(int Index);
    void DxDivLstCmb_Click();
    void ShowFmtBtn_Click();
    void RecSrcBtn_Click(int Index);
    void ShowGraphChk_Click();
    void RecApiTimer_Timer();
    void RecDx7Timer_Timer();
    void DeviceChangeTimer_Timer();

    // ---- state (read by tests) ---------------------------------------------------------------
    CaptureEngineKind CaptureEngine = CaptureEngineKind::None;
    bool Dx7Available = false;
    std::vector<std::string> SupportedFormatKeys{""}, SupportedFormatNames{""};   // 1..count
    int32_t SupportedFormatCount() const { return static_cast<int32_t>(SupportedFormatKeys.size()) - 1; }
    int32_t WaveInBytes = 0;     // one waveIn header
    int32_t Dx7HalfBytes = 0;    // one half of the capture buffer
    int32_t Dx7HalfSamples = 0;
    // The identifiers of the listed devices, 1..count in list order.
    std::vector<std::string> ListedDeviceIds{""};
    int32_t PendingEngineChoice = 0;

protected:
    QGroupBox* BuildSourceFrame() override;
    void LoadWindowOptions() override;
    void CaptureBlockChanged() override { RequestEngineChange(static_cast<int32_t>(CaptureEngine)); }
    Take TakeForDone() override;
    int32_t TakeBits() const override { return RecordBits; }
    void BeforeDone() override { StopCaptureEngine(); }
    void TakeInserted() override;
    void DoneRefused() override;
    void ShutDownCapture() override;
    int32_t NoticeRate() const override { return RecordRate; }
    bool WritesShowGrp() const override { return true; }
    void PlaceUnderMeters(int top) override;
    std::map<const QObject*, std::string> OwnStatusTexts() const override;
    std::vector<const QObject*> OwnSilentControls() const override;

private:
    // What the device threads hand the window; they touch nothing else.
    struct Mailbox {
        std::atomic<int32_t> WaveInCompletions{0};   // counted, never merged
        std::mutex M;
        std::deque<std::vector<int16_t>> Halves;     // guarded by M: halves read, in order
        std::atomic<bool> MiddleSeen{false};
    };

    // The waveIn engine.
    bool ListCaptureDevices();
    bool OpenCaptureDevice();
    void ProbeCaptureFormats(int32_t formats, bool only16);
    bool PrepareWaveInBuffers();
    void StopWaveIn();
    void HandleWaveInHeader();
    void CloseWaveIn();
    // The DirectX 7 engine.
    bool ListDx7CaptureDevices();
    bool CreateDx7CaptureBuffer();
    bool StartDx7Capture();
    void StopDx7Capture();
    void ReleaseDx7();
    void OnDx7Notification(int32_t index);
    // Shared by both.
    void FillDeviceList(bool skipUnreadable, int32_t& choice);
    void ShowFormatSupported(bool supported);
    bool DeviceSetUp(bool ok);
    bool NoDeviceFound();
    void ClearMeters();
    bool OpenFailed(int32_t code, const std::string& reason);
    void RequestEngineChange(int32_t choice);
    void StopCaptureEngine();
    void SetRecordingControls(bool recording);
    // The recording.
    void ProcessCapturedBlock();
    float ChannelPeakLevel(const std::vector<int16_t>& block, int32_t& peak) const;
    void ApplySilenceRules(float level);
    void StoreBlock();
    void RecordStart();
    void RecordPause();
    void RecordContinue();
    void RecordStop();

    std::shared_ptr<Mailbox> Mail = std::make_shared<Mailbox>();
    std::unique_ptr<AudioDevice> InputDevice;
    std::unique_ptr<WaveInQueue> WaveIn;
    std::array<WaveHeader, 3> WaveHdr;                 // 1, 2
    std::array<std::vector<uint8_t>, 3> WaveBuf;       // what each header points to
    int32_t WaveInNextBuffer = 1;
    bool WaveInRunning = false;
    std::unique_ptr<CaptureBuffer> Dx7Buffer;
    bool Dx7TickBusy = false;
    std::vector<int16_t> BlockLeft{0}, BlockRight{0};  // 1..BlockSamples
    int32_t BlockSamples = 0;
    std::unique_ptr<FileCarrBuffClass> LeftBuf, RightBuf;
    std::unique_ptr<FileCarrBuffClass> AdoptedLeft, AdoptedRight;   // Done's view of their files
    bool SettingEngineOption = false;
    bool FillingDeviceList = false;
    std::vector<std::unique_ptr<RunningProgram>> VolumeControls;
};

// The one waveIn / DirectX 7 window of the run (made on first use).
Recd_Frm& RecdWindow();
Recd_Frm* RecdWindowIfMade();
// The Record command's steps for this window.
void OpenRecdWindow();

} // namespace zv
