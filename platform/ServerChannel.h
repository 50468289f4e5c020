#pragma once
// The channel between the editor and its playback server: a socket pair
// carrying typed frames. A frame is a 32-bit length (the bytes that follow it),
// a kind byte, a 32-bit value count and the values, each a type byte and its
// payload. Calls are synchronous: the caller sends a call (member number, then
// the arguments) and waits for the reply (status, then the by-reference
// arguments and the result, or a fault). Events travel one way, in order; a
// caller waiting for a reply handles every event that arrives before it.
//
// Everything read from the socket is checked before it sizes anything: a frame
// whose length cannot be right closes the channel (the stream cannot be trusted
// any more); a frame that is framed but damaged inside is refused on its own.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zv {

enum class ChanType : uint8_t { Int = 1, Float = 2, Bool = 3, String = 4, IntArray = 5 };

struct ChanValue {
    ChanType Type = ChanType::Int;
    int32_t I = 0;
    float F = 0;
    bool B = false;
    std::string S;
    std::vector<int32_t> A;

    static ChanValue Int(int32_t v);
    static ChanValue Float(float v);
    static ChanValue Bool(bool v);
    static ChanValue Str(std::string v);
    static ChanValue Array(std::vector<int32_t> v);
    bool operator==(const ChanValue& o) const;
};

enum class FrameKind : uint8_t { Call = 1, Reply = 2, Event = 3 };

struct Frame {
    FrameKind Kind = FrameKind::Call;
    std::vector<ChanValue> Values;
};

// Largest frame either side accepts (block lists are far smaller).
constexpr uint32_t MaxFrameBytes = 64u * 1024u * 1024u;
// Most values a frame may hold: the longest call has seven. A decoded value
// is far larger than its two bytes in a frame, so this keeps what a frame
// decodes to within its own size and a few kilobytes.
constexpr uint32_t MaxFrameValues = 64;
// Reply status values (the reply's first value).
constexpr int32_t ReplyOk = 0;
constexpr int32_t ReplyFault = 1;

// The whole frame including its length field.
std::vector<uint8_t> EncodeFrame(const Frame& f);
// Decodes the bytes after the length field; false (reason in *why) when they
// are not exactly one well-formed frame.
bool DecodeFrameBody(const uint8_t* data, size_t n, Frame& out, std::string* why = nullptr);

enum class ChanStatus { Ok, Timeout, Closed, Damaged };

// One end of the socket pair. Owns the descriptor.
class ServerChannel {
public:
    explicit ServerChannel(int fd = -1);
    ~ServerChannel();
    ServerChannel(const ServerChannel&) = delete;
    ServerChannel& operator=(const ServerChannel&) = delete;

    int Fd() const { return FdNo; }
    bool IsOpen() const { return FdNo >= 0; }
    void Close();

    // Writes the whole frame; false when the other end is gone or does not
    // take it within timeoutMs, or when the frame is larger or holds more
    // values than the other end takes.
    bool Send(const Frame& f, int timeoutMs = 5000);
    // Waits up to timeoutMs (0: only what is there now, -1: for ever) for one
    // frame. Damaged: a framed but bad frame was dropped (the channel stays
    // usable), or a bad length closed the channel (then IsOpen() is false).
    ChanStatus Receive(Frame& out, int timeoutMs);
    // True when a whole frame, or the end of the stream, is waiting already.
    bool HasBufferedFrame() const;
    // Runs once, just before the descriptor is closed (a watcher of it lets go).
    std::function<void()> BeforeClose;

    std::string LastError;

private:
    // Pulls what the socket has; false on end of stream or a failure.
    bool FillFromSocket();
    int FdNo = -1;
    std::vector<uint8_t> In;
    bool PeerClosed = false;
};

// The calling side: numbered calls, events handled while waiting.
class ServerClient {
public:
    using EventFn = std::function<void(const std::vector<ChanValue>&)>;
    ServerClient(int fd, EventFn onEvent);

    // The reply's values after the status: the by-reference arguments, then
    // the result. A server that is gone, silent for ReplyTimeoutMs, or that
    // answers with a fault raises VbError; after the first two every later call
    // fails at once.
    std::vector<ChanValue> Call(int32_t member, const std::vector<ChanValue>& args);
    // Handles the events already waiting, without blocking.
    void PumpEvents();
    bool Alive() const { return Ch.IsOpen() && !Dead; }
    int Fd() const { return Ch.Fd(); }
    void Close() { Ch.Close(); Dead = true; }
    // Runs once, just before the descriptor is closed, whatever closes it.
    void SetBeforeClose(std::function<void()> fn) { Ch.BeforeClose = std::move(fn); }

    int ReplyTimeoutMs = 10000;

private:
    [[noreturn]] void Fail(const std::string& why);
    ServerChannel Ch;
    EventFn OnEvent;
    bool Dead = false;
    uint64_t CallsSent = 0;
    uint64_t RepliesRead = 0;
    // Replies that a nested call (made from an event handler) read on behalf of
    // an outer call, by call number.
    std::map<uint64_t, Frame> Stashed;
};

// The description of the fault raised when the server cannot be reached.
extern const char* const ServerGoneText;
constexpr int ServerGoneErr = 462;

} // namespace zv
