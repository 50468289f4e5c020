#pragma once
// The playback server's one class as both processes see it. The table below
// describes each member once: the number the channel calls it by (the
// interface's slot order), its name, its result and its parameters. From it
// come the interface IPlayDll (which the editor's proxy, the server's class
// and the tests' stand-ins implement), the member numbers, the proxy's calls
// and the server's dispatch.
//
// Every argument is passed by reference, as it was: a reply carries the numbers
// and texts that a member takes by non-const reference, as they stand after
// the call, then the result. Block lists go one way only: the server never
// changes them.
//
// PlayStateSnapshot answers, in one call, what PlayRunningDx7State,
// PlayCurrentPosition and the loop flag answer: the editor's play cursor
// reads it once per tick.
#include "platform/ServerChannel.h"
#include "platform/VbError.h"
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace zv {

#define ZV_PLAYDLL_MEMBERS(X)                                                                                   \
    X(1, DxObj, void, (int32_t & MFrmHwnd), (MFrmHwnd))                                                         \
    X(2, PlayCurrentPosition, int32_t, (), ())                                                                  \
    X(3, PlayAgain, void, (), ())                                                                               \
    X(4, PlayAgainRev, void, (), ())                                                                            \
    X(5, PlayRunningDx7State, int32_t, (), ())                                                                  \
    X(6, PlayUTurn, void, (), ())                                                                               \
    X(7, PlayAtPos, void, (int32_t & Pos), (Pos))                                                               \
    X(8, PlayAtPosRev, void, (int32_t & Pos), (Pos))                                                            \
    X(9, ReleaseFiles, void, (), ())                                                                            \
    X(10, StopPlay, void, (), ())                                                                               \
    X(11, PlayContinue, void, (), ())                                                                           \
    X(12, UpdatePlayPosition, void, (), ())                                                                     \
    X(13, PlayPause, void, (), ())                                                                              \
    X(14, WriteWaveMemo, void,                                                                                  \
      (int32_t & FmtBits, int32_t & FmtChannal, int32_t & FmtFriq, int32_t & WaveNos,                           \
       std::vector<int32_t> & BlkInLstL, std::vector<int32_t> & BlkInLstR),                                     \
      (FmtBits, FmtChannal, FmtFriq, WaveNos, BlkInLstL, BlkInLstR))                                            \
    X(15, MemorySizeToUse, void, (int32_t v), (v))                                                              \
    X(16, LoopPlayON, void, (bool v), (v))                                                                      \
    X(17, PlayTempoFor, void, (float v), (v))                                                                   \
    X(18, PlayTempoRev, void, (float v), (v))                                                                   \
    X(19, AppTmpDir, void, (const std::string& v), (v))                                                      \
    X(20, PlayStateSnapshot, void, (int32_t & State, int32_t & Position, bool& Loop), (State, Position, Loop))

// Member numbers: PlayDllDxObj, PlayDllPlayCurrentPosition, ...
enum PlayDllMember : int32_t {
    PlayDllRelease = 0,   // no member: the last reference dropped; the server ends
#define ZV_PLAYDLL_NUMBER(n, name, ret, params, args) PlayDll##name = n,
    ZV_PLAYDLL_MEMBERS(ZV_PLAYDLL_NUMBER)
#undef ZV_PLAYDLL_NUMBER
};

// The event's number is implied: MsgBoxOb (String Msg, String Ttl) is the only one.

class IPlayDll {
public:
    virtual ~IPlayDll() = default;
#define ZV_PLAYDLL_PURE(n, name, ret, params, args) virtual ret name params = 0;
    ZV_PLAYDLL_MEMBERS(ZV_PLAYDLL_PURE)
#undef ZV_PLAYDLL_PURE
};

// Declares a class's members from the table (in a class implementing IPlayDll).
#define ZV_PLAYDLL_OVERRIDE(n, name, ret, params, args) ret name params override;

namespace playdll {

// How a parameter's value type travels, and whether it comes back in the reply
// when taken by non-const reference.
template <class T> struct Chan;
template <> struct Chan<int32_t> {
    static constexpr ChanType Type = ChanType::Int;
    static constexpr bool Back = true;
    static ChanValue Put(int32_t v) { return ChanValue::Int(v); }
    static int32_t Get(const ChanValue& c) { return c.I; }
};
template <> struct Chan<float> {
    static constexpr ChanType Type = ChanType::Float;
    static constexpr bool Back = true;
    static ChanValue Put(float v) { return ChanValue::Float(v); }
    static float Get(const ChanValue& c) { return c.F; }
};
template <> struct Chan<bool> {
    static constexpr ChanType Type = ChanType::Bool;
    static constexpr bool Back = true;
    static ChanValue Put(bool v) { return ChanValue::Bool(v); }
    static bool Get(const ChanValue& c) { return c.B; }
};
template <> struct Chan<std::string> {
    static constexpr ChanType Type = ChanType::String;
    static constexpr bool Back = true;
    static ChanValue Put(const std::string& v) { return ChanValue::Str(v); }
    static std::string Get(const ChanValue& c) { return c.S; }
};
template <> struct Chan<std::vector<int32_t>> {
    static constexpr ChanType Type = ChanType::IntArray;
    static constexpr bool Back = false;
    static ChanValue Put(const std::vector<int32_t>& v) { return ChanValue::Array(v); }
    static std::vector<int32_t> Get(const ChanValue& c) { return c.A; }
};

template <class P> using Value = std::remove_cvref_t<P>;
// A parameter whose value the reply brings back.
template <class P>
constexpr bool ComesBack =
    std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> && Chan<Value<P>>::Back;

// A reply value of the expected type, or the call counts as failed.
inline const ChanValue& Expect(const std::vector<ChanValue>& r, size_t i, ChanType t) {
    if (i >= r.size() || r[i].Type != t) RaiseVbError(vbErrTypeMismatch, "The playback server answered out of form");
    return r[i];
}

template <class Sig> struct Member;

template <class R, class... P> struct Member<R(P...)> {
    // The editor's side: the call's values out, the reply's back into the
    // arguments, and the result. send(number, values) returns the reply's values.
    template <class Send, class... A>
    static R Call(Send&& send, int32_t number, std::tuple<A&...> args) {
        std::vector<ChanValue> out;
        std::apply([&](auto&... a) { (out.push_back(Chan<Value<P>>::Put(a)), ...); }, args);
        const std::vector<ChanValue> reply = send(number, out);
        size_t i = 0;
        std::apply([&](auto&... a) { (TakeBack<P>(a, reply, i), ...); }, args);
        if constexpr (!std::is_void_v<R>) return Chan<R>::Get(Expect(reply, i, Chan<R>::Type));
    }

    // The server's side: the call's values (the member number, then the
    // arguments) into arguments of the right types, the member run, and the
    // reply's values. False, with nothing run, when they do not fit.
    template <class Obj, class Fn>
    static bool Dispatch(Obj& obj, Fn fn, const std::vector<ChanValue>& call, std::vector<ChanValue>& reply) {
        return DispatchAt(obj, fn, call, reply, std::index_sequence_for<P...>{});
    }

private:
    template <class Q, class A> static void TakeBack(A& a, const std::vector<ChanValue>& reply, size_t& i) {
        if constexpr (ComesBack<Q>) a = Chan<Value<Q>>::Get(Expect(reply, i++, Chan<Value<Q>>::Type));
    }

    template <class Obj, class Fn, size_t... I>
    static bool DispatchAt(Obj& obj, Fn fn, const std::vector<ChanValue>& call, std::vector<ChanValue>& reply,
                           std::index_sequence<I...>) {
        if (call.size() != sizeof...(P) + 1 || !((call[I + 1].Type == Chan<Value<P>>::Type) && ...)) return false;
        std::tuple<Value<P>...> v{Chan<Value<P>>::Get(call[I + 1])...};
        if constexpr (std::is_void_v<R>) {
            (obj.*fn)(std::get<I>(v)...);
            (PutBack<P>(std::get<I>(v), reply), ...);
        } else {
            R r = (obj.*fn)(std::get<I>(v)...);
            (PutBack<P>(std::get<I>(v), reply), ...);
            reply.push_back(Chan<R>::Put(r));
        }
        return true;
    }

    template <class Q, class V> static void PutBack(const V& v, std::vector<ChanValue>& reply) {
        if constexpr (ComesBack<Q>) reply.push_back(Chan<Value<Q>>::Put(v));
    }
};

} // namespace playdll

} // namespace zv
