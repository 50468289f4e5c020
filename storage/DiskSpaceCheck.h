#pragma once
// Free-space check before an operation that may write much audio into the run
// folder. Adds what the block store may still have to write out to the
// operation's own need and compares it with the temporary drive's free space;
// when short, the window ChkDskSpcFrm asks the user.
#include <cstdint>
#include <functional>
#include <string>

namespace zv {

// Bytes the store may still write out: 2 x the lengths of kinds 2, 4 and 5.
int64_t DiskSpacePending();

// What the window shows and was left with.
struct DiskSpaceFigures {
    int64_t DiskSpaceNeeded0 = 0;    // Total = Pending + Needed
    int64_t DiskSpaceNeeded1 = 0;    // Pending
    int64_t DiskSpaceNeeded2 = 0;    // Needed
    int64_t DiskSpaceAvailable = 0;  // Free
    int32_t ButtonClicked = 0;       // 1 go on, 0 cancel
};

// The state one timer tick gives the window.
struct DiskSpaceTickState {
    std::string TryAgainCaption;
    bool TryAgainEnabled = false;
    std::string Message;
    int32_t MessageColor = 0;   // Windows colour value
};
DiskSpaceTickState DiskSpaceStateFor(int64_t total, int64_t needed, int64_t freeBytes);

// A value label: bytes / 1048576 as "0.00" followed by " mb".
std::string DiskSpaceMbText(int64_t bytes);

// True when the operation may go on.
bool DiskSpaceCheck(int32_t Needed);

// The window that asks when space is short: filled figures in, ButtonClicked
// out. The main program installs ChkDskSpcFrm here; without one, a message box
// asks instead.
using DiskSpaceFormFn = std::function<void(DiskSpaceFigures&)>;
void SetDiskSpaceForm(DiskSpaceFormFn fn);

// What the window's "Clear undo backup data" button does: asks the current
// file's document audio to clear undo data with the user's help. Set by the
// document layer; nothing by default.
extern std::function<void()> DiskSpaceClearUndoData;

} // namespace zv
