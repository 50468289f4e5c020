// The capture recorder of KorvantaService3. One capture buffer loops all the
// time the recording window is open; as each half fills, the device thread
// measures both channels' peaks and, while the caller has asked for writing,
// appends the left and the right samples to two raw files, one per channel.
// The caller polls the counters, the state and the peaks, starts, pauses,
// resumes and stops the writing, and sets a trigger level at which a paused
// recording resumes by itself. One recorder per process; nothing is shown.
//
// The halves are processed in the capture buffer's notification callback, on
// its device thread (this library starts no thread of its own, and raises no
// priority). Files are written with plain write calls as each half arrives, so
// what was recorded is in the file even if the program dies; they are closed
// only while no half is being written to them (FileM), and Service03 stops and
// joins the device thread before it lets go of the buffer. A write that fails
// (a full disk) ends the recording there: both files keep the halves written
// whole, and Service12 tells the caller why.
#include "native/capture/CaptureRecorder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/CaptureBuffer.h"
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Notification events, in the order they are set on the buffer.
enum NotifyEvent : int32_t { EvStop = 0, EvStart = 1, EvMiddle = 2, EvLast = 3 };

// The recording's flags, armed and writing, held as one value, so a caller
// that reads them while the device thread changes them never reads a mix
// (writing while disarmed: none; a take that ended read as paused).
enum class Recording : int32_t { Disarmed, Paused, Writing };

struct CaptureState {
    std::unique_ptr<zv::CaptureBuffer> Buffer;
    int32_t BufferBytes = 0;
    int32_t Channels = 2;
    std::vector<int16_t> Left, Right;   // one half's samples per channel (device thread)

    std::atomic<int16_t> PeakLeft{0}, PeakRight{0};
    std::atomic<int32_t> HalvesCaptured{0}, HalvesWhileArmed{0}, HalvesWritten{0}, BufferWraps{0};
    std::atomic<bool> Capturing{false}, FirstNotification{false};
    std::atomic<Recording> Mode{Recording::Disarmed};
    std::atomic<int32_t> FlagStopped{0}, FlagSecondHalf{0}, FlagFirstHalf{0}, FlagEnd{0};
    std::atomic<int16_t> TriggerLevel{0};
    std::atomic<int32_t> WriteError{0};   // errno of the write that ended a recording

    std::mutex FileM;                  // held while a half is written and while the files change
    int LeftFile = -1, RightFile = -1; // guarded by FileM
};

CaptureState& S() {
    static CaptureState s;
    return s;
}

void CloseFilesLocked(CaptureState& s) {
    if (s.LeftFile >= 0) ::close(s.LeftFile);
    if (s.RightFile >= 0) ::close(s.RightFile);
    s.LeftFile = s.RightFile = -1;
}

// 0, or the errno of the failed write.
int WriteAll(int fd, const void* data, size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno ? errno : EIO;
        if (n == 0) return ENOSPC;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return 0;
}

// Writing stops; armed stays as it was.
void StopWriting(CaptureState& s) {
    Recording writing = Recording::Writing;
    s.Mode.compare_exchange_strong(writing, Recording::Paused);
}

int16_t Magnitude(int16_t v) { return v == INT16_MIN ? INT16_MAX : static_cast<int16_t>(v < 0 ? -v : v); }

// Half 1 is bytes 0..B/2-1, half 2 bytes B/2..B-1.
void CaptureProcessHalf(CaptureState& s, int32_t half) {
    const int32_t halfBytes = s.BufferBytes / 2;
    zv::LockedRegions r;
    if (!s.Buffer->Lock(half == 1 ? 0 : halfBytes, halfBytes, r)) return;
    const int32_t frames = halfBytes / (2 * s.Channels);
    int16_t peakL = 0, peakR = 0;
    for (int32_t i = 0; i < frames; ++i) {
        const uint8_t* p = r.Ptr1 + int64_t(i) * 2 * s.Channels;
        const auto l = static_cast<int16_t>(p[0] | p[1] << 8);
        const auto rr = s.Channels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) : l;
        s.Left[static_cast<size_t>(i)] = l;
        s.Right[static_cast<size_t>(i)] = rr;
        peakL = std::max(peakL, Magnitude(l));
        peakR = std::max(peakR, Magnitude(rr));
    }
    s.Buffer->Unlock(r);
    s.HalvesCaptured += 1;
    if (s.Mode != Recording::Disarmed) s.HalvesWhileArmed += 1;
    s.PeakLeft = peakL;
    s.PeakRight = peakR;
    const int16_t trigger = s.TriggerLevel;
    if (trigger > 0 && (peakL > trigger || peakR > trigger)) {
        Recording paused = Recording::Paused;
        s.Mode.compare_exchange_strong(paused, Recording::Writing);
    }

    std::lock_guard<std::mutex> lk(s.FileM);
    if (s.Mode != Recording::Writing || s.LeftFile < 0 || s.RightFile < 0) return;
    const size_t bytes = static_cast<size_t>(frames) * 2;
    int err = WriteAll(s.LeftFile, s.Left.data(), bytes);
    if (err == 0) err = WriteAll(s.RightFile, s.Right.data(), bytes);
    if (err == 0) {
        s.HalvesWritten += 1;
        return;
    }
    // The recording ends here, its files cut back to the halves written
    // whole (a cut needs no space), so both stay the same exact length.
    const auto whole = static_cast<off_t>(static_cast<int64_t>(s.HalvesWritten) * static_cast<int64_t>(bytes));
    if (::ftruncate(s.LeftFile, whole) != 0 || ::ftruncate(s.RightFile, whole) != 0) { /* kept as written */ }
    CloseFilesLocked(s);
    // The reason first: whoever reads the recording as ended can read why.
    s.WriteError = err;
    s.Mode = Recording::Disarmed;
}

void OnNotify(int32_t index) {
    CaptureState& s = S();
    switch (index) {
    case EvStop:
        s.FlagStopped = 1;
        break;
    case EvStart:
        if (s.FirstNotification.exchange(false)) break;
        s.FlagSecondHalf = 1;
        s.FlagFirstHalf = 0;
        CaptureProcessHalf(s, 2);
        break;
    case EvMiddle:
        s.FlagFirstHalf = 1;
        s.FlagSecondHalf = 0;
        CaptureProcessHalf(s, 1);
        break;
    case EvLast:
        s.BufferWraps += 1;
        s.FlagEnd = 1;
        break;
    default:
        break;
    }
}

int32_t CaptureStop() {
    CaptureState& s = S();
    if (s.Capturing) {
        if (s.Buffer) s.Buffer->Stop();
        s.Capturing = false;
    }
    std::lock_guard<std::mutex> lk(s.FileM);
    if (s.Mode == Recording::Writing || s.LeftFile >= 0) {
        CloseFilesLocked(s);
        StopWriting(s);
    }
    return 1;
}

int32_t CaptureShutdown() {
    CaptureState& s = S();
    CaptureStop();
    // Stopping joined the device thread: nothing runs on the buffer now.
    s.Buffer.reset();
    s.Mode = Recording::Disarmed;
    return 1;
}

// The library's end (unload or process exit) shuts the recorder down.
struct ShutdownAtExit {
    ShutdownAtExit() { S(); }   // made first, so it outlives this
    ~ShutdownAtExit() { CaptureShutdown(); }
} AtExit;

int OpenCaptureFile(const char* path) {
    if (!path || !*path) return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

} // namespace

namespace zv::capture {

int32_t Service02(int32_t threadParam, int32_t channels, int32_t rate, int32_t bits, int32_t bufferBytes) {
    CaptureState& s = S();
    // A set-up made before is torn down first.
    CaptureShutdown();
    if (channels != 1 && channels != 2) return 0;
    zv::PcmFormat fmt;
    fmt.Channels = static_cast<int16_t>(channels);
    fmt.SamplesPerSec = rate;
    fmt.BitsPerSample = 16;
    zv::AudioDevice& device = zv::DefaultAudioDevice();
    // Without a capture device there is nothing to set up.
    if (!device.OpenInput(rate, nullptr)) return 0;
    auto buffer = zv::CreateCaptureBuffer(device, fmt, bufferBytes);
    if (!buffer) return 0;
    s.Channels = channels;
    s.BufferBytes = buffer->Bytes();
    const size_t halfFrames = static_cast<size_t>(s.BufferBytes / 2 / (2 * channels));
    s.Left.assign(halfFrames, 0);
    s.Right.assign(halfFrames, 0);
    const int32_t b = s.BufferBytes;
    if (!buffer->SetNotificationPositions({zv::NotifyOffsetStop, 0, b / 2, b - 1}, OnNotify)) return 0;
    s.FlagStopped = s.FlagSecondHalf = s.FlagFirstHalf = s.FlagEnd = 0;
    s.FirstNotification = true;
    s.Buffer = std::move(buffer);
    return 1;
}

int32_t Service04() {
    CaptureState& s = S();
    if (!s.Buffer) return 0;
    if (s.Capturing) s.Buffer->Stop();
    s.BufferWraps = s.HalvesCaptured = s.HalvesWhileArmed = s.HalvesWritten = 0;
    s.Capturing = false;
    StopWriting(s);
    // Capture starts at the ring's start again: its first offset-0 notice
    // comes before any half is full.
    s.FirstNotification = true;
    if (!s.Buffer->Start(true)) return 0;
    s.Capturing = true;
    return 1;
}

int32_t Service05() { return CaptureStop(); }

int32_t Service09(const char* leftPath, const char* rightPath) {
    CaptureState& s = S();
    if (!s.Capturing) return 0;
    std::lock_guard<std::mutex> lk(s.FileM);
    CloseFilesLocked(s);
    const int l = OpenCaptureFile(leftPath);
    const int r = l >= 0 ? OpenCaptureFile(rightPath) : -1;
    if (l < 0 || r < 0) {
        if (l >= 0) ::close(l);
        return 0;
    }
    s.LeftFile = l;
    s.RightFile = r;
    s.WriteError = 0;
    s.HalvesWhileArmed = 0;
    s.HalvesWritten = 0;
    s.Mode = Recording::Writing;
    return 1;
}

int32_t Service09a() {
    CaptureState& s = S();
    if (!s.Capturing) return 0;
    // Only an armed recording resumes; one a full disk has ended stays ended.
    Recording paused = Recording::Paused;
    return s.Mode.compare_exchange_strong(paused, Recording::Writing) || paused == Recording::Writing ? 1 : 0;
}

int32_t Service10a() {
    CaptureState& s = S();
    if (!s.Capturing) return 0;
    StopWriting(s);
    return 1;
}

int32_t Service10() {
    CaptureState& s = S();
    if (!s.Capturing) return 0;
    s.Mode = Recording::Disarmed;
    // A half being written finishes first: the files close between halves.
    std::lock_guard<std::mutex> lk(s.FileM);
    CloseFilesLocked(s);
    return 1;
}

int32_t Service11(int16_t level) {
    S().TriggerLevel = level;
    return 1;
}

int32_t Service07(int16_t* peakLeft, int16_t* peakRight) {
    CaptureState& s = S();
    if (peakLeft) *peakLeft = s.PeakLeft;
    if (peakRight) *peakRight = s.PeakRight;
    return s.Mode == Recording::Writing ? 1 : 0;
}

int32_t Service01(int32_t* state, int32_t* captured, int32_t* whileArmed, int32_t* written) {
    CaptureState& s = S();
    if (!s.Capturing || !s.Buffer) return 0;
    if (captured) *captured = s.HalvesCaptured;
    if (whileArmed) *whileArmed = s.HalvesWhileArmed;
    if (written) *written = s.HalvesWritten;
    int32_t cursor = 0;
    if (!s.Buffer->GetCurrentPosition(&cursor, nullptr)) return 0;
    if (state) {
        const Recording mode = s.Mode;
        *state = mode == Recording::Disarmed ? 1 : mode == Recording::Writing ? 2 : 3;
    }
    return 1;
}

int32_t Service03() { return CaptureShutdown(); }

int32_t Service12(int32_t* error) {
    const int32_t e = S().WriteError.exchange(0);
    if (error) *error = e;
    return 1;
}

int32_t Service06(void* destination, int32_t bytes, int32_t offset) {
    CaptureState& s = S();
    if (!s.Buffer || !destination) return 0;
    zv::LockedRegions r;
    if (!s.Buffer->Lock(offset, bytes, r)) return 0;
    std::memcpy(destination, r.Ptr1, static_cast<size_t>(r.Bytes1));
    if (r.Ptr2) std::memcpy(static_cast<char*>(destination) + r.Bytes1, r.Ptr2, static_cast<size_t>(r.Bytes2));
    return s.Buffer->Unlock(r) ? 1 : 0;
}

int32_t Service08(int32_t* stopped, int32_t* secondHalf, int32_t* firstHalf, int32_t* endReached) {
    CaptureState& s = S();
    if (stopped) *stopped = s.FlagStopped.exchange(0);
    if (secondHalf) *secondHalf = s.FlagSecondHalf.exchange(0);
    if (firstHalf) *firstHalf = s.FlagFirstHalf.exchange(0);
    if (endReached) *endReached = s.FlagEnd.exchange(0);
    return 1;
}

} // namespace zv::capture
