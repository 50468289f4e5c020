#pragma once
// The members of the playback server's one class as the channel numbers them:
// the interface's slot order, which both sides rely on. Every argument is
// passed by reference: a reply carries the arguments as they stand after the
// call, then the result.
#include <cstdint>

namespace zv {

enum PlayDllMember : int32_t {
    PlayDllRelease = 0,              // the last reference dropped: the server ends
    PlayDllDxObj = 1,                // (Long MFrmHwnd)
    PlayDllPlayCurrentPosition = 2,  // -> Long
    PlayDllPlayAgain = 3,
    PlayDllPlayAgainRev = 4,
    PlayDllPlayRunningDx7State = 5,  // -> Long
    PlayDllPlayUTurn = 6,
    PlayDllPlayAtPos = 7,            // (Long Pos)
    PlayDllPlayAtPosRev = 8,         // (Long Pos)
    PlayDllReleaseFiles = 9,
    PlayDllStopPlay = 10,
    PlayDllPlayContinue = 11,
    PlayDllUpdatePlayPosition = 12,
    PlayDllPlayPause = 13,
    PlayDllWriteWaveMemo = 14,       // (Long bits, Long channels, Long rate, Long nos, Long() L, Long() R)
    PlayDllMemorySizeToUse = 15,     // (Long)
    PlayDllLoopPlayON = 16,          // (Boolean)
    PlayDllPlayTempoFor = 17,        // (Single)
    PlayDllPlayTempoRev = 18,        // (Single)
    PlayDllAppTmpDir = 19,           // (String)
};

constexpr int32_t PlayDllMemberCount = 19;

// The event's number is implied: MsgBoxOb (String Msg, String Ttl) is the only one.

} // namespace zv
