/*
 * Encodes and decodes length-prefixed frames of typed values and carries them over one socket
 * descriptor. Send writes with MSG_DONTWAIT and polls for room until its deadline. Receive gathers
 * whatever recv returns into In, cuts whole frames off its front, and closes the channel when a
 * length field is out of range. ServerClient sits on a ServerChannel: Call sends a call, then
 * reads frames, handing events to the handler and stashing replies meant for other calls. Replies
 * are matched by counting them in arrival order, until the call's own reply comes. A channel
 * failure marks the client dead and raises a VbError.
 */
#include "platform/ServerChannel.h"
#include "platform/LittleEndian.h"
#include "platform/VbError.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv {

const char* const ServerGoneText = "The remote server machine does not exist or is unavailable";

ChanValue ChanValue::Int(int32_t v) { ChanValue c; c.Type = ChanType::Int; c.I = v; return c; }
ChanValue ChanValue::Float(float v) { ChanValue c; c.Type = ChanType::Float; c.F = v; return c; }
ChanValue ChanValue::Bool(bool v) { ChanValue c; c.Type = ChanType::Bool; c.B = v; return c; }
ChanValue ChanValue::Str(std::string v) { ChanValue c; c.Type = ChanType::String; c.S = std::move(v); return c; }
ChanValue ChanValue::Array(std::vector<int32_t> v) { ChanValue c; c.Type = ChanType::IntArray; c.A = std::move(v); return c; }

bool ChanValue::operator==(const ChanValue& o) const {
    if (Type != o.Type) return false;
    switch (Type) {
    case ChanType::Int: return I == o.I;
    // Floats compare by their bits: a NaN equals a NaN with the same bits, and 0.0 differs from
    // -0.0.
    case ChanType::Float: return std::memcmp(&F, &o.F, sizeof F) == 0;
    case ChanType::Bool: return B == o.B;
    case ChanType::String: return S == o.S;
    case ChanType::IntArray: return A == o.A;
    }
    // Reached only for a Type value outside the enum.
    return false;
}

namespace {

// Stores the reason when the caller asked for one and returns false, so each check fails in one
// statement.
bool Bad(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// The steady clock keeps deadlines from moving when the wall clock is set.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the descriptor; false on timeout. timeoutMs -1 waits for ever.
bool WaitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        // A restart after EINTR waits the whole timeoutMs again.
        int r = ::poll(&p, 1, timeoutMs);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;   // let the read or write report it
    }
}

} // namespace

std::vector<uint8_t> EncodeFrame(const Frame& f) {
    // Four zero bytes hold the place of the length field, which is filled at the end. Example: a
    // Reply holding one Int is kind 1 + count 4 + type 1 + value 4 = 10 body bytes, 14 in all, and
    // the field says 10.
    std::vector<uint8_t> out(4, 0);
    out.push_back(static_cast<uint8_t>(f.Kind));
    AppendLe32(out, static_cast<uint32_t>(f.Values.size()));
    for (const ChanValue& v : f.Values) {
        out.push_back(static_cast<uint8_t>(v.Type));
        switch (v.Type) {
        case ChanType::Int: AppendLe32(out, static_cast<uint32_t>(v.I)); break;
        case ChanType::Float: {
            uint32_t bits;
            std::memcpy(&bits, &v.F, 4);
            AppendLe32(out, bits);
            break;
        }
        case ChanType::Bool: out.push_back(v.B ? 1 : 0); break;
        case ChanType::String:
            // A string is a 32-bit byte count followed by its raw bytes, with no terminator.
            AppendLe32(out, static_cast<uint32_t>(v.S.size()));
            out.insert(out.end(), v.S.begin(), v.S.end());
            break;
        case ChanType::IntArray:
            AppendLe32(out, static_cast<uint32_t>(v.A.size()));
            for (int32_t x : v.A) AppendLe32(out, static_cast<uint32_t>(x));
            break;
        }
    }
    PutLe32(out.data(), static_cast<uint32_t>(out.size() - 4));
    return out;
}

bool DecodeFrameBody(const uint8_t* data, size_t n, Frame& out, std::string* why) {
    out = Frame{};
    // The kind byte and the 4-byte value count are the least a body can hold.
    if (n < 5) return Bad(why, "frame too short");
    uint8_t kind = data[0];
    if (kind < 1 || kind > 3) return Bad(why, "unknown frame kind");
    out.Kind = static_cast<FrameKind>(kind);
    uint32_t count = GetLe32(data + 1);
    size_t p = 5;
    if (count > MaxFrameValues) return Bad(why, "more values than a frame may hold");
    // Every value takes at least two bytes: a count that cannot fit is refused
    // before anything is reserved for it.
    if (uint64_t(count) * 2 > n - p) return Bad(why, "value count does not fit the frame");
    out.Values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (p >= n) return Bad(why, "frame ends inside a value");
        ChanValue v;
        // The type byte is not checked here; the default case refuses any unknown type.
        v.Type = static_cast<ChanType>(data[p++]);
        size_t left = n - p;
        switch (v.Type) {
        case ChanType::Int:
        case ChanType::Float: {
            if (left < 4) return Bad(why, "frame ends inside a number");
            uint32_t bits = GetLe32(data + p);
            p += 4;
            if (v.Type == ChanType::Int) v.I = static_cast<int32_t>(bits);
            else std::memcpy(&v.F, &bits, 4);
            break;
        }
        case ChanType::Bool:
            if (left < 1) return Bad(why, "frame ends inside a boolean");
            // Only 0 and 1 are accepted, so each boolean has exactly one encoding.
            if (data[p] > 1) return Bad(why, "boolean is neither 0 nor 1");
            v.B = data[p++] == 1;
            break;
        case ChanType::String: {
            if (left < 4) return Bad(why, "frame ends inside a string length");
            uint32_t len = GetLe32(data + p);
            p += 4;
            // len is compared with the bytes remaining instead of being added to p, so a huge len
            // cannot wrap the sum.
            if (len > n - p) return Bad(why, "string longer than the frame");
            v.S.assign(reinterpret_cast<const char*>(data + p), len);
            p += len;
            break;
        }
        case ChanType::IntArray: {
            if (left < 4) return Bad(why, "frame ends inside an array count");
            uint32_t cnt = GetLe32(data + p);
            p += 4;
            // The product is 64-bit: a count of 0x40000000 times 4 would wrap to 0 in 32 bits.
            if (uint64_t(cnt) * 4 > n - p) return Bad(why, "array longer than the frame");
            v.A.resize(cnt);
            for (uint32_t k = 0; k < cnt; ++k, p += 4) v.A[k] = static_cast<int32_t>(GetLe32(data + p));
            break;
        }
        default:
            return Bad(why, "unknown value type");
        }
        out.Values.push_back(std::move(v));
    }
    if (p != n) return Bad(why, "bytes left after the last value");
    return true;
}

// ---- ServerChannel --------------------------------------------------------------

ServerChannel::ServerChannel(int fd) : FdNo(fd) {}

ServerChannel::~ServerChannel() { Close(); }

void ServerChannel::Close() {
    // The callback is moved out and cleared before it runs, so it runs once even if it closes the
    // channel again.
    if (FdNo >= 0 && BeforeClose) {
        auto fn = std::move(BeforeClose);
        BeforeClose = nullptr;
        fn();
    }
    if (FdNo >= 0) ::close(FdNo);
    FdNo = -1;
    In.clear();
}

bool ServerChannel::Send(const Frame& f, int timeoutMs) {
    if (FdNo < 0) {
        LastError = "channel closed";
        return false;
    }
    if (f.Values.size() > MaxFrameValues) {
        LastError = "frame has too many values";
        return false;
    }
    std::vector<uint8_t> bytes = EncodeFrame(f);
    // The length field is left out, matching what the receiving side compares with MaxFrameBytes.
    if (bytes.size() - 4 > MaxFrameBytes) {
        LastError = "frame too large";
        return false;
    }
    size_t done = 0;
    int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer produce an error instead of SIGPIPE; MSG_DONTWAIT lets
        // the loop wait in poll under its deadline.
        ssize_t w = ::send(FdNo, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The remaining time is recomputed before each wait and clamped at 0, so after the
            // deadline poll only checks once.
            int wait = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
            if (!WaitFd(FdNo, POLLOUT, wait)) {
                LastError = "the other end takes nothing";
                return false;
            }
            continue;
        }
        LastError = std::string("send failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool ServerChannel::FillFromSocket() {
    uint8_t buf[65536];
    for (;;) {
        ssize_t r = ::recv(FdNo, buf, sizeof buf, MSG_DONTWAIT);
        if (r > 0) {
            In.insert(In.end(), buf, buf + r);
            // A read that filled the buffer may leave more behind, so it reads again; a shorter
            // read means the socket is drained.
            if (static_cast<size_t>(r) < sizeof buf) return true;
            continue;
        }
        if (r == 0) {
            PeerClosed = true;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        // Any other recv error is handled like end of stream.
        PeerClosed = true;
        return false;
    }
}

bool ServerChannel::HasBufferedFrame() const {
    // A closed or ended channel counts as waiting, so the caller goes on to Receive and gets
    // Closed.
    if (FdNo < 0 || PeerClosed) return true;
    if (In.size() < 4) return false;
    uint32_t len = GetLe32(In.data());
    // A length out of range also counts as waiting, since Receive reports it as Damaged straight
    // away.
    return len < 5 || len > MaxFrameBytes || In.size() - 4 >= len;
}

ChanStatus ServerChannel::Receive(Frame& out, int timeoutMs) {
    int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (;;) {
        if (FdNo < 0) return ChanStatus::Closed;
        // Frames already buffered are delivered before PeerClosed is checked, so frames sent just
        // before the end are not lost.
        if (In.size() >= 4) {
            uint32_t len = GetLe32(In.data());
            if (len < 5 || len > MaxFrameBytes) {
                // The stream is out of step: nothing after this can be trusted.
                LastError = "frame length out of range";
                Close();
                return ChanStatus::Damaged;
            }
            if (In.size() - 4 >= len) {
                std::string why;
                bool ok = DecodeFrameBody(In.data() + 4, len, out, &why);
                // The frame's bytes are dropped whether or not it decodes, so the next frame
                // starts in step.
                In.erase(In.begin(), In.begin() + 4 + len);
                if (ok) return ChanStatus::Ok;
                LastError = why;
                return ChanStatus::Damaged;
            }
        }
        if (PeerClosed) {
            Close();
            return ChanStatus::Closed;
        }
        int wait = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
        if (!WaitFd(FdNo, POLLIN, wait)) {
            // One last look: the data may have come with the timeout.
            FillFromSocket();
            // With timeoutMs 0 this is how a receive returns once nothing complete is waiting.
            if (!HasBufferedFrame()) return ChanStatus::Timeout;
            continue;
        }
        FillFromSocket();
    }
}

// ---- ServerClient ----------------------------------------------------------------

ServerClient::ServerClient(int fd, EventFn onEvent) : Ch(fd), OnEvent(std::move(onEvent)) {}

void ServerClient::Fail(const std::string& why) {
    Dead = true;
    // The channel is closed and Dead is set before the error is raised, so every later Call fails
    // at once.
    Ch.Close();
    RaiseVbError(ServerGoneErr, std::string(ServerGoneText) + (why.empty() ? "" : " (" + why + ")"));
}

std::vector<ChanValue> ServerClient::Call(int32_t member, const std::vector<ChanValue>& args) {
    if (Dead || !Ch.IsOpen()) {
        Dead = true;
        RaiseVbError(ServerGoneErr, ServerGoneText);
    }
    Frame call;
    call.Kind = FrameKind::Call;
    call.Values.reserve(args.size() + 1);
    call.Values.push_back(ChanValue::Int(member));
    call.Values.insert(call.Values.end(), args.begin(), args.end());
    if (!Ch.Send(call)) Fail(Ch.LastError);
    // The number is assigned only after the send succeeds, so it stays in step with the server's
    // replies, which are counted in arrival order.
    uint64_t mine = ++CallsSent;

    Frame reply;
    for (;;) {
        // A nested call made from OnEvent may already have read this call's reply and stored it
        // here.
        auto st = Stashed.find(mine);
        if (st != Stashed.end()) {
            reply = std::move(st->second);
            Stashed.erase(st);
            break;
        }
        Frame f;
        ChanStatus s = Ch.Receive(f, ReplyTimeoutMs);
        if (s == ChanStatus::Timeout) Fail("no reply");
        if (s == ChanStatus::Closed) Fail("");
        if (s == ChanStatus::Damaged) Fail(Ch.LastError);
        if (f.Kind == FrameKind::Event) {
            // The handler runs in the middle of the call and may make calls of its own, which nest
            // inside this loop.
            if (OnEvent) OnEvent(f.Values);
            continue;
        }
        if (f.Kind != FrameKind::Reply) Fail("unexpected call from the server");
        // The server answers in call order.
        uint64_t whose = ++RepliesRead;
        // Example: call 1 waits, and an event handler makes call 2, which reads reply 1
        // (RepliesRead becomes 1, stashed) and then reply 2. Back in call 1, the stash lookup
        // finds reply 1.
        if (whose == mine) {
            reply = std::move(f);
            break;
        }
        Stashed.emplace(whose, std::move(f));
    }
    if (reply.Values.empty() || reply.Values[0].Type != ChanType::Int) Fail("reply without a status");
    if (reply.Values[0].I == ReplyFault) {
        std::string text = reply.Values.size() > 1 && reply.Values[1].Type == ChanType::String ? reply.Values[1].S
                                                                                               : "Automation error";
        // A fault without a text or number gets "Automation error" and 440.
        int number = reply.Values.size() > 2 && reply.Values[2].Type == ChanType::Int ? reply.Values[2].I : 440;
        RaiseVbError(number, text);
    }
    // The status is removed, so the caller receives the by-reference arguments and the result.
    reply.Values.erase(reply.Values.begin());
    return std::move(reply.Values);
}

void ServerClient::PumpEvents() {
    while (!Dead && Ch.IsOpen()) {
        Frame f;
        ChanStatus s = Ch.Receive(f, 0);
        if (s == ChanStatus::Timeout) return;
        if (s == ChanStatus::Closed) {
            Dead = true;
            return;
        }
        if (s == ChanStatus::Damaged) {
            // While the channel is open, Damaged means one bad frame was dropped and reading goes
            // on; a closed channel ends the loop.
            if (!Ch.IsOpen()) Dead = true;
            continue;
        }
        if (f.Kind == FrameKind::Event) {
            if (OnEvent) OnEvent(f.Values);
        } else if (f.Kind == FrameKind::Reply) {
            // A reply with no call waiting: keep it for the call it belongs to.
            Stashed.emplace(++RepliesRead, std::move(f));
        }
    }
}

} // namespace zv
