/*
 * Tests the framed socket channel and the call client over the two ends of one Unix stream socket.
 * Round trips check that every value type and every frame kind arrive unchanged, even when a frame
 * spans many reads. Hand-built frames check that damage inside a well-framed frame is refused
 * while the stream stays usable, and that a length which cannot be framed closes the channel. The
 * client tests use a ServerChannel as the server side and queue its events and replies before the
 * call is made. They check that events before a reply run in order during the call, later ones
 * wait for PumpEvents, and faults and lost servers raise VbError.
 */
#include "platform/ServerChannel.h"
#include "platform/VbError.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

using namespace zv;

namespace {

// The struct closes neither end. Tests that need the peer gone close A or B themselves. EXPECT is
// used because an ASSERT cannot appear in a constructor.
struct SocketPair {
    int A = -1, B = -1;
    SocketPair() {
        int sv[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        A = sv[0];
        B = sv[1];
    }
};

// The whole buffer must go out in one write. Because this is a void helper, a failed ASSERT ends
// only the helper and not the calling test.
void WriteRaw(int fd, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Gives the four bytes low byte first, e.g. 0x40000000 becomes {0, 0, 0, 0x40}.
std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A frame built by hand: length, kind, count, then the raw value bytes.
std::vector<uint8_t> RawFrame(uint8_t kind, uint32_t count, const std::vector<uint8_t>& values,
                              int64_t lengthDelta = 0) {
    // The body is the kind byte, the four-byte count and then the value bytes exactly as given, so
    // malformed values pass through untouched.
    std::vector<uint8_t> body{kind};
    auto c = Le32(count);
    body.insert(body.end(), c.begin(), c.end());
    body.insert(body.end(), values.begin(), values.end());
    // The length counts only the body and not its own four bytes: {tInt, 1, 0, 0, 0} gives a body
    // of 1 + 4 + 5 = 10. lengthDelta makes the declared length differ from that.
    auto out = Le32(static_cast<uint32_t>(int64_t(body.size()) + lengthDelta));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A reply's first value is the ReplyOk status. The client's Call strips it, so Reply({Int(1)})
// comes back as a single value.
Frame Reply(std::vector<ChanValue> values) {
    Frame f;
    f.Kind = FrameKind::Reply;
    f.Values.push_back(ChanValue::Int(ReplyOk));
    for (auto& v : values) f.Values.push_back(std::move(v));
    return f;
}

// An event carries a message and a title; the handlers in these tests read the title from index 1.
Frame Event(const std::string& msg, const std::string& ttl) {
    Frame f;
    f.Kind = FrameKind::Event;
    f.Values = {ChanValue::Str(msg), ChanValue::Str(ttl)};
    return f;
}

} // namespace

TEST(ServerChannel, EveryValueTypeCrossesUnchanged) {
    SocketPair sp;
    ServerChannel a(sp.A), b(sp.B);
    // Covers the integer extremes, an infinite float, both Booleans, an empty string, non-ASCII
    // UTF-8, a string with an embedded NUL and arrays of zero, one and several elements.
    const std::vector<ChanValue> cases = {
        ChanValue::Int(0),
        ChanValue::Int(std::numeric_limits<int32_t>::min()),
        ChanValue::Int(std::numeric_limits<int32_t>::max()),
        ChanValue::Float(0.85f),
        ChanValue::Float(-std::numeric_limits<float>::infinity()),
        ChanValue::Bool(true),
        ChanValue::Bool(false),
        ChanValue::Str(""),
        ChanValue::Str("Playing Loop 1"),
        ChanValue::Str("/tmp/kv3/Grüße \xe2\x99\xab.wav"),
        ChanValue::Str(std::string("a\0b", 3)),
        ChanValue::Array({}),
        ChanValue::Array({0}),
        ChanValue::Array({7, -1, std::numeric_limits<int32_t>::min(), 45, 16}),
    };
    // The same values are sent under each of the three kinds, so the kind byte is checked apart
    // from the values.
    for (FrameKind kind : {FrameKind::Call, FrameKind::Reply, FrameKind::Event}) {
        Frame f;
        f.Kind = kind;
        f.Values = cases;
        ASSERT_TRUE(a.Send(f));
        Frame got;
        ASSERT_EQ(b.Receive(got, 1000), ChanStatus::Ok);
        EXPECT_EQ(got.Kind, kind);
        ASSERT_EQ(got.Values.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(got.Values[i] == cases[i]) << "value " << i;
    }
    // A large block list arrives whole although it spans many socket reads.
    Frame big;
    // Roughly 1.2 MB of int32s, more than a socket buffer normally holds.
    big.Values.push_back(ChanValue::Array(std::vector<int32_t>(300000, 42)));
    // Sending runs on its own thread because a blocking Send can only finish once the receiver
    // drains the socket.
    std::thread sender([&] { EXPECT_TRUE(a.Send(big)); });
    Frame got;
    EXPECT_EQ(b.Receive(got, 5000), ChanStatus::Ok);
    sender.join();
    ASSERT_EQ(got.Values.size(), 1u);
    EXPECT_EQ(got.Values[0].A.size(), 300000u);
}

TEST(ServerChannel, DamagedFramesAreRefusedAndTheNextGoodOneStillArrives) {
    // The wire type codes that the hand-built values use, with Int as a type byte plus four
    // little-endian bytes and Bool as a type byte plus one byte.
    const uint8_t tInt = 1, tBool = 3, tStr = 4, tArr = 5;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    // Builds a string value whose declared length can differ from the bytes that actually follow.
    auto str = [&](uint32_t declared, const std::string& s) {
        std::vector<uint8_t> v{tStr};
        auto l = Le32(declared);
        v.insert(v.end(), l.begin(), l.end());
        v.insert(v.end(), s.begin(), s.end());
        return v;
    };
    // A Boolean takes two bytes in a frame and far more once decoded: a frame
    // full of them is refused before any is decoded.
    std::vector<uint8_t> manyBools;
    // These 200000 bytes fit within a frame, but the count is far above what any call or reply may
    // carry.
    for (int i = 0; i < 100000; ++i) manyBools.insert(manyBools.end(), {tBool, 1});
    std::vector<uint8_t> hugeArray{tArr};
    // Declares 0x40000000 elements, about 4 GiB of int32s, while no element bytes follow.
    auto n = Le32(0x40000000u);
    hugeArray.insert(hugeArray.end(), n.begin(), n.end());
    const std::vector<Case> cases = {
        {"unknown kind", RawFrame(9, 0, {})},
        {"kind zero", RawFrame(0, 0, {})},
        {"count larger than the frame", RawFrame(1, 0x7fffffffu, {tInt, 1, 0, 0, 0})},
        {"unknown value type", RawFrame(1, 1, {77, 0, 0, 0, 0})},
        {"number cut short", RawFrame(1, 1, {tInt, 1, 0})},
        {"boolean neither 0 nor 1", RawFrame(1, 1, {tBool, 2})},
        {"string longer than the frame", RawFrame(3, 1, str(1000, "abc"))},
        {"array count beyond the frame", RawFrame(1, 1, hugeArray)},
        {"bytes after the last value", RawFrame(1, 1, {tInt, 1, 0, 0, 0, 9})},
        {"fewer values than counted", RawFrame(1, 2, {tInt, 1, 0, 0, 0})},
        {"more values than any call or reply has", RawFrame(1, 100000, manyBools)},
    };
    // Each case gets a fresh socket, so one damaged frame cannot affect the next. A good event
    // follows the bad bytes to prove the reader kept its place in the stream.
    for (const Case& c : cases) {
        SocketPair sp;
        ServerChannel rx(sp.B);
        WriteRaw(sp.A, c.Bytes);
        Frame good;
        good.Kind = FrameKind::Event;
        good.Values = {ChanValue::Str("S2"), ChanValue::Str("Done")};
        WriteRaw(sp.A, EncodeFrame(good));
        Frame f;
        EXPECT_EQ(rx.Receive(f, 1000), ChanStatus::Damaged) << c.Name;
        EXPECT_TRUE(rx.IsOpen()) << c.Name << ": a framed bad frame leaves the stream usable";
        ASSERT_EQ(rx.Receive(f, 1000), ChanStatus::Ok) << c.Name;
        // Index 1 is the good event's title, which shows that the second Receive got the frame
        // written after the damaged one.
        EXPECT_EQ(f.Values[1].S, "Done") << c.Name;
        ::close(sp.A);
    }
}

// Exactly MaxFrameValues values go through. One more is refused by Send before any byte is
// written, so the peer's zero-wait Receive finds nothing.
TEST(ServerChannel, NeitherSideSendsMoreValuesThanTheOtherTakes) {
    SocketPair sp;
    ServerChannel a(sp.A), b(sp.B);
    Frame f;
    f.Values.assign(MaxFrameValues, ChanValue::Bool(true));
    ASSERT_TRUE(a.Send(f));
    Frame got;
    ASSERT_EQ(b.Receive(got, 1000), ChanStatus::Ok);
    EXPECT_EQ(got.Values.size(), static_cast<size_t>(MaxFrameValues));
    f.Values.push_back(ChanValue::Bool(false));
    EXPECT_FALSE(a.Send(f));
    EXPECT_EQ(b.Receive(got, 0), ChanStatus::Timeout) << "nothing was sent";
}

TEST(ServerChannel, ALengthThatCannotBeRightClosesTheChannel) {
    // Lengths 0 and 4 cannot hold a kind byte and a count, and the other two exceed MaxFrameBytes.
    // With no usable length, the next frame boundary is lost, so the channel closes and later
    // receives report Closed.
    for (uint32_t len : {0u, 4u, MaxFrameBytes + 1, 0xffffffffu}) {
        SocketPair sp;
        ServerChannel rx(sp.B);
        WriteRaw(sp.A, Le32(len));
        Frame f;
        EXPECT_EQ(rx.Receive(f, 1000), ChanStatus::Damaged) << len;
        EXPECT_FALSE(rx.IsOpen()) << len;
        EXPECT_EQ(rx.Receive(f, 0), ChanStatus::Closed);
        ::close(sp.A);
    }
    // A frame cut off by the peer closing is the end of the channel, not a frame.
    SocketPair sp;
    ServerChannel rx(sp.B);
    // Dropping the last three bytes and then closing the peer leaves a partial frame, which must
    // report Closed and not Damaged.
    auto bytes = EncodeFrame(Event("S2", "Playing"));
    bytes.resize(bytes.size() - 3);
    WriteRaw(sp.A, bytes);
    ::close(sp.A);
    Frame f;
    EXPECT_EQ(rx.Receive(f, 1000), ChanStatus::Closed);
}

TEST(ServerClient, EventsBeforeTheReplyAreHandledInOrderFirst) {
    SocketPair sp;
    ServerChannel server(sp.B);
    std::vector<std::string> seen;
    // The handler records each event's title.
    ServerClient client(sp.A, [&](const std::vector<ChanValue>& v) { seen.push_back(v[1].S); });
    // The server's answer is already on its way when the call is made.
    ASSERT_TRUE(server.Send(Event("S2", "Writing to Play Buffer")));
    ASSERT_TRUE(server.Send(Event("S2", "Done")));
    ASSERT_TRUE(server.Send(Reply({ChanValue::Int(1)})));
    ASSERT_TRUE(server.Send(Event("S2", "Playing")));
    auto r = client.Call(1, {ChanValue::Int(77)});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].I, 1);
    // Only the two events sent before the reply ran during the call; "Playing" came after the
    // reply and is still queued.
    EXPECT_EQ(seen, (std::vector<std::string>{"Writing to Play Buffer", "Done"}));
    Frame call;
    ASSERT_EQ(server.Receive(call, 1000), ChanStatus::Ok);
    EXPECT_EQ(call.Kind, FrameKind::Call);
    ASSERT_EQ(call.Values.size(), 2u);
    // A call frame carries the member number first, then the arguments.
    EXPECT_EQ(call.Values[0].I, 1) << "member number first";
    EXPECT_EQ(call.Values[1].I, 77);
    // The event after the reply waits for the event pump.
    client.PumpEvents();
    EXPECT_EQ(seen.back(), "Playing");
    EXPECT_EQ(seen.size(), 3u);
}

TEST(ServerClient, ACallMadeFromAnEventHandlerGetsItsOwnReply) {
    SocketPair sp;
    ServerChannel server(sp.B);
    std::vector<int32_t> inner;
    ServerClient* self = nullptr;
    // The handler makes a call of its own while the outer call is in progress, through a pointer
    // set once the client exists.
    ServerClient client(sp.A, [&](const std::vector<ChanValue>&) { inner.push_back(self->Call(5, {})[0].I); });
    self = &client;
    ASSERT_TRUE(server.Send(Event("Stop Play error", "Stop Play error")));
    ASSERT_TRUE(server.Send(Reply({ChanValue::Int(100)})));   // answers the outer call
    ASSERT_TRUE(server.Send(Reply({ChanValue::Int(200)})));   // answers the nested one
    auto r = client.Call(2, {});
    // The outer call keeps the first reply on the wire (100), even though the event that started
    // the nested call came before it. The nested call gets the next reply (200).
    EXPECT_EQ(r[0].I, 100);
    EXPECT_EQ(inner, std::vector<int32_t>{200});
}

TEST(ServerClient, AFaultRaisesItsErrorAndTheChannelGoesOn) {
    SocketPair sp;
    ServerChannel server(sp.B);
    ServerClient client(sp.A, {});
    Frame fault;
    fault.Kind = FrameKind::Reply;
    // A fault reply is ReplyFault, then the description, then the error number. These become
    // VbError's Description and Number.
    fault.Values = {ChanValue::Int(ReplyFault), ChanValue::Str("Type mismatch"), ChanValue::Int(13)};
    ASSERT_TRUE(server.Send(fault));
    try {
        client.Call(3, {});
        FAIL() << "a fault must raise";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, 13);
        EXPECT_EQ(e.Description, "Type mismatch");
    }
    ASSERT_TRUE(server.Send(Reply({})));
    // After a fault the client still pairs the next reply with the next call.
    EXPECT_NO_THROW(client.Call(3, {}));
    EXPECT_TRUE(client.Alive());
}

TEST(ServerClient, AServerThatIsGoneOrSilentFailsTheCallAndEveryLaterOne) {
    {
        SocketPair sp;
        ServerClient client(sp.A, {});
        ::close(sp.B);
        // Once the peer has closed, the call throws and the client reports itself dead. Every
        // later call throws again without waiting.
        EXPECT_THROW(client.Call(10, {}), VbError);
        EXPECT_FALSE(client.Alive());
        EXPECT_THROW(client.Call(10, {}), VbError);
    }
    {
        SocketPair sp;
        ServerChannel server(sp.B);
        ServerClient client(sp.A, {});
        // With no reply within 50 ms, the call fails with ServerGoneErr.
        client.ReplyTimeoutMs = 50;
        try {
            client.Call(10, {});
            FAIL();
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, ServerGoneErr);
        }
        // A late reply can never be taken for the answer to another call.
        server.Send(Reply({ChanValue::Int(5)}));
        // The reply that arrives after the timeout is never paired with this new call; the client
        // stays failed.
        EXPECT_THROW(client.Call(5, {}), VbError);
    }
    {
        // A client built on descriptor -1 never connected. Its calls throw, while pumping events
        // does nothing and does not throw.
        ServerClient never(-1, {});
        EXPECT_THROW(never.Call(1, {}), VbError);
        EXPECT_NO_THROW(never.PumpEvents());
    }
}
